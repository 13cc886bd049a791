// The user-interface services the library shows on its caller's behalf:
// message boxes, the Yes/No question, the open-file dialog, the wait cursor
// and progress of long work. A host, a test or the command-line tool
// replaces them with SetUserInterface; by default they are the system's own
// dialogs on Windows and the terminal elsewhere.
#pragma once

#include "ekzip_export.h"
#include "types.h"

#include <cstdint>
#include <string>

// Message box styles and answers.
enum : UINT { MB_OK = 0x0, MB_YESNO = 0x4, MB_ICONEXCLAMATION = 0x30, MB_ICONQUESTION = 0x20 };
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
// The open-file dialog's only flag the library uses: the chosen file must exist.
enum : DWORD { OFN_FILEMUSTEXIST = 0x1000 };

namespace ekzip {

struct OpenFileRequest {
    std::string title;
    std::string initial_folder;
    std::string default_extension;
    // Pairs of a description and a pattern, each ended by NUL, the whole
    // ended by one more NUL.
    std::string filter;
    DWORD flags = 0;
};

struct Progress {
    enum class Work { kPacking, kUnpacking };
    Work work = Work::kPacking;
    const char* current_path = ""; // the file being packed or restored
    uint64_t files_done = 0;
    uint64_t files_total = 0;
    uint64_t bytes_done = 0;
    uint64_t bytes_total = 0;
    bool finished = false; // the last report of one operation
};

class EKZIP_API UserInterface {
public:
    virtual ~UserInterface();
    // Shows text modally; returns IDOK for MB_OK, IDYES or IDNO for MB_YESNO.
    virtual int ShowMessage(const char* text, UINT type) = 0;
    // Asks for a file; false when the user cancelled or the dialog failed.
    virtual bool ChooseFileToOpen(const OpenFileRequest& request, std::string& chosen) = 0;
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    virtual void ReportProgress(const Progress&) {}
};

// Installs ui for every later call of the library and returns the one it
// replaces. A null ui puts the defaults back. The caller keeps ownership.
EKZIP_API UserInterface* SetUserInterface(UserInterface* ui);
// The services in force now.
EKZIP_API UserInterface& CurrentUserInterface();

// Whether the services in force show progress; true until a caller says
// otherwise. Services that show none say so, which spares the writer a pass
// over every listed file to learn the total it would count towards.
EKZIP_API void SetProgressWanted(bool wanted);
EKZIP_API bool ProgressWanted();

} // namespace ekzip

// The framework's message box, shown through the services in force.
EKZIP_API int AfxMessageBox(const char* text, UINT type = MB_OK, UINT help_id = 0);
