// Splitting paths into drive, folder, name and extension.
#include "format/path_split.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ekzip::format::PathParts;

struct SplitCase {
    std::string path;
    PathParts parts;
};

void ExpectSplit(const SplitCase& c, const PathParts& got) {
    EXPECT_EQ(got.drive, c.parts.drive) << c.path;
    EXPECT_EQ(got.folder, c.parts.folder) << c.path;
    EXPECT_EQ(got.name, c.parts.name) << c.path;
    EXPECT_EQ(got.extension, c.parts.extension) << c.path;
}

// Entry names split the same way everywhere: both slashes separate, and a
// drive is recognised so that readers can drop it.
TEST(SplitEntryName, Table) {
    const std::vector<SplitCase> cases = {
        {"C:\\p\\a.txt", {"C:", "\\p\\", "a", ".txt"}},
        {"C:name", {"C:", "", "name", ""}},
        {"a.b.c", {"", "", "a.b", ".c"}},
        {"dir.x\\name", {"", "dir.x\\", "name", ""}}, // a dot in the folder is no extension
        {"p/q\\r.t", {"", "p/q\\", "r", ".t"}},
        {"\\\\srv\\share\\f", {"", "\\\\srv\\share\\", "f", ""}},
        {".hidden", {"", "", "", ".hidden"}},
        {"folder\\", {"", "folder\\", "", ""}},
        {"", {"", "", "", ""}},
    };
    for (const SplitCase& c : cases)
        ExpectSplit(c, ekzip::format::SplitEntryName(c.path));
}

TEST(SplitNativePath, FollowsTheSystemsRules) {
    std::vector<SplitCase> cases = {
        {"p/q/r.t", {"", "p/q/", "r", ".t"}},
        {"/a.txt", {"", "/", "a", ".txt"}},
        {"*.txt", {"", "", "*", ".txt"}},
    };
    if (ekzip::platform::kHasDrives) {
        cases.push_back({"C:\\p/q\\a.txt", {"C:", "\\p/q\\", "a", ".txt"}});
        cases.push_back({"C:*.txt", {"C:", "", "*", ".txt"}});
    } else {
        // Only '/' separates, and "C:" is an ordinary name.
        cases.push_back({"C:/p/a.txt", {"", "C:/p/", "a", ".txt"}});
        cases.push_back({"a\\b.txt", {"", "", "a\\b", ".txt"}});
        cases.push_back({"C:*.txt", {"", "", "C:*", ".txt"}});
    }
    for (const SplitCase& c : cases)
        ExpectSplit(c, ekzip::format::SplitNativePath(c.path));
}

} // namespace
