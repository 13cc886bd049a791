// Folders of a restore opened by handle, one name at a time below the
// target, links never followed; what stands at a name in such a folder.
#include "platform/platform.h"
#include "platform/posix/deep_path.h"
#include "platform/posix/errno_cause.h"
#include "platform/posix/folder_guard.h"
#include "platform/posix/path_kind.h"
#include "platform/replacing.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ekzip::platform {

namespace {

#ifdef O_PATH
// Search right alone will do: a folder one may enter but not list still
// takes files.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

int FolderFd(const OpenFolder& folder) {
    return static_cast<int>(folder.handle());
}

// Why name in parent is no folder to enter: a link, something else, or
// nothing (it went meanwhile).
FolderFound WhatStandsInstead(int parent, const std::string& name) {
    struct stat info;
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return FolderFound::kMissing;
    return S_ISLNK(info.st_mode) ? FolderFound::kLink : FolderFound::kNotFolder;
}

} // namespace

OpenFolder::~OpenFolder() {
    if (handle_ != -1)
        close(static_cast<int>(handle_));
}

OpenFolder OpenTargetFolder(const std::string& path, FileError& error) {
    DeepPath deep(path);
    std::string kept = path; // copied before opening: a failed copy leaks nothing
    int fd = -1;
    if (deep.ok()) {
        // The caller's own path: a link on its way or at its end is theirs.
        do
            fd = openat(deep.folder(), deep.rest(), (kFolderFlags & ~O_NOFOLLOW));
        while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        error = ErrnoFailure();
        return OpenFolder();
    }
    return OpenFolder(fd, std::move(kept));
}

FolderFound OpenFolderBelow(const OpenFolder& parent, const std::string& name, bool create,
                            OpenFolder& folder, FileError& error) {
    const int at = FolderFd(parent);
    std::string path = PathBelow(parent, name); // made before anything is opened
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = openat(at, name.c_str(), kFolderFlags);
        if (fd >= 0) {
            folder = OpenFolder(fd, std::move(path));
            return FolderFound::kOpened;
        }
        if (errno == ELOOP || errno == ENOTDIR) {
            FolderFound instead = WhatStandsInstead(at, name);
            if (instead != FolderFound::kMissing)
                return instead;
        } else if (errno != ENOENT) {
            error = ErrnoFailure();
            return FolderFound::kFailed;
        }
        if (!create || attempt > 0)
            return FolderFound::kMissing;
        GuardFolderWrite(parent, name);
        // A folder made meanwhile by another run is as good as one made here.
        if (mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST) {
            error = ErrnoFailure();
            return FolderFound::kFailed;
        }
    }
    return FolderFound::kMissing;
}

PathKind GetPathKindIn(const OpenFolder& folder, const std::string& name) {
    struct stat info;
    if (fstatat(FolderFd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return PathKind::kMissing;
    return KindOf(info);
}

bool CanWriteFileIn(const OpenFolder& folder, const std::string& name) {
    return faccessat(FolderFd(folder), name.c_str(), W_OK, 0) == 0;
}

std::optional<FileId> GetOwnFileIdIn(const OpenFolder& folder, const std::string& name) {
    struct stat info;
    if (fstatat(FolderFd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISLNK(info.st_mode))
        return std::nullopt;
    return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

} // namespace ekzip::platform
