#include "platform/fuzz_guard.h"
#include "platform/platform.h"
#include "platform/posix/deep_path.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ekzip::platform {

namespace {

// The path without "." components and repeated or trailing separators, as
// the folder calls of other systems read it: "a/./b/" names "a/b", and "a/."
// names "a" itself, which can be created when "a" is missing.
std::string WithoutDotComponents(const std::string& path) {
    std::string tidy = !path.empty() && path[0] == '/' ? "/" : "";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(start, end - start);
        if (!component.empty() && component != ".") {
            if (!tidy.empty() && tidy.back() != '/')
                tidy += '/';
            tidy += component;
        }
        start = end + 1;
    }
    return tidy.empty() && !path.empty() ? "." : tidy;
}

// The entry's own type where the file system gives it, else a stat. Links
// are followed: a link to a folder is walked as a folder.
bool IsFolderEntry(int folder, const dirent& entry) {
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info;
    return fstatat(folder, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

MakeDirResult MakeDirectory(const std::string& raw_path) {
    std::string path = WithoutDotComponents(raw_path);
    GuardFuzzWrite(path, false);
    if (mkdir(path.c_str(), 0777) == 0)
        return MakeDirResult::kCreated;
    // An empty path also reports ENOENT, but it has no parent to make.
    return errno == ENOENT && !path.empty() ? MakeDirResult::kParentMissing
                                            : MakeDirResult::kFailed;
}

std::string GetCurrentFolder() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            buffer.resize(buffer.find('\0')); // up to the terminator getcwd wrote
            return buffer;
        }
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

// The folder is opened relative to the folders on its way and its entries
// are looked at relative to it, so a tree of any depth can be walked.
bool ListFolder(const std::string& folder, std::vector<DirEntry>& entries) {
    DeepPath deep(folder);
    int fd =
        deep.ok() ? openat(deep.folder(), deep.rest(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    // Closed on every way out, running out of memory for a name included.
    std::unique_ptr<DIR, int (*)(DIR*)> open_dir(dir, closedir);
    entries.clear();
    while (dirent* entry = readdir(dir)) {
        DirEntry found;
        found.name = entry->d_name;
        found.is_directory = IsFolderEntry(dirfd(dir), *entry);
        entries.push_back(std::move(found));
    }
    open_dir.reset();
    // std::string compares bytes as unsigned values, which is byte order.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

} // namespace ekzip::platform
