// Stored names the command checks before it writes an archive.
#pragma once

#include <ekzip/ekzip.h>

#include <string>

namespace ekzip::cli {

// The last component of a path, as a bare stored name.
std::string BareName(const std::string& path);

// Names every pair of listed files that would be stored under the same bare
// name (without regard to case where the system's names have none) and
// says nothing is written; true when there was one.
bool ReportClashingBareNames(const CStringList& paths);

} // namespace ekzip::cli
