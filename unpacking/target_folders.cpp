#include "unpacking/target_folders.h"

#include <ekzip/framework/exceptions.h>

#include <vector>

namespace ekzip::unpacking {

namespace {

// Folders kept open at most, so that a wide tree never runs out of handles.
constexpr size_t kMostOpen = 128;

// A folder and, where files are named by path below held folders, the one
// above it, so that no folder on the way can be moved while one below it is
// in use.
struct HeldFolder {
    std::shared_ptr<const platform::OpenFolder> above;
    platform::OpenFolder folder;
};

std::shared_ptr<const platform::OpenFolder>
Hold(platform::OpenFolder folder, std::shared_ptr<const platform::OpenFolder> above) {
    auto held = std::make_shared<HeldFolder>();
    if (platform::kFilesNamedBelowHeldFolders)
        held->above = std::move(above);
    held->folder = std::move(folder);
    return std::shared_ptr<const platform::OpenFolder>(held, &held->folder);
}

TargetFolders::Found Refused(int cause, const char* refusal) {
    TargetFolders::Found found;
    found.cause = cause;
    found.refusal = refusal;
    return found;
}

} // namespace

TargetFolders::Found TargetFolders::OpenTarget() {
    if (!target_tried_) {
        target_tried_ = true;
        platform::FileError error;
        auto folder =
            std::make_shared<platform::OpenFolder>(platform::OpenTargetFolder(target_, error));
        if (folder->IsOpen())
            target_found_.folder = std::move(folder);
        else
            target_found_ = Refused(error.cause, "its folder cannot be opened");
    }
    return target_found_;
}

bool TargetFolders::InPlace(const platform::OpenFolder& folder) const {
    return target_found_.folder && platform::FolderStillInPlace(*target_found_.folder, folder);
}

TargetFolders::Found TargetFolders::Open(const OutputPlace& place, bool create) {
    const std::vector<std::string>& names = place.folders_below_target;
    if (names.empty())
        return OpenTarget();
    if (auto known = open_.find(place.folder); known != open_.end())
        return Found{known->second};
    if (open_.size() >= kMostOpen)
        open_.clear(); // files being written keep their own folders open

    // The nearest folder on the way that is open already, else the target.
    Found found = OpenTarget();
    if (!found.folder)
        return found;
    std::vector<std::string> paths; // the path of each folder on the way
    paths.reserve(names.size());
    std::string path = target_;
    for (const std::string& name : names)
        paths.push_back(path = JoinPath(path, name));
    size_t next = 0;
    for (size_t above = names.size() - 1; above-- > 0;) {
        if (auto known = open_.find(paths[above]); known != open_.end()) {
            found.folder = known->second;
            next = above + 1;
            break;
        }
    }

    for (; next < names.size(); ++next) {
        platform::OpenFolder below;
        platform::FileError error;
        switch (platform::OpenFolderBelow(*found.folder, names[next], create, below, error)) {
        case platform::FolderFound::kOpened:
            break;
        case platform::FolderFound::kLink:
            return Refused(CFileException::accessDenied, "a link stands among its folders");
        case platform::FolderFound::kNotFolder:
            return Refused(CFileException::accessDenied, "a file stands among its folders");
        case platform::FolderFound::kMissing:
            return Refused(CFileException::badPath, "its folder is missing");
        case platform::FolderFound::kFailed:
            return Refused(error.cause, "its folder cannot be made");
        }
        found.folder = Hold(std::move(below), std::move(found.folder));
        if (open_.size() < kMostOpen)
            open_.emplace(paths[next], found.folder);
    }
    return found;
}

} // namespace ekzip::unpacking
