#include "host/hard_close.h"

#include <atomic>

namespace {

void DoNothing() {}

ekzip::HardCloseHandler handler = DoNothing;
std::atomic<unsigned long long> calls{0};

} // namespace

void ftHardClose() {
    ++calls;
    handler();
}

namespace ekzip {

HardCloseHandler SetHardCloseHandler(HardCloseHandler new_handler) {
    HardCloseHandler previous = handler;
    handler = new_handler ? new_handler : DoNothing;
    return previous;
}

unsigned long long HardCloseCount() {
    return calls.load();
}

} // namespace ekzip
