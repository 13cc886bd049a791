#include "format/path_split.h"

#include "platform/characters.h"
#include "platform/platform.h"

namespace ekzip::format {

namespace {

PathParts Split(const std::string& path, bool with_drive, bool backslash_separates) {
    PathParts parts;
    size_t rest = 0;
    if (with_drive && path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        rest = 2;
    }
    size_t last_separator = platform::FindLastOf(path, backslash_separates ? "\\/" : "/");
    size_t name_start = rest;
    if (last_separator != platform::kNotFound && last_separator >= rest) {
        parts.folder = path.substr(rest, last_separator + 1 - rest);
        name_start = last_separator + 1;
    }
    size_t dot = platform::FindLastCharacter(path, '.');
    if (dot != platform::kNotFound && dot >= name_start) {
        parts.name = path.substr(name_start, dot - name_start);
        parts.extension = path.substr(dot);
    } else {
        parts.name = path.substr(name_start);
    }
    return parts;
}

} // namespace

PathParts SplitNativePath(const std::string& path) {
    return Split(path, platform::kHasDrives, platform::kPathSeparator == '\\');
}

PathParts SplitEntryName(const std::string& name) {
    return Split(name, true, true);
}

} // namespace ekzip::format
