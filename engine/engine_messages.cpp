/*
 * Turns extraction problems into events for the host program and, where wanted, into message
 * boxes. The event always goes out first; a box needs both show_message and ModeShowMessages.
 */
#include "engine/engine_messages.h"

#include "engine/ekzip_engine.h"
#include "framework/event_report.h"
#include "framework/ui.h"

namespace ekzip::engine {

void ShowIfAllowed(int mode, const CString& text) {
    if (mode & ModeShowMessages)
        AfxMessageBox(text, MB_OK);
}

void ReportNotRestored(int mode, const std::string& path, int cause, const std::string& reason,
                       bool show_message) {
    Event event;
    event.kind = Event::Kind::kFileNotRestored;
    // The event borrows the caller's strings, so its pointers hold only while those strings live.
    event.path = path.c_str();
    event.cause = cause;
    event.reason = reason.c_str();
    ReportEvent(event);
    if (!show_message)
        return;
    CString text;
    // A cause of 0 means no code to show; with cause 5 the text ends in "(error code = 5)."
    if (cause != 0)
        text.Format("Unzip file %s error: %s (error code = %d).", path.c_str(), reason.c_str(),
                    cause);
    else
        text.Format("Unzip file %s error: %s.", path.c_str(), reason.c_str());
    ShowIfAllowed(mode, text);
}

void ReportDamage(const std::string& entry_name, const std::string& reason) {
    Event event;
    event.kind = Event::Kind::kArchiveDamaged;
    event.path = entry_name.c_str();
    event.reason = reason.c_str();
    ReportEvent(event);
}

} // namespace ekzip::engine
