// Out of memory anywhere inside Zip reaches the caller as the framework's
// memory exception, never as std::bad_alloc, and keeps the old archive.
// Every n-th allocation is made to fail in turn until a run gets through.

#include "platform/platform.h"
#include "support/scratch.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/framework/exceptions.h>

#include "failing_new/failing_allocation.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ekzip::testing;
namespace fs = std::filesystem;

namespace {

// Makes DoZip1 callable from outside the engine, beside the inherited Zip, so that one loop can
// run both writers.
class BothWriters : public CekZipEngine {
public:
    using CekZipEngine::CekZipEngine;
    using CekZipEngine::DoZip1;
};

} // namespace

// For each writer, packs two files over an existing archive again and again, with allocation n
// failing, until a run returns 1. A run that does not must leave the old bytes in place.
TEST(ZipBadAlloc, EveryFailedAllocationIsAMemoryExceptionAndKeepsTheArchive) {
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "chunked");
        ScratchDir dir;
        const std::string archive = dir / "out.ezp";
        WriteFile(archive, "old archive bytes");
        WriteFile(dir / "a.txt", std::string(3000, 'a'));
        WriteFile(dir / "b/c.txt", "c");
        bool got_through = false;
        int memory_exceptions = 0;
        // The bound only keeps the loop finite: if 5000 tries are not enough, got_through stays
        // false and the check after the loop fails.
        for (long n = 0; n < 5000 && !got_through; ++n) {
            // The engine is built and given its files before the fault is set, so that n counts
            // allocations of the packing call alone.
            BothWriters engine(CString(archive), ModeRelativePaths);
            engine.AddFile(CString(dir / "a.txt"), 0);
            engine.AddFile(CString(dir / "b/c.txt"), 0);
            std::string thrown;
            // With n = 0 the first allocation inside the call fails, with n = 1 the second, and so
            // on. Later allocations fail as well until the stop below.
            FailAllocationsAfter(n);
            try {
                got_through = (legacy ? engine.DoZip1() : engine.Zip()) == 1;
            } catch (CMemoryException* error) {
                // The framework throws a pointer, which the catcher has to release. The fault is
                // still set here, so the handlers only store words short enough for the string's
                // own buffer.
                error->Delete();
                thrown = "memory";
            } catch (CFileException* error) {
                error->Delete();
                thrown = "file";
            } catch (const std::bad_alloc&) {
                thrown = "bad_alloc";
            }
            // Has to come before the checks: ReadFile, the directory walk and the failure messages
            // allocate too.
            StopFailingAllocations();
            if (thrown == "memory") {
                ++memory_exceptions;
            } else if (!thrown.empty()) {
                ADD_FAILURE() << "allocation " << n << " failed as " << thrown;
            }
            // Also covers a run that returned something other than 1 without throwing.
            if (!got_through) {
                ASSERT_EQ(ReadFile(archive), "old archive bytes") << n;
            }
            // Looked for after the successful run as well: no name in the folder may still contain
            // the replacement suffix.
            for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
                ASSERT_EQ(
                    entry.path().filename().string().find(ekzip::platform::kReplacementSuffix),
                    std::string::npos)
                    << n;
            }
        }
        EXPECT_TRUE(got_through);
        EXPECT_GT(memory_exceptions, 0);
        // The successful run must really have replaced the archive; otherwise the checks for the
        // old bytes would prove little.
        EXPECT_NE(ReadFile(archive), "old archive bytes");
    }
}

TEST(SelectionBadAlloc, EveryFailedAllocationOfAddAndDeleteIsAMemoryException) {
    ScratchDir dir;
    for (const char* name : {"a.txt", "b.txt", "sub/c.txt", "sub/deep/d.txt"})
        WriteFile(dir / name, "x");
    // Names short enough to be copied without an allocation, so that only
    // the engine's own allocations fail.
    CurrentFolder current(dir.path());
    const CString here(std::string(".") + ekzip::platform::kPathSeparator);
    const CString pattern("*.txt"), a("a.txt"), b("b.txt");
    CStringList some;
    some.AddTail(a);
    // One fixed sequence of adding and deleting by folder, pattern, name and list, so that the
    // failing runs and the reference run do the same work.
    auto select = [&](CekZipEngine& engine) {
        engine.AddFile(here, 1);
        engine.AddFile(pattern, 0);
        engine.AddFile(some);
        engine.DeleteFile(b, 0);
        engine.DeleteFile(some);
    };
    // The reference: the same selection made with no fault set, whose file count a run that gets
    // through must match.
    CekZipEngine whole(0);
    select(whole);
    bool got_through = false;
    for (long n = 0; n < 5000 && !got_through; ++n) {
        // A new engine for each n, so that a selection left half-made by a failed run is not
        // carried into the next.
        CekZipEngine engine(0);
        std::string thrown;
        FailAllocationsAfter(n);
        try {
            select(engine);
            got_through = true;
        } catch (CMemoryException* error) {
            error->Delete();
            thrown = "memory";
        } catch (const std::bad_alloc&) {
            thrown = "bad_alloc";
        }
        StopFailingAllocations();
        EXPECT_NE(thrown, "bad_alloc") << "allocation " << n;
        if (got_through) {
            EXPECT_EQ(engine.GetFilesCount(), whole.GetFilesCount());
        }
    }
    EXPECT_TRUE(got_through);
}
