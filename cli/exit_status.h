// The command's exit statuses.
#pragma once

namespace ekzip::cli {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitFailure = 1,   // the engine reported failure, or verify found damage
    kExitUsage = 2,     // the command line was wrong
    kExitFileError = 3, // a file error, running out of memory or another error stopped the work
};

} // namespace ekzip::cli
