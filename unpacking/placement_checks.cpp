#include "unpacking/placement_checks.h"

#include <algorithm>

namespace ekzip::unpacking {

namespace {

// Files named between two checks at most: as many as a worker names in one
// job. Folders are kept open for a batch, so it bounds those too.
constexpr size_t kFilesPerBatch = 64;

} // namespace

PlacementChecks::Checked& PlacementChecks::Find(const Folder& folder) {
    auto known = std::find_if(checked_.begin(), checked_.end(),
                              [&](const Checked& checked) { return checked.folder == folder; });
    if (known != checked_.end())
        return *known;
    if (checked_.size() >= kFilesPerBatch)
        Confirm(); // a batch holds its folders open: so many at most
    checked_.push_back(Checked{folder, folders_.InPlace(*folder)});
    return checked_.back();
}

bool PlacementChecks::MayName(const Folder& folder) {
    return Find(folder).in_place;
}

void PlacementChecks::Named(const std::string& path, const Folder& folder) {
    Checked& checked = Find(folder);
    named_.push_back(NamedFile{path, static_cast<size_t>(&checked - checked_.data())});
    if (named_.size() >= kFilesPerBatch)
        Confirm();
}

void PlacementChecks::Confirm() {
    enum Seen : char { kNotAsked, kInPlace, kGone };
    std::vector<Seen> seen(checked_.size(), kNotAsked);
    for (const NamedFile& file : named_) {
        // Asked once a folder, and only of folders that took files.
        if (seen[file.folder] == kNotAsked)
            seen[file.folder] = folders_.InPlace(*checked_[file.folder].folder) ? kInPlace : kGone;
    }
    std::vector<NamedFile> named = std::move(named_);
    named_.clear();
    // A folder just seen in place needs no look before the next batch.
    std::vector<Checked> kept;
    for (size_t folder = 0; folder < checked_.size(); ++folder)
        if (seen[folder] == kInPlace)
            kept.push_back(std::move(checked_[folder]));
    checked_ = std::move(kept);
    for (const NamedFile& file : named)
        if (seen[file.folder] == kGone)
            failed_(file.path);
}

} // namespace ekzip::unpacking
