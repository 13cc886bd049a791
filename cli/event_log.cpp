/*
 * Turns the engine's events into messages and running counts while a command works. An EventLog is
 * the engine's listener from construction to destruction, and OnEvent counts each loss before
 * telling it, quiet or not. Notes about database files are only counted, and Finish tells their
 * number, so it belongs after the work. Each message passes through Tell, which clears the
 * progress display first.
 */
#include "event_log.h"

#include "file_error.h"
#include "file_spec.h"
#include "messages.h"

#include <cstring>

namespace ekzip::cli {

namespace {

// The library's notes of files it never packs by rule say "database".
bool IsDatabaseNote(const ekzip::Event& event) {
    return event.reason && std::strstr(event.reason, "database") != nullptr;
}

} // namespace

std::string DescribeFailure(const char* reason, int cause) {
    const bool has_reason = reason && *reason;
    // With no cause code the reason stands alone, and with neither the generic cause's words are
    // used, so the text does not depend on a reason being given.
    if (cause == CFileException::none)
        return has_reason ? reason : DescribeCause(CFileException::genericException);
    const std::string words = DescribeCause(cause);
    const std::string number = "cause " + std::to_string(cause);
    // A reason that only repeats the cause's words is said once.
    if (!has_reason || words == reason)
        return words + " (" + number + ")";
    // A reason "cannot open" with cause 5 reads "cannot open (access denied, cause 5)".
    return std::string(reason) + " (" + words + ", " + number + ")";
}

std::string DescribeReadFailure(const char* reason, int cause) {
    return std::string(reason && *reason ? reason : "read error") + ": " + DescribeCause(cause) +
           " (cause " + std::to_string(cause) + ")";
}

EventLog::EventLog(TerminalUi& ui) : ui_(ui), replaced_(ekzip::SetEventListener(this)) {}

EventLog::~EventLog() {
    // The earlier listener is put back, so nested logs must end in the reverse order of their
    // creation.
    ekzip::SetEventListener(replaced_);
}

void EventLog::Tell(const std::string& text) {
    ui_.ClearProgress();
    PrintMessage(text);
}

void EventLog::OnEvent(const ekzip::Event& event) {
    const std::string path = ShownPath(event.path ? event.path : "");
    switch (event.kind) {
    case ekzip::Event::Kind::kFileLeftOut:
        ++left_out_;
        Tell(path + ": not packed: " + DescribeFailure(event.reason, event.cause));
        break;
    case ekzip::Event::Kind::kFileChanged:
        ++changed_;
        Tell(path + ": " + DescribeFailure(event.reason, event.cause) +
             "; what was read is packed");
        break;
    case ekzip::Event::Kind::kFileNotRestored:
        ++not_restored_;
        Tell(path + ": not restored: " + DescribeFailure(event.reason, event.cause));
        break;
    case ekzip::Event::Kind::kArchiveDamaged:
        ++damaged_;
        if (event.cause != CFileException::none) { // the archive failed to read, not damage
            // A failed read is counted in damaged_ as well, so real damage is damaged_ minus
            // read_failures_.
            ++read_failures_;
            Tell(archive_ + ": entry " + (event.path ? event.path : "") + ": " +
                 DescribeReadFailure(event.reason, event.cause));
        } else {
            Tell(archive_ + ": damaged entry " + (event.path ? event.path : "") + ": " +
                 DescribeFailure(event.reason, event.cause));
        }
        break;
    case ekzip::Event::Kind::kNote:
        if (IsDatabaseNote(event))
            ++database_files_;
        else if (!quiet_)
            Tell(path + ": " + DescribeFailure(event.reason, event.cause));
        break;
    }
}

void EventLog::Finish() {
    if (database_files_ == 0 || quiet_)
        return;
    Tell(std::to_string(database_files_) +
         (database_files_ == 1 ? " database file" : " database files") +
         " (.mdf, .ldf) not packed: such files are always left out");
}

} // namespace ekzip::cli
