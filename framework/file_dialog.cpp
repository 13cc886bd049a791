/*
 * Turns the dialog's settings into a request to the user-interface services and keeps the path
 * they choose. The settings are read when DoModal runs, not when the dialog is constructed.
 */
#include "framework/file_dialog.h"

#include <cstring>

namespace {

// The filter's pairs with their NULs and the closing NUL: everything up to
// the first empty item, which ends the list.
std::string FilterOf(LPCSTR filter) {
    if (!filter || !*filter)
        return std::string();
    const char* end = filter;
    // For "Zip\0*.zip\0\0" end moves 4 bytes, then 6, and stops on the closing NUL at offset 10;
    // the extra 1 below keeps that NUL, giving 11 bytes.
    while (*end)
        end += std::strlen(end) + 1;
    return std::string(filter, static_cast<size_t>(end - filter) + 1);
}

} // namespace

CFileDialog::CFileDialog(BOOL open_file_dialog, LPCSTR default_extension, LPCSTR file_name,
                         DWORD flags, LPCSTR filter, void* /*parent*/, DWORD /*size*/,
                         BOOL /*vista_style*/)
    : open_file_dialog_(open_file_dialog) {
    m_ofn.Flags = flags;
    m_ofn.lpstrDefExt = default_extension;
    m_ofn.lpstrFile = file_name;
    m_ofn.lpstrFilter = filter;
}

int CFileDialog::DoModal() {
    // Cleared first so that a second run that is cancelled does not leave the earlier path.
    path_name_.Empty();
    if (!open_file_dialog_)
        return IDCANCEL;
    ekzip::OpenFileRequest request;
    request.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "";
    request.initial_folder = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "";
    request.default_extension = m_ofn.lpstrDefExt ? m_ofn.lpstrDefExt : "";
    request.filter = FilterOf(m_ofn.lpstrFilter);
    request.flags = m_ofn.Flags;
    std::string chosen;
    if (!ekzip::CurrentUserInterface().ChooseFileToOpen(request, chosen))
        return IDCANCEL;
    path_name_ = CString(chosen);
    return IDOK;
}
