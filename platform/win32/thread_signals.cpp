// Console control events are handled on a thread of their own, never on a
// worker: nothing to hold back while one starts.
#include "platform/thread_start.h"

#include <utility>

namespace ekzip::platform {

std::thread StartThreadHoldingSignals(std::function<void()> body) {
    return std::thread(std::move(body));
}

} // namespace ekzip::platform
