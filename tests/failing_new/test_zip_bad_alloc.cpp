// Out of memory anywhere inside Zip reaches the caller as the framework's
// memory exception, never as std::bad_alloc, and keeps the old archive.
// This program replaces the global operator new so that the n-th allocation
// fails; every n is tried until a run gets through.

#include "engine/ekzip_engine.h"
#include "framework/exceptions.h"
#include "platform/platform.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace {

// Allocations still allowed; negative: no limit.
std::atomic<long> allocations_left{-1};

} // namespace

void* operator new(std::size_t size) {
    long left = allocations_left.load();
    while (left > 0 && !allocations_left.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0)
        throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

// Every other form too, so that no allocation escapes the count and none is
// released by another allocator's delete (the sanitizers bring their own).
void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
    return ::operator new(size, nothrow);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

using namespace ekzip::testing;
namespace fs = std::filesystem;

namespace {

class BothWriters : public CekZipEngine {
public:
    using CekZipEngine::CekZipEngine;
    using CekZipEngine::DoZip1;
};

} // namespace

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
        for (long n = 0; n < 5000 && !got_through; ++n) {
            BothWriters engine(CString(archive), ModeRelativePaths);
            engine.AddFile(CString(dir / "a.txt"), 0);
            engine.AddFile(CString(dir / "b/c.txt"), 0);
            std::string thrown;
            allocations_left = n;
            try {
                got_through = (legacy ? engine.DoZip1() : engine.Zip()) == 1;
            } catch (CMemoryException* error) {
                error->Delete();
                thrown = "memory";
            } catch (CFileException* error) {
                error->Delete();
                thrown = "file";
            } catch (const std::bad_alloc&) {
                thrown = "bad_alloc";
            }
            allocations_left = -1;
            if (thrown == "memory") {
                ++memory_exceptions;
            } else if (!thrown.empty()) {
                ADD_FAILURE() << "allocation " << n << " failed as " << thrown;
            }
            if (!got_through) {
                ASSERT_EQ(ReadFile(archive), "old archive bytes") << n;
            }
            for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
                ASSERT_EQ(
                    entry.path().filename().string().find(ekzip::platform::kReplacementSuffix),
                    std::string::npos)
                    << n;
            }
        }
        EXPECT_TRUE(got_through);
        EXPECT_GT(memory_exceptions, 0);
        EXPECT_NE(ReadFile(archive), "old archive bytes");
    }
}
