#include "packing/left_out.h"

#include "framework/event_report.h"
#include "framework/run_messages.h"

#include <cstdio>

namespace ekzip::packing {

std::string PrintablePath(const std::string& path) {
    std::string shown;
    for (char ch : path) {
        auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += ch;
        } else if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\t') {
            shown += "\\t";
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    return shown;
}

void ReportLeftOut(bool boxes, const CString& path, const std::string& detail, int cause,
                   const char* reason) {
    CString text;
    text.Format("Zip file %s error: %s", PrintablePath(path.str()).c_str(), detail.c_str());
    framework::ShowIfAllowed(boxes, text);
    Event event;
    event.kind = Event::Kind::kFileLeftOut;
    event.path = path.GetString();
    event.cause = cause;
    event.reason = reason;
    framework::ReportEvent(event);
}

void ReportUnstorableName(bool boxes, const CString& path, const char* reason) {
    ReportLeftOut(boxes, path, std::string("the name cannot be stored: ") + reason + ".", 0,
                  reason);
}

void ReportChanged(bool boxes, const CString& path) {
    CString text;
    text.Format("Zip file %s: changed while it was read.", PrintablePath(path.str()).c_str());
    framework::ShowIfAllowed(boxes, text);
    Event event;
    event.kind = Event::Kind::kFileChanged;
    event.path = path.GetString();
    event.reason = "changed while it was read";
    framework::ReportEvent(event);
}

void ReportSameEntryName(bool boxes, const CString& path, const CString& earlier,
                         const std::string& entry_name) {
    // Both files named, for programs too: the reason tells which file won.
    const std::string detail = "its entry name " + PrintablePath(entry_name) +
                               " restores to the same file as " + PrintablePath(earlier.str()) +
                               ", stored before it";
    ReportLeftOut(boxes, path, detail + ".", 0, detail.c_str());
}

void ReportNote(const CString& path, const char* reason) {
    Event event;
    event.kind = Event::Kind::kNote;
    event.path = path.GetString();
    event.reason = reason;
    framework::ReportEvent(event);
}

} // namespace ekzip::packing
