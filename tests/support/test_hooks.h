// The platform's test hooks, each set for the life of one object, so that a
// test that fails half-way leaves no hook set for the tests after it.
#pragma once

#include "platform/platform.h"
#include "platform/test_hooks.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace ekzip::testing {

// Every zero-filled block larger than max_bytes fails while this lives.
class AllocationLimit {
public:
    explicit AllocationLimit(size_t max_bytes) {
        platform::SetAllocationLimitForTesting(max_bytes);
    }
    ~AllocationLimit() { platform::SetAllocationLimitForTesting(SIZE_MAX); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

// Besides any limit for all, every zero-filled block larger than max_bytes
// fails on each thread but the one that made this, while this lives.
class OtherThreadsAllocationLimit {
public:
    explicit OtherThreadsAllocationLimit(size_t max_bytes) {
        platform::SetOtherThreadsAllocationLimitForTesting(max_bytes);
    }
    ~OtherThreadsAllocationLimit() { platform::SetOtherThreadsAllocationLimitForTesting(SIZE_MAX); }
    OtherThreadsAllocationLimit(const OtherThreadsAllocationLimit&) = delete;
    OtherThreadsAllocationLimit& operator=(const OtherThreadsAllocationLimit&) = delete;
};

// Opening exactly this path fails with this cause while this lives.
class OpenFailure {
public:
    OpenFailure(const std::string& path, int cause) {
        platform::SetOpenFailureForTesting(path, cause);
    }
    ~OpenFailure() { platform::SetOpenFailureForTesting("", 0); }
    OpenFailure(const OpenFailure&) = delete;
    OpenFailure& operator=(const OpenFailure&) = delete;
};

// The next opening of exactly this path runs change once the file is open,
// before it is read, on the opener's thread, while this lives.
class ChangeOnOpen {
public:
    ChangeOnOpen(const std::string& path, std::function<void()> change)
        : change_(std::move(change)) {
        platform::SetOpenedHookForTesting(path, &Run, this);
    }
    ~ChangeOnOpen() { platform::SetOpenedHookForTesting("", nullptr, nullptr); }
    ChangeOnOpen(const ChangeOnOpen&) = delete;
    ChangeOnOpen& operator=(const ChangeOnOpen&) = delete;

private:
    static void Run(void* self) { static_cast<ChangeOnOpen*>(self)->change_(); }
    std::function<void()> change_;
};

// The next replacement of exactly this final path runs interrupt right after
// it is created, on the creating thread, while this lives.
class InterruptAfterCreation {
public:
    InterruptAfterCreation(const std::string& final_path, std::function<void()> interrupt)
        : interrupt_(std::move(interrupt)) {
        platform::SetReplacementCreatedHookForTesting(final_path, &Run, this);
    }
    ~InterruptAfterCreation() {
        platform::SetReplacementCreatedHookForTesting("", nullptr, nullptr);
    }
    InterruptAfterCreation(const InterruptAfterCreation&) = delete;
    InterruptAfterCreation& operator=(const InterruptAfterCreation&) = delete;

private:
    static void Run(void* self) { static_cast<InterruptAfterCreation*>(self)->interrupt_(); }
    std::function<void()> interrupt_;
};

// For a test that removes the pending files as a stopped program would
// (RemovePendingArchive): once this goes, files may be made again, as in the
// next process.
class StoppedRun {
public:
    StoppedRun() = default;
    ~StoppedRun() { platform::AllowPendingCreationForTesting(); }
    StoppedRun(const StoppedRun&) = delete;
    StoppedRun& operator=(const StoppedRun&) = delete;
};

// Writes beyond this many bytes fail as on a full disk while this lives.
class WriteBudget {
public:
    explicit WriteBudget(uint64_t bytes) { platform::SetWriteBudgetForTesting(bytes); }
    ~WriteBudget() { platform::SetWriteBudgetForTesting(UINT64_MAX); }
    WriteBudget(const WriteBudget&) = delete;
    WriteBudget& operator=(const WriteBudget&) = delete;
};

// Files written while this lives fail with cause when they are closed.
class CloseFailure {
public:
    explicit CloseFailure(int cause) { platform::SetCloseFailureForTesting(cause); }
    ~CloseFailure() { platform::SetCloseFailureForTesting(0); }
    CloseFailure(const CloseFailure&) = delete;
    CloseFailure& operator=(const CloseFailure&) = delete;
};

// The file that is to take exactly this path as its final name fails to
// take it, with this cause, while this lives.
class RenameFailure {
public:
    RenameFailure(const std::string& path, int cause) {
        platform::SetRenameFailureForTesting(path, cause);
    }
    ~RenameFailure() { platform::SetRenameFailureForTesting("", 0); }
    RenameFailure(const RenameFailure&) = delete;
    RenameFailure& operator=(const RenameFailure&) = delete;
};

// Positioned reads of the file opened from path from now on fail from
// from_offset on, with kHardIO, while this lives.
class ReadFailure {
public:
    ReadFailure(const std::string& path, uint64_t from_offset) {
        platform::SetReadFailureForTesting(path, from_offset);
    }
    ~ReadFailure() { platform::SetReadFailureForTesting("", 0); }
    ReadFailure(const ReadFailure&) = delete;
    ReadFailure& operator=(const ReadFailure&) = delete;
};

// The nth worker thread started from now fails to start while this lives.
class ThreadStartFailure {
public:
    explicit ThreadStartFailure(unsigned nth) { platform::SetThreadStartFailureForTesting(nth); }
    ~ThreadStartFailure() { platform::SetThreadStartFailureForTesting(0); }
    ThreadStartFailure(const ThreadStartFailure&) = delete;
    ThreadStartFailure& operator=(const ThreadStartFailure&) = delete;
};

// Giving a replacing file the permission bits (on Windows the attributes)
// of the file it replaces fails with this system error while this lives.
class KeepFailure {
public:
    explicit KeepFailure(long os_error) { platform::SetKeepFailureForTesting(os_error); }
    ~KeepFailure() { platform::SetKeepFailureForTesting(0); }
    KeepFailure(const KeepFailure&) = delete;
    KeepFailure& operator=(const KeepFailure&) = delete;
};

} // namespace ekzip::testing
