// The commands. Each takes the arguments after its own name and the
// terminal's services and event log installed for it, may throw UsageError,
// and lets file errors of the engine through to the caller.
#pragma once

#include "event_log.h"
#include "terminal_ui.h"

#include <string>
#include <vector>

namespace ekzip::cli {

using Arguments = std::vector<std::string>;

int RunZip(const Arguments& args, TerminalUi& ui, EventLog& events);
int RunUnzip(const Arguments& args, TerminalUi& ui, EventLog& events);
int RunList(const Arguments& args, TerminalUi& ui, EventLog& events);
int RunVerify(const Arguments& args, TerminalUi& ui, EventLog& events);
int RunPack(const Arguments& args, TerminalUi& ui, EventLog& events);
int RunUnpack(const Arguments& args, TerminalUi& ui, EventLog& events);
int RunClean(const Arguments& args, TerminalUi& ui, EventLog& events);

} // namespace ekzip::cli
