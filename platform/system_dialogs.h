// The system's own way of asking the user: message boxes, the open-file
// dialog and the wait cursor. The real dialogs on Windows, the terminal
// elsewhere. The framework's default user-interface services show
// themselves through these.
#pragma once

#include <string>

namespace ekzip::platform {

// Message box styles and answers, with the values the framework uses.
constexpr unsigned kButtonsMask = 0xF;
constexpr unsigned kYesNoButtons = 0x4;
constexpr int kAnswerOk = 1;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

// Shows text modally; returns kAnswerOk, or kAnswerYes or kAnswerNo for
// kYesNoButtons.
int ShowMessageBox(const char* text, unsigned style);

// The open-file dialog's only flag the library uses: the file must exist.
constexpr unsigned long kFileMustExist = 0x1000;

struct OpenFileQuestion {
    std::string title;
    std::string initial_folder;
    std::string default_extension;
    // Pairs of a description and a pattern, each ended by NUL, the whole
    // ended by one more NUL.
    std::string filter;
    unsigned long flags = 0;
};

// Asks for a file to open; false when the user cancelled or the dialog
// failed.
bool AskFileToOpen(const OpenFileQuestion& question, std::string& chosen);

// Nested waits show the wait cursor once; the outermost end restores the
// cursor that was there before.
void BeginWaitCursor();
void EndWaitCursor();

} // namespace ekzip::platform
