// The chunked archive format's entry: a three-line text header (name,
// length, compressed length) and one zlib stream. Entry names always use
// the backslash, on every system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ekzip::format {

constexpr uint32_t kChunkSize = 0x100000;

// "%s\n%d\n%d\n" from the three fields, less every leading backslash.
std::string FormatEntryHeader(const std::string& name, uint32_t length, uint32_t compressed_length);

// "%s##%d##": the name of chunk index of a file stored in pieces.
std::string ChunkName(const std::string& entry_name, uint32_t index);

// The base (the file's entry name) and the chunk index of a stored name. A
// name is a chunk name when it ends in "##": its base is the text before
// the first "##", its index the atoi value of what lies between that and
// the last two characters. Any other name is its own base, index 0.
struct ChunkRef {
    std::string base;
    int index = 0;
    bool chunked = false; // the name is a chunk name, not a plain one
};
ChunkRef SplitChunkName(const std::string& name);
// The same as a view into name, for readers that only look.
struct ChunkRefView {
    std::string_view base;
    int index = 0;
    bool chunked = false;
};
ChunkRefView SplitChunkNameView(std::string_view name);

// Whether a name holds a control character (a byte below 0x20, or 0x7F),
// which no entry name may hold: the writer refuses such names and every
// reader takes a header with one for damage.
bool HasControlCharacter(std::string_view name);

// Why an entry of this base cannot be restored below a target folder, or
// null when it can: a file name that is empty, "." or ".." names no file
// there, and with relative_paths a ".." among the folders would lead out
// (without them the folders are dropped); a name or, with relative_paths,
// a folder that names one of the system's devices (platform::IsDeviceName)
// is no place for a file. '\\' and '/' both separate.
const char* EntryNameRefusal(std::string_view base, bool relative_paths);

// The value of a number line by the C library's atoi rules (leading white
// space, an optional sign, digits; none gives 0), as a 32-bit count. The
// legacy records' length lines are read so; the chunked format's headers
// take plain decimal numbers only (ArchiveReader::ReadEntryHeader).
uint32_t ParseHeaderNumber(const std::string& line);

// The entry name a file is stored under, made from its listed path, with
// native separators turned into backslashes. Without relative paths it is
// the bare file name; with them the path less the common folder, or the
// whole path less its drive when there is no common folder. Leading
// backslashes stay; the header rule removes them.
std::string MakeEntryName(const std::string& path, bool relative_paths,
                          const std::string& common_path);

} // namespace ekzip::format
