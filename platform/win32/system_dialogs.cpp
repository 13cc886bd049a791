// The library's boxes and dialog as the system's own, owned by the window
// that is active on the calling thread.
#include "platform/system_dialogs.h"

#include "platform/win32/windows_api.h"

#include <commdlg.h>

namespace ekzip::platform {

namespace {

// Shows modal boxes that return the user's answer, and a wait cursor whose begin and end calls
// nest through a depth and a saved cursor shared by the whole process.
constexpr const char* kCaption = "EkZip";

int wait_depth = 0;
HCURSOR cursor_before_wait = nullptr;

} // namespace

int ShowMessageBox(const char* text, unsigned style) {
    return MessageBoxA(GetActiveWindow(), text, kCaption, style);
}

bool AskFileToOpen(const OpenFileQuestion& question, std::string& chosen) {
    char file[MAX_PATH] = "";
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    // The dialog reads null-separated pairs up to a double null, so the filter string carries
    // nulls inside it.
    dialog.lpstrFilter = question.filter.empty() ? nullptr : question.filter.c_str();
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir =
        question.initial_folder.empty() ? nullptr : question.initial_folder.c_str();
    dialog.lpstrTitle = question.title.empty() ? nullptr : question.title.c_str();
    dialog.lpstrDefExt = question.default_extension.c_str();
    dialog.Flags = question.flags | OFN_EXPLORER; // the newer dialog style
    // Cancelling, an error and a path too long for the buffer all end here, with chosen left
    // untouched.
    if (!GetOpenFileNameA(&dialog))
        return false;
    chosen = file;
    return true;
}

void BeginWaitCursor() {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // Only the outermost begin saves: at depth 1, previous is already the wait cursor, and
    // restoring that would leave it showing.
    if (wait_depth++ == 0)
        cursor_before_wait = previous;
}

void EndWaitCursor() {
    if (wait_depth == 0)
        return;
    if (--wait_depth == 0)
        SetCursor(cursor_before_wait);
}

} // namespace ekzip::platform
