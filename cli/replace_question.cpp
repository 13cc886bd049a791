/*
 * Decides for each output path whether it may be written, and counts the existing files that are
 * kept. MayWrite applies the rule and turns to Ask only under kAsk. An answer for all or none
 * changes the rule itself, so that later calls are settled without a question. Finish tells the
 * count, so it belongs after the last MayWrite.
 */
#include "replace_question.h"

#include "file_spec.h"
#include "messages.h"
#include "printable.h"
#include "system.h"

namespace ekzip::cli {

std::optional<ReplaceAnswer> ParseReplaceAnswer(const std::string& typed) {
    size_t begin = typed.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::nullopt;
    // For two blanks, "yes" and one blank, begin is 2 and the last letter is at 4, so the length
    // is 3.
    std::string word = typed.substr(begin, typed.find_last_not_of(" \t\r") + 1 - begin);
    // The single letters come before the lowering of case: after it, N would read as n and keep
    // one file instead of all.
    if (word == "n")
        return ReplaceAnswer::kNo;
    if (word == "N")
        return ReplaceAnswer::kNone;
    if (word == "A")
        return ReplaceAnswer::kAll;
    for (char& ch : word)
        ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    if (word == "y" || word == "yes")
        return ReplaceAnswer::kYes;
    if (word == "no")
        return ReplaceAnswer::kNo;
    if (word == "a" || word == "all")
        return ReplaceAnswer::kAll;
    if (word == "none")
        return ReplaceAnswer::kNone;
    return std::nullopt;
}

bool ReplaceQuestion::MayWrite(const std::string& output_path, TerminalUi& ui) {
    // Replacing anyway, the path need not be looked at.
    if (rule_ == ReplaceRule::kAlways || !PathExists(output_path))
        return true;
    if (rule_ == ReplaceRule::kAsk && Ask(output_path, ui))
        return true;
    ++kept_;
    // Ask may have just changed the rule: after "none" this file is told as kept too, while a
    // plain "no" is only counted.
    if (rule_ == ReplaceRule::kNever && !quiet_) {
        ui.ClearProgress();
        PrintMessage(ShownPath(output_path) + ": exists, kept");
    }
    return false;
}

bool ReplaceQuestion::Ask(const std::string& output_path, TerminalUi& ui) {
    ui.ClearProgress();
    const std::string prompt =
        "ekzip: replace " + Printable(ShownPath(output_path)) + "? [y]es, [n]o, [A]ll, [N]one: ";
    for (;;) {
        std::optional<std::string> typed = ReadLineOnTerminal(prompt);
        // The terminal's input ended: nothing more is replaced.
        std::optional<ReplaceAnswer> answer =
            typed ? ParseReplaceAnswer(*typed) : std::optional(ReplaceAnswer::kNone);
        if (!answer)
            continue;
        switch (*answer) {
        case ReplaceAnswer::kYes:
            return true;
        case ReplaceAnswer::kNo:
            return false;
        case ReplaceAnswer::kAll:
            rule_ = ReplaceRule::kAlways;
            return true;
        case ReplaceAnswer::kNone:
            rule_ = ReplaceRule::kNever;
            return false;
        }
    }
}

void ReplaceQuestion::Finish() const {
    if (kept_ == 0 || quiet_)
        return;
    PrintMessage(std::to_string(kept_) + (kept_ == 1 ? " existing file" : " existing files") +
                 " kept, not replaced");
}

} // namespace ekzip::cli
