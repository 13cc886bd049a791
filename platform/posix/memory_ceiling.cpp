// The tests' memory ceiling: a child process under RLIMIT_AS.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define EKZIP_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define EKZIP_SHADOW_MEMORY 1
#endif
#endif

namespace ekzip::platform {

namespace {

// The address space the process holds now, from /proc; 0 when unknown.
[[maybe_unused]] size_t AddressSpaceInUse() {
    long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    bool read = std::fscanf(statm, "%ld", &pages) == 1;
    std::fclose(statm);
    return read ? static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace

// Gives the low seven bits of what work returned, -1 when the child was killed by a signal or
// could not set its limit, and nullopt when no child could be run under a ceiling. Whatever work
// changes in memory stays in the child.
std::optional<int> RunUnderMemoryCeilingForTesting(size_t extra_bytes, int (*work)(void*),
                                                   void* context) {
#if defined(EKZIP_SHADOW_MEMORY)
    (void)extra_bytes;
    (void)work;
    (void)context;
    return std::nullopt; // the sanitizer reserves terabytes of address space
#else
    if (AddressSpaceInUse() == 0)
        return std::nullopt;
    pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        // Measured again in the child, since the limit counts what is already mapped: 300 MB held
        // and 64 MB extra make a ceiling of 364 MB.
        rlim_t ceiling = AddressSpaceInUse() + extra_bytes;
        struct rlimit limit = {ceiling, ceiling};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(255);
        // The mask keeps results within 0 to 127, clear of the 255 above; 256 would come back as
        // 0. _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(work(context) & 0x7F);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
#endif
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
