// The calls that restore files safely: what stands at a path without
// following links, file identity, exclusive creation and a checked close.
// The rename over an existing file is the replacing files' own.
#include "platform/fuzz_guard.h"
#include "platform/platform.h"
#include "platform/posix/errno_cause.h"
#include "platform/posix/path_kind.h"
#include "platform/test_hooks.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ekzip::platform {

PathKind GetPathKind(const std::string& path) {
    struct stat info;
    // Every lstat failure counts as missing, a folder that may not be searched as much as a name
    // that isn't there.
    if (path.empty() || lstat(path.c_str(), &info) != 0)
        return PathKind::kMissing;
    return KindOf(info);
}

bool CanWriteFile(const std::string& path) {
    // access follows links and judges by the real user id, not the effective one.
    return access(path.c_str(), W_OK) == 0;
}

std::optional<FileId> GetOwnFileId(const std::string& path) {
    struct stat info;
    // A link has no id of its own here, nor is its target's given; a folder does get one.
    if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
        return std::nullopt;
    return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

std::optional<FileId> GetOpenFileId(FileHandle file) {
    struct stat info;
    // Asked of the descriptor, so the answer holds even if the path has since been renamed or
    // replaced.
    if (fstat(static_cast<int>(file), &info) != 0)
        return std::nullopt;
    return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

FileHandle CreateNewFile(const std::string& path, FileError& error) {
    GuardFuzzWrite(path, false);
    int fd;
    // O_EXCL fails with EEXIST on whatever stands at the path, even a dangling link, so nothing
    // existing is opened or truncated. Only an interrupted open is tried again.
    do
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = ErrnoFailure();
        return kNoFile;
    }
    return fd;
}

#if defined(EKZIP_TEST_HOOKS)

bool MakeFileLinkForTesting(const std::string& target, const std::string& link) {
    GuardFuzzWrite(link, false);
    return symlink(target.c_str(), link.c_str()) == 0;
}

bool ExchangePathsForTesting(const std::string& a, const std::string& b) {
    // Both paths must exist; they swap in one step, so neither name is ever absent in between.
    return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

#endif // EKZIP_TEST_HOOKS

} // namespace ekzip::platform
