/*
 * Answers questions about a path, following links and taking paths of any length through DeepPath.
 * The GetFileSize pair opens the file for reading and asks the descriptor, so it fails where
 * reading is denied. The others ask by path and need no read right on the file itself. Failure
 * comes back as nullopt, a reserved value or false, without a cause.
 */
#include "platform/platform.h"
#include "platform/posix/deep_path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ekzip::platform {

namespace {

constexpr uint32_t kNormalAttribute = 0x80; // a file with no other attribute

// The size of a file that can be opened for reading; folders have none.
// O_NONBLOCK keeps a named pipe from holding the caller up.
std::optional<uint64_t> OpenedFileSize(const std::string& path) {
    DeepPath deep(path);
    int fd = deep.ok() ? openat(deep.folder(), deep.rest(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    close(fd);
    if (!ok)
        return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

// stat for a path of any length.
bool StatAnyLength(const std::string& path, struct stat& info) {
    DeepPath deep(path);
    return deep.ok() && fstatat(deep.folder(), deep.rest(), &info, 0) == 0;
}

} // namespace

uint32_t GetAttributes(const std::string& path) {
    struct stat info;
    if (path.empty() || !StatAnyLength(path, info))
        return kInvalidAttributes;
    return S_ISDIR(info.st_mode) ? kDirectoryAttribute : kNormalAttribute;
}

bool PathExists(const std::string& path) {
    DeepPath deep(path);
    // faccessat follows links here, so a link whose target is gone counts as missing.
    return !path.empty() && deep.ok() && faccessat(deep.folder(), deep.rest(), F_OK, 0) == 0;
}

uint32_t GetFileSize32(const std::string& path) {
    std::optional<uint64_t> size = OpenedFileSize(path);
    // The cast keeps the low 32 bits: a file of 4294967301 bytes gives 5.
    return size ? static_cast<uint32_t>(*size) : kInvalidSize;
}

std::optional<uint64_t> GetFileSize64(const std::string& path) {
    return OpenedFileSize(path);
}

std::optional<uint64_t> GetRecordedSize(const std::string& path) {
    struct stat info;
    if (!StatAnyLength(path, info) || S_ISDIR(info.st_mode))
        return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

std::optional<FileId> GetFileId(const std::string& path) {
    struct stat info;
    // Folders are not refused here, unlike in GetRecordedFile, since they have an identity too.
    if (!StatAnyLength(path, info))
        return std::nullopt;
    return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

std::optional<RecordedFile> GetRecordedFile(const std::string& path) {
    struct stat info;
    if (!StatAnyLength(path, info) || S_ISDIR(info.st_mode))
        return std::nullopt;
    // Size and identity come from one stat, so they describe the same file even if the path is
    // replaced meanwhile.
    return RecordedFile{static_cast<uint64_t>(info.st_size),
                        {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)}};
}

} // namespace ekzip::platform
