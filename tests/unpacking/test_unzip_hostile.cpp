// Archives are outside input: names that point out of the target, sizes
// that nothing backs and streams that lie about their length must fail
// alone, allocate nothing of their size and write nothing outside.

#include "platform/platform.h"
#include <ekzip/engine/ekzip_engine.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_hooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ekzip::testing::Deflate;
using ekzip::testing::EntryBytes;
using ekzip::testing::RawEntryBytes;

// Each row of a table pairs the bytes of one archive with an unpacking mode and the outcome it
// must have. One test unpacks every row into a scratch folder of its own, then checks the error
// count, the return value, the messages, the tree around the target and the files inside it. A
// second test unpacks a single archive and checks which files the engine lists afterwards.
struct HostileCase {
    const char* what;
    std::string archive;
    int mode;
    // Counted per file, not per entry: the two chunks of ..\c.bin make one error. Zero also means
    // that Unzip returns 1 and shows no message.
    int errors;
    // Files expected below the target afterwards, written with '/'.
    std::vector<std::string> files;
};

std::vector<HostileCase> Cases() {
    // The mode decides whether dots matter: ..\..\evil.txt is refused under rel, but under flat
    // only evil.txt is left of it and it is restored.
    const int rel = ModeRelativePaths | ModeShowMessages;
    const int flat = ModeShowMessages;
    // The payload inflates to 4 bytes, so the claimed lengths 5 and 3 miss by one on either side,
    // and a claim of 4 leaves the compressed length as the only lie.
    const std::string payload = Deflate("evil");
    const std::string p_len = std::to_string(payload.size());
    // Follows the bad entry, so ok.txt among the expected files proves that reading went on, and
    // its absence that reading stopped.
    const std::string trailer = EntryBytes("ok.txt", "ok");
    return {
        {"two dots lead out", EntryBytes("..\\evil.txt", "x") + trailer, rel, 1, {"ok.txt"}},
        {"two dots deeper",
         EntryBytes("a\\..\\..\\..\\evil.txt", "x") + trailer,
         rel,
         1,
         {"ok.txt"}},
        {"two dots with slashes", EntryBytes("../../evil.txt", "x") + trailer, rel, 1, {"ok.txt"}},
        // Without relative paths the folders are dropped, so nothing climbs.
        {"two dots without relative paths",
         EntryBytes("..\\..\\evil.txt", "x") + trailer,
         flat,
         0,
         {"evil.txt", "ok.txt"}},
        {"a name of two dots", EntryBytes("..", "x") + trailer, flat, 1, {"ok.txt"}},
        {"an empty two-dot entry", EntryBytes("..\\e.txt", "") + trailer, rel, 1, {"ok.txt"}},
        {"two dots with later chunks",
         EntryBytes("..\\c.bin##0##", "a") + EntryBytes("..\\c.bin##1##", "b") + trailer,
         rel,
         1,
         {"ok.txt"}},
        {"a drive is dropped", EntryBytes("C:\\evil\\x.txt", "x"), rel, 0, {"evil/x.txt"}},
        {"a bare drive is dropped", EntryBytes("C:x.txt", "x"), rel, 0, {"x.txt"}},
        {"a network prefix is dropped",
         EntryBytes("\\\\srv\\share\\x.txt", "x"),
         rel,
         0,
         {"srv/share/x.txt"}},
        {"a leading slash is dropped", EntryBytes("/etc/x.txt", "x"), rel, 0, {"etc/x.txt"}},
        {"empty and dot components", EntryBytes("a\\.\\b\\\\x.txt", "x"), rel, 0, {"a/b/x.txt"}},
        {"an empty file name", EntryBytes("sub\\", "x") + trailer, rel, 1, {"ok.txt"}},
        {"a dot as file name", EntryBytes(".", "x") + trailer, flat, 1, {"ok.txt"}},
        {"length beyond any inflation",
         RawEntryBytes("big.bin", "4000000000", p_len, payload) + trailer,
         flat,
         1,
         {"ok.txt"}},
        // Damage: reading stops there, so the entry after it is not read.
        {"a negative length",
         RawEntryBytes("neg.bin", "-1", p_len, payload) + trailer,
         flat,
         1,
         {}},
        {"compressed length beyond the archive",
         RawEntryBytes("far.bin", "4", "2000000000", payload) + trailer,
         flat,
         1,
         {}},
        {"a stream shorter than its length",
         RawEntryBytes("short.bin", "5", p_len, payload) + trailer,
         flat,
         1,
         {"ok.txt"}},
        {"a stream longer than its length",
         RawEntryBytes("long.bin", "3", p_len, payload) + trailer,
         flat,
         1,
         {"ok.txt"}},
        {"a name too long to keep",
         EntryBytes(std::string(40000, 'n'), "x") + trailer,
         flat,
         1,
         {"ok.txt"}},
    };
}

// Every path below root, relative to it, written with '/'.
std::set<std::string> Tree(const fs::path& root) {
    std::set<std::string> found;
    // Folders are collected along with files, so even an empty folder made outside the target is
    // noticed.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        found.insert(fs::relative(entry.path(), root).generic_string());
    return found;
}

TEST(UnzipHostile, NothingLeavesTheTarget) {
    for (const HostileCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        ekzip::testing::ScratchDir dir;
        // New for each row, so the message count below belongs to this archive alone.
        ekzip::testing::ScriptedUi ui;
        // The target sits three levels down, so names that climb out land
        // somewhere this test looks.
        std::string target = dir / "w1/w2/target";
        std::string archive = dir / "in.ezp";
        ekzip::testing::WriteFile(archive, c.archive);
        CekZipEngine engine(archive, c.mode);
        // Declared outside the block, so the result outlives the limit and the checks below
        // allocate without it.
        int result = 0;
        {
            // An allocation of a hostile size would fail and show a message.
            ekzip::testing::AllocationLimit limit(64 << 20);
            result = engine.Unzip(target);
        }

        EXPECT_EQ(engine.GetErrors(), c.errors);
        EXPECT_EQ(result, c.errors == 0 ? 1 : 0);
        EXPECT_EQ(ui.messages.size(), c.errors == 0 ? 0u : 1u); // the warning alone

        // An entry a\..\..\..\evil.txt that was followed would land at w1/evil.txt and be caught
        // here. The prefix ends in a slash, so a sibling such as w1/w2/target2 counts as outside
        // too.
        std::set<std::string> outside;
        for (const std::string& path : Tree(dir.path()))
            if (path.rfind("w1/w2/target/", 0) != 0 && path != "w1" && path != "w1/w2" &&
                path != "w1/w2/target" && path != "in.ezp")
                outside.insert(path);
        // The streamed text is evaluated only when the check fails, so begin() is never
        // dereferenced on an empty set.
        EXPECT_TRUE(outside.empty()) << *outside.begin();

        std::set<std::string> files;
        // The directory iterator throws on a missing folder, so the target must exist even for
        // rows that expect no files. Folders inside it are not compared.
        for (const std::string& path : Tree(target))
            if (fs::is_regular_file(fs::path(target) / path))
                files.insert(path);
        EXPECT_EQ(files, std::set<std::string>(c.files.begin(), c.files.end()));
    }
}

TEST(UnzipHostile, RefusedEntryIsNotListed) {
    ekzip::testing::ScratchDir dir;
    std::string archive = dir / "in.ezp";
    ekzip::testing::WriteFile(archive, EntryBytes("..\\c.bin##0##", "a") +
                                           EntryBytes("..\\c.bin##1##", "b") +
                                           EntryBytes("ok.txt", "ok"));
    // Relative paths are needed here: without them the dots would be dropped and c.bin restored.
    CekZipEngine engine(archive, ModeRelativePaths);
    engine.Unzip(dir / "out");
    // Must stop the test on failure, since the next line reads the head of the list.
    ASSERT_EQ(engine.GetFilesCount(), 1);
    EXPECT_EQ(engine.GetFileList().GetHead().str(), dir / "out/ok.txt");
}

} // namespace
