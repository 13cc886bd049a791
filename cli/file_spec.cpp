/*
 * Works on paths as text and turns what was typed into one absolute spelling. ResolvePath is the
 * core: it splits off the root, walks the parts and joins them again. ToAbsolutePath feeds it the
 * current folder, and ToFileString, ToFolderPath and ShownPath build on that, differing in how
 * they treat a trailing separator. PartInBareRoot expects a path already resolved.
 * IsAbsoluteTyped, HasParentComponent and LeadingParentParts need the text as typed, because
 * resolving makes it absolute and removes the ".." parts they look for.
 */
#include "file_spec.h"

#include "system.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace ekzip::cli {

namespace {

constexpr bool kWindowsPaths = std::filesystem::path::preferred_separator == '\\';

bool IsDriveLetter(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && IsSeparator(path.back());
}

} // namespace

const char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

bool IsSeparator(char ch) {
    return ch == kSeparator || ch == '/';
}

std::string ResolvePath(const std::string& typed, const std::string& current_folder) {
    std::string rest = typed;
    std::string root;
    if (kWindowsPaths && rest.size() >= 2 && IsDriveLetter(rest[0]) && rest[1] == ':') {
        root = rest.substr(0, 2);
        rest.erase(0, 2);
        if (rest.empty() || !IsSeparator(rest[0]))
            return typed; // relative to that drive's own current folder: left to the system
    }
    if (!rest.empty() && IsSeparator(rest[0])) {
        // A network path keeps both of its leading separators.
        bool network = kWindowsPaths && root.empty() && rest.size() >= 2 && IsSeparator(rest[1]);
        root += network ? std::string(2, kSeparator) : std::string(1, kSeparator);
    } else if (root.empty()) {
        // The joined path starts with a root, so the second call does not come back here. That
        // holds only if current_folder is itself absolute.
        return ResolvePath(current_folder + kSeparator + typed, current_folder);
    }

    std::vector<std::string> parts;
    bool ends_in_folder = false;
    // The bound is <= so that a trailing separator yields one last empty part, which sets
    // ends_in_folder: "/a/b/../c/" leaves the parts a and c and becomes "/a/c/".
    for (size_t begin = 0; begin <= rest.size();) {
        size_t end = begin;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        std::string part = rest.substr(begin, end - begin);
        ends_in_folder = part.empty() || part == "." || part == "..";
        if (part == "..") {
            // At the root there is nothing to climb out of, so ".." is dropped: "/../x" becomes
            // "/x".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }

    std::string resolved = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            resolved += kSeparator;
        resolved += parts[i];
    }
    // With no parts the root already ends in its separator; adding one would turn "/." into "//".
    if (ends_in_folder && !parts.empty())
        resolved += kSeparator;
    return resolved;
}

std::string ToAbsolutePath(const std::string& typed) {
    return ResolvePath(typed, CurrentFolder());
}

std::string ToFileString(const std::string& typed) {
    std::string file_string = ToAbsolutePath(typed);
    if (!EndsWithSeparator(file_string) && IsFolder(file_string))
        file_string += kSeparator;
    return file_string;
}

// "/x*" gives "x*" and "/" gives an empty string, while "/a/b" has a second separator and "C:\x"
// does not start with one, so both give nothing.
std::optional<std::string> PartInBareRoot(const std::string& file_string) {
    size_t part_at = 0;
    while (part_at < file_string.size() && IsSeparator(file_string[part_at]))
        ++part_at;
    if (part_at == 0)
        return std::nullopt;
    for (size_t i = part_at; i < file_string.size(); ++i)
        if (IsSeparator(file_string[i]))
            return std::nullopt;
    return file_string.substr(part_at);
}

std::string ToFolderPath(const std::string& typed) {
    std::string folder = ToAbsolutePath(typed);
    // The two conditions spare the roots "/" and "C:\", which would otherwise become an empty
    // string and a bare drive.
    while (folder.size() > 1 && EndsWithSeparator(folder) && folder[folder.size() - 2] != ':')
        folder.pop_back();
    return folder;
}

std::string ShownPath(const std::string& path) {
    std::string folder = ToFolderPath(".");
    if (folder.empty() || path.size() <= folder.size() ||
        path.compare(0, folder.size(), folder) != 0)
        return path;
    if (EndsWithSeparator(folder))
        return path.substr(folder.size());
    // A matching prefix must end at a separator: with the current folder "/home/u", "/home/u/x" is
    // shown as "x" but "/home/u2/x" stays whole.
    return IsSeparator(path[folder.size()]) ? path.substr(folder.size() + 1) : path;
}

bool IsAbsoluteTyped(const std::string& typed) {
    if (!typed.empty() && IsSeparator(typed[0]))
        return true;
    return kWindowsPaths && typed.size() >= 2 && IsDriveLetter(typed[0]) && typed[1] == ':';
}

bool HasParentComponent(const std::string& typed) {
    for (size_t begin = 0; begin <= typed.size();) {
        size_t end = begin;
        while (end < typed.size() && !IsSeparator(typed[end]))
            ++end;
        // The whole part is compared, so a name such as "..a" does not count.
        if (typed.compare(begin, end - begin, "..") == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

std::optional<size_t> LeadingParentParts(const std::string& typed) {
    size_t parents = 0;
    bool after_name = false;
    for (size_t begin = 0; begin <= typed.size();) {
        size_t end = begin;
        while (end < typed.size() && !IsSeparator(typed[end]))
            ++end;
        const std::string_view part(typed.data() + begin, end - begin);
        if (part == "..") {
            // A ".." after a name may cancel that name, so a plain count would mislead: "../../t"
            // gives 2, "a/b" gives 0, "a/../b" gives nothing.
            if (after_name)
                return std::nullopt;
            ++parents;
        } else if (!part.empty() && part != ".") {
            after_name = true;
        }
        begin = end + 1;
    }
    return parents;
}

} // namespace ekzip::cli
