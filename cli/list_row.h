// The columns of a listing's row, written into a room the caller keeps, so
// that a listing of many files formats each row without printf and hands
// its columns to the listing's text in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ekzip::cli {

// The room a field of a listing takes at most: a number of 20 digits, or a
// ratio that printf prints itself (a stored size far above the length).
constexpr size_t kFieldRoom = 512;

// The share of the length that compression saved, as zip tools show it,
// rounded to the shown tenth.
double SavedPercent(uint64_t length, uint64_t compressed);

// Each writes its field at out, which has room for kFieldRoom bytes and
// for width when it is more, and returns the field's end.
// text right-aligned in a field of width, as "%*s" puts it.
char* PutRight(char* out, std::string_view text, size_t width);
// value right-aligned in a field of width, as "%*" PRIu64 puts it.
char* PutNumber(char* out, uint64_t value, size_t width);
// A SavedPercent value as "%6.1f" prints it.
char* PutPercent(char* out, double percent);

} // namespace ekzip::cli
