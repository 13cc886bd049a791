/*
 * One routine cuts a path into views of its drive, folder, name and extension; the public
 * functions choose its rules and either copy the parts out or return the views, which stay valid
 * only as long as the caller's text.
 */
#include "format/path_split.h"

#include "platform/characters.h"
#include "platform/platform.h"

namespace ekzip::format {

namespace {

PathPartViews Split(std::string_view path, bool with_drive, bool backslash_separates) {
    PathPartViews parts;
    size_t rest = 0;
    if (with_drive && path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        rest = 2;
    }
    size_t last_separator = platform::FindLastOf(path, backslash_separates ? "\\/" : "/");
    size_t name_start = rest;
    // In "/:a" the only separator lies inside the drive, so it starts no folder.
    if (last_separator != platform::kNotFound && last_separator >= rest) {
        parts.folder = path.substr(rest, last_separator + 1 - rest);
        name_start = last_separator + 1;
    }
    size_t dot = platform::FindLastCharacter(path, '.');
    // A dot before the name belongs to a folder: "a.b/c" has the name "c" and no extension.
    if (dot != platform::kNotFound && dot >= name_start) {
        parts.name = path.substr(name_start, dot - name_start);
        parts.extension = path.substr(dot);
    } else {
        parts.name = path.substr(name_start);
    }
    return parts;
}

PathParts Copied(const PathPartViews& views) {
    return {std::string(views.drive), std::string(views.folder), std::string(views.name),
            std::string(views.extension)};
}

} // namespace

PathParts SplitNativePath(const std::string& path) {
    return Copied(Split(path, platform::kHasDrives, platform::kPathSeparator == '\\'));
}

PathParts SplitEntryName(const std::string& name) {
    return Copied(Split(name, true, true));
}

PathPartViews SplitEntryNameViews(std::string_view name) {
    return Split(name, true, true);
}

} // namespace ekzip::format
