// The engine's wildcard match of file names, shared by MatchCriteria and the
// folder walk.
#pragma once

#include <ekzip/framework/cstring.h>

namespace ekzip::packing {

// Whether the name matches the pattern, ignoring case and surrounding white
// space. '*' is any run of characters and '?' one character, but the match
// runs left to right and never goes back: after a '*' the next ordinary
// character binds to its first occurrence in the rest of the name.
bool MatchName(CString name, CString pattern);

} // namespace ekzip::packing
