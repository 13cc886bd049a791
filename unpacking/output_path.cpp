#include "unpacking/output_path.h"

#include "format/entry.h"
#include "format/path_split.h"
#include "platform/characters.h"
#include "platform/platform.h"

#include <algorithm>
#include <vector>

namespace ekzip::unpacking {

namespace {

// The components of a stored folder part; both '\\' and '/' separate.
std::vector<std::string> Components(const std::string& folder) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = platform::FindFirstOf(folder, "\\/", start);
        if (end == platform::kNotFound)
            end = folder.size();
        components.push_back(folder.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// The stored folder part as a native relative folder, its components
// joined by the native separator. Empty and "." components go: they name
// nothing, and leading separators would make the folder absolute or a
// network path.
std::string NativeRelativeFolder(const std::vector<std::string>& components) {
    std::string native;
    for (const std::string& component : components) {
        if (component.empty() || component == ".")
            continue;
        if (!native.empty())
            native += platform::kPathSeparator;
        native += component;
    }
    return native;
}

// A trail byte 0x5C at the end is part of a character, no separator.
bool EndsWithSeparator(const std::string& path) {
    return platform::EndsWithOneOf(path, std::string_view(&platform::kPathSeparator, 1));
}

} // namespace

std::string JoinPath(const std::string& a, const std::string& b) {
    if (EndsWithSeparator(a))
        return a + b;
    return a + platform::kPathSeparator + b;
}

std::string TrimTrailingSeparators(std::string path) {
    size_t keep = platform::kHasDrives ? 0 : 1; // a POSIX root stays "/"
    while (path.size() > keep && EndsWithSeparator(path))
        path.pop_back();
    return path;
}

OutputPlace MapEntryToOutput(const std::string& target, const std::string& entry_base,
                             bool relative_paths) {
    OutputPlace place;
    place.refusal = format::EntryNameRefusal(entry_base, relative_paths);
    if (place.refusal)
        return place;
    format::PathParts parts = format::SplitEntryName(entry_base);
    place.inside = true;
    place.folder = target;
    std::string folder =
        relative_paths ? NativeRelativeFolder(Components(parts.folder)) : std::string();
    if (!folder.empty())
        place.folder = JoinPath(target, folder);
    place.name = parts.name + parts.extension;
    place.path = JoinPath(place.folder, place.name);
    place.folders_below_target = relative_paths ? Components(folder) : std::vector<std::string>();
    return place;
}

} // namespace ekzip::unpacking
