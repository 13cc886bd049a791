// The command's help texts.
#pragma once

#include <string_view>

namespace ekzip::cli {

// The overview that --help prints.
const char* GeneralHelp();
// The help of one command, or null when there is no such command.
const char* CommandHelp(std::string_view command);
// Prints a command's help on standard output and returns the exit status 0.
int PrintCommandHelp(std::string_view command);

} // namespace ekzip::cli
