// The fuzz build's fence: once a scratch root is named, every write the
// platform layer would make outside it ends the process, however the path
// gets there (absolute, climbing with "..", through a link), while writes
// inside and reads anywhere go on. Other builds have no fence to test.

#include "platform/fuzz_guard.h"
#include "platform/platform.h"

#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace platform = ekzip::platform;
using ekzip::testing::ScratchDir;

#if defined(EKZIP_FUZZING)

// scratch/root is fenced in; scratch/outside lies beside it, with a file
// in it, and links inside the root point there.
class FuzzGuard : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_);
        fs::create_directories(outside_);
        ekzip::testing::WriteFile(outside_ + "/victim", "kept");
        ekzip::testing::WriteFile(root_ + "/inside", "mine");
        fs::create_symlink(outside_, root_ + "/folder-link");
        fs::create_symlink(outside_ + "/victim", root_ + "/file-link");
        fs::create_symlink(outside_ + "/not-yet", root_ + "/dangling-link");
        platform::SetFuzzScratchRoot(root_);
    }
    void TearDown() override { platform::SetFuzzScratchRoot(std::string()); }

    static bool OpenForWriting(const std::string& path) {
        platform::FileError error;
        platform::FileHandle file =
            platform::OpenFile(path, platform::Access::kWrite, platform::Share::kDenyNone,
                               platform::Creation::kOpenAlways, error);
        platform::CloseFile(file);
        return file != platform::kNoFile;
    }

    ScratchDir scratch_;
    std::string root_ = scratch_ / "root";
    std::string outside_ = scratch_ / "outside";
};

TEST_F(FuzzGuard, EveryWayOutEndsTheProcess) {
    const struct {
        const char* what;
        std::function<void(const std::string& root, const std::string& outside)> run;
    } escapes[] = {
        {"absolute path", [](auto&, auto& outside) { OpenForWriting(outside + "/new"); }},
        {"climbing", [](auto& root, auto&) { OpenForWriting(root + "/a/../../outside/new"); }},
        {"deep climb",
         [](auto& root, auto&) { OpenForWriting(root + "/../../../../../../tmp/x"); }},
        {"folder link", [](auto& root, auto&) { OpenForWriting(root + "/folder-link/new"); }},
        // Lexically root/new, but ".." leaves the folder the link points to.
        {"climb from a link",
         [](auto& root, auto&) { OpenForWriting(root + "/folder-link/../new"); }},
        {"file link", [](auto& root, auto&) { OpenForWriting(root + "/file-link"); }},
        {"dangling link", [](auto& root, auto&) { OpenForWriting(root + "/dangling-link"); }},
        {"folder", [](auto&, auto& outside) { platform::MakeDirectory(outside + "/made"); }},
        {"removal", [](auto&, auto& outside) { platform::RemoveFile(outside + "/victim"); }},
        {"new file",
         [](auto&, auto& outside) {
             platform::FileError error;
             platform::CloseFile(platform::CreateNewFile(outside + "/new", error));
         }},
        {"replacement",
         [](auto&, auto& outside) {
             platform::FileError error;
             std::string made;
             platform::PendingReplacement pending;
             platform::CloseFile(
                 platform::CreateReplacement(outside + "/victim", made, pending, error));
         }},
        {"rename",
         [](auto& root, auto& outside) {
             platform::FileError error;
             platform::RenameReplacing(root + "/inside", outside + "/victim", false, error);
         }},
        {"copy",
         [](auto& root, auto& outside) {
             platform::CopyFileReplacing(root + "/inside", outside + "/victim");
         }},
    };
    for (const auto& escape : escapes) {
        SCOPED_TRACE(escape.what);
        EXPECT_DEATH(escape.run(root_, outside_), "outside the scratch folder");
    }
    EXPECT_EQ(ekzip::testing::ReadFile(outside_ + "/victim"), "kept");
}

TEST_F(FuzzGuard, WritesInsideAndReadsAnywhereGoOn) {
    EXPECT_TRUE(OpenForWriting(root_ + "/new"));
    EXPECT_EQ(platform::MakeDirectory(root_ + "/made"), platform::MakeDirResult::kCreated);
    EXPECT_TRUE(OpenForWriting(root_ + "/made/../other"));
    // Removing a link removes the link, not what it points to.
    EXPECT_TRUE(platform::RemoveFile(root_ + "/file-link"));
    platform::FileError error;
    platform::FileHandle file =
        platform::OpenFile(outside_ + "/victim", platform::Access::kRead,
                           platform::Share::kDenyNone, platform::Creation::kOpenExisting, error);
    EXPECT_NE(file, platform::kNoFile);
    platform::CloseFile(file);
    EXPECT_EQ(ekzip::testing::ReadFile(outside_ + "/victim"), "kept");
}

#endif

} // namespace
