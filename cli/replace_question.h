// What unzip does with a file that already exists where an entry is
// restored: replace it (-o, and the default without a terminal), keep it
// (-n), or ask per file on the terminal, where "all" and "none" answer for
// the rest of the run.
#pragma once

#include "terminal_ui.h"

#include <optional>
#include <string>

namespace ekzip::cli {

enum class ReplaceRule { kAlways, kNever, kAsk };

enum class ReplaceAnswer { kYes, kNo, kAll, kNone };

// A typed answer: "y"/"yes", "n"/"no", "A"/"all", "N"/"none" (the single
// letters n and N differ; the words ignore case), blanks around allowed.
// Anything else is no answer, and the question is asked again.
std::optional<ReplaceAnswer> ParseReplaceAnswer(const std::string& typed);

class ReplaceQuestion {
public:
    // quiet: kept files are counted, not told.
    ReplaceQuestion(ReplaceRule rule, bool quiet) : rule_(rule), quiet_(quiet) {}

    // Whether the file at output_path may be written: always when nothing
    // is there, else by the rule. A file kept without a question is told.
    bool MayWrite(const std::string& output_path, TerminalUi& ui);
    // Tells how many existing files were kept, unless quiet.
    void Finish() const;

private:
    bool Ask(const std::string& output_path, TerminalUi& ui);

    ReplaceRule rule_;
    bool quiet_;
    int kept_ = 0;
};

} // namespace ekzip::cli
