/*
 * Puts file error causes into words from the engine's platform layer, with path and number added
 * for whole messages.
 */
#include "file_error.h"

#include <ekzip/ekzip.h>

namespace ekzip::cli {

std::string DescribeCause(int cause) {
    return ekzip::platform::FileCauseWords(cause);
}

std::string DescribeFileError(const std::string& path, int cause) {
    return (path.empty() ? std::string("(no path)") : path) + ": " + DescribeCause(cause) +
           " (cause " + std::to_string(cause) + ")";
}

} // namespace ekzip::cli
