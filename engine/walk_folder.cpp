#include <ekzip/engine/ekzip_engine.h>

#include "packing/match_criteria.h"
#include "platform/platform.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using ekzip::platform::FileId;

// Depth-first walk. chain holds the identities of the folders being walked,
// from the top down, so that a link back to one of them is not followed
// again: every folder of a cycle of links is walked once.
void WalkTree(const CString& folder, CStringList& paths, const CString& pattern, bool recurse,
              std::vector<FileId>& chain) {
    std::optional<FileId> id = ekzip::platform::GetFileId(folder.str());
    if (id && std::find(chain.begin(), chain.end(), *id) != chain.end())
        return;
    std::vector<ekzip::platform::DirEntry> entries;
    if (!ekzip::platform::ListFolder(folder.str(), entries))
        return;
    if (id)
        chain.push_back(*id);
    for (const ekzip::platform::DirEntry& entry : entries) {
        CString path = folder + ekzip::platform::kPathSeparator + CString(entry.name);
        if (entry.is_directory) {
            if (recurse && entry.name != "." && entry.name != "..")
                WalkTree(path, paths, pattern, recurse, chain);
        } else if (ekzip::packing::MatchName(CString(entry.name), pattern)) {
            paths.AddTail(path);
        }
    }
    if (id)
        chain.pop_back();
}

} // namespace

void CekZipEngine::WalkFolder(CString folder, CStringList& paths, CString pattern, int recurse) {
    std::vector<FileId> chain;
    WalkTree(folder, paths, pattern, recurse != 0, chain);
}
