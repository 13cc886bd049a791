/*
 * Tells programs and the user what went wrong with a file or an archive. Events go to the listener
 * whether or not the run shows boxes; text for the user goes to a box at once or is gathered in a
 * summary, which the run shows with ShowIfAny.
 */
#include "framework/run_messages.h"

#include "framework/event_report.h"
#include <ekzip/framework/exceptions.h>
#include <ekzip/framework/ui.h>

namespace ekzip::framework {

void ShowIfAllowed(bool boxes, const CString& text) {
    if (boxes)
        AfxMessageBox(text, MB_OK);
}

namespace {

// Lines of a summary that name a file; the rest are counted.
constexpr size_t kNamedInSummary = 5;

} // namespace

void NotRestoredSummary::Add(std::string line) {
    if (shown_.size() < kNamedInSummary)
        shown_.push_back(std::move(line));
    // Counted even when the line was not kept, which is how Text knows the number left out: after
    // 7 calls 5 lines are held and the text ends with "... and 2 more files not restored."
    ++count_;
}

std::string NotRestoredSummary::Text() const {
    std::string text;
    for (const std::string& line : shown_)
        text += (text.empty() ? "" : "\n") + line;
    if (count_ > shown_.size()) {
        const size_t more = count_ - shown_.size();
        text += "\n... and " + std::to_string(more) + (more == 1 ? " more file" : " more files") +
                " not restored.";
    }
    return text;
}

void NotRestoredSummary::ShowIfAny(bool boxes) const {
    if (!empty())
        ShowIfAllowed(boxes, CString(Text()));
}

void ReportNotRestored(bool boxes, const std::string& path, int cause, const std::string& reason,
                       bool show_message, NotRestoredSummary* summary) {
    Event event;
    event.kind = Event::Kind::kFileNotRestored;
    event.path = path.c_str();
    event.cause = cause;
    event.reason = reason.c_str();
    ReportEvent(event);
    // The event has already gone out, so show_message silences only the user's text.
    if (!show_message)
        return;
    CString text;
    // Without a cause there is no code worth showing, so the text ends after the reason.
    if (cause != CFileException::none)
        text.Format("Unzip file %s error: %s (error code = %d).", path.c_str(), reason.c_str(),
                    cause);
    else
        text.Format("Unzip file %s error: %s.", path.c_str(), reason.c_str());
    // A summary collects only when boxes are on; with them off the text goes to ShowIfAllowed,
    // which drops it.
    if (summary && boxes)
        summary->Add(text.str());
    else
        ShowIfAllowed(boxes, text);
}

void ReportDamage(const std::string& entry_name, const std::string& reason, int cause) {
    Event event;
    event.kind = Event::Kind::kArchiveDamaged;
    event.path = entry_name.c_str();
    event.cause = cause;
    event.reason = reason.c_str();
    ReportEvent(event);
}

void ReportRestoredNote(const std::string& path, const char* note) {
    if (!note)
        return;
    Event event;
    event.kind = Event::Kind::kNote;
    event.path = path.c_str();
    event.reason = note;
    ReportEvent(event);
}

} // namespace ekzip::framework
