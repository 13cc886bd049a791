/*
 * Adds files to the engine's list and takes them off again by typed path or wildcard. Adding lets
 * the engine walk the folder in a separate probe engine and passes on the files whose names match.
 * Excluding matches against the list already built, so it has to follow the adding.
 */
#include "file_patterns.h"

#include "file_spec.h"
#include "system.h"
#include "wildcard.h"

#include <ekzip/ekzip.h>

namespace ekzip::cli {

namespace {

size_t LastSeparator(const std::string& path) {
    for (size_t at = path.size(); at > 0; --at)
        if (IsSeparator(path[at - 1]))
            return at - 1;
    return std::string::npos;
}

} // namespace

bool AddFileSpec(CekZipEngine& engine, const std::string& archive, const std::string& file_string,
                 int recurse) {
    const size_t last = LastSeparator(file_string);
    // Without a separator last is npos, and npos + 1 wraps to 0, so the whole string is the name.
    const std::string name_pattern = file_string.substr(last + 1);
    // An existing path is taken literally even if its name contains wildcard characters.
    if (last == std::string::npos || !HasWildcard(name_pattern) || PathExists(file_string)) {
        const int before = engine.GetFilesCount();
        engine.AddFile(file_string.c_str(), recurse);
        if (engine.GetFilesCount() != before)
            return true;
        // It may only repeat files an earlier FILESPEC added.
        CekZipEngine probe(archive.c_str(), 0);
        probe.AddFile(file_string.c_str(), recurse);
        return probe.GetFilesCount() > 0;
    }
    // The folder's files by the engine's own walk, in its order.
    CekZipEngine probe(archive.c_str(), 0);
    probe.AddFile((file_string.substr(0, last + 1) + "*").c_str(), recurse);
    const CStringList& files = probe.GetFileList();
    bool any = false;
    for (POSITION pos = files.GetHeadPosition(); pos;) {
        const std::string path = files.GetNext(pos).str();
        const std::string name = path.substr(LastSeparator(path) + 1);
        if (!MatchesWildcard(name, name_pattern, Star::kWithinName))
            continue;
        // No recursion here, as the probe's walk has already gone into the subfolders.
        engine.AddFile(path.c_str(), 0);
        any = true;
    }
    return any;
}

int ExcludeFromList(CekZipEngine& engine, const std::string& typed, int recurse) {
    const int before = engine.GetFilesCount();
    if (!HasWildcard(typed)) {
        engine.DeleteFile(ToFileString(typed).c_str(), recurse);
        return before - engine.GetFilesCount();
    }
    const bool absolute = IsAbsoluteTyped(typed);
    std::string pattern = typed;
    // Leading "./" parts are dropped to match the shown names: "././a*" becomes "a*".
    while (pattern.size() > 2 && pattern[0] == '.' && IsSeparator(pattern[1]))
        pattern.erase(0, 2);
    CStringList matching;
    const CStringList& listed = engine.GetFileList();
    for (POSITION pos = listed.GetHeadPosition(); pos;) {
        const CString& path = listed.GetNext(pos);
        const std::string name = absolute ? path.str() : ShownPath(path.str());
        if (MatchesWildcard(name, pattern, Star::kAcrossFolders))
            matching.AddTail(path);
    }
    // Matches are gathered first, so the engine's list is not changed while it is being walked.
    engine.DeleteFile(matching);
    return before - engine.GetFilesCount();
}

} // namespace ekzip::cli
