// The folders of one restore, opened by handle: the target once, and each
// folder below it one name at a time from its parent's handle, never
// through a link, made when missing. A folder swapped for a link at any
// moment refuses the entries that would go through it; one found whole is
// kept open and used again (a restore only ever replaces files, never a
// folder), a bounded number at a time. Where files are named by path below
// held folders, each folder holds the ones above it too.
#pragma once

#include "platform/platform.h"
#include "unpacking/output_path.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace ekzip::unpacking {

// Why files fail whose folder left its place below the target meanwhile.
constexpr char kFolderMovedReason[] = "its folder was moved while it was restored";

class TargetFolders {
public:
    explicit TargetFolders(std::string target) : target_(std::move(target)) {}

    struct Found {
        std::shared_ptr<const platform::OpenFolder> folder; // null when refused
        int cause = 0;
        const char* refusal = nullptr; // why not, in a few words
    };
    // The entry's folder; with create, its missing folders are made.
    Found Open(const OutputPlace& place, bool create);
    // Whether a folder Open gave is still where it was found below the
    // target. May be asked on any thread once the folder was opened.
    bool InPlace(const platform::OpenFolder& folder) const;

private:
    using Folder = std::shared_ptr<const platform::OpenFolder>;
    Found OpenTarget();

    std::string target_;
    Found target_found_;
    bool target_tried_ = false;
    // Folders by their path; cleared when it holds too many.
    std::unordered_map<std::string, Folder> open_;
};

} // namespace ekzip::unpacking
