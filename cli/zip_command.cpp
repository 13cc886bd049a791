#include "archive_operand.h"
#include "arguments.h"
#include "commands.h"
#include "exit_status.h"
#include "file_patterns.h"
#include "file_spec.h"
#include "help.h"
#include "messages.h"
#include "name_list.h"
#include "stored_names.h"
#include "system.h"
#include "zip_delete.h"

#include <ekzip/ekzip.h>

namespace ekzip::cli {

namespace {

constexpr OptionDef kOptions[] = {
    {'h', "help", false},       {'r', "recurse", false},     {'x', "exclude", true},
    {'j', "junk-paths", false}, {0, "copy-locked", false},   {'i', "ask", false},
    {'q', "quiet", false},      {0, "mode", true},           {0, "sync", false},
    {'T', "threads", true},     {'#', "level", true},        {0, "codec", true},
    {'u', "update", false},     {'@', "names-stdin", false}, {0, "null", false},
    {'d', "delete", false},
};

// The compressor of --codec and -0 ... -9; without either the engine keeps
// its default, so the archive is the one it always was.
void ChooseCompression(CekZipEngine& engine, const ParsedArguments& parsed) {
    if (!parsed.Has("codec") && !parsed.Has("level"))
        return;
    ekzip::Codec codec = ekzip::Codec::kZlib;
    const std::string name = parsed.Has("codec") ? parsed.LastValue("codec") : "zlib";
    if (name == "libdeflate")
        codec = ekzip::Codec::kLibdeflate;
    else if (name != "zlib")
        throw UsageError("--codec is zlib or libdeflate, not '" + name + "'");
    int level = 6;
    if (parsed.Has("level")) {
        const std::string text = parsed.LastValue("level");
        level = ParseInteger(text, "level");
        if (level < 0 || level > 9)
            throw UsageError("--level needs a number from 0 to 9, not '" + text + "'");
    }
    if (!ekzip::SetCompression(engine, codec, level))
        throw UsageError("--codec libdeflate: this build has no libdeflate; use --codec zlib");
}

// Messages always reach the command, which decides what -q silences.
int ModeFromOptions(const ParsedArguments& parsed) {
    const int sync = parsed.Has("sync") ? ModeSyncArchive : 0;
    if (parsed.Has("mode"))
        return ParseInteger(parsed.LastValue("mode"), "mode") | sync;
    int mode = ModeShowMessages | ModeRelativePaths | sync;
    if (parsed.Has("junk-paths"))
        mode &= ~ModeRelativePaths;
    if (parsed.Has("copy-locked"))
        mode |= ModeCopyLocked;
    if (parsed.Has("ask"))
        mode |= ModeAskOverwrite;
    return mode;
}

// Names are stored as typed: relative to the current folder, or, when every
// FILESPEC is absolute, as the whole path less its root. Leading ".." parts
// are dropped, as tar does, by naming entries relative to the folder they
// lead to; a ".." after a name would store a name that leads out of the
// folder it is restored in.
void NameEntriesAsTyped(CekZipEngine& engine, const std::vector<std::string>& filespecs,
                        bool quiet) {
    bool any_absolute = false;
    bool all_absolute = true;
    std::optional<size_t> climb; // the leading ".." parts of the relative FILESPECs
    for (const std::string& typed : filespecs) {
        bool absolute = IsAbsoluteTyped(typed);
        std::optional<size_t> parents = LeadingParentParts(typed);
        if (!parents || (absolute && *parents > 0))
            throw UsageError("FILESPEC " + typed +
                             " has a '..' part after a name, which no stored name may hold; run "
                             "the command from a folder that holds the files");
        if (!absolute && climb && *climb != *parents)
            throw UsageError("FILESPEC " + typed +
                             " climbs out of the current folder by another number of '..' parts "
                             "than the others; run the command from the folder they share");
        if (!absolute)
            climb = parents;
        any_absolute = any_absolute || absolute;
        all_absolute = all_absolute && absolute;
    }
    std::string base = ".";
    for (size_t i = 0; i < climb.value_or(0); ++i)
        base += std::string(1, kSeparator) + "..";
    ekzip::SetEntryBaseFolder(engine, all_absolute ? "" : ToFolderPath(base).c_str());
    if (any_absolute && !quiet)
        PrintMessage("absolute FILESPECs are stored without their leading separator and drive");
    if (climb.value_or(0) > 0 && !quiet)
        PrintMessage("FILESPECs are stored without their leading '..' parts");
}

// A file string as the engine takes it, with its own recursion.
struct FileString {
    std::string text;
    int recurse;
};

// What the engine is given for a FILESPEC. One whose folder is the root is
// given as the root's files that its pattern selects and, when recursing,
// as the same pattern in each of the root's folders, since the engine reads
// a folder of nothing but separators as the current folder. A file in the
// root is never given with recursion, which would make it a pattern again.
std::vector<FileString> FileStringsFor(const std::string& typed, int recurse) {
    std::string file_string = ToFileString(typed);
    std::optional<std::string> in_root = PartInBareRoot(file_string);
    if (!in_root)
        return {{file_string, recurse}};
    const std::string& pattern = *in_root;
    const std::string root(1, kSeparator);
    std::vector<FileString> below;
    for (const std::string& name : FolderNames(root)) {
        std::string path = root + name;
        if (IsFolder(path)) {
            if (recurse)
                below.push_back({(path + kSeparator).append(pattern), recurse});
        } else if (pattern.empty() || ekzip::MatchesEntryName(name.c_str(), pattern.c_str())) {
            below.push_back({path, 0});
        }
    }
    return below;
}

} // namespace

int RunZip(const Arguments& args, TerminalUi& ui, EventLog& events) {
    ParsedArguments parsed = ParseArguments(args, kOptions);
    if (parsed.Has("help"))
        return PrintCommandHelp("zip");
    if (parsed.Has("delete"))
        return RunZipDelete(parsed);
    const bool names_from_stdin = parsed.Has("names-stdin");
    if (parsed.Has("null") && !names_from_stdin)
        throw UsageError("--null goes with -@");
    if (parsed.operands.size() < (names_from_stdin ? 1u : 2u))
        throw UsageError(parsed.operands.empty() ? "zip needs an ARCHIVE and a FILESPEC"
                                                 : "zip needs at least one FILESPEC");
    const bool quiet = parsed.Has("quiet");
    events.SetQuiet(quiet);
    const int recurse = parsed.Has("recurse") ? 1 : 0;
    if (parsed.Has("update") && parsed.operands[0] == "-")
        throw UsageError("-u updates an ARCHIVE file; standard output holds none");
    ArchiveOperand operand(parsed.operands[0], ArchiveOperand::Use::kWrite);
    const std::string archive =
        operand.is_stream() ? operand.path() : ToAbsolutePath(operand.path());
    // A stream replaces nothing, so there is nothing to ask about.
    const int mode = ModeFromOptions(parsed) & (operand.is_stream() ? ~ModeAskOverwrite : ~0);
    CekZipEngine engine(archive.c_str(), mode);
    if (operand.is_stream())
        ekzip::SetArchiveOutput(engine, ArchiveOperand::StandardOutput());
    ekzip::SetThreadCount(engine, ThreadsFromOptions(parsed));
    ChooseCompression(engine, parsed);
    if (parsed.Has("update"))
        ekzip::SetPreviousArchive(engine, archive.c_str()); // a missing one packs afresh
    std::vector<std::string> filespecs(parsed.operands.begin() + 1, parsed.operands.end());
    if (names_from_stdin) {
        UseBinaryStandardStreams(); // a NUL or a carriage return arrives as it was sent
        std::optional<std::vector<std::string>> names = ReadNameList(stdin, parsed.Has("null"));
        if (!names) {
            PrintMessage("(standard input): the names cannot be read");
            return kExitFileError;
        }
        filespecs.insert(filespecs.end(), names->begin(), names->end());
        if (filespecs.empty())
            throw UsageError("no FILESPEC on standard input for -@");
    }
    RejectEmptyOperands(filespecs, "FILESPEC");
    RejectEmptyOperands(parsed.Values("exclude"), "-x pattern");
    // --mode is the engine's own rule, names included.
    if ((mode & ModeRelativePaths) && !parsed.Has("mode"))
        NameEntriesAsTyped(engine, filespecs, quiet);

    // A FILESPEC that selects nothing is a mistake worth stopping for: the
    // engine would otherwise write, or empty, the archive without it.
    bool all_found = true;
    for (const std::string& typed : filespecs) {
        bool selects = false;
        for (const FileString& file_string : FileStringsFor(typed, recurse))
            selects =
                AddFileSpec(engine, archive, file_string.text, file_string.recurse) || selects;
        if (!selects) {
            PrintMessage(typed + ": no such file, or no file matches");
            all_found = false;
        }
    }
    if (!all_found)
        return kExitFailure;
    for (const std::string& excluded : parsed.Values("exclude"))
        if (ExcludeFromList(engine, excluded, recurse) == 0 && !quiet)
            PrintMessage("-x " + excluded + ": no file to leave out matches it");
    if (engine.GetFilesCount() == 0) {
        PrintMessage("nothing left to pack after the exclusions; " + parsed.operands[0] +
                     " is untouched");
        return kExitFailure;
    }
    // Bare names can clash; the later file would replace the earlier on
    // restoring, so nothing is written.
    if (!(mode & ModeRelativePaths) && ReportClashingBareNames(engine.GetFileList()))
        return kExitFailure;

    ui.ShowProgress(!quiet);
    const int zipped = engine.Zip();
    return zipped && events.PackedWhole() ? kExitSuccess : kExitFailure;
}

} // namespace ekzip::cli
