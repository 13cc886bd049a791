// A fresh, empty folder for one test, removed with everything in it when
// the test ends, and small helpers to make and read files in it.
#pragma once

#include <filesystem>
#include <string>

namespace ekzip::testing {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The folder's path in the system's own form, without a trailing separator.
    const std::string& path() const { return path_; }
    // path() joined with a relative path written with '/', in native form.
    std::string operator/(const std::string& relative) const;

private:
    std::string path_;
};

// Native form of a path written with '/'.
std::string Native(const std::string& path);
// Writes bytes to a file, creating its folders.
void WriteFile(const std::string& path, const std::string& bytes);
// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Reproducible bytes that deflate poorly (a simple generator seeded by seed).
std::string RandomBytes(size_t count, unsigned seed = 1);

} // namespace ekzip::testing
