/*
 * Exercises the platform layer against the real file system, memory and environment, from
 * attributes and sizes up to replacements and the temporary folder. Tests of files typically lay
 * them out in a ScratchDir of their own, make the platform call, then look at the outcome through
 * std::filesystem or ReadFile, so that the layer is not its own witness. Where systems differ,
 * kPosix picks the expected value or skips the test. TmpDirOverride changes the environment of the
 * whole process, so its test must not share the process with another running at the same time.
 */
#include "platform/path_key.h"
#include "platform/platform.h"
#include "platform/replacing.h"

#include "tests/support/scratch.h"
#include "tests/support/test_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace platform = ekzip::platform;
using ekzip::testing::AllocationLimit;
using ekzip::testing::InterruptAfterCreation;
using ekzip::testing::ReadFile;
using ekzip::testing::ScratchDir;
using ekzip::testing::StoppedRun;
using ekzip::testing::WriteFile;

namespace {

// Taken from the path separator and used in ordinary if statements, so both branches must compile
// on every system even though one of them never runs there.
constexpr bool kPosix = platform::kPathSeparator == '/';

TEST(PlatformAttributes, TellFoldersFromFilesAndMissingPaths) {
    ScratchDir dir;
    WriteFile(dir / "file.txt", "12345");
    WriteFile(dir / "empty.txt", "");
    fs::create_directory(dir / "folder");

    // Tested with a mask, since an entry may carry other attribute bits besides the folder bit.
    EXPECT_NE(0u, platform::GetAttributes(dir / "folder") & platform::kDirectoryAttribute);
    uint32_t file = platform::GetAttributes(dir / "file.txt");
    EXPECT_NE(platform::kInvalidAttributes, file);
    EXPECT_EQ(0u, file & platform::kDirectoryAttribute);
    EXPECT_EQ(platform::kInvalidAttributes, platform::GetAttributes(dir / "missing"));
    // An empty path counts as missing; it must not be read as the current folder.
    EXPECT_EQ(platform::kInvalidAttributes, platform::GetAttributes(""));

    EXPECT_TRUE(platform::PathExists(dir / "folder"));
    EXPECT_TRUE(platform::PathExists(dir / "file.txt"));
    EXPECT_FALSE(platform::PathExists(dir / "missing"));
    EXPECT_FALSE(platform::PathExists(""));
}

TEST(PlatformFileSize, IsInvalidForFoldersAndMissingFiles) {
    ScratchDir dir;
    WriteFile(dir / "file.txt", "12345");
    WriteFile(dir / "empty.txt", "");
    fs::create_directory(dir / "folder");
    // One size column serves both calls: kInvalidSize in it means that there is no size. An empty
    // file has the size 0, which is a valid answer and must stay distinct from failure.
    const struct {
        const char* name;
        uint32_t size;
    } cases[] = {
        {"file.txt", 5},
        {"empty.txt", 0},
        {"missing.txt", platform::kInvalidSize},
        {"folder", platform::kInvalidSize},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.size, platform::GetFileSize32(dir / c.name)) << c.name;
        std::optional<uint64_t> size64 = platform::GetFileSize64(dir / c.name);
        // The 64-bit call reports failure through an empty optional. For "folder" has_value() must
        // be false, and value_or then turns the empty result back into kInvalidSize, which matches
        // the column. Without this check, an optional that really held kInvalidSize would pass the
        // next line.
        EXPECT_EQ(c.size != platform::kInvalidSize, size64.has_value()) << c.name;
        EXPECT_EQ(c.size, size64.value_or(platform::kInvalidSize)) << c.name;
    }
}

TEST(PlatformMakeDirectory, ReportsAMissingParentApart) {
    ScratchDir dir;
    EXPECT_EQ(platform::MakeDirResult::kCreated, platform::MakeDirectory(dir / "new"));
    EXPECT_TRUE(fs::is_directory(dir / "new"));
    // A folder that is already there is kFailed, not kCreated, so kCreated tells the caller that
    // this very call made it.
    EXPECT_EQ(platform::MakeDirResult::kFailed, platform::MakeDirectory(dir / "new"));
    EXPECT_EQ(platform::MakeDirResult::kParentMissing, platform::MakeDirectory(dir / "a/b/c"));
    // Only the last component is ever made: the failed call for a/b/c must not leave a behind.
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST(PlatformMakeDirectory, ReadsDotComponentsAsNothing) {
    ScratchDir dir;
    std::string sep(1, platform::kPathSeparator);
    // The / of ScratchDir binds before +, so this is the text of the path a followed by a
    // separator and a dot. On POSIX, mkdir itself refuses such a path while a does not exist, so
    // the dot has to be dropped first.
    EXPECT_EQ(platform::MakeDirResult::kCreated, platform::MakeDirectory(dir / "a" + sep + "."));
    EXPECT_TRUE(fs::is_directory(dir / "a"));
    EXPECT_EQ(platform::MakeDirResult::kCreated,
              platform::MakeDirectory(dir / "a" + sep + "." + sep + "b" + sep + sep));
    EXPECT_TRUE(fs::is_directory(dir / "a/b"));
    // With the dot dropped, the parent of x/./y is x, which does not exist; the dot must not hide
    // that.
    EXPECT_EQ(platform::MakeDirResult::kParentMissing,
              platform::MakeDirectory(dir / "x" + sep + "." + sep + "y"));
}

TEST(PlatformCurrentFolder, IsTheProcessWorkingFolder) {
    EXPECT_EQ(fs::current_path().string(), platform::GetCurrentFolder());
}

TEST(PlatformListFolder, GivesEveryEntryWithDotsInByteOrder) {
    ScratchDir dir;
    WriteFile(dir / "b.txt", "");
    WriteFile(dir / "A.txt", "");
    WriteFile(dir / "_x", "");
    fs::create_directory(dir / "dir");
    std::vector<platform::DirEntry> entries;
    ASSERT_TRUE(platform::ListFolder(dir.path(), entries));

    std::vector<std::string> names;
    for (const platform::DirEntry& entry : entries) {
        names.push_back(entry.name);
        bool folder = entry.name == "." || entry.name == ".." || entry.name == "dir";
        EXPECT_EQ(folder, entry.is_directory) << entry.name;
    }
    // Byte values decide: '.' is 46, 'A' 65, '_' 95, 'b' 98 and 'd' 100. An order that ignored
    // case would put _x first or last among the four names instead of between A.txt and b.txt.
    const std::vector<std::string> expected = {".", "..", "A.txt", "_x", "b.txt", "dir"};
    if (!kPosix) // the order is the file system's own there
        std::sort(names.begin(), names.end());
    EXPECT_EQ(expected, names);

    EXPECT_FALSE(platform::ListFolder(dir / "missing", entries));
}

TEST(PlatformListFolder, FollowsLinksToFolders) {
    if (!kPosix)
        GTEST_SKIP() << "links need privileges there";
    ScratchDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    fs::create_symlink(dir / "gone", dir / "dangling");
    std::vector<platform::DirEntry> entries;
    ASSERT_TRUE(platform::ListFolder(dir.path(), entries));
    // The order is ".", "..", "dangling", "link", "real", which is why the indexes below are 2 and
    // 3. The count is an ASSERT because a shorter list would make them run past the end.
    ASSERT_EQ(5u, entries.size());
    EXPECT_EQ("dangling", entries[2].name);
    EXPECT_FALSE(entries[2].is_directory);
    EXPECT_EQ("link", entries[3].name);
    EXPECT_TRUE(entries[3].is_directory);

    // The id belongs to what a path leads to, not to the link, so two paths to one folder can be
    // recognised as the same. A dangling link is listed but leads to nothing, and so has no id.
    std::optional<platform::FileId> real = platform::GetFileId(dir / "real");
    std::optional<platform::FileId> link = platform::GetFileId(dir / "link");
    ASSERT_TRUE(real && link);
    EXPECT_EQ(*real, *link);
    EXPECT_FALSE(*real == *platform::GetFileId(dir.path()));
    EXPECT_FALSE(platform::GetFileId(dir / "dangling"));
}

TEST(PlatformFileId, TellsFoldersApart) {
    ScratchDir dir;
    fs::create_directory(dir / "one");
    fs::create_directory(dir / "two");
    std::optional<platform::FileId> one = platform::GetFileId(dir / "one");
    std::optional<platform::FileId> again = platform::GetFileId(dir / "one");
    std::optional<platform::FileId> two = platform::GetFileId(dir / "two");
    ASSERT_TRUE(one && again && two);
    // The id must stay the same from one call to the next, or comparing stored ids would mean
    // nothing.
    EXPECT_EQ(*one, *again);
    EXPECT_FALSE(*one == *two);
    EXPECT_FALSE(platform::GetFileId(dir / "missing"));
}

// Files kept in memory have nothing to write out before they replace
// another; a folder below one of them says so as its root does.
TEST(PlatformOpenFolder, AFolderInMemoryIsNotWrittenBack) {
    platform::FileError error;
    platform::OpenFolder shm = platform::OpenTargetFolder("/dev/shm", error);
    if (!kPosix || !shm.IsOpen())
        GTEST_SKIP() << "no folder in memory here";
    EXPECT_FALSE(shm.facts().written_back);
    // This folder is shared by the whole machine, unlike a ScratchDir, so a random part keeps test
    // runs at the same time from meeting at one name.
    const std::string name = "ekzip-facts-" + std::to_string(platform::RandomPart());
    platform::OpenFolder below;
    // Nothing has made this name before, so the call itself has to create the folder to be able to
    // report kOpened.
    ASSERT_EQ(platform::OpenFolderBelow(shm, name, true, below, error),
              platform::FolderFound::kOpened);
    EXPECT_FALSE(below.facts().written_back);
    fs::remove("/dev/shm/" + name);
}

TEST(PlatformCopyFile, ReplacesTheTarget) {
    ScratchDir dir;
    WriteFile(dir / "from.txt", "new");
    // The old text is longer on purpose: a copy that wrote over it without cutting the file would
    // leave "new and longer".
    WriteFile(dir / "to.txt", "old and longer");
    EXPECT_TRUE(platform::CopyFileReplacing(dir / "from.txt", dir / "to.txt"));
    EXPECT_EQ("new", ReadFile(dir / "to.txt"));
    EXPECT_TRUE(platform::CopyFileReplacing(dir / "from.txt", dir / "fresh.txt"));
    EXPECT_EQ("new", ReadFile(dir / "fresh.txt"));
    EXPECT_EQ("new", ReadFile(dir / "from.txt"));
}

TEST(PlatformCopyFile, FailsWithoutHarmingAnyFile) {
    ScratchDir dir;
    WriteFile(dir / "a.txt", "keep");
    EXPECT_FALSE(platform::CopyFileReplacing(dir / "missing.txt", dir / "a.txt"));
    EXPECT_EQ("keep", ReadFile(dir / "a.txt"));
    // Source and target are one file here. Opening the target for replacement before noticing that
    // would empty the source, so the call must refuse and leave the text alone.
    EXPECT_FALSE(platform::CopyFileReplacing(dir / "a.txt", dir / "a.txt"));
    EXPECT_EQ("keep", ReadFile(dir / "a.txt"));
    EXPECT_FALSE(platform::CopyFileReplacing(dir / "a.txt", dir / "no/such/b.txt"));
}

TEST(PlatformCopyFile, CopiesAFileThatDeniesWriters) {
    ScratchDir dir;
    WriteFile(dir / "held.txt", "held");
    platform::FileError error;
    platform::FileHandle holder =
        platform::OpenFile(dir / "held.txt", platform::Access::kRead, platform::Share::kDenyWrite,
                           platform::Creation::kOpenExisting, error);
    ASSERT_NE(platform::kNoFile, holder);
    // This second open must fail, which shows that the holder's denial is really in force;
    // otherwise the successful copy below would prove nothing.
    platform::FileHandle exclusive =
        platform::OpenFile(dir / "held.txt", platform::Access::kRead, platform::Share::kExclusive,
                           platform::Creation::kOpenExisting, error);
    EXPECT_EQ(platform::kNoFile, exclusive);
    EXPECT_EQ(11, error.cause);
    // The copy only reads its source, and the holder denies writers, not readers.
    EXPECT_TRUE(platform::CopyFileReplacing(dir / "held.txt", dir / "copy.txt"));
    EXPECT_EQ("held", ReadFile(dir / "copy.txt"));
    platform::CloseFile(holder);
}

// An interruption that falls right after the replacement exists, before it
// is known as made, still removes it: on the creating thread itself, or on
// another, which waits for the creation and then takes the file.
TEST(PlatformCreateReplacement, AnInterruptionRightAfterTheCreationRemovesIt) {
    struct Case {
        const char* where;
        bool other_thread;
    };
    for (const Case& c : {Case{"on the creating thread", false}, Case{"on another thread", true}}) {
        SCOPED_TRACE(c.where);
        ScratchDir dir;
        const std::string archive = dir / "archive.ezp";
        WriteFile(archive, "old");
        StoppedRun stopped;
        bool removed = false;
        InterruptAfterCreation interrupt(archive, [&] {
            // The join keeps the handler from returning before the other thread has finished, so
            // removed is set by then and no thread outlives the variables it refers to.
            if (c.other_thread)
                std::thread([&] { removed = platform::RemovePendingReplacement(); }).join();
            else
                removed = platform::RemovePendingReplacement();
        });
        std::string replacement;
        platform::PendingReplacement pending;
        platform::FileError error;
        // The caller gets no handle and no name for a file that has already been taken away, so it
        // has nothing left to close or remove.
        EXPECT_EQ(platform::kNoFile,
                  platform::CreateReplacement(archive, replacement, pending, error));
        EXPECT_EQ(platform::kGenericCause, error.cause);
        EXPECT_TRUE(replacement.empty());
        // Where the handler ends the process, the creator never cleans up.
        if (kPosix) {
            EXPECT_TRUE(removed);
        }
        // Only the archive may remain, with its old content: neither the replacement nor any other
        // helper file is left beside it.
        EXPECT_EQ(std::vector<std::string>{"archive.ezp"}, ekzip::testing::FilesBelow(dir.path()));
        EXPECT_EQ("old", ReadFile(archive));
    }
}

TEST(PlatformRemoveFile, RemovesFilesOnly) {
    ScratchDir dir;
    WriteFile(dir / "a.txt", "a");
    fs::create_directory(dir / "folder");
    EXPECT_TRUE(platform::RemoveFile(dir / "a.txt"));
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_FALSE(platform::RemoveFile(dir / "a.txt"));
    // An empty folder is refused too, although the C library's remove() would delete it on POSIX.
    EXPECT_FALSE(platform::RemoveFile(dir / "folder"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

// Readers on several threads share one handle: each read comes from the
// offset it names, whatever the others do meanwhile.
TEST(PlatformReadFileAt, ReadsWhereAskedOnAnyThread) {
    ScratchDir dir;
    // Random content makes a read from the wrong offset show up as different bytes; a repeated
    // pattern could hide it.
    const std::string bytes = ekzip::testing::RandomBytes(1 << 18, 3);
    WriteFile(dir / "f.bin", bytes);
    platform::FileError error;
    platform::FileHandle file =
        platform::OpenFile(dir / "f.bin", platform::Access::kRead, platform::Share::kDenyNone,
                           platform::Creation::kOpenExisting, error);
    ASSERT_NE(file, platform::kNoFile);
    // One counter for each thread, so the readers need no lock; the test looks at them only after
    // the joins.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            std::string got(4099, '\0');
            for (size_t i = 0; i < 300; ++i) {
                // The remainder keeps the whole read inside the file: there are 262144 bytes and
                // 4099 are read, so an offset is at most 258044 and a short read is always a
                // mismatch. Threads start 104729 apart and jump about: thread 3 at i = 299 gets
                // 2681968 % 258045 = 101518.
                size_t offset = (i * 7919 + size_t(t) * 104729) % (bytes.size() - got.size());
                size_t done = 0;
                platform::FileError read_error;
                if (!platform::ReadFileAt(file, offset, got.data(), got.size(), done, read_error) ||
                    got.compare(0, done, bytes, offset, got.size()) != 0 || done != got.size())
                    ++mismatches[t];
            }
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    // Near and past the end: what is left, then nothing.
    char tail[16];
    // Starts at a value no read into 16 bytes can give, so a call that fails to set it is noticed.
    size_t done = 99;
    // Sixteen bytes are asked for and five are left: a short read at the end succeeds and reports
    // 5 in done. Starting past the end succeeds as well, with 0, so callers must look at done to
    // find the end.
    EXPECT_TRUE(platform::ReadFileAt(file, bytes.size() - 5, tail, sizeof tail, done, error));
    EXPECT_EQ(std::string(tail, done), bytes.substr(bytes.size() - 5));
    EXPECT_TRUE(platform::ReadFileAt(file, bytes.size() + 10, tail, sizeof tail, done, error));
    EXPECT_EQ(done, 0u);
    platform::CloseFile(file);
}

TEST(PlatformMemory, BlocksAreZeroFilledAndTheHookRefusesLargerOnes) {
    {
        // The limit holds only inside this block. It has to be gone before the 1 MiB request
        // below, which it would refuse.
        AllocationLimit limit(4096);
        // The limit itself is still allowed: 4097 bytes are refused, 4096 are granted.
        EXPECT_EQ(nullptr, platform::AllocateZeroed(4097));
        void* block = platform::AllocateZeroed(4096);
        ASSERT_NE(nullptr, block);
        const unsigned char* bytes = static_cast<const unsigned char*>(block);
        EXPECT_TRUE(std::all_of(bytes, bytes + 4096, [](unsigned char b) { return b == 0; }));
        platform::FreeBlock(block);
    }
    void* large = platform::AllocateZeroed(1 << 20);
    EXPECT_NE(nullptr, large);
    platform::FreeBlock(large);
    platform::FreeBlock(nullptr);
}

TEST(PlatformText, FoldsAsciiLettersOfWholeTexts) {
    // The row with a zero byte gives its length, as a string built from a plain literal would end
    // at the zero. Folding must go on past it and change the Y behind it.
    const struct {
        std::string text, upper, lower;
    } cases[] = {{"a\\Zb_1.txt", "A\\ZB_1.TXT", "a\\zb_1.txt"},
                 {std::string("x\0Y", 3), std::string("X\0Y", 3), std::string("x\0y", 3)},
                 {"", "", ""}};
    for (const auto& c : cases) {
        std::string upper = c.text;
        platform::FoldToUpper(upper);
        EXPECT_EQ(c.upper, upper) << c.text;
        std::string lower = c.text;
        platform::FoldToLower(lower);
        EXPECT_EQ(c.lower, lower) << c.text;
    }
}

TEST(PlatformText, ComparesAsTheUpperCaseFormsCompare) {
    const struct {
        const char *a, *b;
        int sign;
    } cases[] = {{"ReadMe.TXT", "readme.txt", 0},
                 {"abc", "ABD", -1},
                 {"abd", "ABC", 1},
                 {"ab", "ABC", -1},
                 {"", "", 0},
                 {"[", "a", 1}}; // '[' sorts after 'A', though before 'a'
    for (const auto& c : cases) {
        // Only the sign is part of the contract, so any result is reduced to -1, 0 or 1 before it
        // is compared.
        int result = platform::CompareNoCase(c.a, c.b);
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " / " << c.b;
    }
}

// ---- Names of files ----------------------------------------------------------

TEST(PlatformNames, DeviceNamesAreWindowsOwn) {
    // What counts is the part before the first dot, without its trailing spaces and in any case:
    // "prn.tar.gz" gives prn, "nul .txt" gives nul. COM and LPT need exactly one digit from 1 to
    // 9, and a leading space or a device name used as an extension does not count.
    const struct {
        const char* name;
        bool device; // on Windows; elsewhere no name is a device's
    } cases[] = {
        {"NUL", true},        {"nul.txt", true}, {"CON.log", true},  {"Aux", true},
        {"prn.tar.gz", true}, {"COM1", true},    {"com9.txt", true}, {"LPT1", true},
        {"lpt9", true},       {"nul.", true},    {"NUL  ", true},    {"nul .txt", true},
        {"COM0", false},      {"COM10", false},  {"LPT", false},     {"nul1", false},
        {"null.txt", false},  {"anul", false},   {" nul", false},    {"console", false},
        {"", false},          {"x.nul", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsDeviceName(c.name), !kPosix && c.device) << c.name;
}

TEST(PlatformNames, NamesAreComparedAsTheFileSystemComparesThem) {
    // Windows ignores case and drops dots and spaces at the end of a name, so "f.txt . " shrinks
    // to "f.txt". Leading spaces and inner dots stay significant.
    const struct {
        const char* a;
        const char* b;
        bool same_on_windows; // elsewhere only equal names are one
    } cases[] = {
        {"Report.txt", "report.TXT", true},
        {"f.txt", "f.txt.", true},
        {"f.txt", "f.txt . ", true},
        {"d", "D ", true},
        {"f.txt", "f.tx", false},
        {"f.txt", " f.txt", false},
        {"a.b", "a..b", false},
    };
    for (const auto& c : cases) {
        std::string a = "key/", b = "key/";
        platform::AppendComparedName(a, c.a);
        platform::AppendComparedName(b, c.b);
        // The string_view compares the characters; == on the two bare pointers would compare
        // addresses.
        EXPECT_EQ(a == b, kPosix ? std::string_view(c.a) == c.b : c.same_on_windows)
            << c.a << " / " << c.b;
        EXPECT_EQ(a.substr(0, 4), "key/") << "what the key held stays";
    }
}

TEST(PlatformNames, PathsHaveOneKeyWhenTheyDifferOnlyWhereTheSystemIgnoresCase) {
    const struct {
        const char* a;
        const char* b;
        bool same_on_windows; // elsewhere only equal paths are one
    } cases[] = {
        {"Dir/Report.txt", "dir/REPORT.TXT", true},
        {"x/y", "x/y", true},
        {"f.txt", "f.txt.", false}, // a whole path keeps its dots
        {"a/b", "a/./b", false},    // nor is it made normal
        {"a/b", "a\\b", false},
        {"ab", "a", false},
    };
    for (const auto& c : cases) {
        const bool same = kPosix ? std::string_view(c.a) == c.b : c.same_on_windows;
        EXPECT_EQ(platform::PathKey(c.a) == platform::PathKey(c.b), same) << c.a << " / " << c.b;
        EXPECT_EQ(platform::SamePathKey(c.a, c.b), same) << c.a << " / " << c.b;
        // Equal keys must have equal hashes, or a hash table would miss them. Nothing is asked of
        // different keys, as their hashes may collide.
        if (same) {
            EXPECT_EQ(platform::PathKeyHash(c.a), platform::PathKeyHash(c.b)) << c.a;
        }
        std::string folded;
        // The form that works with the caller's buffer must give the same key as the one without.
        EXPECT_EQ(platform::PathKey(c.a, folded), platform::PathKey(c.a)) << c.a;
        std::string key = "key/";
        platform::AppendPathKey(key, c.a);
        EXPECT_EQ(key, "key/" + platform::PathKey(c.a)) << "what the key held stays";
    }
}

// ---- The temporary folder ---------------------------------------------------

bool IsOwnerOnly(const std::string& path) {
    // fs::status follows links, so this judges the target's permissions; IsRealFolder is needed to
    // notice the link itself. Any single bit for group or others is enough to fail: mode 0700
    // passes, 0750 does not.
    fs::perms perms = fs::status(path).permissions();
    return (perms & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none;
}

bool IsRealFolder(const std::string& path) {
    // symlink_status looks at the link itself. The path must not end in a separator, because on
    // POSIX that makes the system follow the link and report the folder behind it.
    return fs::is_directory(fs::symlink_status(path));
}

std::string WithoutSeparator(std::string path) {
    // Removes the last character without looking at it, so the path must not be empty and must end
    // in a separator.
    path.pop_back();
    return path;
}

TEST(PlatformTempFolder, IsAnExistingFolderWithATrailingSeparator) {
    std::string temp = platform::GetTempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(platform::kPathSeparator, temp.back());
    EXPECT_TRUE(fs::is_directory(temp));
    if (kPosix) {
        EXPECT_TRUE(IsRealFolder(WithoutSeparator(temp)));
        EXPECT_TRUE(IsOwnerOnly(temp));
    }
}

// Points TMPDIR at a folder for one test and puts the old value back.
class TmpDirOverride {
public:
    explicit TmpDirOverride(const std::string& folder) {
        const char* old = std::getenv("TMPDIR");
        had_old_ = old != nullptr;
        // Copied at once, because the pointer from getenv need not stay valid after the
        // environment changes.
        old_ = std::string("TMPDIR=") + (old ? old : "");
        new_ = "TMPDIR=" + folder;
        // The environment now points into new_ itself, so that string must stay unchanged for as
        // long as the entry is in use.
        putenv(new_.data());
    }
    ~TmpDirOverride() {
        // Static because the environment refers to this text after the object and its members are
        // gone.
        static std::string restore; // putenv keeps the text it is given
        // A variable that was set but empty goes back as "TMPDIR=", one that was not set as the
        // bare name, which glibc's putenv takes as a request to remove it.
        restore = had_old_ ? old_ : "TMPDIR";
        putenv(restore.data());
    }

private:
    bool had_old_;
    std::string old_;
    std::string new_;
};

TEST(PlatformTempFolder, IsPrivateAndNeverALinkPlantedAtItsName) {
    if (!kPosix)
        GTEST_SKIP() << "the system names the temporary folder there";
    ScratchDir base;
    // Declared after base, so it is destroyed first and TMPDIR no longer names the scratch folder
    // when that is deleted.
    TmpDirOverride tmpdir(base.path());

    std::string first = platform::GetTempFolder();
    // Position 0 means the path starts with this text, so the folder lies directly in TMPDIR.
    ASSERT_EQ(0u, first.find(base.path() + "/ekzip-")) << first;
    std::string fixed = WithoutSeparator(first);
    EXPECT_TRUE(IsRealFolder(fixed));
    EXPECT_TRUE(IsOwnerOnly(fixed));
    EXPECT_EQ(first, platform::GetTempFolder()); // the same folder while it stays sound

    // Someone plants a link at the fixed name, to a folder of their choice.
    fs::remove(fixed);
    // Owner-only, so that only the link itself gives it away.
    fs::create_directory(base / "planted");
    fs::permissions(base / "planted", fs::perms::owner_all);
    fs::create_directory_symlink(base / "planted", fixed);
    std::string second = platform::GetTempFolder();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    // The replacement for the refused name must still lie under TMPDIR, not in some other default
    // place.
    EXPECT_EQ(0u, second.find(base.path() + "/")) << second;
    EXPECT_TRUE(IsRealFolder(WithoutSeparator(second)));
    EXPECT_TRUE(IsOwnerOnly(second));

    // A folder at the fixed name that others may enter is not used either.
    fs::remove(fixed);
    // The remove above took away only the link, as fs::remove does not follow it; planted is still
    // there for the last check.
    fs::create_directory(fixed);
    // Set separately, because the umask would take bits away from the mode that create_directory
    // gives.
    fs::permissions(fixed, fs::perms::all);
    std::string third = platform::GetTempFolder();
    EXPECT_NE(first, third);
    EXPECT_TRUE(IsRealFolder(WithoutSeparator(third)));
    EXPECT_TRUE(IsOwnerOnly(third));
    // Checked last, to cover all the calls: nothing may have been created through the link.
    EXPECT_TRUE(fs::is_empty(base / "planted"));
}

} // namespace
