// The files named on the calling thread since their folders were last seen
// in place below the target. Each folder is looked for once before the
// first of a batch of files is named in it and once when the batch ends,
// so that a folder moved out of the target meanwhile takes no file
// unreported, at the cost of two calls a batch rather than one a file.
#pragma once

#include "unpacking/target_folders.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ekzip::unpacking {

class PlacementChecks {
public:
    using Folder = std::shared_ptr<const platform::OpenFolder>;
    using Failed = std::function<void(const std::string& path)>;

    // failed is told of each named file whose folder was found gone.
    PlacementChecks(const TargetFolders& folders, Failed failed)
        : folders_(folders), failed_(std::move(failed)) {}

    // Whether a file may be named in folder now: false when the folder is
    // no longer in place, and then nothing is to be named in it.
    bool MayName(const Folder& folder);
    // A file was named at path in folder; a full batch is checked.
    void Named(const std::string& path, const Folder& folder);
    // Looks for every folder of the batch again and reports the files named
    // in one that is gone; a new batch begins, with the folders found in
    // place already checked for it.
    void Confirm();

private:
    struct Checked {
        Folder folder;
        bool in_place = false;
    };
    struct NamedFile {
        std::string path;
        size_t folder = 0; // in checked_
    };
    Checked& Find(const Folder& folder);

    const TargetFolders& folders_;
    Failed failed_;
    std::vector<Checked> checked_;
    std::vector<NamedFile> named_;
};

} // namespace ekzip::unpacking
