// zip -d: stored files removed from an existing archive, the other entries
// copied as they are stored.
#pragma once

#include "arguments.h"

namespace ekzip::cli {

// Runs zip -d on the parsed zip command line: ARCHIVE MEMBER...
int RunZipDelete(const ParsedArguments& parsed);

} // namespace ekzip::cli
