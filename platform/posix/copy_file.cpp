#include "platform/fuzz_guard.h"
#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ekzip::platform {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool CopyContent(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t put_total = 0; put_total < got;) {
            ssize_t put = write(to, buffer + put_total, static_cast<size_t>(got - put_total));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            put_total += put;
        }
    }
}

} // namespace

// Reads the source without any lock, so a file that another program holds
// exclusively can still be copied. The target is cut only once it is known
// not to be the source itself.
bool CopyFileReplacing(const std::string& from, const std::string& to) {
    GuardFuzzWrite(to, true);
    // O_NONBLOCK: a named pipe must not hold the caller up; it is refused below.
    int source = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (source < 0)
        return false;
    struct stat source_info;
    if (fstat(source, &source_info) != 0 || !S_ISREG(source_info.st_mode)) {
        close(source);
        return false;
    }
    int target = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    struct stat target_info;
    bool ok = target >= 0 && fstat(target, &target_info) == 0 &&
              !SameFile(source_info, target_info) && ftruncate(target, 0) == 0 &&
              CopyContent(source, target);
    if (target >= 0 && close(target) != 0)
        ok = false;
    close(source);
    return ok;
}

} // namespace ekzip::platform
