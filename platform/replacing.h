// What both backends share for replacing and restoring files: temporary
// names, and the registry of the files an interrupted run removes.
#pragma once

#include "platform/platform.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace ekzip::platform {

// final_path's replacement for a random value: the same folder, then ".",
// the file name, ".", eight hex digits and kReplacementSuffix. Where paths
// are limited to 259 characters the file name is left out when it would not
// fit, so that a long archive path still gets a replacement.
std::string ReplacementPath(const std::string& final_path, uint32_t random);
// The temporary name beside the file name in its folder: "." + name + "." +
// eight hex digits + kReplacementSuffix, or without the name where that
// would pass the 255 bytes a name may have.
std::string TemporaryName(const std::string& name, uint32_t random);

// The folder's path and name joined by the native separator, without
// doubling one that ends the path (a trail byte 0x5C ends no path).
std::string PathBelow(const OpenFolder& folder, const std::string& name);

// One file of the registry. Entries are linked once and never freed, so that
// a signal handler may walk them at any moment; an owner claims a free one
// (kFree to kClaimed) and fills it while the handler looks away. The
// registry grows with the most files held at once.
struct PendingEntry {
    enum State : int {
        kFree,     // nobody's
        kClaimed,  // an owner's, naming nothing yet
        kCreating, // name is being created now: its outcome is not known
        kMade,     // name is the owner's file, to be removed
        kTaken,    // an interruption removed it; the owner leaves it alone
    };
    std::atomic<int> state{kClaimed};
    PendingEntry* next = nullptr; // set before the entry is linked
    // What name is relative to: on POSIX a folder's descriptor, or
    // kNoPendingFolder for a path; unused on Windows, where name is a path.
    std::intptr_t folder = -1;
    std::string name;
    bool check_id = false; // id is known: removal checks it first
    FileId id;
    std::atomic<std::uintptr_t> creator{0}; // the thread that creates name (kCreating)
};

// The registry's part of the steps above, for the backends.
PendingEntry& ClaimPendingEntry();
// Whether an interruption began removing files: nothing may be made then.
bool RemovalBegan();
// The owner is about to create entry's name: false, the entry back to
// kClaimed, when an interruption began and nothing may be made.
bool AnnounceCreation(PendingEntry& entry);
// The creation announced ended: made (kMade) or not (kClaimed). False when
// an interruption took the entry meanwhile: the owner then removes what it
// made and makes nothing more.
bool EndCreation(PendingEntry& entry, bool made);
// The owner takes its made file back from the registry: false when an
// interruption took it first (the entry is then left alone for good).
bool TakeBack(PendingEntry& entry);
void ReleasePendingEntry(PendingEntry& entry);

// The backends' CreateReplacement in the same steps, for pending's entry
// (claimed at the first name): the name is copied into it, then announced;
// false when an interruption began, and nothing may be made.
bool AnnounceReplacement(PendingReplacement& pending, const std::string& path);
// The creation announced ended: false when an interruption took the entry
// meanwhile, and the owner then removes what it made. Nothing but atomic
// steps, so that the file's creation and this are all that lies between the
// file's existing and its being known as made.
bool EndReplacement(PendingReplacement& pending, bool made);

// Each backend's: the folder value for a path of its own; removing entry's
// file from a signal handler (checking its identity first when check_id);
// removing the file of an entry stopped while it was being created, when
// what stands there is what that creation makes (an empty file of one
// link: the name is random, so only this run's creation can have made it);
// a tag for the calling thread.
extern const std::intptr_t kNoPendingFolder;
bool RemoveFileFromSignal(const PendingEntry& entry);
bool RemoveFreshFileFromSignal(const PendingEntry& entry);
std::uintptr_t ThisThreadTag();

// Sleeps about a tenth of a millisecond; safe in a signal handler.
void PauseFromSignal();

// Random bits different in every process and every call.
uint32_t RandomPart();

} // namespace ekzip::platform
