#include "format/entry.h"

#include "format/path_split.h"
#include "platform/characters.h"
#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace ekzip::format {

std::string FormatEntryHeader(const std::string& name, uint32_t length,
                              uint32_t compressed_length) {
    std::string header = name;
    header += '\n';
    header += std::to_string(static_cast<int32_t>(length));
    header += '\n';
    header += std::to_string(static_cast<int32_t>(compressed_length));
    header += '\n';
    size_t first_kept = header.find_first_not_of('\\');
    return header.substr(first_kept);
}

std::string ChunkName(const std::string& entry_name, uint32_t index) {
    return entry_name + "##" + std::to_string(static_cast<int32_t>(index)) + "##";
}

namespace {

// atoi: leading white space, an optional sign, then digits. Values beyond
// int saturate rather than wrap, so a hostile number cannot come out small.
int AtoiValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

} // namespace

uint32_t ParseHeaderNumber(const std::string& line) {
    return static_cast<uint32_t>(AtoiValue(line));
}

namespace {

// A word of eight copies of byte.
constexpr uint64_t EveryByte(unsigned char byte) {
    return 0x0101010101010101ull * byte;
}

// Whether any byte of word is below 0x20 or is 0x7F. A byte b below 0x20
// borrows into its top bit in b - 0x20, where b itself has it clear; the
// first such byte is always found, and bytes of 0x80 and above never are.
// 0x7F is the zero byte of word ^ 0x7F..7F, found the same way.
bool WordHasControl(uint64_t word) {
    constexpr uint64_t kTops = EveryByte(0x80);
    const uint64_t below_space = (word - EveryByte(0x20)) & ~word & kTops;
    const uint64_t del = word ^ EveryByte(0x7F);
    const uint64_t zero = (del - EveryByte(0x01)) & ~del & kTops;
    return (below_space | zero) != 0;
}

} // namespace

bool HasControlCharacter(std::string_view name) {
    const char* bytes = name.data();
    const size_t size = name.size();
    if (size < 8) {
        unsigned char found = 0;
        for (size_t i = 0; i < size; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            found |= static_cast<unsigned char>((byte < 0x20) | (byte == 0x7F));
        }
        return found != 0;
    }
    // Eight bytes at a time, every reader checks every name; the last word
    // ends with the name and may cover bytes already looked at.
    uint64_t word;
    for (size_t i = 0; i + 8 < size; i += 8) {
        std::memcpy(&word, bytes + i, sizeof word);
        if (WordHasControl(word))
            return true;
    }
    std::memcpy(&word, bytes + size - 8, sizeof word);
    return WordHasControl(word);
}

namespace {

// No common file system holds a file or folder name longer than this.
constexpr size_t kLongestNamePart = 255;

// Whether any part of a stored folder passes test, the parts split where
// the readers split them: at every '\\' and '/' that is a character of its
// own.
template <class Test> bool AnyFolderPart(std::string_view folder, const Test& test) {
    for (size_t start = 0; start < folder.size();) {
        size_t end = std::min(platform::FindFirstOf(folder, "\\/", start), folder.size());
        if (test(folder.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

const char* EntryNameRefusal(std::string_view base, bool relative_paths) {
    const PathPartViews parts = SplitEntryNameViews(base);
    // The name and its extension lie side by side: the file's whole name.
    const std::string_view file_name(parts.name.data(), parts.name.size() + parts.extension.size());
    if (file_name == "..")
        return "its name leads out of the target folder";
    if (file_name.empty() || file_name == ".")
        return "its name names no file";
    const char* kOverlong = "a part of its name is longer than 255 bytes";
    if (file_name.size() > kLongestNamePart)
        return kOverlong;
    // Written to, a device would swallow the bytes or hold the run up.
    if (platform::IsDeviceName(file_name))
        return "its name names a device, not a file";
    if (!relative_paths)
        return nullptr;
    if (AnyFolderPart(parts.folder, [](std::string_view part) { return part == ".."; }))
        return "its folders lead out of the target folder";
    if (AnyFolderPart(parts.folder,
                      [](std::string_view part) { return part.size() > kLongestNamePart; }))
        return kOverlong;
    if (AnyFolderPart(parts.folder, platform::IsDeviceName))
        return "a folder of its name names a device";
    return nullptr;
}

ChunkRefView SplitChunkNameView(std::string_view name) {
    ChunkRefView ref;
    ref.base = name;
    if (name.size() >= 2 && name.substr(name.size() - 2) == "##") {
        size_t first = name.find("##");
        ref.base = name.substr(0, first);
        ref.chunked = true;
        size_t digits_start = first + 2;
        size_t digits_end = name.size() - 2;
        if (digits_end > digits_start)
            ref.index = AtoiValue(name.substr(digits_start, digits_end - digits_start));
    }
    return ref;
}

ChunkRef SplitChunkName(const std::string& name) {
    ChunkRefView view = SplitChunkNameView(name);
    ChunkRef ref;
    ref.base = view.base;
    ref.index = view.index;
    ref.chunked = view.chunked;
    return ref;
}

namespace {

std::string ToBackslashes(std::string text) {
    if (platform::kPathSeparator != '\\')
        for (char& ch : text)
            if (ch == platform::kPathSeparator)
                ch = '\\';
    return text;
}

} // namespace

std::string MakeEntryName(const std::string& path, bool relative_paths,
                          const std::string& common_path) {
    PathParts parts = SplitNativePath(path);
    if (!relative_paths)
        return parts.name + parts.extension;
    if (!common_path.empty())
        return ToBackslashes(
            path.substr(common_path.size() <= path.size() ? common_path.size() : path.size()));
    return ToBackslashes(parts.folder + parts.name + parts.extension);
}

} // namespace ekzip::format
