// Messages of a run's workers: shown in an OK box, and only when the run
// shows its messages (boxes).
#pragma once

#include <ekzip/framework/cstring.h>

#include <string>
#include <vector>

namespace ekzip::framework {

void ShowIfAllowed(bool boxes, const CString& text);

// The files of one run that could not be restored, for one box at its end
// instead of a box for each: the first few by path and cause, then how many
// more.
class NotRestoredSummary {
public:
    void Add(std::string line);
    bool empty() const { return count_ == 0; }
    std::string Text() const;
    // Shows the text in one box when there is anything to say.
    void ShowIfAny(bool boxes) const;

private:
    std::vector<std::string> shown_;
    size_t count_ = 0;
};

// A file that extraction could not restore: an event for programs always,
// and, with show_message, its path and cause for the user when the run
// shows boxes: in summary when one is given, else in a box of its own.
void ReportNotRestored(bool boxes, const std::string& path, int cause, const std::string& reason,
                       bool show_message, NotRestoredSummary* summary = nullptr);
// A file restored, with a note of what it could not keep of the file it
// replaced (RestoredFile::note()): an event for programs; nothing when the
// note is null.
void ReportRestoredNote(const std::string& path, const char* note);
// Bytes of the archive that are not a sound entry, or an archive that
// cannot be read (with the cause of a failed read); no box (the warning at
// the end of the run tells).
void ReportDamage(const std::string& entry_name, const std::string& reason, int cause = 0);

} // namespace ekzip::framework
