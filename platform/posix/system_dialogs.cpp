// The library's boxes and dialog on a terminal: messages on standard error,
// questions asked at the controlling terminal.
#include "platform/system_dialogs.h"

#include "platform/platform.h"

#include <cstdio>
#include <string>

namespace ekzip::platform {

namespace {

// One line typed at the controlling terminal after a prompt; false when
// there is no terminal to ask. Only called when standard input is one, so
// a run without a terminal never waits here.
bool AskTerminal(const std::string& prompt, std::string& line) {
    if (!IsTerminal(0))
        return false;
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return false;
    std::fputs(prompt.c_str(), tty);
    std::fflush(tty);
    char buffer[4096];
    bool got = std::fgets(buffer, sizeof buffer, tty) != nullptr;
    std::fclose(tty);
    if (!got)
        return false;
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return true;
}

} // namespace

// Messages go to standard error. A question that nobody can answer is
// answered No, so nothing is overwritten unasked.
int ShowMessageBox(const char* text, unsigned style) {
    if ((style & kButtonsMask) != kYesNoButtons) {
        std::fprintf(stderr, "%s\n", text);
        return kAnswerOk;
    }
    std::string answer;
    if (!AskTerminal(std::string(text) + " [y/N] ", answer)) {
        std::fprintf(stderr, "%s\n(no terminal to ask: answered No)\n", text);
        return kAnswerNo;
    }
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y') ? kAnswerYes : kAnswerNo;
}

bool AskFileToOpen(const OpenFileQuestion& question, std::string& chosen) {
    std::string prompt = question.title.empty() ? "Open" : question.title;
    if (!question.initial_folder.empty())
        prompt += " (in " + question.initial_folder + ")";
    std::string typed;
    if (!AskTerminal(prompt + ": ", typed) || typed.empty())
        return false;
    if (typed[0] != '/' && !question.initial_folder.empty()) {
        std::string folder = question.initial_folder;
        if (folder.back() != '/')
            folder += '/';
        typed = folder + typed;
    }
    // Like the dialog, add the default extension to a name without one.
    size_t name_start = typed.rfind('/') + 1;
    if (!question.default_extension.empty() && typed.find('.', name_start) == std::string::npos)
        typed += "." + question.default_extension;
    if ((question.flags & kFileMustExist) && !PathExists(typed)) {
        std::fprintf(stderr, "%s: file not found\n", typed.c_str());
        return false;
    }
    chosen = typed;
    return true;
}

// A terminal has no wait cursor.
void BeginWaitCursor() {}
void EndWaitCursor() {}

} // namespace ekzip::platform
