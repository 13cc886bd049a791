// Where an archive entry is restored: the mapping of a stored entry name to
// a folder and a file below the target folder, and the refusal of names that
// would lead out of it.
//
// What is guaranteed: every folder and file path made here lies textually
// below the target. A drive, a network prefix, leading separators and empty
// or "." folder components are dropped, so such names land inside the
// target; a name that is "..", or with relative paths has a ".." among its
// folders, is refused. Both '\\' and '/' separate stored names, on every
// system. Links already in the target are not followed: a folder that is a
// link refuses the entry (TargetFolders), and a link at the file's own place
// is replaced, not written through (RestoredFile).
#pragma once

#include <string>
#include <vector>

namespace ekzip::unpacking {

struct OutputPlace {
    bool inside = false;           // false: nothing may be made for the entry
    const char* refusal = nullptr; // why not, when it is not inside
    std::string folder;            // the entry's folder, to create when missing
    std::string path;              // the output file
    std::string name;              // the output file's own name, in its folder
    // The folder's components below the target, native, in order.
    std::vector<std::string> folders_below_target;
};

// relative_paths keeps the stored folders below the target; otherwise every
// file lands directly in the target. target has no trailing separator.
OutputPlace MapEntryToOutput(const std::string& target, const std::string& entry_base,
                             bool relative_paths);

// a and b joined by the native separator, without doubling one that ends a.
std::string JoinPath(const std::string& a, const std::string& b);

// The path less every trailing native separator; a bare root stays as it is
// where the system has one, so that "/" does not turn into the empty path.
std::string TrimTrailingSeparators(std::string path);

} // namespace ekzip::unpacking
