// Entry names the format cannot carry. A reader ends a name at its line
// feed, takes a name ending in "##" for a chunk, and takes a chunk's file
// name from before its first "##"; and on systems whose separator is the
// slash, a backslash of the file's own name would come back as a folder.
// Files under such names are refused, never stored under another name.
#pragma once

#include <string>

namespace ekzip::format {

// Which format the name is for: the legacy records know no chunks, so a
// trailing "##" means nothing there.
enum class NameFormat { kChunked, kLegacy };

// Why a file listed as listed_path cannot be stored under entry_name (made
// from it by MakeEntryName), in a few words; null when it can.
const char* UnstorableNameReason(const std::string& entry_name, const std::string& listed_path,
                                 NameFormat format);

// Why entry_name cannot carry a file stored in chunks; null when it can.
const char* UnstorableChunkedNameReason(const std::string& entry_name);

} // namespace ekzip::format
