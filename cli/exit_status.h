// The command's exit statuses.
#pragma once

namespace ekzip::cli {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitFailure = 1, // the engine reported failure, verify found damage, a MEMBER matched nothing
    kExitUsage = 2,   // the command line was wrong
    // The archive is missing, cannot be read or is not one (also none on
    // standard input); or a file error, running out of memory or another
    // error stopped the work.
    kExitFileError = 3,
};

} // namespace ekzip::cli
