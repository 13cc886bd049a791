// What the library reports of the files it could not handle, told in the
// command's own words as the events come: every loss is named on standard
// error, also under -q, and counted so that the command can end with exit
// status 1 (so is a file that changed while it was packed, as tar does); notes are told unless the
// command is quiet, the database rule once with a count at the end.
#pragma once

#include "terminal_ui.h"

#include <ekzip/ekzip.h>

#include <string>

namespace ekzip::cli {

class EventLog : public ekzip::EventListener {
public:
    explicit EventLog(TerminalUi& ui);
    ~EventLog() override;
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Notes are silenced, losses never.
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    // The archive that damage reports name.
    void SetArchive(const std::string& archive) { archive_ = archive; }

    void OnEvent(const ekzip::Event& event) override;

    // Tells what was counted rather than named: the database files passed over.
    void Finish();

    int left_out() const { return left_out_; }
    int changed() const { return changed_; }
    int not_restored() const { return not_restored_; }
    // Damage and failed reads of the archive, each ending a walk of it.
    int damaged() const { return damaged_; }
    int read_failures() const { return read_failures_; }
    // Every listed file stored whole, as it was when it was read.
    bool PackedWhole() const { return left_out_ + changed_ == 0; }
    bool AnyLoss() const { return left_out_ + changed_ + not_restored_ + damaged_ > 0; }

private:
    void Tell(const std::string& text);

    TerminalUi& ui_;
    ekzip::EventListener* replaced_;
    std::string archive_;
    bool quiet_ = false;
    int left_out_ = 0;
    int changed_ = 0;
    int not_restored_ = 0;
    int damaged_ = 0;
    int read_failures_ = 0;
    int database_files_ = 0;
};

// What went wrong in words: the event's own reason, then a file error's
// cause in the same words in every command and its code, in parentheses:
// "REASON (CAUSE, cause N)"; "CAUSE (cause N)" without a reason.
std::string DescribeFailure(const char* reason, int cause);
// A failed read of the archive: the reason, then its cause in those words.
std::string DescribeReadFailure(const char* reason, int cause);

} // namespace ekzip::cli
