#include "terminal_ui.h"

#include "messages.h"
#include "system.h"

namespace ekzip::cli {

TerminalUi::TerminalUi()
    : replaced_(ekzip::SetUserInterface(this)), stderr_is_terminal_(IsStderrTerminal()),
      progress_line_(stderr) {
    ekzip::SetProgressWanted(false); // until a command asks for the progress line
}

TerminalUi::~TerminalUi() {
    progress_line_.Clear();
    ekzip::SetUserInterface(replaced_);
    ekzip::SetProgressWanted(true);
}

void TerminalUi::ShowProgress(bool wanted) {
    progress_wanted_ = wanted;
    ekzip::SetProgressWanted(progress_wanted_ && stderr_is_terminal_);
}

std::vector<std::string> TerminalUi::TakeHeldTexts() {
    return std::move(held_texts_);
}

int TerminalUi::ShowMessage(const char* text, UINT type) {
    // The low four bits choose the buttons; the rest are icons.
    if ((type & 0xF) != MB_YESNO) {
        held_texts_.emplace_back(text ? text : "");
        return IDOK;
    }
    progress_line_.Clear();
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
