// What both backends share for replacing files: the replacement's name and
// the record of the one being written now.
#pragma once

#include <cstdint>
#include <string>

namespace ekzip::platform {

// final_path's replacement for a random value: the same folder, then ".",
// the file name, ".", eight hex digits and kReplacementSuffix. Where paths
// are limited to 259 characters the file name is left out when it would not
// fit, so that a long archive path still gets a replacement.
std::string ReplacementPath(const std::string& final_path, uint32_t random);

// Removes a file from a signal handler; each backend's own call.
bool RemoveFileFromSignal(const char* path);

// Holds back the signals this thread could receive (not those its own faults
// raise) until the matching ResumeSignals; nothing where handlers run on a
// thread of their own. Not nested.
void DeferSignals();
void ResumeSignals();
// Sleeps about a tenth of a millisecond; safe in a signal handler.
void PauseFromSignal();

} // namespace ekzip::platform
