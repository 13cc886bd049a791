#include "terminal_ui.h"

#include "messages.h"
#include "system.h"

namespace ekzip::cli {

TerminalUi::TerminalUi()
    : replaced_(ekzip::SetUserInterface(this)), stderr_is_terminal_(IsStderrTerminal()),
      progress_line_(stderr) {}

TerminalUi::~TerminalUi() {
    progress_line_.Clear();
    ekzip::SetUserInterface(replaced_);
}

void TerminalUi::ShowProgress(bool wanted) {
    progress_wanted_ = wanted;
}

int TerminalUi::ShowMessage(const char* text, UINT type) {
    progress_line_.Clear();
    // The low four bits choose the buttons; the rest are icons.
    if ((type & 0xF) != MB_YESNO) {
        PrintMessage(text);
        return IDOK;
    }
    switch (AskOnTerminal(text)) {
    case Answer::kYes:
        return IDYES;
    case Answer::kNo:
        return IDNO;
    case Answer::kNoTerminal:
        break;
    }
    PrintMessage(std::string(text) + " [no terminal to ask: answering No]");
    return IDNO;
}

bool TerminalUi::ChooseFileToOpen(const ekzip::OpenFileRequest&, std::string&) {
    return false; // a command line has no dialog: the same as Cancel
}

void TerminalUi::ReportProgress(const ekzip::Progress& progress) {
    if (progress_wanted_ && stderr_is_terminal_)
        progress_line_.Report(progress, ProgressLine::Clock::now());
}

} // namespace ekzip::cli
