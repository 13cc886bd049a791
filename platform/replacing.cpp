#include "platform/replacing.h"

#include "platform/characters.h"
#include "platform/platform.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace ekzip::platform {

namespace {

// Longer than any path the systems open in one call (PATH_MAX, or the
// Windows limit of the long form).
char pending_path[0x8000];
std::atomic<bool> pending{false};

// A held file's slot: free, being filled, or naming a file to remove. The
// handler reads a path only once its slot says so.
enum SlotState : int { kFree, kFilling, kHeld };
struct PendingSlot {
    std::atomic<int> state{kFree};
    char path[0x8000];
};
// More than the threads that write files at once.
PendingSlot held_files[64];

// Set for good by the first removal; counts the files being made now.
std::atomic<bool> removing{false};
std::atomic<int> creations_open{0};
// A thread stuck in making a file (a hung network share) holds the removal
// up for at most about a second.
constexpr int kMostPausesForCreations = 10000;

constexpr size_t kLimitedPathLength = 259;

size_t NameStart(const std::string& path) {
    size_t last = FindLastOf(path, kHasDrives ? "/\\:" : "/");
    return last == kNotFound ? 0 : last + 1;
}

} // namespace

std::string ReplacementPath(const std::string& final_path, uint32_t random) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random));
    size_t name_start = NameStart(final_path);
    std::string folder = final_path.substr(0, name_start);
    std::string named =
        folder + "." + final_path.substr(name_start) + "." + digits + kReplacementSuffix;
    if (kHasDrives && named.size() > kLimitedPathLength)
        return folder + "." + digits + kReplacementSuffix;
    return named;
}

PendingCreation::PendingCreation() {
    DeferSignals();
    creations_open.fetch_add(1);
    allowed_ = !removing.load();
}

PendingCreation::~PendingCreation() {
    creations_open.fetch_sub(1);
    ResumeSignals();
}

void SetPendingReplacement(const char* path) {
    pending.store(false);
    if (!path || std::strlen(path) >= sizeof pending_path)
        return; // a path no system opens in one call is not ours
    std::strcpy(pending_path, path);
    pending.store(true);
}

int HoldPendingFile(const char* path) {
    if (!path || std::strlen(path) >= sizeof held_files[0].path)
        return kNoPendingSlot;
    for (int slot = 0; slot < static_cast<int>(std::size(held_files)); ++slot) {
        int free = kFree;
        if (held_files[slot].state.compare_exchange_strong(free, kFilling)) {
            std::strcpy(held_files[slot].path, path);
            held_files[slot].state.store(kHeld);
            return slot;
        }
    }
    return kNoPendingSlot;
}

void ReleasePendingFile(int slot) {
    if (slot != kNoPendingSlot)
        held_files[slot].state.store(kFree);
}

bool RemovePendingReplacement() {
    // No file is made from now on; one being made now is recorded first.
    removing.store(true);
    for (int pause = 0; creations_open.load() > 0 && pause < kMostPausesForCreations; ++pause)
        PauseFromSignal();
    bool removed = false;
    for (PendingSlot& slot : held_files) {
        int held = kHeld;
        if (slot.state.compare_exchange_strong(held, kFilling))
            removed = RemoveFileFromSignal(slot.path) || removed;
    }
    if (pending.exchange(false))
        removed = RemoveFileFromSignal(pending_path) || removed;
    return removed;
}

void AllowPendingCreationForTesting() {
    removing.store(false);
}

} // namespace ekzip::platform
