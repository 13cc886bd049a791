// The wildcard patterns people type at a shell, for -x, the FILESPECs the
// tool expands itself and unzip's MEMBERs. The engine keeps its own rule
// for hosts; the tool matches names it has already selected with this one.
#pragma once

#include <string_view>

namespace ekzip::cli {

// Whether text holds a wildcard: '*', '?' or '['.
bool HasWildcard(std::string_view text);

enum class Star {
    kWithinName,    // '*' and '?' never match a separator
    kAcrossFolders, // they match separators too, as zip's -x and unzip's MEMBERs do
};

// Whether name matches pattern: '*' any run of characters, '?' one, '[...]'
// one of a set ("[a-c]" ranges, '!' or '^' first negates, a ']' first is a
// member; a '[' without its ']' is itself). '/' and '\\' are the same
// separator on both sides, a set never matches one, and letters match
// without regard to ASCII case, as the engine compares paths. The match
// backtracks: "*.key" matches "server.prod.key".
bool MatchesWildcard(std::string_view name, std::string_view pattern, Star star);

// Whether two names are the same but for ASCII case and which separator
// they use: a typed name that holds "[" still names itself.
bool IsSameName(std::string_view name, std::string_view typed);

// Whether a stored name is the MEMBER typed, or matches it as a pattern with
// '*' across folders: how unzip and zip -d select stored files.
bool MatchesMember(std::string_view entry_name, std::string_view member);

} // namespace ekzip::cli
