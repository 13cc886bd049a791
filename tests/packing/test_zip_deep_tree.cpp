// A tree deeper than the system's longest path (PATH_MAX) is walked and
// packed whole, and restored whole: the platform works relative to the
// folders on the way.

#include "platform/platform.h"
#include "tests/support/raw_archive.h"
#include "tests/support/scratch.h"
#include "tests/support/zip_run.h"
#include <ekzip/engine/ekzip_engine.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace ekzip::testing;

namespace {

constexpr int kLevels = 50;
const std::string kLevelName(99, 'd'); // 50 levels of 100 bytes: 5,000 deep

// Makes and removes the levels relative to the current folder, since no
// single path reaches the bottom.
void MakeDeepTree(const std::string& top, const std::string& content) {
    CurrentFolder in_top(top);
    for (int i = 0; i < kLevels; ++i) {
        fs::create_directory(kLevelName);
        fs::current_path(kLevelName);
    }
    WriteFile("deep.txt", content);
}

// The bottom file's bytes, read from inside the lowest folder.
std::string ReadDeepFile(const std::string& top) {
    CurrentFolder in_top(top);
    for (int i = 0; i < kLevels; ++i)
        fs::current_path(kLevelName);
    return ReadFile("deep.txt");
}

void RemoveDeepTree(const std::string& top) {
    CurrentFolder in_top(top);
    for (int i = 0; i < kLevels - 1; ++i)
        fs::current_path(kLevelName);
    for (int i = 0; i < kLevels; ++i) {
        fs::remove_all(kLevelName);
        fs::current_path("..");
    }
}

} // namespace

TEST(ZipDeepTree, FileBeyondTheLongestPathIsSelectedAndStored) {
    if (ekzip::platform::kHasDrives)
        GTEST_SKIP() << "the deep-path walk is the POSIX backend's";
    ScratchDir dir;
    const std::string top = dir / "top";
    fs::create_directory(top);
    WriteFile(dir / "top/shallow.txt", "shallow");
    MakeDeepTree(top, "at the bottom");

    CekZipEngine engine(CString(dir / "out.ezp"), ModeRelativePaths);
    engine.AddFile(CString(top + "/"), 1);
    int result = engine.Zip();
    std::vector<RawEntry> entries = ReadRawArchiveFile(dir / "out.ezp");
    RemoveDeepTree(top);

    ASSERT_EQ(result, 1);
    ASSERT_EQ(entries.size(), 2u);
    std::string deep_name;
    for (int i = 0; i < kLevels; ++i)
        deep_name += kLevelName + "\\";
    deep_name += "deep.txt";
    EXPECT_EQ(entries[0].name, deep_name);
    EXPECT_GT(entries[0].name.size(), 5000u);
    EXPECT_EQ(entries[0].data, "at the bottom");
    EXPECT_EQ(entries[1].name, "shallow.txt");
}

TEST(ZipDeepTree, TreeBeyondTheLongestPathIsRestoredWhole) {
    if (ekzip::platform::kHasDrives)
        GTEST_SKIP() << "the deep-path walk is the POSIX backend's";
    ScratchDir dir;
    const std::string top = dir / "top";
    fs::create_directory(top);
    WriteFile(dir / "top/shallow.txt", "shallow"); // the entries keep their folders
    MakeDeepTree(top, "at the bottom");
    CekZipEngine zip(CString(dir / "out.ezp"), ModeRelativePaths);
    zip.AddFile(CString(top + "/"), 1);
    ASSERT_EQ(zip.Zip(), 1);
    RemoveDeepTree(top);

    const std::string back = dir / "back";
    CekZipEngine unzip(CString(dir / "out.ezp"), ModeRelativePaths);
    EXPECT_EQ(unzip.Unzip(CString(back)), 1);
    EXPECT_EQ(unzip.GetErrors(), 0);
    EXPECT_EQ(ReadDeepFile(back), "at the bottom");
    EXPECT_EQ(ReadFile(dir / "back/shallow.txt"), "shallow");
    RemoveDeepTree(back);
}
