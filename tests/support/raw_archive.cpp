/*
 * Parses an archive from memory in one forward pass, with a single offset that moves over three
 * header lines and then over the payload. Structural damage records a test failure and ends the
 * pass, returning the entries read so far. A payload that does not inflate only leaves inflated_ok
 * false, so callers must check that flag themselves.
 */
#include "support/raw_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace ekzip::testing {

namespace {

bool ReadLine(const std::string& bytes, size_t& at, std::string& line) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos)
        return false;
    line = bytes.substr(at, end - at);
    at = end + 1;
    return true;
}

bool ParseNumber(const std::string& line, uint32_t& value) {
    // Ten digits at most keep stoull from overflowing, and the 64-bit result lets 4294967296 be
    // refused below instead of wrapping to 0. A lone "0" passes, but "007" does not.
    if (line.empty() || line.size() > 10 || line.find_first_not_of("0123456789") != line.npos ||
        (line.size() > 1 && line[0] == '0'))
        return false;
    uint64_t parsed = std::stoull(line);
    value = static_cast<uint32_t>(parsed);
    return parsed <= UINT32_MAX;
}

bool Inflate(const unsigned char* source, uint32_t source_size, uint32_t length,
             std::string& data) {
    std::string out(length, '\0');
    // For uncompress2 both sizes go in as limits and come back as amounts used. Comparing them
    // afterwards catches a stream shorter than declared and stray bytes behind its end.
    uLongf produced = length;
    uLong consumed = source_size;
    int result = uncompress2(reinterpret_cast<Bytef*>(out.data()), &produced, source, &consumed);
    data.swap(out);
    return result == Z_OK && produced == length && consumed == source_size;
}

} // namespace

std::vector<RawEntry> ReadRawArchive(const std::string& bytes, bool keep_data) {
    std::vector<RawEntry> entries;
    size_t at = 0;
    while (at < bytes.size()) {
        RawEntry entry;
        size_t start = at;
        std::string length_line, compressed_line;
        if (!ReadLine(bytes, at, entry.name) || !ReadLine(bytes, at, length_line) ||
            !ReadLine(bytes, at, compressed_line)) {
            ADD_FAILURE() << "header cut short at byte " << start;
            break;
        }
        if (!ParseNumber(length_line, entry.length) ||
            !ParseNumber(compressed_line, entry.compressed_length)) {
            ADD_FAILURE() << "bad header numbers at byte " << start;
            break;
        }
        entry.header = bytes.substr(start, at - start);
        // Subtracting from the size, which at never exceeds, avoids the overflow that adding the
        // length to at could cause.
        if (entry.compressed_length > bytes.size() - at) {
            ADD_FAILURE() << "payload of " << entry.name << " cut short";
            break;
        }
        if (entry.length == 0 && entry.compressed_length == 0) {
            entry.inflated_ok = true;
        } else {
            entry.inflated_ok = Inflate(reinterpret_cast<const unsigned char*>(bytes.data() + at),
                                        entry.compressed_length, entry.length, entry.data);
            // Swapping with a temporary frees the buffer at once, whereas clear() could keep its
            // capacity in every stored entry.
            if (!keep_data)
                std::string().swap(entry.data);
        }
        at += entry.compressed_length;
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace ekzip::testing
