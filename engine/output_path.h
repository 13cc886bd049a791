// Where an archive entry is restored: the mapping of a stored entry name to
// a folder and a file below the target folder, and the refusal of names that
// would lead out of it.
//
// What is guaranteed: every folder and file path made here lies textually
// below the target. A drive, a network prefix, leading separators and empty
// or "." folder components are dropped, so such names land inside the
// target; a name with a ".." component in its folders or as its file name
// is refused. Both '\\' and '/' separate stored names, on every system.
// Links are not inspected: the archive cannot make one (it holds only
// files), so a link is met only when it already stands inside the target,
// and the system follows it.
#pragma once

#include <string>

namespace ekzip::engine {

struct OutputPlace {
    bool inside = false; // false: the name would lead out, nothing may be made
    std::string folder;  // the entry's folder, to create when missing
    std::string path;    // the output file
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

} // namespace ekzip::engine
