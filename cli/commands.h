// The commands. Each takes the arguments after its own name, may throw
// UsageError, and lets file errors of the engine through to the caller.
#pragma once

#include "terminal_ui.h"

#include <string>
#include <vector>

namespace ekzip::cli {

using Arguments = std::vector<std::string>;

int RunZip(const Arguments& args, TerminalUi& ui);
int RunUnzip(const Arguments& args, TerminalUi& ui);
int RunList(const Arguments& args, TerminalUi& ui);
int RunVerify(const Arguments& args, TerminalUi& ui);
int RunPack(const Arguments& args, TerminalUi& ui);
int RunUnpack(const Arguments& args, TerminalUi& ui);
int RunClean(const Arguments& args, TerminalUi& ui);

} // namespace ekzip::cli
