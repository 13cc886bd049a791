// Paths as this system tells files apart by case, for the sets and indexes
// that hold paths: two spellings of one path that differ only in case have
// one key where names have no case. On POSIX a path is its own key; on
// Windows the key is the path in upper case by the system code page, the two
// bytes of a double-byte character folded as one character. Nothing else is
// made equal: "a/./b" and "a/b" keep two keys.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ekzip::platform {

// Appends the key of text, a path or a part of one, to key.
void AppendPathKey(std::string& key, std::string_view text);
// The key of path.
std::string PathKey(std::string_view path);
// The key of path without a copy where path is its own key; otherwise the key
// is made in folded, which the view then points into.
std::string_view PathKey(std::string_view path, std::string& folded);
// Whether a and b are one path by the same rule, compared character by
// character without making either key.
bool SamePathKey(std::string_view a, std::string_view b);
// The hash of path's key: the same for any two paths that SamePathKey finds
// to be one.
size_t PathKeyHash(std::string_view path);

} // namespace ekzip::platform
