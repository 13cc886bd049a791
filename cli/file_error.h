// Describing a file error that left the engine, for a person to read.
#pragma once

#include <string>

namespace ekzip::cli {

// The meaning of a file exception's cause code, "access denied" for 5.
std::string DescribeCause(int cause);
// "PATH: CAUSE (cause N)".
std::string DescribeFileError(const std::string& path, int cause);

} // namespace ekzip::cli
