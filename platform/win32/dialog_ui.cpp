// The library's boxes and dialog as the system's own, owned by the window
// that is active on the calling thread.
//
// ui.h comes first: the Windows headers define its names as macros.
#include "platform/default_ui.h"

#include "platform/win32/windows_api.h"

#include <commdlg.h>

namespace ekzip::platform {

namespace {

constexpr const char* kCaption = "EkZip";

class DialogUserInterface : public UserInterface {
public:
    int ShowMessage(const char* text, UINT type) override {
        return MessageBoxA(GetActiveWindow(), text, kCaption, type);
    }

    bool ChooseFileToOpen(const OpenFileRequest& request, std::string& chosen) override {
        char file[MAX_PATH] = "";
        OPENFILENAMEA dialog = {};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = GetActiveWindow();
        dialog.lpstrFilter = request.filter.empty() ? nullptr : request.filter.c_str();
        dialog.lpstrFile = file;
        dialog.nMaxFile = MAX_PATH;
        dialog.lpstrInitialDir =
            request.initial_folder.empty() ? nullptr : request.initial_folder.c_str();
        dialog.lpstrTitle = request.title.empty() ? nullptr : request.title.c_str();
        dialog.lpstrDefExt = request.default_extension.c_str();
        dialog.Flags = request.flags | OFN_EXPLORER; // the newer dialog style
        if (!GetOpenFileNameA(&dialog))
            return false;
        chosen = file;
        return true;
    }

    // Nested waits show the wait cursor once and restore the cursor that was
    // there before the outermost one.
    void BeginWaitCursor() override {
        HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        if (depth_++ == 0)
            restore_ = previous;
    }

    void EndWaitCursor() override {
        if (depth_ == 0)
            return;
        if (--depth_ == 0)
            SetCursor(restore_);
    }

private:
    int depth_ = 0;
    HCURSOR restore_ = nullptr;
};

} // namespace

UserInterface& DefaultUserInterface() {
    static DialogUserInterface dialogs;
    return dialogs;
}

} // namespace ekzip::platform
