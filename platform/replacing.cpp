#include "platform/replacing.h"

#include "platform/characters.h"
#include "platform/platform.h"
#include "platform/test_hooks.h"

#include <atomic>
#include <cstdio>

namespace ekzip::platform {

namespace {

// The registry: a list that only grows, its entries reused.
std::atomic<PendingEntry*> registry{nullptr};

// Set for good by the first removal.
std::atomic<bool> removing{false};
// A thread stuck in making a file (a hung network share) holds the removal
// up for at most about a second, over every file being made.
constexpr int kMostPausesForCreations = 10000;

constexpr size_t kLimitedPathLength = 259;
constexpr size_t kLongestName = 255;

size_t NameStart(const std::string& path) {
    size_t last = FindLastOf(path, kHasDrives ? "/\\:" : "/");
    return last == kNotFound ? 0 : last + 1;
}

std::string HexDigits(uint32_t random) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random));
    return digits;
}

// Waits, within the budget left, while another thread creates entry's file.
void WaitForCreation(const PendingEntry& entry, int& pauses_left) {
    if (entry.creator.load(std::memory_order_relaxed) == ThisThreadTag())
        return; // this thread was stopped inside it: it can never end
    while (entry.state.load() == PendingEntry::kCreating && pauses_left > 0) {
        PauseFromSignal();
        --pauses_left;
    }
}

} // namespace

std::string ReplacementPath(const std::string& final_path, uint32_t random) {
    size_t name_start = NameStart(final_path);
    std::string folder = final_path.substr(0, name_start);
    std::string named =
        folder + "." + final_path.substr(name_start) + "." + HexDigits(random) + kReplacementSuffix;
    if (kHasDrives && named.size() > kLimitedPathLength)
        return folder + "." + HexDigits(random) + kReplacementSuffix;
    return named;
}

std::string TemporaryName(const std::string& name, uint32_t random) {
    std::string named = "." + name + "." + HexDigits(random) + kReplacementSuffix;
    if (named.size() > kLongestName)
        return "." + HexDigits(random) + kReplacementSuffix;
    return named;
}

std::string PathBelow(const OpenFolder& folder, const std::string& name) {
    const std::string& path = folder.path();
    if (path.empty() || EndsWithOneOf(path, kHasDrives ? "\\/" : "/"))
        return path + name;
    return path + kPathSeparator + name;
}

PendingEntry& ClaimPendingEntry() {
    for (PendingEntry* entry = registry.load(); entry; entry = entry->next) {
        int free = PendingEntry::kFree;
        if (entry->state.compare_exchange_strong(free, PendingEntry::kClaimed))
            return *entry;
    }
    auto* entry = new PendingEntry; // claimed from the start
    entry->next = registry.load();
    while (!registry.compare_exchange_weak(entry->next, entry)) {
    }
    return *entry;
}

bool RemovalBegan() {
    return removing.load();
}

bool AnnounceCreation(PendingEntry& entry) {
    entry.creator.store(ThisThreadTag(), std::memory_order_relaxed);
    entry.state.store(PendingEntry::kCreating);
    // Either the removal sees this entry creating, or this sees the removal.
    if (!removing.load())
        return true;
    entry.state.store(PendingEntry::kClaimed);
    return false;
}

bool EndCreation(PendingEntry& entry, bool made) {
    int creating = PendingEntry::kCreating;
    return entry.state.compare_exchange_strong(creating,
                                               made ? PendingEntry::kMade : PendingEntry::kClaimed);
}

bool TakeBack(PendingEntry& entry) {
    int made = PendingEntry::kMade;
    return entry.state.compare_exchange_strong(made, PendingEntry::kClaimed) ||
           made == PendingEntry::kClaimed;
}

void ReleasePendingEntry(PendingEntry& entry) {
    entry.state.store(PendingEntry::kFree);
}

bool AnnounceReplacement(PendingReplacement& pending, const std::string& path) {
    if (!pending.entry_) {
        PendingEntry& entry = ClaimPendingEntry();
        entry.folder = kNoPendingFolder;
        entry.check_id = false;
        pending.entry_ = &entry;
    }
    pending.entry_->name = path;
    if (AnnounceCreation(*pending.entry_))
        return true;
    pending.Forget();
    return false;
}

bool EndReplacement(PendingReplacement& pending, bool made) {
    if (EndCreation(*pending.entry_, made))
        return true;
    pending.entry_ = nullptr; // the interruption's now
    return false;
}

void PendingReplacement::Forget() {
    if (entry_ && TakeBack(*entry_))
        ReleasePendingEntry(*entry_);
    entry_ = nullptr;
}

bool RemovePendingReplacement() {
    // No file is made from now on; one being made now was named first.
    removing.store(true);
    int pauses_left = kMostPausesForCreations;
    bool removed = false;
    for (PendingEntry* entry = registry.load(); entry; entry = entry->next) {
        if (entry->state.load() == PendingEntry::kCreating)
            WaitForCreation(*entry, pauses_left);
        int state = PendingEntry::kMade;
        if (entry->state.compare_exchange_strong(state, PendingEntry::kTaken))
            removed = RemoveFileFromSignal(*entry) || removed;
        else if (state == PendingEntry::kCreating &&
                 entry->state.compare_exchange_strong(state, PendingEntry::kTaken))
            removed = RemoveFreshFileFromSignal(*entry) || removed;
    }
    return removed;
}

#if defined(EKZIP_TEST_HOOKS)

void AllowPendingCreationForTesting() {
    for (PendingEntry* entry = registry.load(); entry; entry = entry->next) {
        int taken = PendingEntry::kTaken;
        entry->state.compare_exchange_strong(taken, PendingEntry::kFree);
    }
    removing.store(false);
}

#endif // EKZIP_TEST_HOOKS

} // namespace ekzip::platform
