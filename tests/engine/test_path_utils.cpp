// The engine's path utilities. The path tables are written with '\\' and run
// in the system's own separator; GetParentDir and GetCommonPath know no
// drives, so the drive rows hold on every system ("C:" is a plain name where
// there are no drives).
#include <ekzip/engine/ekzip_engine.h>

#include "platform/platform.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ekzip::testing::ScratchDir;

namespace {

// The using-declarations make the engine's inherited path helpers callable from the tests, which
// run them on a default-constructed engine with no archive named. The table tests pass inputs and
// expected results through Sys and compare the text alone, so their paths need not exist. The
// tests of IsExistingFile, GetFileSize and CreateDir work on real files and folders, each in a
// ScratchDir of its own.
class PathProbe : public CekZipEngine {
public:
    using CekZipEngine::CreateDir;
    using CekZipEngine::GetCommonPath;
    using CekZipEngine::GetFileSize;
    using CekZipEngine::GetParentDir;
    using CekZipEngine::GetTempDir;
    using CekZipEngine::IsExistingFile;
};

constexpr char kSep = ekzip::platform::kPathSeparator;
// Whichever of the two slashes the system does not separate with: '/' where kSep is '\\',
// otherwise '\\'.
constexpr char kOtherSep = kSep == '\\' ? '/' : '\\';

// A path written with '\\' in the system's own form.
std::string Sys(std::string path) {
    // With kSep '/', "C:\\p" becomes "C:/p"; with kSep '\\' the text comes back unchanged.
    for (char& ch : path)
        if (ch == '\\')
            ch = kSep;
    return path;
}

struct ParentCase {
    std::string path;
    std::string parent;
};

TEST(GetParentDir, Table) {
    // A run of trailing separators counts as one and is dropped before the last name is cut, so
    // both "sub\\" and "sub\\\\\\" give "C:\\p". "C:\\" gives an empty parent, not "C:", and "\\p"
    // gives an empty one, not "\\".
    const std::vector<ParentCase> cases = {
        {"C:\\p\\sub\\a.txt", "C:\\p\\sub"},
        {"C:\\p\\sub\\", "C:\\p"},
        {"C:\\p\\sub\\\\\\", "C:\\p"},
        {"C:\\p", "C:"},
        {"C:\\", ""},
        {"C:", ""},
        {"a.txt", ""},
        {"\\\\srv\\share\\dir", "\\\\srv\\share"},
        {"\\p", ""},
        {"\\p\\q", "\\p"},
        {"", ""},
    };
    PathProbe engine;
    for (const ParentCase& c : cases)
        EXPECT_EQ(engine.GetParentDir(Sys(c.path)).str(), Sys(c.parent)) << c.path;
}

TEST(GetParentDir, OtherSeparatorIsAnOrdinaryCharacter) {
    PathProbe engine;
    const std::string other(1, kOtherSep);
    EXPECT_EQ(engine.GetParentDir("p" + other + "q").str(), "");
    // Sys must not cover the appended part: where kSep is '/', it would turn the other separator
    // into a real one. There the input is "/p/a\\b", whose last name is "a\\b", leaving "/p".
    EXPECT_EQ(engine.GetParentDir(Sys("\\p\\a") + other + "b").str(), Sys("\\p"));
}

struct CommonCase {
    std::vector<std::string> entries;
    std::string common;
};

// A list of paths made in place (framework lists are not copied).
struct ListOf : CStringList {
    explicit ListOf(const std::vector<std::string>& entries) {
        for (const std::string& entry : entries)
            AddTail(entry.c_str());
    }
};

TEST(GetCommonPath, Table) {
    // The result ends at a whole folder name: "ab.txt" and "ac.txt" also share the letter 'a', yet
    // give "C:\\p". An entry's own last name is never part of it, so a single file gives its
    // folder, and "C:\\p\\sub" beside "C:\\p\\sub\\b.txt" gives "C:\\p".
    const std::vector<CommonCase> cases = {
        {{"C:\\p\\a.txt"}, "C:\\p"},
        {{"C:\\p\\a.txt", "C:\\p\\sub\\b.txt"}, "C:\\p"},
        {{"C:\\p\\x\\1.txt", "C:\\p\\x\\2.txt"}, "C:\\p\\x"},
        {{"C:\\p\\ab.txt", "C:\\p\\ac.txt"}, "C:\\p"},
        {{"C:\\a.txt", "C:\\b.txt"}, "C:"},
        {{"C:\\p\\a.txt", "c:\\p\\b.txt"}, ""},
        {{"C:\\p\\a.txt", "D:\\q\\b.txt"}, ""},
        {{"a.txt", "C:\\p\\b.txt"}, ""},
        {{"C:\\p\\sub", "C:\\p\\sub\\b.txt"}, "C:\\p"},
        {{"C:\\p\\Sub\\a.txt", "C:\\p\\sub\\b.txt"}, "C:\\p"}, // case counts
        {{"\\a.txt", "\\b.txt"}, ""},
        {{"\\p\\a.txt", "\\p\\b.txt", "\\p\\q\\c.txt"}, "\\p"},
        {{}, ""},
    };
    PathProbe engine;
    for (const CommonCase& c : cases) {
        std::vector<std::string> entries;
        for (const std::string& entry : c.entries)
            entries.push_back(Sys(entry));
        ListOf list(entries);
        // The label needs its own text for the empty list, because front() on an empty vector is
        // undefined.
        EXPECT_EQ(engine.GetCommonPath(list).str(), Sys(c.common))
            << (c.entries.empty() ? "(empty list)" : c.entries.front());
    }
}

TEST(GetCommonPath, OtherSeparatorDoesNotCut) {
    const std::string other(1, kOtherSep);
    PathProbe engine;
    // Both entries begin with the same "p" and slash, but that slash is part of a plain name here,
    // so no common folder is left.
    ListOf list({"p" + other + "a.txt", "p" + other + "b.txt"});
    EXPECT_EQ(engine.GetCommonPath(list).str(), "");
}

// Paths of 260 characters and more exist only where the system allows them;
// there the prefix is kept whole. Windows stops at its path limit.
TEST(GetCommonPath, LongCommonFolder) {
    // The folder is 302 characters long, past the 260 limit, while its first level alone takes
    // 151. Where the limit holds, the expected prefix therefore falls back to that first level.
    const std::string deep = Sys("\\" + std::string(150, 'a') + "\\" + std::string(150, 'b'));
    PathProbe engine;
    ListOf list({deep + Sys("\\x.txt"), deep + Sys("\\y.txt")});
    const std::string expected =
        ekzip::platform::kHasDrives ? Sys("\\" + std::string(150, 'a')) : deep;
    EXPECT_EQ(engine.GetCommonPath(list).str(), expected);
}

TEST(IsExistingFile, OnlyFilesExist) {
    ScratchDir scratch;
    ekzip::testing::WriteFile(scratch / "file.txt", "x");
    ekzip::testing::WriteFile(scratch / "empty", "");
    fs::create_directory(scratch / "folder");
    PathProbe engine;
    EXPECT_EQ(engine.IsExistingFile(scratch / "file.txt"), 1);
    EXPECT_EQ(engine.IsExistingFile(scratch / "empty"), 1);
    EXPECT_EQ(engine.IsExistingFile(scratch / "folder"), 0);
    EXPECT_EQ(engine.IsExistingFile(scratch / "missing"), 0);
    EXPECT_EQ(engine.IsExistingFile(""), 0);
}

TEST(IsExistingFile, FileOpenElsewhereStillExists) {
    ScratchDir scratch;
    // Declared after scratch, so the stream is destroyed, and the file closed, before the scratch
    // folder object goes.
    std::ofstream held(scratch / "held.txt");
    held << "open";
    held.flush();
    PathProbe engine;
    EXPECT_EQ(engine.IsExistingFile(scratch / "held.txt"), 1);
}

TEST(GetFileSize, SizesAndFailures) {
    ScratchDir scratch;
    ekzip::testing::WriteFile(scratch / "empty", "");
    ekzip::testing::WriteFile(scratch / "five", "12345");
    fs::create_directory(scratch / "folder");
    PathProbe engine;
    EXPECT_EQ(engine.GetFileSize(scratch / "empty"), 0u);
    EXPECT_EQ(engine.GetFileSize(scratch / "five"), 5u);
    // Failure is told by the largest 32-bit value, because 0 is the valid size of an empty file.
    EXPECT_EQ(engine.GetFileSize(scratch / "missing"), 0xFFFFFFFFu);
    EXPECT_EQ(engine.GetFileSize(scratch / "folder"), 0xFFFFFFFFu);
    EXPECT_EQ(engine.GetFileSize(""), 0xFFFFFFFFu);
}

TEST(CreateDir, CreatesTheWholeChainOnce) {
    ScratchDir scratch;
    PathProbe engine;
    const std::string deepest = scratch / "new1/new2/new3";
    EXPECT_EQ(engine.CreateDir(deepest), 1);
    EXPECT_TRUE(fs::is_directory(deepest));
    // A folder that already stands counts as success, with or without a trailing separator.
    EXPECT_EQ(engine.CreateDir(deepest), 1);
    EXPECT_EQ(engine.CreateDir(deepest + kSep), 1);
}

TEST(CreateDir, ExistingFileCountsAsDone) {
    ScratchDir scratch;
    ekzip::testing::WriteFile(scratch / "file", "x");
    PathProbe engine;
    // A result of 1 does not prove that a folder stands at the path; the file is left as it was.
    EXPECT_EQ(engine.CreateDir(scratch / "file"), 1);
    EXPECT_TRUE(fs::is_regular_file(scratch / "file"));
}

TEST(CreateDir, EmptyPathFails) {
    PathProbe engine;
    EXPECT_EQ(engine.CreateDir(""), 0);
}

TEST(CreateDir, BelowARegularFileFailsAndKeepsWhatItMade) {
    ScratchDir scratch;
    ekzip::testing::WriteFile(scratch / "made/file", "x");
    PathProbe engine;
    EXPECT_EQ(engine.CreateDir(scratch / "made/file/sub/deeper"), 0);
    EXPECT_TRUE(fs::is_regular_file(scratch / "made/file"));
}

TEST(CreateDir, UnwritableParentFails) {
    ScratchDir scratch;
    const std::string locked = scratch / "locked";
    fs::create_directory(locked);
    // Read and execute stay set, so the folder can still be listed and entered; only making
    // entries in it is refused.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    {
        // Whoever may still write there (root, or a system without folder
        // permissions) cannot show the failure.
        std::ofstream probe(scratch / "locked/probe");
        if (probe.is_open()) {
            // Closed first, since Windows may refuse to remove a file that is still open.
            probe.close();
            fs::remove(scratch / "locked/probe");
            GTEST_SKIP() << "the folder stays writable for this user";
        }
    }
    PathProbe engine;
    EXPECT_EQ(engine.CreateDir(scratch / "locked/a/b"), 0);
    EXPECT_FALSE(fs::exists(scratch / "locked/a"));
}

TEST(GetTempDir, ExistingFolderWithoutTrailingSeparator) {
    PathProbe engine;
    const std::string temp = engine.GetTempDir().str();
    // Must stop the test here, as back() on an empty string is undefined.
    ASSERT_FALSE(temp.empty());
    // Callers add the separator and a file name themselves, so one at the end would be doubled.
    EXPECT_NE(temp.back(), kSep);
    EXPECT_TRUE(fs::is_directory(temp));
}

} // namespace
