// Whether a folder of a restore is still where the run found it: its path
// below the target resolved afresh from the target's handle, no link
// followed on the way, and the folder at its end compared by identity.
#include "platform/platform.h"
#include "platform/posix/folder_flags.h"
#include "platform/test_hooks.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef SYS_openat2
#include <linux/openat2.h>
#endif

namespace ekzip::platform {

namespace {

// A rename racing the resolution makes the kernel give up; that many tries.
constexpr int kRaceRetries = 4;

void DropLeadingSlashes(std::string_view& part) {
    while (!part.empty() && part.front() == '/')
        part.remove_prefix(1);
}

// The part of path below the folder at above, or nullopt when path is not
// below it; empty for the folder itself.
std::optional<std::string_view> PartBelow(const std::string& above, const std::string& path) {
    if (path.compare(0, above.size(), above) != 0)
        return std::nullopt;
    std::string_view below = std::string_view(path).substr(above.size());
    if (!below.empty() && below.front() != '/' && !above.empty() && above.back() != '/')
        return std::nullopt; // a sibling whose name starts alike
    DropLeadingSlashes(below);
    return below;
}

// Opens part below from, one name at a time, never through a link: where
// the system resolves no path beneath a folder in one call.
int OpenNameByName(int from, std::string_view part) {
    int at = from;
    while (!part.empty()) {
        const size_t end = std::min(part.find('/'), part.size());
        const std::string name(part.substr(0, end));
        int next;
        do
            next = openat(at, name.c_str(), kFolderFlags);
        while (next < 0 && errno == EINTR);
        if (at != from)
            close(at);
        if (next < 0)
            return -1;
        at = next;
        part.remove_prefix(end);
        DropLeadingSlashes(part);
    }
    return at == from ? openat(from, ".", kFolderFlags) : at;
}

#ifdef SYS_openat2
// Opens part beneath from in one call, no link followed and nothing above
// from reached; -1 with errno ENOSYS (or a filter's EPERM) where the call
// is not to be had.
int OpenBeneath(int from, const std::string& part) {
    struct open_how how = {};
    how.flags = static_cast<uint64_t>(kFolderFlags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = -1;
    for (int attempt = 0; attempt < kRaceRetries; ++attempt) {
        do
            fd = static_cast<int>(syscall(SYS_openat2, from, part.c_str(), &how, sizeof how));
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EAGAIN)
            break;
    }
    return fd;
}
#endif

// Opens part below from, a call for each stretch that fits PATH_MAX where
// the system can, else a call for each name.
int OpenBelow(int from, std::string_view part) {
#ifdef SYS_openat2
    if (NameByNameCheckWanted())
        return OpenNameByName(from, part);
    int at = from;
    while (!part.empty()) {
        size_t cut = part.size();
        if (cut >= PATH_MAX) {
            cut = part.rfind('/', PATH_MAX - 1);
            if (cut == std::string_view::npos || cut == 0) {
                if (at != from)
                    close(at);
                return -1; // one name longer than any call takes
            }
        }
        int next = OpenBeneath(at, std::string(part.substr(0, cut)));
        if (next < 0 && (errno == ENOSYS || errno == EPERM) && at == from)
            return OpenNameByName(from, part);
        if (at != from)
            close(at);
        if (next < 0)
            return -1;
        at = next;
        part.remove_prefix(cut);
        DropLeadingSlashes(part);
    }
    return at;
#else
    return OpenNameByName(from, part);
#endif
}

} // namespace

bool FolderStillInPlace(const OpenFolder& target, const OpenFolder& folder) {
    const std::optional<std::string_view> below = PartBelow(target.path(), folder.path());
    if (!below)
        return false;
    if (below->empty())
        return true; // the target itself: the caller's own
    const int fd = OpenBelow(static_cast<int>(target.handle()), *below);
    if (fd < 0)
        return false;
    struct stat info;
    const bool same =
        fstat(fd, &info) == 0 && FileId{static_cast<uint64_t>(info.st_dev),
                                        static_cast<uint64_t>(info.st_ino)} == folder.facts().id;
    close(fd);
    return same;
}

} // namespace ekzip::platform
