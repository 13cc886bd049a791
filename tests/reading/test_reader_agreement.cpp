// Every reader takes an archive to hold the same entries: the listing, verify
// and extraction agree on where the entries are, and verify is OK exactly
// when extraction restores every entry whole.

#include "format/archive_reader.h"
#include "platform/platform.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>
#include <ekzip/format/verify.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/recorded_events.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using ekzip::testing::EntryBytes;
using ekzip::testing::RandomBytes;
using ekzip::testing::RawEntryBytes;

// One archive with what each reader must make of it. The same row serves the comparison of the
// readers with each other and the comparisons of one thread with several, so a new row is tested
// in all of them.
struct Case {
    const char* what;
    std::string archive;
    // Counts entries that start a file, whether or not they can be restored: the listing does not
    // inflate payloads or refuse a name such as "..", so this can be more than the number of
    // files.
    int listed;                               // records the listing gives
    // Keys are paths below the target folder with forward slashes, whatever separator the entry
    // used. Values are the whole contents, with chunks joined.
    std::map<std::string, std::string> files; // what extraction leaves
    bool sound;                               // verify OK, Unzip 1
    // Being an archive asks for less than being sound: the damaged archives keep true here, and so
    // does the file of no bytes. Only the two rows of foreign data say false.
    bool is_archive = true;                   // IsEkZipArchive
};

// Windows tells names apart without case and without trailing dots and
// spaces, and keeps device names for its devices.
constexpr bool kWindows = ekzip::platform::kPathSeparator == '\\';

std::vector<Case> Cases() {
    const std::string a0 = "chunk a0", a1 = "chunk a1", b0 = "chunk b0", b1 = "chunk b1";
    // Two sound entries used as the payload of an entry that declares length 0. A reader that took
    // the length at its word and passed over no payload would come upon h1.txt and h2.txt as
    // entries. The row expects every reader to stop at the cover instead, so after.txt is not
    // reached either.
    const std::string hidden = EntryBytes("h1.txt", "h1") + EntryBytes("h2.txt", "h2");
    std::string gzip_like = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03";
    gzip_like += ekzip::testing::RandomBytes(300, 5);
    // A failed entry does not stop the ones after it: with the chunks of c.bin in the order 0, 2,
    // 1, the listing gives 2 records, c.bin and z.txt, while extraction leaves z.txt and no part
    // of c.bin. A damaged header does end the reading: in the row with a control character, the
    // sound entry z behind it is neither listed nor restored. Where the platform decides which
    // names are the same file, kWindows picks the expected files and the verdict.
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
        {"a name part no file system holds",
         EntryBytes("d\\" + std::string(256, 'n'), "x") + EntryBytes("z.txt", "z"),
         2,
         {{"z.txt", "z"}},
         false},
        {"a name that is a file and, later, a folder",
         EntryBytes("c.txt\\a.txt", "x") + EntryBytes("c.txt", "y"),
         2,
         {{"c.txt/a.txt", "x"}},
         false},
        {"a name that is a folder and, later, a file",
         EntryBytes("c.txt", "y") + EntryBytes("c.txt\\a.txt", "x"),
         2,
         {{"c.txt", "y"}},
         false},
        {"a name below a file, in a folder already known",
         EntryBytes("d\\a.txt", "x") + EntryBytes("d\\c.txt", "y") +
             EntryBytes("d\\c.txt\\b.txt", "z"),
         3,
         {{"d/a.txt", "x"}, {"d/c.txt", "y"}},
         false},
        {"one file under three spellings",
         EntryBytes("d\\f.txt", "1") + EntryBytes("d/f.txt", "2") + EntryBytes("d\\.\\f.txt", "3") +
             EntryBytes("z.txt", "z"),
         4,
         {{"d/f.txt", "1"}, {"z.txt", "z"}},
         false},
        // The first file stays whole: the later chunks go nowhere.
        {"a chunked file that begins again",
         EntryBytes("c.bin##0##", a0) + EntryBytes("c.bin##1##", a1) + EntryBytes("p.txt", "p") +
             EntryBytes("c.bin##0##", b0) + EntryBytes("c.bin##1##", b1),
         3,
         {{"c.bin", a0 + a1}, {"p.txt", "p"}},
         false},
        // The first entry takes the file even when it fails.
        {"a file whose first entry does not inflate",
         RawEntryBytes("d.txt", "5", "7", "garbage") + EntryBytes("d.txt", "later"),
         2,
         {},
         false},
        {"names that differ in case, dots and spaces",
         EntryBytes("Report.txt", "1") + EntryBytes("report.TXT", "2") +
             EntryBytes("Report.txt.", "3") + EntryBytes("d\\report.txt", "4") +
             EntryBytes("D\\Report.txt ", "5"),
         5,
         kWindows ? std::map<std::string, std::string>{{"Report.txt", "1"}, {"d/report.txt", "4"}}
                  : std::map<std::string, std::string>{{"Report.txt", "1"},
                                                       {"report.TXT", "2"},
                                                       {"Report.txt.", "3"},
                                                       {"d/report.txt", "4"},
                                                       {"D/Report.txt ", "5"}},
         !kWindows},
        {"device names",
         EntryBytes("nul.txt", "1") + EntryBytes("CON.log", "2") + EntryBytes("com1", "3") +
             EntryBytes("Lpt9 . ", "4") + EntryBytes("aux\\f.txt", "5") + EntryBytes("z.txt", "z"),
         6,
         kWindows ? std::map<std::string, std::string>{{"z.txt", "z"}}
                  : std::map<std::string, std::string>{{"nul.txt", "1"},
                                                       {"CON.log", "2"},
                                                       {"com1", "3"},
                                                       {"Lpt9 . ", "4"},
                                                       {"aux/f.txt", "5"},
                                                       {"z.txt", "z"}},
         !kWindows},
        {"a large payload that does not inflate",
         RawEntryBytes("big.txt", "5000", "2000", ekzip::testing::RandomBytes(2000, 4)) +
             EntryBytes("z.txt", "z"),
         2,
         {{"z.txt", "z"}},
         false},
        {"a payload that does not inflate",
         RawEntryBytes("d.txt", "5", "7", "garbage") + EntryBytes("z.txt", "z"),
         2,
         {{"z.txt", "z"}},
         false},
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

// Reads a folder back as a map from relative path to contents, so one comparison finds missing
// files, wrong contents and also files that should not be there, such as the remains of a failed
// entry.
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
        ekzip::testing::RecordedEvents events;
        std::string archive = dir / "in.ezp";
        ekzip::testing::WriteFile(archive, c.archive);

        // The same engine lists and then extracts, so the listing must leave nothing behind that
        // changes the result of Unzip.
        CekZipEngine engine(archive, ModeRelativePaths);
        CList<CekZipFileAttribute, CekZipFileAttribute&> records;
        EXPECT_EQ(engine.GetZipFileAttributes(records), c.listed);
        EXPECT_EQ(ekzip::VerifyArchive(archive.c_str()).ok(), c.sound);
        EXPECT_EQ(ekzip::IsEkZipArchive(archive.c_str()), c.is_archive);
        EXPECT_EQ(engine.Unzip(dir / "out"), c.sound ? 1 : 0);
        EXPECT_EQ(FilesIn(dir / "out"), c.files);
        // Every failure is told to programs too.
        EXPECT_EQ(events.events.empty(), c.sound);
    }
}

// What one extraction did, as far as a caller can see it.
struct Extraction {
    int result;
    int errors;
    std::vector<std::string> file_list;
    std::vector<std::string> events; // kind and path of each, in order
    std::map<std::string, std::string> files;
    // Compares every field. A field added to Extraction has to be added here too, or the thread
    // tests will not notice when it differs.
    bool operator==(const Extraction& other) const {
        return result == other.result && errors == other.errors && file_list == other.file_list &&
               events == other.events && files == other.files;
    }
};

// Uses a new engine and a new event recorder for each run, so that error counts, file lists and
// events of different runs do not mix. The thread count has to be set before Unzip starts.
Extraction ExtractWithThreads(const std::string& archive, const std::string& folder,
                              unsigned threads) {
    ekzip::testing::RecordedEvents events;
    CekZipEngine engine(archive, ModeRelativePaths);
    ekzip::SetThreadCount(engine, threads);
    Extraction done;
    done.result = engine.Unzip(folder);
    done.errors = engine.GetErrors();
    // Runs extract to different folders, so the folder is taken off the front of each path to make
    // the lists comparable. This relies on each path beginning with folder exactly as it was
    // passed in; substr throws if a path is shorter than that.
    const CStringList& list = engine.GetFileList();
    for (POSITION pos = list.GetHeadPosition(); pos;)
        done.file_list.push_back(list.GetNext(pos).str().substr(folder.size()));
    // Each event is kept as the number of its kind and its reason text. The order counts: threads
    // that told the same events in another order would fail the comparison.
    for (const auto& e : events.events)
        done.events.push_back(std::to_string(int(e.kind)) + " " + e.reason);
    done.files = FilesIn(folder);
    return done;
}

// Payloads inflated side by side change nothing a caller can see, on every
// archive of the table, sound or not.
TEST(ReaderAgreement, ExtractionOnThreadsIsTheOneThreadExtraction) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        ekzip::testing::ScratchDir dir;
        std::string archive = dir / "in.ezp";
        ekzip::testing::WriteFile(archive, c.archive);
        // Each run gets a folder of its own (one, t2, t8), since files left by an earlier run
        // would show up in FilesIn. The run on one thread is held against the table first, so the
        // others are compared with a result known to be right.
        Extraction serial = ExtractWithThreads(archive, dir / "one", 1);
        EXPECT_EQ(serial.files, c.files);
        for (unsigned threads : {2u, 8u})
            EXPECT_TRUE(ExtractWithThreads(archive, dir / ("t" + std::to_string(threads)),
                                           threads) == serial)
                << threads << " threads";
    }
}

// Puts the totals on one line and each problem on a line of its own, in the report's order, so two
// reports compare as strings and a mismatch prints readably. What is not written here is not
// compared.
std::string ReportText(const ekzip::VerifyReport& report) {
    std::string text = std::to_string(report.opened) + " " + std::to_string(report.entries) + " " +
                       std::to_string(report.files) + " " + std::to_string(report.bytes);
    for (const ekzip::VerifyProblem& problem : report.problems)
        text += "\n" + problem.entry_name + ": " + problem.reason;
    return text;
}

TEST(ReaderAgreement, VerifyOnThreadsIsTheOneThreadVerify) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        ekzip::testing::ScratchDir dir;
        std::string archive = dir / "in.ezp";
        ekzip::testing::WriteFile(archive, c.archive);
        // The call without a thread count gives the report that the others must match.
        const std::string serial = ReportText(ekzip::VerifyArchive(archive.c_str()));
        for (unsigned threads : {2u, 8u})
            EXPECT_EQ(ReportText(ekzip::VerifyArchive(archive.c_str(), threads)), serial)
                << threads << " threads";
    }
}

// An archive of many runs of entries, with a fault of each kind among
// them, so that what the workers work out for one entry must reach that
// entry's judgement in its turn, with the places of every earlier run and
// of the large entries read in place.
std::string ManyRunsWithFaults() {
    std::string archive;
    // Adds 300 small sound entries, f0.txt to f299.txt, in one folder. They keep the faults far
    // apart and take the names that later entries collide with, such as a\f7.txt.
    auto filler = [&archive](const std::string& folder) {
        for (int i = 0; i < 300; ++i)
            archive += EntryBytes(folder + "\\f" + std::to_string(i) + ".txt", folder);
    };
    filler("a");
    archive += EntryBytes("a\\f7.txt\\below.txt", "a file is in the way");
    archive += EntryBytes("..\\up.txt", "leads out");
    filler("b\\deep");
    // The compressed length given is the true size of the payload, so the entry fails only when it
    // is inflated and the next header is still found in its place.
    archive += RawEntryBytes("large.bin", "3145728", "3146000", RandomBytes(3146000, 3));
    archive += EntryBytes("b", "a folder is in the way");
    // Chunk 0 is in order. Chunk 2 is the fault, because chunk 1 never came.
    archive += EntryBytes("c.bin##0##", "c0") + EntryBytes("c.bin##2##", "c2");
    archive += EntryBytes(std::string(ekzip::format::kMaxKeptNameLength + 1, 'n'), "long");
    // Where case does not count, this is a folder below the existing b\deep, spelled differently.
    // Sharing a folder is no fault, so these 300 entries must pass on every platform.
    filler("B\\DEEP\\.\\x");
    archive += EntryBytes("b\\deep\\f3.txt", "the same file again");
    archive += EntryBytes("a\\f9.txt\\x\\y.txt", "a file is in the way, deeper");
    filler("d");
    // An entry settled from its header alone, late in the run.
    const std::string payload = ekzip::testing::Deflate("four");
    // Deflate cannot expand data much beyond a thousandfold, so the 12 bytes that "four" deflates
    // to can never yield the declared 1000000.
    archive += RawEntryBytes("unbacked.bin", "1000000", std::to_string(payload.size()), payload);
    // A folder new to the sets right after another one.
    archive += EntryBytes("e\\g.txt", "e") + EntryBytes("e", "a folder is in the way");
    return archive;
}

TEST(ReaderAgreement, VerifyOnThreadsIsTheOneThreadVerifyOverManyRuns) {
    ekzip::testing::ScratchDir dir;
    const std::string archive = dir / "in.ezp";
    ekzip::testing::WriteFile(archive, ManyRunsWithFaults());
    const ekzip::VerifyReport serial = ekzip::VerifyArchive(archive.c_str());
    // The faults the comparison is about, in archive order.
    std::vector<std::string> reasons;
    for (const ekzip::VerifyProblem& problem : serial.problems)
        reasons.push_back(problem.reason);
    const std::vector<std::string> expected = {
        "a folder of its name is a file of an earlier entry",
        "its folders lead out of the target folder",
        "payload does not inflate (zlib code -3)",
        "its name is a folder of an earlier entry",
        "chunk 2 is out of order",
        "name too long",
        "an earlier entry was restored to the same file",
        "a folder of its name is a file of an earlier entry",
        "header declares more bytes than its payload can hold (1000000 declared, 12 compressed)",
        "its name is a folder of an earlier entry",
    };
    EXPECT_EQ(reasons, expected);
    // Four fillers of 300 make 1200 entries, and 12 are added singly. Ten of those are the faults
    // above; the other two, chunk 0 of c.bin and e\g.txt, are sound.
    EXPECT_EQ(serial.entries, 1212u);
    const std::string serial_text = ReportText(serial);
    for (unsigned threads : {2u, 3u, 8u})
        EXPECT_EQ(ReportText(ekzip::VerifyArchive(archive.c_str(), threads)), serial_text)
            << threads << " threads";
}

// Tens of runs of entries, whose faults each depend on a place that an
// entry many runs earlier took, so that every run's checks must follow all
// those of the runs before it, whichever thread does them.
TEST(ReaderAgreement, VerifyOnThreadsChecksEveryRunAfterTheOnesBeforeIt) {
    constexpr int kFiles = 20000;
    // Spreads the files over folders of a thousand: file 3 is r0\f3.txt and file 2001 is
    // r2\f2001.txt.
    auto file = [](int i) {
        return "r" + std::to_string(i / 1000) + "\\f" + std::to_string(i) + ".txt";
    };
    std::string archive_bytes;
    for (int i = 0; i < kFiles; ++i) {
        archive_bytes += EntryBytes(file(i), "x");
        // Each fault depends on a place taken thousands of entries before. After file 5000 comes
        // r0\f3.txt again, taken by file 3; after file 12000 comes r1, a folder since file 1000;
        // after file 17000 comes a name below r2\f2001.txt. A check made before those places were
        // recorded would find no problem.
        if (i == 5000)
            archive_bytes += EntryBytes(file(3), "the same file again");
        if (i == 12000)
            archive_bytes += EntryBytes("r1", "a folder is in the way");
        if (i == 17000)
            archive_bytes += EntryBytes(file(2001) + "\\below.txt", "a file is in the way");
    }
    ekzip::testing::ScratchDir dir;
    const std::string archive = dir / "in.ezp";
    ekzip::testing::WriteFile(archive, archive_bytes);
    const ekzip::VerifyReport serial = ekzip::VerifyArchive(archive.c_str());
    std::vector<std::string> reasons;
    // The entry's name is included, since the faults must be laid to these very entries and not
    // just be of the right kind.
    for (const ekzip::VerifyProblem& problem : serial.problems)
        reasons.push_back(problem.entry_name + ": " + problem.reason);
    const std::vector<std::string> expected = {
        file(3) + ": an earlier entry was restored to the same file",
        "r1: its name is a folder of an earlier entry",
        file(2001) + "\\below.txt: a folder of its name is a file of an earlier entry",
    };
    EXPECT_EQ(reasons, expected);
    EXPECT_EQ(serial.entries, size_t(kFiles + 3));
    const std::string serial_text = ReportText(serial);
    for (unsigned threads : {2u, 4u, 8u})
        EXPECT_EQ(ReportText(ekzip::VerifyArchive(archive.c_str(), threads)), serial_text)
            << threads << " threads";
}

TEST(ReaderAgreement, NothingIsAnArchiveThatCannotBeRead) {
    ekzip::testing::ScratchDir dir;
    EXPECT_FALSE(ekzip::IsEkZipArchive((dir / "missing").c_str()));
    EXPECT_FALSE(ekzip::IsEkZipArchive(dir.path().c_str()));
    // A null path is answered with false, like a path that cannot be read.
    EXPECT_FALSE(ekzip::IsEkZipArchive(nullptr));
}

} // namespace
