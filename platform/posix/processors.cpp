#include "platform/platform.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace ekzip::platform {

namespace {

// The processors this process may be scheduled on (taskset, cpusets).
unsigned AffinityCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

// The folder of this process's cgroup (version 2), from /proc/self/cgroup's
// "0::/path" line; empty when the system has no unified hierarchy.
std::string CgroupFolder() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        if (line.rfind("0::", 0) == 0)
            return "/sys/fs/cgroup" + line.substr(3);
    }
    return "";
}

// Whole processors that the cgroup's quota allows ("QUOTA PERIOD" in
// cpu.max, rounded up), for this group and every group above it; 0 when
// none sets a limit.
unsigned CgroupQuotaCount() {
    std::string folder = CgroupFolder();
    unsigned fewest = 0;
    while (folder.size() > std::string("/sys/fs/cgroup").size()) {
        std::ifstream limit(folder + "/cpu.max");
        std::string quota;
        double period = 0;
        if (limit >> quota >> period && quota != "max" && period > 0) {
            double share = std::stod(quota) / period;
            auto count = static_cast<unsigned>(std::max(1.0, std::ceil(share)));
            fewest = fewest == 0 ? count : std::min(fewest, count);
        }
        folder.erase(folder.rfind('/'));
    }
    return fewest;
}

} // namespace

unsigned UsableProcessorCount() {
    unsigned count = AffinityCount();
    unsigned quota = CgroupQuotaCount();
    if (quota != 0 && (count == 0 || quota < count))
        count = quota;
    return std::max(1u, count);
}

} // namespace ekzip::platform
