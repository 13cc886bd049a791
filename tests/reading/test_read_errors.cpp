// A read of the archive that the system refuses, as a failing disk's, is
// told as a read error with its cause by every reader, never as an archive
// cut short, and reading ends there.
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/format/verify.h>
#include <ekzip/framework/exceptions.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/recorded_events.h"
#include "tests/support/scratch.h"
#include "tests/support/test_hooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using ekzip::testing::EntryBytes;
using ekzip::testing::ReadFailure;
using ekzip::testing::ScratchDir;

const std::string kFirst = EntryBytes("a.txt", "the first file");
const std::string kSecond = EntryBytes("b.txt", "the second file");
const std::string kThird = EntryBytes("c.txt", "the third file");
const std::string kReadErrorText = "read error: hardware input/output error (cause 10)";

struct FaultCase {
    const char* what;
    uint64_t from_offset; // the first byte of the archive that fails to read
    size_t listed;        // records the listing gives before the failure
};

// Where the failing byte lies: in b.txt's header after its name, or in
// b.txt's payload (the listing passes over payloads and fails at c.txt).
const FaultCase kFaults[] = {
    {"in a header", kFirst.size() + 7, 1},
    {"in a payload", kFirst.size() + kSecond.size() - 3, 2},
};

std::string WriteArchive(const ScratchDir& dir) {
    const std::string path = dir / "in.ezp";
    ekzip::testing::WriteFile(path, kFirst + kSecond + kThird);
    return path;
}

TEST(ReadErrors, VerifyTellsTheReadErrorWithItsCause) {
    for (const FaultCase& fault : kFaults) {
        for (unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(std::string(fault.what) + ", threads " + std::to_string(threads));
            ScratchDir dir;
            const std::string archive = WriteArchive(dir);
            ReadFailure failing(archive, fault.from_offset);
            const ekzip::VerifyReport report = ekzip::VerifyArchive(archive.c_str(), threads);
            EXPECT_TRUE(report.opened);
            ASSERT_EQ(report.problems.size(), 1u);
            EXPECT_EQ(report.problems[0].entry_name, "b.txt");
            EXPECT_EQ(report.problems[0].reason, kReadErrorText);
            EXPECT_EQ(report.problems[0].cause, CFileException::hardIO);
        }
    }
}

TEST(ReadErrors, TheListingEndsAtTheReadErrorAndTellsIt) {
    for (const FaultCase& fault : kFaults) {
        SCOPED_TRACE(fault.what);
        ScratchDir dir;
        const std::string archive = WriteArchive(dir);
        ekzip::testing::RecordedEvents events;
        ReadFailure failing(archive, fault.from_offset);
        CekZipEngine engine(CString(archive), 0);
        CList<CekZipFileAttribute, CekZipFileAttribute&> list;
        EXPECT_EQ(engine.GetZipFileAttributes(list), static_cast<int>(fault.listed));
        ASSERT_EQ(events.events.size(), 1u);
        EXPECT_EQ(events.events[0].kind, ekzip::Event::Kind::kArchiveDamaged);
        EXPECT_EQ(events.events[0].reason, "read error");
        EXPECT_EQ(events.events[0].cause, CFileException::hardIO);
    }
}

TEST(ReadErrors, UnzipRestoresWhatWasReadAndTellsTheReadError) {
    for (const FaultCase& fault : kFaults) {
        SCOPED_TRACE(fault.what);
        ScratchDir dir;
        const std::string archive = WriteArchive(dir);
        const std::string out = dir / "out";
        ekzip::testing::RecordedEvents events;
        ReadFailure failing(archive, fault.from_offset);
        CekZipEngine engine(CString(archive), 0);
        EXPECT_EQ(engine.Unzip(CString(out)), 0);
        EXPECT_EQ(engine.GetErrors(), 1);
        EXPECT_EQ(ekzip::testing::ReadFile(dir / "out/a.txt"), "the first file");
        EXPECT_FALSE(std::filesystem::exists(dir / "out/b.txt"));
        EXPECT_FALSE(std::filesystem::exists(dir / "out/c.txt"));
        ASSERT_EQ(events.Count(ekzip::Event::Kind::kArchiveDamaged), 1u);
        for (const auto& event : events.events) {
            EXPECT_EQ(event.cause, CFileException::hardIO) << event.reason;
            EXPECT_EQ(event.reason.find("cut short"), std::string::npos) << event.reason;
        }
    }
}

} // namespace
