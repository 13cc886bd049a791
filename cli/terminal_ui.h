// The command's user-interface services, installed in the library for the
// length of a command: messages on standard error, the overwrite question
// on the terminal, the progress line, and no open-file dialog.
#pragma once

#include "progress_line.h"

#include <ekzip/ekzip.h>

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

    int ShowMessage(const char* text, UINT type) override;
    bool ChooseFileToOpen(const ekzip::OpenFileRequest& request, std::string& chosen) override;
    void ReportProgress(const ekzip::Progress& progress) override;

private:
    ekzip::UserInterface* replaced_;
    bool stderr_is_terminal_;
    bool progress_wanted_ = false;
    ProgressLine progress_line_;
};

} // namespace ekzip::cli
