// The fuzz build's fence around everything the library writes. A fuzz
// harness names its scratch folder once; from then on every file or folder
// that the platform layer creates, opens for writing, renames or removes
// outside it stops the process with the path, so an escape is caught where
// it happens, however far or absolute, not only when it lands in sight.
// Other builds compile the check to nothing.
#pragma once

#include <string>

namespace ekzip::platform {

// Fences the platform layer in below root (an existing folder); an empty
// root lifts the fence. Does nothing outside fuzz builds.
void SetFuzzScratchRoot(const std::string& root);

#if defined(EKZIP_FUZZING)
// Prints the path and aborts when it lies outside the scratch root. The path
// is resolved as the system will: links in its folders are followed, and so
// is a link at the path itself when follow_last says the operation follows
// one (an open does, a rename or removal does not).
void GuardFuzzWrite(const std::string& path, bool follow_last);
#else
inline void GuardFuzzWrite(const std::string&, bool) {}
#endif

} // namespace ekzip::platform
