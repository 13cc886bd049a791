// CFileDialog: the framework's open-file dialog, enough of it to ask for one
// file. The dialog itself comes from the user-interface services in force.
#pragma once

#include <ekzip/framework/cstring.h>
#include <ekzip/framework/types.h>
#include <ekzip/framework/ui.h>

// The dialog's settings, set between construction and DoModal. The strings
// are the caller's and must outlive DoModal; lpstrFilter holds pairs of a
// description and a pattern, each ended by NUL, the whole ended by one more
// NUL.
struct CFileDialogSettings {
    DWORD Flags = 0;
    LPCSTR lpstrFilter = nullptr;
    LPCSTR lpstrTitle = nullptr;
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrDefExt = nullptr;
    LPCSTR lpstrFile = nullptr; // the initial file name
};

class CFileDialog {
public:
    // Only Open dialogs are offered: a Save dialog shows nothing and ends
    // with IDCANCEL. The flags are the dialog's flags exactly, none added;
    // the services always show the newer dialog style.
    explicit CFileDialog(BOOL open_file_dialog, LPCSTR default_extension = nullptr,
                         LPCSTR file_name = nullptr, DWORD flags = 0, LPCSTR filter = nullptr,
                         void* parent = nullptr, DWORD size = 0, BOOL vista_style = TRUE);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK when a file was chosen, IDCANCEL when the user cancelled or the
    // dialog failed.
    int DoModal();
    // The chosen file's full path; empty before DoModal returned IDOK.
    CString GetPathName() const { return path_name_; }

    CFileDialogSettings m_ofn;

private:
    BOOL open_file_dialog_;
    CString path_name_;
};
