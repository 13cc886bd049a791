// The tests' way into the platform layer: faults they set on purpose (a
// failing open, close, allocation or thread start, a full disk) and helpers
// that build hostile trees. They exist only in a build configured with
// EKZIP_TEST_HOOKS, which the test presets turn on and the packages never
// have. Every function a test calls ends in ForTesting; the package tests
// fail when such a name is found in a library built for shipping.
//
// The library itself only asks the questions of the second part. Without
// the hooks they have fixed answers, inline, so that the compiler removes
// them from the paths that call them.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ekzip::platform {

#if defined(EKZIP_TEST_HOOKS)

// ---- Set by the tests ------------------------------------------------------

// From now on every AllocateZeroed of more than max_bytes fails. SIZE_MAX
// removes the limit.
void SetAllocationLimitForTesting(size_t max_bytes);
// From now on, besides that limit, every AllocateZeroed of more than
// max_bytes fails on each thread but the calling one: a test starves the
// workers alone. SIZE_MAX removes it.
void SetOtherThreadsAllocationLimitForTesting(size_t max_bytes);
// From now on OpenFile of exactly this path fails with this cause. An empty
// path removes the fault.
void SetOpenFailureForTesting(const std::string& path, int cause);
// The next OpenFile that opens exactly this path runs hook(context) once the
// file is open, before the caller reads it, on the opener's thread; a test
// changes the file there. An empty path removes it.
void SetOpenedHookForTesting(const std::string& path, void (*hook)(void*), void* context);
// Positioned reads (ReadFileAt) of a file opened from now on from exactly
// this path fail with kHardIO from from_offset on, as a failing disk's do;
// the bytes before it read as they are. An empty path removes the fault.
void SetReadFailureForTesting(const std::string& path, uint64_t from_offset);
// From now on WriteFile fails with "disk full" (cause 13) once max_bytes
// more bytes were written through it; UINT64_MAX removes the budget.
void SetWriteBudgetForTesting(uint64_t max_bytes);
// From now on every file written through WriteFile fails, with this cause,
// when it is closed (its handle is released all the same); 0 removes the
// fault.
void SetCloseFailureForTesting(int cause);
// From now on the file that is to take exactly this path as its final name
// (a new archive, a restored file) fails to take it, with this cause, and
// stays under its temporary name; an empty path removes the fault.
void SetRenameFailureForTesting(const std::string& path, int cause);
// The nth worker thread started from now (1: the next) fails to start, as
// when the system is out of threads or address space; 0 removes the fault.
void SetThreadStartFailureForTesting(unsigned nth);
// From now on giving a replacing file the permission bits (on Windows the
// attributes) of the file it replaces fails with the system's error
// os_error; 0 removes the fault.
void SetKeepFailureForTesting(long os_error);
// The next replacement of exactly this final path runs hook(context) right
// after it is created, before it is known as made, on the creating thread;
// a test interrupts the run there. An empty path removes it.
void SetReplacementCreatedHookForTesting(const std::string& final_path, void (*hook)(void*),
                                         void* context);
// From true on, whether a restore's folder is still in place is found a
// name at a time, as on a system without a call that resolves a whole path
// beneath a folder; false goes back.
void SetNameByNameCheckForTesting(bool name_by_name);
// Lets files be made again after RemovePendingReplacement, once every owner
// of the stopped run's files is gone.
void AllowPendingCreationForTesting();

// Makes a symbolic link (a reparse point on Windows) at link to target, a
// file's path; false where the system refuses.
bool MakeFileLinkForTesting(const std::string& target, const std::string& link);
// Swaps what stands at a and at b, in one step where the system has one
// (renameat2 with RENAME_EXCHANGE), else in three renames; false when that
// fails.
bool ExchangePathsForTesting(const std::string& a, const std::string& b);
// Runs work in a child process whose address space may grow by at most
// extra_bytes beyond what it holds at the start, and returns work's result
// (a crash or an exhausted ceiling gives -1). Empty where the system or the
// build (a sanitizer's shadow memory) cannot set such a ceiling.
std::optional<int> RunUnderMemoryCeilingForTesting(size_t extra_bytes, int (*work)(void*),
                                                   void* context);

// ---- Asked by the library --------------------------------------------------

// Whether a block of this size may be handed out under the test ceiling.
bool AllocationAllowed(size_t bytes);
// Runs the hook a test set for this final path, once, after its
// replacement was created.
void RunReplacementCreatedHook(const std::string& final_path);
// Whether a test asked opens of this path to fail; error then holds the
// cause it chose.
bool OpenFaultFor(const std::string& path, FileError& error);
// Runs the hook a test set for this path, once, after the path was opened.
void RunOpenedHook(const std::string& path);
// Notes that path was opened as file, while the read fault is set for it.
void NoteFileOpened(const std::string& path, FileHandle file);
// Forgets file, which is being closed.
void NoteFileClosed(FileHandle file);
// Whether a read of count bytes at offset from file meets the read fault.
// The bytes before the faulty offset still read: count is cut to them, and
// only a read that starts at the offset or beyond fails, with error.
bool ReadFaultFor(FileHandle file, uint64_t offset, size_t& count, FileError& error);
// How many of count bytes may still be written, taken from the budget; all
// of them when there is none.
size_t WritableBytes(size_t count);
// Notes that file was written, while the close fault is set.
void NoteFileWritten(FileHandle file);
// Forgets file, which is being closed; true, with the fault's error, when
// it was written while the close fault was set and its close must fail.
bool CloseFaultFor(FileHandle file, FileError& error);
// Whether a test asked the file that is to take this final path to fail;
// error then holds the cause it chose.
bool RenameFaultFor(const std::string& final_path, FileError& error);
// The same for the file that is to take name in folder; the path is made
// only while a fault is set.
bool RenameFaultFor(const OpenFolder& folder, const std::string& name, FileError& error);
// The system error that keeping the old file's bits fails with while the
// keep fault is set, or 0.
long KeepFaultFor();
// Counts one thread start down; true for the start a test refuses.
bool ThreadStartRefused();
// Whether a test asked folder checks to go a name at a time.
bool NameByNameCheckWanted();

#else

inline bool AllocationAllowed(size_t) {
    return true;
}
inline bool OpenFaultFor(const std::string&, FileError&) {
    return false;
}
inline void RunOpenedHook(const std::string&) {}
inline void RunReplacementCreatedHook(const std::string&) {}
inline void NoteFileOpened(const std::string&, FileHandle) {}
inline void NoteFileClosed(FileHandle) {}
inline bool ReadFaultFor(FileHandle, uint64_t, size_t&, FileError&) {
    return false;
}
inline size_t WritableBytes(size_t count) {
    return count;
}
inline void NoteFileWritten(FileHandle) {}
inline bool CloseFaultFor(FileHandle, FileError&) {
    return false;
}
inline bool RenameFaultFor(const std::string&, FileError&) {
    return false;
}
inline bool RenameFaultFor(const OpenFolder&, const std::string&, FileError&) {
    return false;
}
inline long KeepFaultFor() {
    return 0;
}
inline bool ThreadStartRefused() {
    return false;
}
inline bool NameByNameCheckWanted() {
    return false;
}

#endif

} // namespace ekzip::platform
