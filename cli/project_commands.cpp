// pack, unpack and clean: the host's project-archive calls, run from a
// terminal through the library's flat exports.
#include "archive_operand.h"
#include "arguments.h"
#include "commands.h"
#include "exit_status.h"
#include "file_spec.h"
#include "help.h"
#include "messages.h"
#include "system.h"

#include <ekzip/ekzip.h>

namespace ekzip::cli {

namespace {

// The exports' archive types.
constexpr int kProjectArchive = 1; // ezp
constexpr int kFolderArchive = 2;  // szp

// There is no default type: a missing or unknown one throws UsageError, which ends the command
// before any archive is touched. The comparison is exact, so "EZP" is refused.
int TypeFromOptions(const ParsedArguments& parsed, const char* command) {
    if (!parsed.Has("type"))
        throw UsageError(std::string(command) + " needs --type ezp or --type szp");
    std::string type = parsed.LastValue("type");
    if (type == "ezp")
        return kProjectArchive;
    if (type == "szp")
        return kFolderArchive;
    throw UsageError("--type is ezp or szp, not '" + type + "'");
}

// Prints the reason itself, so that a caller only has to return its failure status.
bool RequireFolder(const std::string& typed) {
    if (IsFolder(typed))
        return true;
    PrintMessage(typed + ": no such folder");
    return false;
}

} // namespace

int RunPack(const Arguments& args, TerminalUi& ui, EventLog& events) {
    static constexpr OptionDef kOptions[] = {
        {'h', "help", false}, {0, "type", true}, {'r', "recurse", false}};
    // Help is answered before the type and the operands are checked, so that "pack --help" needs
    // neither.
    ParsedArguments parsed = ParseArguments(args, kOptions);
    if (parsed.Has("help"))
        return PrintCommandHelp("pack");
    const int type = TypeFromOptions(parsed, "pack");
    if (parsed.operands.size() < 2)
        throw UsageError("pack needs an ARCHIVE and a PROJECT_FOLDER");
    if (!RequireFolder(parsed.operands[1]))
        return kExitFailure;

    // Absolute paths let the engine recognise the archive inside the folder.
    const std::string archive = ToAbsolutePath(parsed.operands[0]);
    const std::string folder = ToFolderPath(parsed.operands[1]);
    CStrList names;
    for (size_t i = 2; i < parsed.operands.size(); ++i)
        names.AddText(parsed.operands[i].c_str());
    // At least two operands are certain here, so the subtraction cannot wrap. Five operands leave
    // three names; with just the archive and the folder the count is 0.
    const int count = static_cast<int>(parsed.operands.size() - 2);
    // Turned on only after the checks above, when nothing but the engine's work remains.
    ui.ShowProgress(true);
    int packed = ekzipengine_ezp_szp(archive.c_str(), folder.c_str(), names, count,
                                     parsed.Has("recurse") ? 1 : 0, type);
    // Success needs both: a nonzero result from the export and events that tell of a whole pack.
    return packed && events.PackedWhole() ? kExitSuccess : kExitFailure;
}

// Success is worked out from what is left behind, since the export returns no result: the archive
// must be gone and no entry may be counted as not restored.
int RunUnpack(const Arguments& args, TerminalUi& ui, EventLog& events) {
    static constexpr OptionDef kOptions[] = {{'h', "help", false}, {0, "type", true}};
    ParsedArguments parsed = ParseArguments(args, kOptions);
    if (parsed.Has("help"))
        return PrintCommandHelp("unpack");
    const int type = TypeFromOptions(parsed, "unpack");
    if (parsed.operands.size() != 2)
        throw UsageError("unpack takes an ARCHIVE and a FOLDER");
    const std::string& archive = parsed.operands[0];
    // An archive that is missing from the start has to be turned away here, because the last line
    // of this function takes its absence for success.
    if (int status = CheckArchiveFile(archive); status != kExitSuccess)
        return status;
    // The events learn the archive's name before the export starts to raise any.
    events.SetArchive(archive);

    ui.ShowProgress(true);
    ekzipengine_unezp_unszp(archive.c_str(), parsed.operands[1].c_str(), type);
    // The export reports nothing; it deletes the archive only after an
    // unpack that went well.
    return IsFile(archive) || events.not_restored() > 0 ? kExitFailure : kExitSuccess;
}

// Needs a folder that exists and at least one of two archives: the one named by the second
// operand, or the .szp inside the folder.
int RunClean(const Arguments& args, TerminalUi&, EventLog&) {
    static constexpr OptionDef kOptions[] = {{'h', "help", false}};
    ParsedArguments parsed = ParseArguments(args, kOptions);
    if (parsed.Has("help"))
        return PrintCommandHelp("clean");
    if (parsed.operands.size() != 3)
        throw UsageError("clean takes a PROJECT_FOLDER, an ARCHIVE and an SZP_BASENAME");
    if (!RequireFolder(parsed.operands[0]))
        return kExitFailure;
    const std::string folder = ToFolderPath(parsed.operands[0]);
    const std::string& archive = parsed.operands[1];
    const std::string& base_name = parsed.operands[2];
    // On a system with slashes, the folder /work/site and the base name data give
    // /work/site/data.szp.
    const std::string folder_archive = folder + kSeparator + base_name + ".szp";
    // One of the two is enough to go on; only when both are missing is there nothing to do, and
    // that counts as a failure.
    if (!IsFile(archive) && !IsFile(folder_archive)) {
        PrintMessage("nothing to clean: neither " + archive + " nor " + folder_archive + " exists");
        return kExitFailure;
    }
    ekzipengine_delete_zipfiles(archive.c_str(), folder.c_str(), base_name.c_str());
    return kExitSuccess;
}

} // namespace ekzip::cli
