// What the writers tell of a listed file they leave out: the message of
// the mode word, "Zip file %s error: " and the detail, shown only under
// ModeShowMessages, and always the event for programs.
#pragma once

#include <ekzip/framework/cstring.h>
#include <ekzip/framework/events.h>

#include <string>

namespace ekzip::packing {

// path with every control character written as \n, \r, \t or \xHH, so that
// a hostile name cannot break or steer the line it is shown on.
std::string PrintablePath(const std::string& path);

void ReportLeftOut(bool boxes, const CString& path, const std::string& detail, int cause,
                   const char* reason);

// A file whose name the format cannot carry, for the reason given.
void ReportUnstorableName(bool boxes, const CString& path, const char* reason);

// A file that changed while it was read: what was read is stored. The
// message under ModeShowMessages, and always the event.
void ReportChanged(bool boxes, const CString& path);
// A file whose entry name restores to the same file as that of earlier, a
// file stored before it; message and event name both.
void ReportSameEntryName(bool boxes, const CString& path, const CString& earlier,
                         const std::string& entry_name);

// A note for programs, no message: a file passed over on purpose.
void ReportNote(const CString& path, const char* reason);

} // namespace ekzip::packing
