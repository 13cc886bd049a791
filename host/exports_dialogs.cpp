// The dialog and text exports: the open-file dialog, the Yes/No box and
// trim-right, each shown or run with the library's module state current.
#include <ekzip/host/exports.h>

#include "framework/file_dialog.h"
#include "host/returned_text.h"
#include <ekzip/framework/exceptions.h>
#include <ekzip/framework/module_state.h>
#include <ekzip/framework/ui.h>

#include <new>

char* ekzipengine_file_opendg(CekString initial_folder, CekString default_extension) try {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, nullptr, nullptr, 0, TRUE);
    const CString folder(initial_folder.Text());
    CString extension(default_extension.Text());
    extension.TrimLeft('.');
    dialog.m_ofn.lpstrTitle = "Open";
    dialog.m_ofn.lpstrInitialDir = folder;
    dialog.m_ofn.lpstrDefExt = extension;

    // The system's filter form: each '|' becomes the NUL that ends an item.
    CString filter;
    filter.Format("Text Files (*.%s)|*.%s|All Files (*.*)|*.*||", extension.GetString(),
                  extension.GetString());
    filter.Replace('|', '\0');
    dialog.m_ofn.lpstrFilter = filter;

    CString chosen;
    if (dialog.DoModal() == IDOK)
        chosen = dialog.GetPathName();
    return ekzip::host::NewTextCopy(chosen);
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}

int ekzipengine_msgbx(CekString question) try {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxMessageBox(question.Text(), MB_YESNO, 0) == IDYES ? 1 : 0;
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}

char* ekzipengine_trimright(CekString text, CekString characters) try {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CString trimmed(text.Text());
    trimmed.TrimRight(characters.Text());
    return ekzip::host::NewTextCopy(trimmed);
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}
