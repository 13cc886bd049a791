#include "list_row.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ekzip::cli {

double SavedPercent(uint64_t length, uint64_t compressed) {
    if (length == 0)
        return 0.0;
    double saved = 100.0 * (static_cast<double>(length) - static_cast<double>(compressed)) /
                   static_cast<double>(length);
    // Adding zero turns -0.0 into 0.0.
    return std::round(saved * 10) / 10 + 0.0;
}

void AppendRight(std::string& line, std::string_view text, size_t width) {
    if (text.size() < width)
        line.append(width - text.size(), ' ');
    line.append(text);
}

void AppendNumber(std::string& line, uint64_t value, size_t width) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto count = static_cast<size_t>(end - digits);
    // A field of a listing's width is made whole, blanks and digits, and
    // appended at once: two numbers of every row.
    constexpr size_t kFieldRoom = 32;
    if (count >= width || width > kFieldRoom) {
        AppendRight(line, std::string_view(digits, count), width);
        return;
    }
    char field[kFieldRoom];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field + width - count, digits, count);
    line.append(field, width);
}

void AppendPercent(std::string& line, double percent) {
    // A whole number of tenths, written from that number: printf's float
    // path would be the dearest part of a long listing.
    const double tenths = std::round(percent * 10);
    if (!(std::fabs(tenths) < 1e15)) {
        char text[512];
        std::snprintf(text, sizeof text, "%6.1f", percent);
        line += text;
        return;
    }
    const auto whole = static_cast<uint64_t>(std::fabs(tenths));
    char text[24];
    char* at = text;
    if (tenths < 0)
        *at++ = '-';
    at = std::to_chars(at, text + sizeof text - 2, whole / 10).ptr;
    *at++ = '.';
    *at++ = static_cast<char>('0' + whole % 10);
    AppendRight(line, std::string_view(text, static_cast<size_t>(at - text)), 6);
}

} // namespace ekzip::cli
