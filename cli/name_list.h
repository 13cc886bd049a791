// A list of names, one a line, as `find` or `ls` write them, or separated by
// NUL bytes as `find -print0` writes them.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace ekzip::cli {

// Reads the names from a stream to its end: each ended by a line feed (a
// carriage return before it dropped) or with null_separated by a NUL byte;
// the last may lack its end. Empty names are passed over. Nothing when the
// stream could not be read.
std::optional<std::vector<std::string>> ReadNameList(std::FILE* from, bool null_separated);

} // namespace ekzip::cli
