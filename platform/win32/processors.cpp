#include "platform/platform.h"
#include "platform/win32/windows_api.h"

#include <algorithm>
#include <bit>

namespace ekzip::platform {

namespace {

// Whole processors that a job object's hard rate cap allows (a cap in
// hundredths of a percent of the machine), or 0 when no job caps the rate.
unsigned JobRateCount(unsigned processors) {
    JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate = {};
    if (!QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate,
                                   nullptr))
        return 0;
    constexpr DWORD kHardCap =
        JOB_OBJECT_CPU_RATE_CONTROL_ENABLE | JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP;
    if ((rate.ControlFlags & kHardCap) != kHardCap || rate.CpuRate == 0)
        return 0;
    return std::max(1u, static_cast<unsigned>((processors * rate.CpuRate + 9999) / 10000));
}

} // namespace

unsigned UsableProcessorCount() {
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    unsigned count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask))
        count = static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process_mask)));
    if (count == 0) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        count = info.dwNumberOfProcessors;
    }
    unsigned capped = JobRateCount(count);
    if (capped != 0 && capped < count)
        count = capped;
    return std::max(1u, count);
}

} // namespace ekzip::platform
