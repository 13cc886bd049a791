#include "platform/default_ui.h"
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

class TerminalUserInterface : public UserInterface {
public:
    // Messages go to standard error. A question that nobody can answer is
    // answered No, so nothing is overwritten unasked.
    int ShowMessage(const char* text, UINT type) override {
        if ((type & 0xF) != MB_YESNO) {
            std::fprintf(stderr, "%s\n", text);
            return IDOK;
        }
        std::string answer;
        if (!AskTerminal(std::string(text) + " [y/N] ", answer)) {
            std::fprintf(stderr, "%s\n(no terminal to ask: answered No)\n", text);
            return IDNO;
        }
        return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y') ? IDYES : IDNO;
    }

    bool ChooseFileToOpen(const OpenFileRequest& request, std::string& chosen) override {
        std::string prompt = request.title.empty() ? "Open" : request.title;
        if (!request.initial_folder.empty())
            prompt += " (in " + request.initial_folder + ")";
        std::string typed;
        if (!AskTerminal(prompt + ": ", typed) || typed.empty())
            return false;
        if (typed[0] != '/' && !request.initial_folder.empty()) {
            std::string folder = request.initial_folder;
            if (folder.back() != '/')
                folder += '/';
            typed = folder + typed;
        }
        // Like the dialog, add the default extension to a name without one.
        size_t name_start = typed.rfind('/') + 1;
        if (!request.default_extension.empty() && typed.find('.', name_start) == std::string::npos)
            typed += "." + request.default_extension;
        if ((request.flags & OFN_FILEMUSTEXIST) && !PathExists(typed)) {
            std::fprintf(stderr, "%s: file not found\n", typed.c_str());
            return false;
        }
        chosen = typed;
        return true;
    }
};

} // namespace

UserInterface& DefaultUserInterface() {
    static TerminalUserInterface terminal;
    return terminal;
}

} // namespace ekzip::platform
