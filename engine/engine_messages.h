// Messages of the engine's workers: shown in an OK box, and only when the
// mode asks for messages.
#pragma once

#include "framework/cstring.h"

#include <string>

namespace ekzip::engine {

void ShowIfAllowed(int mode, const CString& text);

// A file that extraction could not restore: an event for programs always,
// and, with show_message, a box naming the path and the cause.
void ReportNotRestored(int mode, const std::string& path, int cause, const std::string& reason,
                       bool show_message);
// Bytes of the archive that are not a sound entry, or an archive that
// cannot be read; no box (the warning at the end of the run tells).
void ReportDamage(const std::string& entry_name, const std::string& reason);

} // namespace ekzip::engine
