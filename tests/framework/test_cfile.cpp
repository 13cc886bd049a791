/*
 * Pins down how CFile and CMemFile open, move, read, write and close, and what they throw. The
 * CFile tests work on real files in a ScratchDir, and look at the content on disk through ReadFile
 * after the CFile is closed. Open reports failure by returning false and filling an optional
 * record, while the constructor and the other operations throw a CFileException pointer that the
 * catcher gives up with Delete. Some CMemFile tests use Detach to look at the raw buffer, which
 * the caller then frees. The last group checks the exception objects themselves: their numbers,
 * their identity and their fields.
 */
#include <ekzip/framework/cfile.h>

#include "platform/platform.h"
#include "tests/support/scratch.h"
#include "tests/support/test_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

using ekzip::testing::ReadFile;
using ekzip::testing::ScratchDir;
using ekzip::testing::WriteFile;

namespace {

constexpr UINT kReadExclusive = CFile::modeRead; // no sharing flag: exclusive

struct OpenFailureCase {
    const char* what;
    const char* relative_path;
    UINT flags;
    int cause;
};

TEST(CFileOpen, FailureFillsTheRecordWithCauseAndName) {
    ScratchDir dir;
    WriteFile(dir / "held.txt", "held");
    ekzip::testing::WriteFile(dir / "folder/inside.txt", "x");
    // holder stays open through the loop, since the two rows on held.txt are refused because of
    // it.
    CFile holder;
    ASSERT_TRUE(holder.Open((dir / "held.txt").c_str(), kReadExclusive));

    const OpenFailureCase cases[] = {
        {"missing file", "missing.txt", kReadExclusive, CFileException::fileNotFound},
        {"missing folder", "no/such/file.txt", kReadExclusive, CFileException::badPath},
        {"missing folder, creating", "no/file.txt", CFile::modeCreate | CFile::modeWrite,
         CFileException::badPath},
        {"held exclusively", "held.txt", kReadExclusive, CFileException::sharingViolation},
        {"held, exclusive writer", "held.txt", CFile::modeCreate | CFile::modeWrite,
         CFileException::sharingViolation},
        {"a folder", "folder", kReadExclusive, CFileException::accessDenied},
    };
    for (const OpenFailureCase& c : cases) {
        std::string path = dir / c.relative_path;
        CFile file;
        CFileException error;
        // A failed Open still leaves a full report: the cause, the system's own error number and
        // the whole path in the record, and the last part of the path in the file object.
        EXPECT_FALSE(file.Open(path.c_str(), c.flags, &error)) << c.what;
        EXPECT_FALSE(file.IsOpen()) << c.what;
        EXPECT_EQ(c.cause, error.m_cause) << c.what;
        EXPECT_NE(0, error.m_lOsError) << c.what;
        EXPECT_STREQ(path.c_str(), error.m_strFileName) << c.what;
        std::string name = path.substr(path.find_last_of(ekzip::platform::kPathSeparator) + 1);
        EXPECT_STREQ(name.c_str(), file.GetFileName()) << c.what;
    }
    // The exclusive creator that was refused did not cut the file.
    holder.Close();
    EXPECT_EQ("held", ReadFile(dir / "held.txt"));
}

TEST(CFileOpen, WithoutARecordReturnsFalseOnly) {
    ScratchDir dir;
    CFile file;
    EXPECT_FALSE(file.Open((dir / "missing.txt").c_str(), CFile::modeRead));
    // The name is set though the file never opened.
    EXPECT_STREQ("missing.txt", file.GetFileName());
}

TEST(CFileOpen, TheConstructorThrowsTheCause) {
    ScratchDir dir;
    std::string path = dir / "missing.txt";
    try {
        CFile file(path.c_str(), CFile::modeRead);
        FAIL() << "opened a missing file";
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::fileNotFound, e->m_cause);
        EXPECT_STREQ(path.c_str(), e->m_strFileName);
        // The exception belongs to the catcher, so Delete comes after the last look at its fields.
        e->Delete();
    }
}

TEST(CFileOpen, ExclusiveAccessEndsWithClose) {
    ScratchDir dir;
    WriteFile(dir / "a.txt", "a");
    // No sharing flag is given, which means exclusive access, so first alone is enough to shut
    // second out.
    CFile first((dir / "a.txt").c_str(), CFile::modeRead);
    CFile second;
    EXPECT_FALSE(second.Open((dir / "a.txt").c_str(), CFile::modeRead | CFile::shareExclusive));
    first.Close();
    // The same object is opened again: a refused Open must leave it usable.
    EXPECT_TRUE(second.Open((dir / "a.txt").c_str(), CFile::modeRead | CFile::shareExclusive));
}

TEST(CFileOpen, DenyNoneOpenersShareTheFile) {
    ScratchDir dir;
    WriteFile(dir / "a.txt", "shared");
    const UINT flags = CFile::modeRead | CFile::shareDenyNone;
    CFile first((dir / "a.txt").c_str(), flags);
    CFile second;
    EXPECT_TRUE(second.Open((dir / "a.txt").c_str(), flags));
}

TEST(CFileCreate, CutsToZeroUnlessNoTruncate) {
    ScratchDir dir;
    std::string path = dir / "a.bin";
    WriteFile(path, "0123456789");
    {
        // modeNoTruncate keeps the ten bytes, so after the seek to the end the two new ones make
        // twelve.
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(10u, file.GetLength());
        file.Seek(0, CFile::end);
        file.Write("ab", 2);
    }
    EXPECT_EQ("0123456789ab", ReadFile(path));
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(0u, file.GetLength());
        file.Write("new", 3);
    }
    EXPECT_EQ("new", ReadFile(path));
    { CFile file((dir / "fresh.bin").c_str(), CFile::modeCreate | CFile::modeWrite); }
    EXPECT_TRUE(ekzip::testing::FileExists(dir / "fresh.bin"));
}

// What an opening tells of the file is the file as opened: a change check
// that starts from it must see no change where there was none, and a file
// that modeCreate cut has no state from before the cut.
TEST(CFileOpen, TheStateAtOpenIsTheOpenedFiles) {
    // told says whether GetStateAtOpen has a value; length is what GetLengthAtOpen gives, 0 for a
    // file that was cut.
    struct Case {
        const char* what;
        UINT flags;
        bool told;
        ULONGLONG length;
    };
    const Case cases[] = {
        {"read", CFile::modeRead | CFile::shareDenyWrite, true, 10},
        {"kept by modeNoTruncate", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite,
         true, 10},
        {"cut by modeCreate", CFile::modeCreate | CFile::modeWrite, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh folder and file, because the last row cuts the file it opens.
        ScratchDir dir;
        std::string path = dir / "a.bin";
        WriteFile(path, "0123456789");
        CFile file(path.c_str(), c.flags);
        EXPECT_EQ(c.length, file.GetLengthAtOpen());
        const std::optional<CFile::StateAtOpen>& told = file.GetStateAtOpen();
        ASSERT_EQ(c.told, told.has_value());
        if (told) {
            // The present state is asked of the open handle, not of the path, so it is about the
            // same file. Length and both parts of the change time must agree.
            std::optional<ekzip::platform::FileState> now =
                ekzip::platform::GetFileState(file.GetOsHandle());
            ASSERT_TRUE(now.has_value());
            EXPECT_TRUE((ekzip::platform::FileState{told->length, told->changed_seconds,
                                                    told->changed_nanoseconds} == *now));
        }
        file.Close();
        EXPECT_FALSE(file.GetStateAtOpen().has_value());
    }
}

TEST(CFileIo, ReadsWritesSeeksAndReportsLength) {
    ScratchDir dir;
    std::string path = dir / "data.bin";
    std::string bytes = ekzip::testing::RandomBytes(300000);
    {
        CFile out(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        EXPECT_EQ(bytes.size(), out.GetPosition());
    }
    CFile in(path.c_str(), CFile::modeRead);
    EXPECT_EQ(bytes.size(), in.GetLength());
    // Ten bytes more than the file holds: Read must report the bytes it got, not the bytes asked
    // for.
    std::string back(bytes.size() + 10, '\0');
    EXPECT_EQ(bytes.size(), in.Read(back.data(), static_cast<UINT>(back.size())));
    EXPECT_EQ(bytes, back.substr(0, bytes.size()));
    EXPECT_EQ(0u, in.Read(back.data(), 10)); // at the end
    EXPECT_EQ(5u, in.Seek(5, CFile::begin));
    // Seek returns the new position counted from the start: 300000 - 1 = 299999, where one byte is
    // left to read.
    EXPECT_EQ(bytes.size() - 1, in.Seek(-1, CFile::end));
    char last = 0;
    EXPECT_EQ(1u, in.Read(&last, 1));
    EXPECT_EQ(bytes.back(), last);
    EXPECT_STREQ("data.bin", in.GetFileName());
}

TEST(CFileIo, ErrorsThrowCFileException) {
    ScratchDir dir;
    std::string path = dir / "data.bin";
    WriteFile(path, "abc");
    CFile in(path.c_str(), CFile::modeRead);
    try {
        in.Seek(-10, CFile::begin);
        FAIL() << "seek before the start";
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::badSeek, e->m_cause);
        EXPECT_STREQ(path.c_str(), e->m_strFileName);
        e->Delete();
    }
    bool threw = false;
    try {
        in.Write("x", 1); // opened for reading only
    } catch (CFileException* e) {
        threw = true;
        e->Delete();
    }
    EXPECT_TRUE(threw);
    in.Close();
    in.Close(); // closing twice has nothing to do
    // The flag must be cleared, or the throw seen above would pass this check too.
    threw = false;
    try {
        char ch;
        in.Read(&ch, 1);
    } catch (CFileException* e) {
        threw = true;
        e->Delete();
    }
    EXPECT_TRUE(threw) << "read from a closed file";
}

// A close that fails is a file error of that file, as a failed write is; the
// file is closed all the same. A file only read has nothing to lose.
TEST(CFileClose, AFailedCloseRaisesWithItsCauseAndStillCloses) {
    ScratchDir dir;
    const std::string written = dir / "written.bin";
    const std::string read = dir / "read.bin";
    WriteFile(read, "only read");
    // The fault is declared before both files, so it outlives them and still exists when the file
    // opened for reading closes below.
    ekzip::testing::CloseFailure fault(CFileException::hardIO);
    CFile out(written.c_str(), CFile::modeCreate | CFile::modeWrite);
    out.Write("bytes", 5);
    CFile in(read.c_str(), CFile::modeRead);
    char buffer[4];
    in.Read(buffer, sizeof buffer);
    int cause = 0;
    std::string named;
    try {
        out.Close();
    } catch (CFileException* e) {
        cause = e->m_cause;
        // The name is copied out, since the exception's own text may not be used after Delete.
        named = e->m_strFileName.str();
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::hardIO);
    EXPECT_EQ(named, written);
    EXPECT_FALSE(out.IsOpen());
    out.Close(); // closed already: nothing more to report
    EXPECT_NO_THROW(in.Close());
}

TEST(CMemFileGrowth, KeepsWhatWasWrittenAcrossGrowSteps) {
    // A growth step of 4 is smaller than the 7 bytes of a write, so a single write can need more
    // than one step. 1001 is 143 times 7, so the last write is a full one too.
    CMemFile file(4);
    std::string bytes = ekzip::testing::RandomBytes(1001);
    for (size_t at = 0; at < bytes.size(); at += 7)
        file.Write(bytes.data() + at, static_cast<UINT>(std::min<size_t>(7, bytes.size() - at)));
    EXPECT_EQ(bytes.size(), file.GetLength());
    file.Seek(0, CFile::begin);
    std::string back(bytes.size(), '\0');
    // The request is 5 bytes larger than back, which works because Read stops at the file's 1001
    // bytes.
    EXPECT_EQ(bytes.size(), file.Read(back.data(), static_cast<UINT>(back.size() + 5)));
    EXPECT_EQ(bytes, back);
    EXPECT_EQ(0u, file.Read(back.data(), 1));
}

TEST(CMemFileGrowth, AWriteAfterASeekPastTheEndLeavesZeros) {
    CMemFile file;
    file.Write("ab", 2);
    // The seek passes the end at 2 and leaves bytes 2 to 4 unwritten; the write at 5 makes the
    // length 6.
    file.Seek(5, CFile::begin);
    file.Write("c", 1);
    EXPECT_EQ(6u, file.GetLength());
    BYTE* buffer = file.Detach();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(0, std::memcmp(buffer, "ab\0\0\0c", 6));
    std::free(buffer);
}

TEST(CMemFileDetach, HandsOverTheBufferOrNull) {
    CMemFile empty;
    EXPECT_EQ(nullptr, empty.Detach());

    CMemFile file;
    file.Write("hello", 5);
    BYTE* buffer = file.Detach();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(0, std::memcmp(buffer, "hello", 5));
    std::free(buffer);
    // After the hand-over the file no longer counts the bytes; a second Detach must not give the
    // same buffer to two owners.
    EXPECT_EQ(0u, file.GetLength());
    EXPECT_EQ(nullptr, file.Detach()); // empty afterwards
}

TEST(CMemFileSeek, BeforeTheStartThrowsBadSeek) {
    CMemFile file;
    file.Write("abc", 3);
    try {
        file.Seek(-4, CFile::end);
        FAIL() << "seek before the start";
    } catch (CFileException* e) {
        EXPECT_EQ(CFileException::badSeek, e->m_cause);
        e->Delete();
    }
    // 3 - 4 is -1, which is refused, and the position stays where the write left it.
    EXPECT_EQ(3u, file.GetPosition());
}

} // namespace

namespace {

// Hands the caught pointer out without Delete, so that callers can compare addresses. Null would
// mean that nothing was thrown.
CMemoryException* CaughtMemoryException() {
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        return e;
    }
    return nullptr;
}

// Hosts compare these numbers and messages show them: each keeps its value.
TEST(FrameworkExceptions, FileCausesKeepTheirNumbers) {
    // The place in the list is the expected number: none is 0, endOfFile is 14. A cause put in the
    // middle would shift those behind it.
    const int causes[] = {
        CFileException::none,
        CFileException::genericException,
        CFileException::fileNotFound,
        CFileException::badPath,
        CFileException::tooManyOpenFiles,
        CFileException::accessDenied,
        CFileException::invalidFile,
        CFileException::removeCurrentDir,
        CFileException::directoryFull,
        CFileException::badSeek,
        CFileException::hardIO,
        CFileException::sharingViolation,
        CFileException::lockViolation,
        CFileException::diskFull,
        CFileException::endOfFile,
    };
    for (int number = 0; number < static_cast<int>(std::size(causes)); ++number)
        EXPECT_EQ(number, causes[number]) << "cause at position " << number;
}

TEST(FrameworkExceptions, TheMemoryExceptionIsOneObjectThatDeleteKeeps) {
    CMemoryException* first = CaughtMemoryException();
    ASSERT_NE(nullptr, first);
    first->Delete();
    first->Delete(); // still there: a sanitizer build catches a second free
    EXPECT_EQ(first, CaughtMemoryException());
}

TEST(FrameworkExceptions, ThrownByPointerAndCaughtThroughTheBase) {
    try {
        AfxThrowFileException(CFileException::diskFull, 28, "out.ezp");
    } catch (CException* e) {
        // Caught as the base, the object must still be a CFileException; the cast finds its real
        // type and gives null for another.
        CFileException* file_error = dynamic_cast<CFileException*>(e);
        ASSERT_NE(nullptr, file_error);
        EXPECT_EQ(CFileException::diskFull, file_error->m_cause);
        EXPECT_EQ(28, file_error->m_lOsError);
        EXPECT_STREQ("out.ezp", file_error->m_strFileName);
        e->Delete();
    }
    try {
        AfxThrowArchiveException(CArchiveException::endOfFile);
    } catch (CArchiveException* e) {
        EXPECT_EQ(CArchiveException::endOfFile, e->m_cause);
        EXPECT_TRUE(e->m_strFileName.IsEmpty());
        e->Delete();
    }
}

} // namespace
