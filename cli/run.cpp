#include "run.h"

#include "arguments.h"
#include "commands.h"
#include "exit_status.h"
#include "file_error.h"
#include "help.h"
#include "messages.h"
#include "terminal_ui.h"

#include <ekzip/ekzip.h>

#include <cstdio>
#include <string_view>

namespace ekzip::cli {

namespace {

struct Command {
    std::string_view name;
    int (*run)(const Arguments&, TerminalUi&);
};

constexpr Command kCommands[] = {
    {"zip", RunZip},   {"unzip", RunUnzip},   {"list", RunList},   {"verify", RunVerify},
    {"pack", RunPack}, {"unpack", RunUnpack}, {"clean", RunClean},
};

const Command* FindCommand(std::string_view name) {
    for (const Command& command : kCommands)
        if (command.name == name)
            return &command;
    return nullptr;
}

int UsageFailure(const std::string& message, std::string_view command) {
    PrintMessage(message);
    std::string hint = command.empty() ? "ekzip --help" : "ekzip help ";
    hint += command;
    std::fprintf(stderr, "Try '%s'.\n", hint.c_str());
    return kExitUsage;
}

int RunHelp(const Arguments& args) {
    if (args.empty()) {
        std::fputs(GeneralHelp(), stdout);
        return kExitSuccess;
    }
    if (args.size() > 1 || !CommandHelp(args[0]))
        return UsageFailure("help takes one COMMAND: zip, unzip, list, verify, pack, unpack or "
                            "clean",
                            "");
    return PrintCommandHelp(args[0]);
}

// The engine's own messages have already explained a failure; a file error
// that leaves it is shown here, since nothing else saw it.
int RunCommand(const Command& command, const Arguments& args) {
    TerminalUi ui;
    try {
        return command.run(args, ui);
    } catch (const UsageError& error) {
        return UsageFailure(error.what(), command.name);
    } catch (CFileException* error) {
        std::string text = DescribeFileError(error->m_strFileName.str(), error->m_cause);
        error->Delete();
        PrintMessage(text);
        return kExitFileError;
    } catch (CMemoryException* error) {
        error->Delete();
        PrintMessage("out of memory");
        return kExitFailure;
    }
}

} // namespace

int Run(const std::vector<std::string>& args) {
    if (args.empty())
        return UsageFailure("no command given", "");
    const std::string& first = args[0];
    const Arguments rest(args.begin() + 1, args.end());
    if (first == "--help" || first == "-h")
        return RunHelp({});
    if (first == "--version") {
        std::printf("ekzip %s\n", EKZIP_VERSION);
        return kExitSuccess;
    }
    if (first == "help")
        return RunHelp(rest);
    const Command* command = FindCommand(first);
    if (!command)
        return UsageFailure("unknown command '" + first + "'", "");
    return RunCommand(*command, rest);
}

} // namespace ekzip::cli
