#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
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

} // namespace

MakeDirResult MakeDirectory(const std::string& raw_path) {
    std::string path = WithoutDotComponents(raw_path);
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

bool ListFolder(const std::string& folder, std::vector<DirEntry>& entries) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    std::string prefix = folder;
    if (prefix.back() != '/')
        prefix += '/';
    entries.clear();
    while (dirent* entry = readdir(dir)) {
        DirEntry found;
        found.name = entry->d_name;
        // stat, not lstat: a link to a folder is walked as a folder.
        struct stat info;
        found.is_directory =
            stat((prefix + found.name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        entries.push_back(std::move(found));
    }
    closedir(dir);
    // std::string compares bytes as unsigned values, which is byte order.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

} // namespace ekzip::platform
