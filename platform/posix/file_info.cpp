#include "platform/platform.h"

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
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    close(fd);
    if (!ok)
        return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

} // namespace

uint32_t GetAttributes(const std::string& path) {
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return kInvalidAttributes;
    return S_ISDIR(info.st_mode) ? kDirectoryAttribute : kNormalAttribute;
}

bool PathExists(const std::string& path) {
    return !path.empty() && access(path.c_str(), F_OK) == 0;
}

uint32_t GetFileSize32(const std::string& path) {
    std::optional<uint64_t> size = OpenedFileSize(path);
    return size ? static_cast<uint32_t>(*size) : kInvalidSize;
}

std::optional<uint64_t> GetFileSize64(const std::string& path) {
    return OpenedFileSize(path);
}

std::optional<FileId> GetFileId(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

} // namespace ekzip::platform
