#include "file_error.h"

#include <iterator>

namespace ekzip::cli {

std::string DescribeCause(int cause) {
    static const char* const kCauses[] = {
        "no error",
        "unspecified error",
        "file not found",
        "bad path",
        "too many open files",
        "access denied",
        "invalid file handle",
        "cannot remove the current folder",
        "folder full",
        "seek error",
        "hardware input/output error",
        "sharing violation",
        "lock violation",
        "disk full",
        "end of file",
    };
    if (cause < 0 || cause >= static_cast<int>(std::size(kCauses)))
        return "unknown error";
    return kCauses[cause];
}

std::string DescribeFileError(const std::string& path, int cause) {
    return (path.empty() ? std::string("(no path)") : path) + ": " + DescribeCause(cause) +
           " (cause " + std::to_string(cause) + ")";
}

} // namespace ekzip::cli
