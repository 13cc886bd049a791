// The columns of a listing's row, written into a line the caller keeps, so
// that a listing of many files formats each row without printf.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ekzip::cli {

// The share of the length that compression saved, as zip tools show it,
// rounded to the shown tenth.
double SavedPercent(uint64_t length, uint64_t compressed);

// text right-aligned in a field of width, as "%*s" puts it.
void AppendRight(std::string& line, std::string_view text, size_t width);
// value right-aligned in a field of width, as "%*" PRIu64 puts it.
void AppendNumber(std::string& line, uint64_t value, size_t width);
// A SavedPercent value as "%6.1f" prints it.
void AppendPercent(std::string& line, double percent);

} // namespace ekzip::cli
