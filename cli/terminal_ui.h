// The command's user-interface services, installed in the library for the
// length of a command: the overwrite question on the terminal, the progress
// line, and no open-file dialog. The library's own message texts are held
// rather than shown: the command words what went wrong from the library's
// events and its own checks, and shows the held texts only when nothing
// else explained a failure.
#pragma once

#include "progress_line.h"

#include <ekzip/ekzip.h>

#include <string>
#include <vector>

namespace ekzip::cli {

class TerminalUi : public ekzip::UserInterface {
public:
    TerminalUi();
    ~TerminalUi() override;
    TerminalUi(const TerminalUi&) = delete;
    TerminalUi& operator=(const TerminalUi&) = delete;

    // The progress line appears only when asked for and standard error is a
    // terminal; a log file gets no carriage-return clutter.
    void ShowProgress(bool wanted);

    // Removes the progress line, so that a message can take its place.
    void ClearProgress() { progress_line_.Clear(); }

    // The library's message texts held so far, handed over once.
    std::vector<std::string> TakeHeldTexts();

    int ShowMessage(const char* text, UINT type) override;
    bool ChooseFileToOpen(const ekzip::OpenFileRequest& request, std::string& chosen) override;
    void ReportProgress(const ekzip::Progress& progress) override;

private:
    ekzip::UserInterface* replaced_;
    bool stderr_is_terminal_;
    bool progress_wanted_ = false;
    ProgressLine progress_line_;
    std::vector<std::string> held_texts_;
};

} // namespace ekzip::cli
