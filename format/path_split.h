// Splitting a path into drive, folder, name and extension, as the system's
// own path splitting does.
#pragma once

#include <string>
#include <string_view>

namespace ekzip::format {

// A drive is a letter and a colon at the start; the folder part runs up to
// and including the last separator; the extension from the last dot of
// what follows; the name part is the rest. Separators and dots are whole
// characters of the system code page, never the trail byte of another.
struct PathParts {
    std::string drive;
    std::string folder;
    std::string name;
    std::string extension;
};

// The same parts as views into the text split, for readers that only look.
struct PathPartViews {
    std::string_view drive;
    std::string_view folder;
    std::string_view name;
    std::string_view extension;
};

// Splits a native path: the separators are the system's own ('\\' and '/'
// on Windows, '/' elsewhere), and drives are recognised only where the
// system has them.
PathParts SplitNativePath(const std::string& path);

// Splits a stored entry name: '\\' and '/' both separate and a drive is
// recognised on every system, so that readers can drop it.
PathParts SplitEntryName(const std::string& name);
PathPartViews SplitEntryNameViews(std::string_view name);

} // namespace ekzip::format
