#include "arguments.h"
#include "commands.h"
#include "exit_status.h"
#include "file_spec.h"
#include "help.h"
#include "messages.h"

#include <ekzip/ekzip.h>

namespace ekzip::cli {

namespace {

constexpr OptionDef kOptions[] = {
    {'h', "help", false},       {'r', "recurse", false},   {'x', "exclude", true},
    {'j', "junk-paths", false}, {0, "copy-locked", false}, {'i', "ask", false},
    {'q', "quiet", false},      {0, "mode", true},         {0, "sync", false},
};

int ModeFromOptions(const ParsedArguments& parsed) {
    const int sync = parsed.Has("sync") ? ModeSyncArchive : 0;
    if (parsed.Has("mode"))
        return ParseInteger(parsed.LastValue("mode"), "mode") | sync;
    int mode = ModeShowMessages | ModeRelativePaths | sync;
    if (parsed.Has("junk-paths"))
        mode &= ~ModeRelativePaths;
    if (parsed.Has("quiet"))
        mode &= ~ModeShowMessages;
    if (parsed.Has("copy-locked"))
        mode |= ModeCopyLocked;
    if (parsed.Has("ask"))
        mode |= ModeAskOverwrite;
    return mode;
}

// Whether a FILESPEC that added nothing new selects anything at all: it may
// only repeat files that an earlier FILESPEC added.
bool SelectsAnything(const std::string& archive, const std::string& file_string, int recurse) {
    CekZipEngine probe(archive.c_str(), 0);
    probe.AddFile(file_string.c_str(), recurse);
    return probe.GetFilesCount() > 0;
}

} // namespace

int RunZip(const Arguments& args, TerminalUi& ui) {
    ParsedArguments parsed = ParseArguments(args, kOptions);
    if (parsed.Has("help"))
        return PrintCommandHelp("zip");
    if (parsed.operands.size() < 2)
        throw UsageError(parsed.operands.empty() ? "zip needs an ARCHIVE and a FILESPEC"
                                                 : "zip needs at least one FILESPEC");
    const int recurse = parsed.Has("recurse") ? 1 : 0;
    const std::string archive = ToAbsolutePath(parsed.operands[0]);
    CekZipEngine engine(archive.c_str(), ModeFromOptions(parsed));

    // A FILESPEC that selects nothing is a mistake worth stopping for: the
    // engine would otherwise write, or empty, the archive without it.
    bool all_found = true;
    for (size_t i = 1; i < parsed.operands.size(); ++i) {
        std::string file_string = ToFileString(parsed.operands[i]);
        int before = engine.GetFilesCount();
        engine.AddFile(file_string.c_str(), recurse);
        if (engine.GetFilesCount() == before && !SelectsAnything(archive, file_string, recurse)) {
            PrintMessage(parsed.operands[i] + ": no such file, or no file matches");
            all_found = false;
        }
    }
    if (!all_found)
        return kExitFailure;
    for (const std::string& excluded : parsed.Values("exclude"))
        engine.DeleteFile(ToFileString(excluded).c_str(), recurse);
    if (engine.GetFilesCount() == 0) {
        PrintMessage("nothing left to pack after the exclusions; " + parsed.operands[0] +
                     " is untouched");
        return kExitFailure;
    }

    ui.ShowProgress(!parsed.Has("quiet"));
    return engine.Zip() ? kExitSuccess : kExitFailure;
}

} // namespace ekzip::cli
