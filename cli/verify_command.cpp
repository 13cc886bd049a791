/*
 * Checks one archive and turns what the engine finds into messages and an exit status. The operand
 * is opened first, then VerifyArchive reads the entries and its problems are sorted into failed
 * reads and damaged entries. A failed read decides the status even when damage was found too. The
 * summary goes to standard output only when neither kind of problem stands and the report is ok.
 */
#include "archive_operand.h"
#include "arguments.h"
#include "commands.h"
#include "exit_status.h"
#include "help.h"
#include "messages.h"
#include "system.h"

#include <ekzip/ekzip.h>

#include <cinttypes>
#include <cstdio>

namespace ekzip::cli {

namespace {

constexpr OptionDef kOptions[] = {{'h', "help", false}, {'T', "threads", true}};

} // namespace

int RunVerify(const Arguments& args, TerminalUi&, EventLog& events) {
    ParsedArguments parsed = ParseArguments(args, kOptions);
    if (parsed.Has("help"))
        return PrintCommandHelp("verify");
    if (parsed.operands.size() != 1)
        throw UsageError("verify takes one ARCHIVE");
    ArchiveOperand operand(parsed.operands[0], ArchiveOperand::Use::kRead);
    const std::string archive = operand.shown();
    events.SetArchive(archive);
    if (int status = operand.Open(); status != kExitSuccess)
        return status;

    ekzip::VerifyReport report =
        ekzip::VerifyArchive(operand.path().c_str(), ThreadsFromOptions(parsed));
    if (!report.opened) {
        PrintMessage(archive + ": cannot be read");
        return kExitFileError;
    }
    // Damaged entries are counted, failed reads only flagged: two damaged entries and one failed
    // read print "2 damaged entries", yet return kExitFileError.
    size_t damaged = 0;
    bool read_failed = false;
    for (const ekzip::VerifyProblem& problem : report.problems) {
        // A read that failed says nothing of the bytes: the entry is not
        // called damaged, and the archive is one that cannot be read.
        const bool read_error = problem.cause != CFileException::none;
        PrintMessage(archive + (read_error ? ": entry " : ": damaged entry ") + problem.entry_name +
                     ": " + problem.reason);
        read_failed = read_failed || read_error;
        damaged += read_error ? 0 : 1;
    }
    if (damaged > 0)
        PrintMessage(archive + ": " + std::to_string(damaged) +
                     (damaged == 1 ? " damaged entry" : " damaged entries"));
    if (read_failed)
        return kExitFileError;
    // Must follow the read_failed test, or a failed read could end as a plain kExitFailure.
    if (!report.ok())
        return kExitFailure;
    std::printf("%s: OK, %" PRIu64 " files in %" PRIu64 " entries, %" PRIu64 " bytes\n",
                archive.c_str(), report.files, report.entries, report.bytes);
    return kExitSuccess;
}

} // namespace ekzip::cli
