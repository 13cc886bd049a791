// The command's own messages, all on standard error with the program's name
// in front, as a person reading a terminal or a log expects.
#pragma once

#include <string_view>

namespace ekzip::cli {

// Writes "ekzip: TEXT" and a line feed to standard error, the text made
// printable (printable.h): it may hold names of any bytes.
void PrintMessage(std::string_view text);

} // namespace ekzip::cli
