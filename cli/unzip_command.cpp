#include "archive_operand.h"
#include "arguments.h"
#include "commands.h"
#include "exit_status.h"
#include "file_spec.h"
#include "help.h"
#include "messages.h"
#include "replace_question.h"
#include "system.h"
#include "wildcard.h"

#include <ekzip/ekzip.h>

#include <string>
#include <vector>

namespace ekzip::cli {

namespace {

constexpr OptionDef kOptions[] = {
    {'h', "help", false},
    {'j', "junk-paths", false},
    {'q', "quiet", false},
    {'o', "overwrite", false},
    {'n', "never-overwrite", false},
    {'d', "folder", true},
    {'T', "threads", true},
    {'p', "pipe", false},
    {'x', "exclude", true},
};

// unzip's own habit: every argument after a bare -x, up to the next option,
// is a pattern to leave out ("-x '*.tmp' '*.log' -d out"). Each is made an
// -x of its own for the parser.
Arguments SpreadExcludeLists(const Arguments& args) {
    Arguments spread;
    bool in_list = false;
    bool list_empty = false; // a bare -x with no pattern after it yet
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool is_option = arg.size() >= 2 && arg[0] == '-';
        if (arg == "-x" || arg == "--exclude") {
            in_list = list_empty = true;
            continue;
        }
        if (in_list && !is_option && arg != "-") {
            spread.push_back("--exclude=" + arg);
            list_empty = false;
            continue;
        }
        // A bare -x without a pattern takes the next argument, as any option
        // with a value does, or is told that it needs one.
        if (in_list && list_empty)
            spread.push_back("-x");
        in_list = false;
        if (arg == "--") {
            spread.insert(spread.end(), args.begin() + i, args.end());
            return spread;
        }
        spread.push_back(arg);
    }
    if (in_list && list_empty)
        spread.push_back("-x");
    return spread;
}

// Whether a MEMBER that matched nothing was most likely meant as the folder
// to restore into: a folder on the disk, a path ending in a separator, or one
// no stored name can be (absolute, or with a "." or ".." part).
bool LooksLikeFolder(const std::string& member) {
    if (IsFolder(member) || IsSeparator(member.back()) || IsAbsoluteTyped(member))
        return true;
    const std::optional<size_t> parents = LeadingParentParts(member);
    return !parents || *parents > 0 || member.starts_with("./") || member.starts_with(".\\");
}

// The MEMBERs typed, and which of them matched a stored file.
class MemberSelection {
public:
    MemberSelection(std::vector<std::string> members, std::vector<std::string> excluded)
        : members_(std::move(members)), matched_(members_.size(), false),
          excluded_(std::move(excluded)), excluded_any_(excluded_.size(), false) {}

    bool Selects(const char* entry_name) {
        bool selected = members_.empty();
        for (size_t i = 0; i < members_.size(); ++i)
            if (MatchesMember(entry_name, members_[i]))
                matched_[i] = selected = true;
        if (!selected)
            return false;
        for (size_t i = 0; i < excluded_.size(); ++i)
            if (MatchesMember(entry_name, excluded_[i])) {
                excluded_any_[i] = true;
                selected = false;
            }
        return selected;
    }

    // Notes each -x pattern that left out nothing.
    void NoteUnusedExclusions() const {
        for (size_t i = 0; i < excluded_.size(); ++i)
            if (!excluded_any_[i])
                PrintMessage("-x " + excluded_[i] + ": no member to leave out matches it");
    }

    // Names each MEMBER that matched nothing; true when there was one.
    bool ReportUnmatched(const std::string& archive) const {
        bool any = false;
        for (size_t i = 0; i < members_.size(); ++i) {
            if (matched_[i])
                continue;
            std::string text = members_[i] + ": no such member in " + archive;
            // The retired form, and other tools', took an operand for the folder.
            if (LooksLikeFolder(members_[i]))
                text += " (to restore into a folder, use -d " + members_[i] + ")";
            PrintMessage(text);
            any = true;
        }
        return any;
    }

private:
    std::vector<std::string> members_;
    std::vector<bool> matched_;
    std::vector<std::string> excluded_;
    std::vector<bool> excluded_any_;
};

ReplaceRule RuleFromOptions(const ParsedArguments& parsed) {
    if (parsed.Has("overwrite") && parsed.Has("never-overwrite"))
        throw UsageError("-o and -n exclude each other");
    if (parsed.Has("overwrite"))
        return ReplaceRule::kAlways;
    if (parsed.Has("never-overwrite"))
        return ReplaceRule::kNever;
    // Nobody can be asked without a terminal: files are replaced, as always.
    return IsInteractive() ? ReplaceRule::kAsk : ReplaceRule::kAlways;
}

// unzip -p: the selected files' bytes to standard output, in archive
// order, and nothing on the disk.
int PipeMembers(const ArchiveOperand& operand, MemberSelection& members, bool quiet) {
    const std::string archive = operand.shown();
    UseBinaryStandardStreams();
    ekzip::StoredBytesReport report = ekzip::ReadStoredFiles(
        operand.path().c_str(),
        [&members](const char* entry_name) { return members.Selects(entry_name); },
        [](const void* bytes, size_t count) { return WriteToStdout(bytes, count); });
    if (!report.opened) {
        PrintMessage(archive + ": cannot be read");
        return kExitFileError;
    }
    for (const ekzip::StoredFileProblem& problem : report.problems)
        PrintMessage(archive + ": " + problem.entry_name + ": " + problem.reason);
    if (!quiet)
        members.NoteUnusedExclusions();
    const bool unmatched = members.ReportUnmatched(archive);
    return report.ok() && !unmatched ? kExitSuccess : kExitFailure;
}

} // namespace

int RunUnzip(const Arguments& args, TerminalUi& ui, EventLog& events) {
    ParsedArguments parsed = ParseArguments(SpreadExcludeLists(args), kOptions);
    if (parsed.Has("help"))
        return PrintCommandHelp("unzip");
    if (parsed.operands.empty())
        throw UsageError("unzip needs an ARCHIVE");
    const bool quiet = parsed.Has("quiet");
    events.SetQuiet(quiet);
    ArchiveOperand operand(parsed.operands[0], ArchiveOperand::Use::kRead);
    const std::string archive = operand.shown();
    events.SetArchive(archive);
    int mode = ModeShowMessages | ModeRelativePaths;
    if (parsed.Has("junk-paths"))
        mode &= ~ModeRelativePaths;
    ReplaceQuestion replace(RuleFromOptions(parsed), quiet);
    std::vector<std::string> typed_members(parsed.operands.begin() + 1, parsed.operands.end());
    RejectEmptyOperands(typed_members, "MEMBER");
    RejectEmptyOperands(parsed.Values("exclude"), "-x pattern");
    MemberSelection members(std::move(typed_members), parsed.Values("exclude"));

    if (parsed.Has("pipe") && parsed.Has("folder"))
        throw UsageError("-p and -d exclude each other");

    if (int status = operand.Open(); status != kExitSuccess)
        return status;
    if (parsed.Has("pipe"))
        return PipeMembers(operand, members, quiet);
    CekZipEngine engine(operand.path().c_str(), mode);
    ekzip::SetThreadCount(engine, ThreadsFromOptions(parsed));
    ekzip::SetEntryFilter(engine, [&](const char* entry_name, const char* output_path) {
        return members.Selects(entry_name) && replace.MayWrite(output_path, ui);
    });
    // An empty folder is the engine's own word for the current folder.
    const std::string folder = parsed.Has("folder") ? parsed.LastValue("folder") : "";
    ui.ShowProgress(!quiet);
    const int restored = engine.Unzip(folder.c_str());
    if (!folder.empty() && !IsFolder(folder)) {
        ui.TakeHeldTexts(); // the engine's own text says the same
        PrintMessage(folder + ": the folder cannot be created");
        return kExitFailure;
    }
    replace.Finish();
    if (!quiet)
        members.NoteUnusedExclusions();
    const bool unmatched = members.ReportUnmatched(archive);
    return restored && !unmatched && events.not_restored() == 0 ? kExitSuccess : kExitFailure;
}

} // namespace ekzip::cli
