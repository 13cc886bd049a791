// A fresh, empty folder for one test, removed with everything in it when
// the test ends, and small helpers to make and read files in it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class CStringList;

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
// Every file below folder, as sorted paths relative to it written with '/'.
std::vector<std::string> FilesBelow(const std::string& folder);
// The texts of a list, from head to tail.
std::vector<std::string> Texts(const CStringList& list);

// Makes a folder current for the lifetime of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// Reproducible bytes that deflate poorly (a simple generator seeded by seed).
std::string RandomBytes(size_t count, unsigned seed = 1);

} // namespace ekzip::testing
