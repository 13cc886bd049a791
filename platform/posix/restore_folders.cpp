// Folders of a restore opened by handle, one name at a time below the
// target, links never followed; what stands at a name in such a folder.
#include "platform/platform.h"
#include "platform/posix/deep_path.h"
#include "platform/posix/errno_cause.h"
#include "platform/posix/folder_flags.h"
#include "platform/posix/folder_guard.h"
#include "platform/posix/path_kind.h"
#include "platform/replacing.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ekzip::platform {

namespace {

int FolderFd(const OpenFolder& folder) {
    return static_cast<int>(folder.handle());
}

// File systems that keep their files in memory alone.
bool InMemory(int folder) {
    struct statfs info;
    return fstatfs(folder, &info) == 0 &&
           (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
}

// Asked once per folder rather than once per file placed in it.
FolderFacts FactsOf(int folder) {
    FolderFacts facts;
    facts.user = getuid();
    facts.written_back = !InMemory(folder);
    struct stat info;
    if (fstat(folder, &info) == 0)
        facts.id = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return facts;
}

// Why name in parent is no folder to enter: a link, something else, or
// nothing (it went meanwhile).
FolderFound WhatStandsInstead(int parent, const std::string& name) {
    struct stat info;
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return FolderFound::kMissing;
    return S_ISLNK(info.st_mode) ? FolderFound::kLink : FolderFound::kNotFolder;
}

constexpr unsigned kStandingFields = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO;

// Whether the record alone shows that this user may write the file, as
// faccessat would say: the owner with its write bit, or root, on a file that
// is neither immutable nor append-only. Anything else is left to faccessat,
// which also weighs access lists.
bool SurelyWritable(const struct statx& info, uid_t user) {
    constexpr uint64_t kFixed = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    if ((info.stx_attributes_mask & kFixed) != kFixed || (info.stx_attributes & kFixed) != 0)
        return false;
    return user == 0 || (user == info.stx_uid && (info.stx_mode & S_IWUSR) != 0);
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
    return OpenFolder(fd, std::move(kept), FactsOf(fd));
}

FolderFound OpenFolderBelow(const OpenFolder& parent, const std::string& name, bool create,
                            OpenFolder& folder, FileError& error) {
    const int at = FolderFd(parent);
    std::string path = PathBelow(parent, name); // made before anything is opened
    bool made = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = openat(at, name.c_str(), kFolderFlags);
        if (fd >= 0) {
            FolderFacts facts = FactsOf(fd);
            facts.made_empty = made;
            folder = OpenFolder(fd, std::move(path), facts);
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
        if (mkdirat(at, name.c_str(), 0777) == 0) {
            made = true;
        } else if (errno != EEXIST) {
            error = ErrnoFailure();
            return FolderFound::kFailed;
        }
    }
    return FolderFound::kMissing;
}

StandingFile LookAtFileIn(const OpenFolder& folder, const std::string& name) {
    struct statx info;
    StandingFile standing;
    if (statx(FolderFd(folder), name.c_str(), AT_SYMLINK_NOFOLLOW, kStandingFields, &info) != 0)
        return standing;
    standing.kind = KindOfMode(info.stx_mode);
    if (standing.kind != PathKind::kFile)
        return standing;
    standing.id = {static_cast<uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor)),
                   static_cast<uint64_t>(info.stx_ino)};
    standing.writable = SurelyWritable(info, folder.facts().user) ||
                        faccessat(FolderFd(folder), name.c_str(), W_OK, 0) == 0;
    standing.permissions = info.stx_mode & 0777;
    standing.owner = info.stx_uid;
    standing.group = info.stx_gid;
    return standing;
}

} // namespace ekzip::platform
