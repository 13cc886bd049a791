/*
 * Deletes from an archive the stored files that the typed MEMBERs select. Two passes share the
 * MatchesMember rule: the first lists the archive and ends the command if a MEMBER selects
 * nothing, the second lets RemoveStoredFiles ask about each entry and collects the names chosen.
 * Those names are printed only once the removal reports that it was written.
 */
#include "zip_delete.h"

#include "archive_operand.h"
#include "exit_status.h"
#include "messages.h"
#include "printable.h"
#include "wildcard.h"

#include <ekzip/ekzip.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ekzip::cli {

namespace {

bool MatchesAny(const char* entry_name, const std::vector<std::string>& members) {
    for (const std::string& member : members)
        if (MatchesMember(entry_name, member))
            return true;
    return false;
}

// Names each MEMBER that selects no stored file; true when there was one.
bool ReportUnmatched(const std::string& path, const std::string& archive,
                     const std::vector<std::string>& members) {
    std::vector<bool> matched(members.size(), false);
    ekzip::ListStoredFiles(path.c_str(), [&](const ekzip::StoredFile& file) {
        // No early exit, since one stored file can satisfy several MEMBERs: a stored "a.txt" marks
        // both "a.txt" and "*.txt".
        for (size_t i = 0; i < members.size(); ++i)
            if (MatchesMember(file.entry_name, members[i]))
                matched[i] = true;
    });
    bool any = false;
    for (size_t i = 0; i < members.size(); ++i) {
        if (!matched[i]) {
            PrintMessage(members[i] + ": no such member in " + archive);
            any = true;
        }
    }
    return any;
}

} // namespace

// RunZip hands over before its own operand checks, so the count and the "-" operand are tested
// here.
int RunZipDelete(const ParsedArguments& parsed) {
    if (parsed.operands.size() < 2)
        throw UsageError("zip -d needs an ARCHIVE and a MEMBER");
    if (parsed.operands[0] == "-")
        throw UsageError("zip -d changes an archive file; '-' is none");
    // The count check above guarantees at least one MEMBER after the archive.
    const std::vector<std::string> members(parsed.operands.begin() + 1, parsed.operands.end());
    RejectEmptyOperands(members, "MEMBER");
    ArchiveOperand operand(parsed.operands[0], ArchiveOperand::Use::kRead);
    const std::string archive = operand.shown();
    if (int status = operand.Open(); status != kExitSuccess)
        return status;
    // Every MEMBER must select something before anything is written.
    if (ReportUnmatched(operand.path(), archive, members)) {
        PrintMessage(archive + " is untouched");
        return kExitFailure;
    }

    std::vector<std::string> deleted;
    ekzip::StoredFilesRemoval removal = ekzip::RemoveStoredFiles(
        operand.path().c_str(),
        [&](const char* entry_name) {
            if (!MatchesAny(entry_name, members))
                return false;
            // Only a choice so far: the removal can still end with nothing written, so the name is
            // kept for later.
            deleted.push_back(entry_name);
            return true;
        },
        parsed.Has("sync"));
    if (!removal.opened) {
        PrintMessage(archive + ": cannot be read");
        return kExitFileError;
    }
    // Named before written is tested, so the damaged entries are shown even when the archive stays
    // untouched.
    for (const ekzip::StoredFileProblem& problem : removal.problems)
        PrintMessage(archive + ": damaged entry " + problem.entry_name + ": " + problem.reason);
    if (!removal.written) {
        PrintMessage(archive + " is damaged and untouched; nothing was deleted");
        return kExitFailure;
    }
    if (!parsed.Has("quiet"))
        for (const std::string& name : deleted)
            std::printf("deleting: %s\n", Printable(NativeName(name)).c_str());
    return kExitSuccess;
}

} // namespace ekzip::cli
