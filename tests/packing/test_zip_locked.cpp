// Files that another opener holds: the writer's exclusive opening fails on
// them, and ModeCopyLocked packs a copy from the temporary folder instead.
// The holder lets others read, so the copy can be made on every system.

#include "platform/platform.h"
#include "tests/support/file_holder.h"
#include "tests/support/raw_archive.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_hooks.h"
#include "tests/support/zip_run.h"
#include <ekzip/engine/ekzip_engine.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace platform = ekzip::platform;
using namespace ekzip::testing;

namespace {

// Where the writer puts the copy of a file of this name; removed afterwards.
class TempCopy {
public:
    explicit TempCopy(const std::string& name) {
        std::string folder = platform::GetTempFolder();
        while (!folder.empty() && folder.back() == platform::kPathSeparator)
            folder.pop_back();
        path_ = folder + platform::kPathSeparator + name;
    }
    ~TempCopy() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    TempCopy(const TempCopy&) = delete;
    TempCopy& operator=(const TempCopy&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A file name no other test run uses.
std::string UniqueName(const ScratchDir& dir, const std::string& suffix) {
    return fs::path(dir.path()).filename().string() + suffix;
}

} // namespace

TEST(ZipLocked, HeldFileIsCopiedAndStoredUnderItsOwnName) {
    ScratchDir dir;
    ScriptedUi ui;
    const std::string name = UniqueName(dir, "-held.txt");
    const std::string held = dir / ("sub/" + name);
    WriteFile(held, "held by another program");
    WriteFile(dir / "free.txt", "free");
    TempCopy copy(name);
    FileHolder holder(held);
    ASSERT_TRUE(holder.holding());

    ASSERT_EQ(ZipPaths(dir / "out.ezp", ModeShowMessages | ModeRelativePaths | ModeCopyLocked,
                       {held, dir / "free.txt"}),
              1);

    std::vector<RawEntry> entries = ReadRawArchiveFile(dir / "out.ezp");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "sub\\" + name); // from the listed path, not the copy's
    EXPECT_EQ(entries[0].data, "held by another program");
    EXPECT_EQ(entries[1].name, "free.txt");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ReadFile(copy.path()), "held by another program"); // the copy stays
}

TEST(ZipLocked, HeldFileWithoutCopyLockedIsReportedAndLeftOut) {
    ScratchDir dir;
    ScriptedUi ui;
    const std::string name = UniqueName(dir, "-held.txt");
    const std::string held = dir / name;
    WriteFile(held, "held");
    WriteFile(dir / "free.txt", "free");
    TempCopy copy(name);
    FileHolder holder(held);
    ASSERT_TRUE(holder.holding());

    ASSERT_EQ(ZipPaths(dir / "out.ezp", ModeShowMessages, {held, dir / "free.txt"}), 1);

    std::vector<RawEntry> entries = ReadRawArchiveFile(dir / "out.ezp");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "free.txt");
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Zip file " + held + " error: error code = 11"});
    EXPECT_FALSE(FileExists(copy.path()));
}

TEST(ZipLocked, FileNeitherOpenableNorCopyableIsReportedWithItsOwnCause) {
    ScratchDir dir;
    ScriptedUi ui;
    const std::string name = UniqueName(dir, "-gone.txt");
    const std::string gone = dir / name;
    // A file of the same name from an earlier run must not be packed instead.
    TempCopy stale(name);
    WriteFile(stale.path(), "stale copy");

    ASSERT_EQ(ZipPaths(dir / "out.ezp", ModeShowMessages | ModeCopyLocked, {gone}), 1);

    EXPECT_TRUE(ReadRawArchiveFile(dir / "out.ezp").empty());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Zip file " + gone + " error: error code = 2"});
    EXPECT_EQ(ReadFile(stale.path()), "stale copy");
}

TEST(ZipLocked, CopyThatCannotBeOpenedIsReportedWithTheCopysCause) {
    ScratchDir dir;
    ScriptedUi ui;
    const std::string name = UniqueName(dir, "-held.txt");
    const std::string held = dir / name;
    WriteFile(held, "held");
    TempCopy copy(name);
    FileHolder holder(held); // the file itself fails with a sharing violation (11)
    ASSERT_TRUE(holder.holding());
    int written = 0;
    {
        OpenFailure denied(copy.path(),
                           CFileException::accessDenied); // its copy with access denied
        written = ZipPaths(dir / "out.ezp", ModeShowMessages | ModeCopyLocked, {held});
    }

    ASSERT_EQ(written, 1);
    EXPECT_TRUE(ReadRawArchiveFile(dir / "out.ezp").empty());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Zip file " + held + " error: error code = 5"});
    EXPECT_EQ(ReadFile(copy.path()), "held"); // the copy was made
}

namespace {

// Points the temporary folder variables somewhere unusable for one test, so
// that the system names no temporary folder.
class NoTemporaryFolder {
public:
    explicit NoTemporaryFolder(const ScratchDir& dir) {
        const std::string unusable = dir / ("missing/" + std::string(300, 't'));
        for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
            const char* value = std::getenv(name);
            // An unset variable is restored unset: "NAME" removes it for
            // the C library here, "NAME=" does on Windows.
            saved_.push_back(value                  ? std::string(name) + "=" + value
                             : platform::kHasDrives ? std::string(name) + "="
                                                    : std::string(name));
            Set(std::string(name) + "=" + unusable);
        }
    }
    ~NoTemporaryFolder() {
        for (const std::string& assignment : saved_)
            Set(assignment);
    }
    NoTemporaryFolder(const NoTemporaryFolder&) = delete;
    NoTemporaryFolder& operator=(const NoTemporaryFolder&) = delete;

private:
    static void Set(const std::string& assignment) {
        static std::vector<std::string> kept; // putenv keeps the very text it is given
        kept.push_back(assignment);
        putenv(kept.back().data());
    }
    std::vector<std::string> saved_;
};

} // namespace

TEST(ZipLocked, NoCopyIsMadeWhenTheSystemNamesNoTemporaryFolder) {
    ScratchDir dir;
    ScriptedUi ui;
    const std::string name = UniqueName(dir, "-held.txt");
    const std::string held = dir / name;
    WriteFile(held, "held");
    FileHolder holder(held);
    ASSERT_TRUE(holder.holding());
    NoTemporaryFolder no_temp(dir);
    if (!platform::GetTempFolder().empty())
        GTEST_SKIP() << "the system still names a temporary folder";
    // Without the folder the copy would land in the root.
    const std::string in_root = std::string(1, platform::kPathSeparator) + name;

    ASSERT_EQ(ZipPaths(dir / "out.ezp", ModeShowMessages | ModeCopyLocked, {held}), 1);

    EXPECT_TRUE(ReadRawArchiveFile(dir / "out.ezp").empty());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Zip file " + held + " error: error code = 11"});
    EXPECT_FALSE(FileExists(in_root));
    std::error_code ignored;
    fs::remove(in_root, ignored);
}
