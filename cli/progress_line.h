// The progress line of long work: files and bytes done, the rate and the
// time left, redrawn in place with a carriage return.
#pragma once

#include <ekzip/ekzip.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ekzip::cli {

// "512 B", "1.5 KiB", "12.0 MiB", "3.2 GiB".
std::string FormatBytes(uint64_t bytes);
// "0:05", "12:34", "1:02:03".
std::string FormatDuration(double seconds);
// The line's text for a report, elapsed_seconds after the work began.
std::string FormatProgress(const ekzip::Progress& progress, double elapsed_seconds);

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProgressLine(std::FILE* out) : out_(out) {}
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Draws the line for this report once the work has run long enough to
    // be worth it, at most a few times a second; a finished report clears it.
    void Report(const ekzip::Progress& progress, Clock::time_point now);
    // Removes the line, so that a message can be written in its place.
    void Clear();

private:
    void Draw(const std::string& text);

    std::FILE* out_;
    bool started_ = false;
    Clock::time_point began_;
    Clock::time_point drawn_;
    size_t width_ = 0; // characters on screen now; 0 when nothing is drawn
};

} // namespace ekzip::cli
