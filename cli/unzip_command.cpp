#include "arguments.h"
#include "commands.h"
#include "exit_status.h"
#include "help.h"

#include <ekzip/ekzip.h>

namespace ekzip::cli {

namespace {

constexpr OptionDef kOptions[] = {
    {'h', "help", false},
    {'j', "junk-paths", false},
    {'q', "quiet", false},
};

} // namespace

int RunUnzip(const Arguments& args, TerminalUi& ui) {
    ParsedArguments parsed = ParseArguments(args, kOptions);
    if (parsed.Has("help"))
        return PrintCommandHelp("unzip");
    if (parsed.operands.empty() || parsed.operands.size() > 2)
        throw UsageError(parsed.operands.empty() ? "unzip needs an ARCHIVE"
                                                 : "unzip takes an ARCHIVE and one FOLDER");
    int mode = ModeShowMessages | ModeRelativePaths;
    if (parsed.Has("junk-paths"))
        mode &= ~ModeRelativePaths;
    if (parsed.Has("quiet"))
        mode &= ~ModeShowMessages;

    CekZipEngine engine(parsed.operands[0].c_str(), mode);
    // An empty folder is the engine's own word for the current folder.
    const char* folder = parsed.operands.size() == 2 ? parsed.operands[1].c_str() : "";
    ui.ShowProgress(!parsed.Has("quiet"));
    return engine.Unzip(folder) ? kExitSuccess : kExitFailure;
}

} // namespace ekzip::cli
