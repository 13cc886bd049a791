// Every reader takes an archive to hold the same entries: the listing, verify
// and extraction agree on where the entries are, and verify is OK exactly
// when extraction restores every entry whole.

#include "engine/ekzip_engine.h"
#include "format/verify.h"

#include "support/archive_bytes.h"
#include "support/recorded_events.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using ekzip::testing::EntryBytes;
using ekzip::testing::RawEntryBytes;

// One archive and what the listing, verify, the archive check and extraction must each make of it.
struct Case {
    const char* what;
    std::string archive;
    int listed;                               // records the listing gives
    // Keyed by path below the output folder, with the whole content as value.
    std::map<std::string, std::string> files; // what extraction leaves
    bool sound;                               // verify OK, Unzip 1
    // Separate from sound: a damaged archive still counts as an archive, and only the tar and text
    // cases set this to false.
    bool is_archive = true;                   // IsEkZipArchive
};

// Damage costs either one file or the rest of the archive. A chunk out of turn loses its own file
// and reading goes on, so z.txt is still restored. A length of 0 over a payload, or a control
// character in a name, ends the reading, so nothing behind it is listed or restored.
std::vector<Case> Cases() {
    const std::string a0 = "chunk a0", a1 = "chunk a1", b0 = "chunk b0", b1 = "chunk b1";
    const std::string hidden = EntryBytes("h1.txt", "h1") + EntryBytes("h2.txt", "h2");
    std::string gzip_like = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03";
    gzip_like += ekzip::testing::RandomBytes(300, 5);
    // The listing counts files, not entries: the sound archive has four entries, but the two
    // chunks of c.bin share a record, which makes 3. A chunk whose first is missing adds no
    // record. A listed file need not be restored: ".." is counted, yet extraction leaves nothing
    // for it.
    return {
        {"a sound archive",
         EntryBytes("p.txt", "plain") + EntryBytes("c.bin##0##", a0) +
             EntryBytes("c.bin##1##", a1) + EntryBytes("e.txt", ""),
         3,
         {{"p.txt", "plain"}, {"c.bin", a0 + a1}, {"e.txt", ""}},
         true},
        {"the archive of an empty list", "", 0, {}, true},
        {"length 0 hides entries in its payload",
         EntryBytes("first.txt", "1") +
             RawEntryBytes("cover", "0", std::to_string(hidden.size()), hidden) +
             EntryBytes("after.txt", "2"),
         1,
         {{"first.txt", "1"}},
         false},
        {"chunks out of order",
         EntryBytes("c.bin##0##", a0) + EntryBytes("c.bin##2##", b0) +
             EntryBytes("c.bin##1##", a1) + EntryBytes("z.txt", "z"),
         2,
         {{"z.txt", "z"}},
         false},
        {"a chunk twice",
         EntryBytes("c.bin##0##", a0) + EntryBytes("c.bin##1##", a1) + EntryBytes("c.bin##1##", a1),
         1,
         {},
         false},
        // The first file is finished when its chunk 1 turns up after another
        // file's entries; that stray chunk fails the run.
        {"chunks of two files interleaved",
         EntryBytes("a.bin##0##", a0) + EntryBytes("b.bin##0##", b0) +
             EntryBytes("a.bin##1##", a1) + EntryBytes("b.bin##1##", b1),
         2,
         {{"a.bin", a0}, {"b.bin", b0 + b1}},
         false},
        {"a chunk without its first",
         EntryBytes("c.bin##1##", a1) + EntryBytes("z.txt", "z"),
         1,
         {{"z.txt", "z"}},
         false},
        {"a stray chunk after a plain entry",
         EntryBytes("p.txt", "plain") + EntryBytes("p.txt##1##", a1),
         1,
         {{"p.txt", "plain"}},
         false},
        {"a header cut short",
         EntryBytes("p.txt", "plain") + "q.txt\n5",
         1,
         {{"p.txt", "plain"}},
         false},
        {"a control character in a name",
         EntryBytes("p.txt", "plain") + EntryBytes("inject\r.txt", "x") + EntryBytes("z", "z"),
         1,
         {{"p.txt", "plain"}},
         false},
        {"a name leading out", EntryBytes("..", "x"), 1, {}, false},
        {"a compressed tar file", gzip_like, 0, {}, false, false},
        {"a text file",
         "root:x:0:0:root:/root:/bin/sh\ndaemon:x:1:1:daemon:/usr/sbin:/bin/false\n"
         "bin:x:2:2:bin:/bin:/bin/false\n",
         0,
         {},
         false,
         false},
    };
}

// Gathers a folder into one map, so that a single comparison finds missing, surplus and changed
// files alike.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : ekzip::testing::FilesBelow(folder))
        files[name] = ekzip::testing::ReadFile(folder + "/" + name);
    return files;
}

TEST(ReaderAgreement, ListingVerifyAndExtractionAgree) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        ekzip::testing::ScratchDir dir;
        // Collects across the listing, verify and extraction together, so the check at the end
        // shows that a failure was told, not which of the calls told it.
        ekzip::testing::RecordedEvents events;
        std::string archive = dir / "in.ezp";
        ekzip::testing::WriteFile(archive, c.archive);

        CekZipEngine engine(archive, ModeRelativePaths);
        CList<CekZipFileAttribute, CekZipFileAttribute&> records;
        // The same engine lists first and extracts later, so listing must leave it fit for Unzip.
        EXPECT_EQ(engine.GetZipFileAttributes(records), c.listed);
        // Verify and Unzip are held to the same flag, which is what ties their verdicts together.
        EXPECT_EQ(ekzip::VerifyArchive(archive.c_str()).ok(), c.sound);
        EXPECT_EQ(ekzip::IsEkZipArchive(archive.c_str()), c.is_archive);
        // The result is 0 as soon as anything failed, even if files were restored: the interleaved
        // case leaves both a.bin and b.bin. The folder is therefore compared separately.
        EXPECT_EQ(engine.Unzip(dir / "out"), c.sound ? 1 : 0);
        EXPECT_EQ(FilesIn(dir / "out"), c.files);
        // Every failure is told to programs too.
        EXPECT_EQ(events.events.empty(), c.sound);
    }
}

TEST(ReaderAgreement, NothingIsAnArchiveThatCannotBeRead) {
    ekzip::testing::ScratchDir dir;
    EXPECT_FALSE(ekzip::IsEkZipArchive((dir / "missing").c_str()));
    // A folder exists but is no readable file, so it must give false just as a missing path and a
    // null pointer do.
    EXPECT_FALSE(ekzip::IsEkZipArchive(dir.path().c_str()));
    EXPECT_FALSE(ekzip::IsEkZipArchive(nullptr));
}

} // namespace
