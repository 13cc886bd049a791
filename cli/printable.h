// Names shown to a person: a stored or system name may hold any byte, and a
// carriage return or an escape sequence would rewrite the line it is shown
// on, so such bytes are written as escapes.
#pragma once

#include <string>
#include <string_view>

namespace ekzip::cli {

// text with control characters written as \n, \r, \t or \xHH (\x1b).
// Where names are UTF-8 (every system but Windows), bytes that are not part
// of a UTF-8 character, and the C1 controls, are \xHH too.
std::string Printable(std::string_view text);
// The same appended to shown, for a caller that keeps one buffer.
void AppendPrintable(std::string& shown, std::string_view text);

// A stored name (backslashes) with the system's own separator.
std::string NativeName(std::string_view entry_name);
// Printable(NativeName(entry_name)) appended to shown, in one pass over a
// name of plain ASCII: a listing shows every stored name.
void AppendShownName(std::string& shown, std::string_view entry_name);

// The text as a JSON string, quotes included. Bytes that are not UTF-8
// become the character of the same number, so that every line is valid.
std::string JsonString(std::string_view text);

} // namespace ekzip::cli
