// The command line as a whole: picks the command, installs the terminal's
// user-interface services, and turns what the command ends with into the
// exit status.
#pragma once

#include <string>
#include <vector>

namespace ekzip::cli {

// Runs the command line (without the program's name); returns the exit status.
int Run(const std::vector<std::string>& args);

} // namespace ekzip::cli
