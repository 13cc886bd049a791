#include "list_row.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ekzip::cli {

namespace {

// Fields up to this width are blanked in one store. kFieldLimits[width]
// is the least number whose digits overflow a field of width (a field of
// width 0 holds none).
constexpr size_t kShortField = 16;
constexpr auto kFieldLimits = [] {
    std::array<uint64_t, kShortField + 1> limits{};
    uint64_t limit = 1;
    for (size_t width = 1; width <= kShortField; ++width)
        limits[width] = limit *= 10;
    return limits;
}();

// The digits of value, written backwards so that they end at end; returns
// where they start.
char* PutDigitsBefore(char* end, uint64_t value) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

} // namespace

double SavedPercent(uint64_t length, uint64_t compressed) {
    if (length == 0)
        return 0.0;
    double saved = 100.0 * (static_cast<double>(length) - static_cast<double>(compressed)) /
                   static_cast<double>(length);
    // Adding zero turns -0.0 into 0.0.
    return std::round(saved * 10) / 10 + 0.0;
}

char* PutRight(char* out, std::string_view text, size_t width) {
    if (text.size() < width) {
        std::memset(out, ' ', width - text.size());
        out += width - text.size();
    }
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* PutNumber(char* out, uint64_t value, size_t width) {
    // A number that fits its field, as a listing's nearly always do: the
    // field's blanks in one store, then the digits from its end.
    if (width <= kShortField && value < kFieldLimits[width]) {
        std::memset(out, ' ', kShortField);
        PutDigitsBefore(out + width, value);
        return out + width;
    }
    char digits[24];
    char* end = digits + sizeof digits;
    const char* start = PutDigitsBefore(end, value);
    return PutRight(out, std::string_view(start, static_cast<size_t>(end - start)), width);
}

char* PutPercent(char* out, double percent) {
    // A whole number of tenths, written from that number: printf's float
    // path would be the dearest part of a long listing.
    const double tenths = std::round(percent * 10);
    if (!(std::fabs(tenths) < 1e15)) {
        const int written = std::snprintf(out, kFieldRoom, "%6.1f", percent);
        return out + (written > 0 ? static_cast<size_t>(written) : 0);
    }
    const auto whole = static_cast<uint64_t>(std::fabs(tenths));
    char text[24];
    char* end = text + sizeof text;
    char* start = end;
    *--start = static_cast<char>('0' + whole % 10);
    *--start = '.';
    start = PutDigitsBefore(start, whole / 10);
    if (tenths < 0)
        *--start = '-';
    return PutRight(out, std::string_view(start, static_cast<size_t>(end - start)), 6);
}

} // namespace ekzip::cli
