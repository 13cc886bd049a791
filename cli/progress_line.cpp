/*
 * Words the state of long work and keeps it on one line that is written over itself. Report
 * decides from the caller's clock whether a line is due, FormatProgress builds the text, and Draw
 * writes it and notes its width. Clear needs that width to blank the line, so width_ must follow
 * what is on the screen.
 */
#include "progress_line.h"

#include <cmath>
#include <iterator>

namespace ekzip::cli {

namespace {

// Short work shows no line at all; long work is redrawn at a readable pace.
constexpr std::chrono::milliseconds kShowAfter{500};
constexpr std::chrono::milliseconds kRedrawEvery{100};

std::string Printf(const char* format, double value, const char* unit) {
    // The largest 64-bit count gives "16777216.0 TiB", 14 characters, so the room suffices for
    // FormatBytes.
    char text[32];
    std::snprintf(text, sizeof text, format, value, unit);
    return text;
}

} // namespace

std::string FormatBytes(uint64_t bytes) {
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes) / 1024;
    size_t unit = 0;
    // 1023.96 KiB would print as "1024.0 KiB": move on a step early.
    while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    return Printf("%.1f %s", value, kUnits[unit]);
}

std::string FormatDuration(double seconds) {
    // Rounded before it is split, so that 59.6 seconds become 1:00 and not 0:60. 3723 seconds give
    // 1:02:03.
    auto total = static_cast<long long>(std::llround(seconds < 0 ? 0 : seconds));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

std::string FormatProgress(const ekzip::Progress& progress, double elapsed_seconds) {
    // Built by appending: GCC 12 warns wrongly about "text" + std::string&&.
    std::string line = progress.work == ekzip::Progress::Work::kPacking ? "packing " : "unpacking ";
    line += std::to_string(progress.files_done);
    if (progress.files_total > 0) {
        line += '/';
        line += std::to_string(progress.files_total);
    }
    line += " files, ";
    line += FormatBytes(progress.bytes_done);
    if (progress.bytes_total > 0) {
        line += " of ";
        line += FormatBytes(progress.bytes_total);
    }
    // Without elapsed time or bytes there is no rate, and the division by rate below would be by
    // zero.
    if (elapsed_seconds <= 0 || progress.bytes_done == 0)
        return line;
    double rate = static_cast<double>(progress.bytes_done) / elapsed_seconds;
    line += ", ";
    line += FormatBytes(static_cast<uint64_t>(rate));
    line += "/s";
    // The counts are unsigned: with more done than the total, the difference would wrap. With 10
    // of 30 MiB done in 5 seconds, the rate is 2 MiB/s and 0:10 is left.
    if (progress.bytes_total > progress.bytes_done) {
        line += ", ";
        line +=
            FormatDuration(static_cast<double>(progress.bytes_total - progress.bytes_done) / rate);
        line += " left";
    }
    return line;
}

void ProgressLine::Report(const ekzip::Progress& progress, Clock::time_point now) {
    if (progress.finished) {
        Clear();
        // The next report then starts a new piece of work with its own clock.
        started_ = false;
        return;
    }
    if (!started_) {
        started_ = true;
        began_ = now;
        // Set one interval back, so that only kShowAfter holds up the first line.
        drawn_ = now - kRedrawEvery;
    }
    if (now - began_ < kShowAfter || now - drawn_ < kRedrawEvery)
        return;
    drawn_ = now;
    std::chrono::duration<double> elapsed = now - began_;
    Draw(FormatProgress(progress, elapsed.count()));
}

void ProgressLine::Clear() {
    if (width_ == 0)
        return;
    std::fprintf(out_, "\r%*s\r", static_cast<int>(width_), "");
    std::fflush(out_);
    width_ = 0;
}

void ProgressLine::Draw(const std::string& text) {
    // Blanks cover whatever a longer line before left on the screen.
    size_t pad = width_ > text.size() ? width_ - text.size() : 0;
    std::fprintf(out_, "\r%s%*s", text.c_str(), static_cast<int>(pad), "");
    std::fflush(out_);
    // The padding counts as well: after 40 characters, a text of 30 is padded by 10 and the width
    // stays 40.
    width_ = text.size() + pad;
}

} // namespace ekzip::cli
