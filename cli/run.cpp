#include "run.h"

#include "arguments.h"
#include "commands.h"
#include "event_log.h"
#include "exit_status.h"
#include "help.h"
#include "messages.h"
#include "stopped_work.h"
#include "terminal_ui.h"

#include <ekzip/ekzip.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace ekzip::cli {

namespace {

struct Command {
    std::string_view name;
    int (*run)(const Arguments&, TerminalUi&, EventLog&);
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

constexpr char kCommandNames[] = "zip, unzip, list, verify, pack, unpack and clean";

int RunHelp(const Arguments& args) {
    if (args.empty()) {
        std::fputs(GeneralHelp(), stdout);
        return kExitSuccess;
    }
    if (args.size() > 1)
        return UsageFailure("help takes one COMMAND", "");
    if (!CommandHelp(args[0]))
        return UsageFailure("'" + args[0] + "' is not a command; the commands are " + kCommandNames,
                            "");
    return PrintCommandHelp(args[0]);
}

int RunGuarded(const Command& command, const Arguments& args, TerminalUi& ui, EventLog& events) {
    try {
        return command.run(args, ui, events);
    } catch (const UsageError& error) {
        return UsageFailure(error.what(), command.name);
    } catch (...) {
        return ReportStoppedWork(std::current_exception());
    }
}

// The events and the command's own checks word every failure; the
// library's texts are shown only when no event told of a loss, so that a
// failure the library reports in no other way is still seen.
int RunCommand(const Command& command, const Arguments& args) {
    TerminalUi ui;
    EventLog events(ui);
    int status = RunGuarded(command, args, ui, events);
    events.Finish();
    std::vector<std::string> held = ui.TakeHeldTexts();
    if (!events.AnyLoss())
        for (const std::string& text : held)
            PrintMessage(text);
    return status;
}

} // namespace

// Nothing leaves the tool as an exception: what the commands' guard does not
// see (the events' summary, the held texts) is told here.
int Run(const std::vector<std::string>& args) try {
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
        return UsageFailure("'" + first + "' is not a command; the commands are " + kCommandNames,
                            "");
    return RunCommand(*command, rest);
} catch (...) {
    return ReportStoppedWork(std::current_exception());
}

} // namespace ekzip::cli
