// From what the user typed to the paths and file strings the engine takes.
// The engine compares paths as text, so every path it gets from the command
// is absolute and in one spelling: then the archive never packs itself when
// its folder is packed, and -x removes exactly what a FILESPEC added.
#pragma once

#include <optional>
#include <string>

namespace ekzip::cli {

// The system's separator; on Windows "/" is read as one too.
extern const char kSeparator;
bool IsSeparator(char ch);

// The typed path made absolute against current_folder, with "." and ".."
// resolved as text and separators collapsed. A path that ends in a
// separator, "." or ".." keeps one separator at its end. Wildcards are
// ordinary characters here.
std::string ResolvePath(const std::string& typed, const std::string& current_folder);

// A path argument resolved against the current folder.
std::string ToAbsolutePath(const std::string& typed);

// The engine's file string for a FILESPEC: resolved, and given the
// trailing separator that selects a folder's contents when it names an
// existing folder.
std::string ToFileString(const std::string& typed);

// For a resolved file string directly in a root without a drive ("/x*",
// "/", or the same with a lone backslash on Windows), its last part ("x*",
// or empty): the engine would trim that folder of nothing but separators
// away and look in the current folder. Nothing for any other file string.
std::optional<std::string> PartInBareRoot(const std::string& file_string);

// A folder argument, resolved, without a trailing separator (a root keeps
// its own).
std::string ToFolderPath(const std::string& typed);

// A path as a message shows it: relative to the current folder when it lies
// below it, as the user most likely typed it; else unchanged.
std::string ShownPath(const std::string& path);

// Whether a typed path is absolute: it starts with a separator or a drive.
bool IsAbsoluteTyped(const std::string& typed);

// Whether a typed path has a ".." component.
bool HasParentComponent(const std::string& typed);

// How many ".." components lead a typed relative path ("../../t", "./../t"),
// "." ones passed over; nothing when a ".." follows a name ("a/../b").
std::optional<size_t> LeadingParentParts(const std::string& typed);

} // namespace ekzip::cli
