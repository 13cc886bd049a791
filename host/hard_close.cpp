/*
 * Notes each hard close, then runs a replaceable handler that starts out doing nothing.
 */
#include <ekzip/host/hard_close.h>

#include "host/test_counters.h"

namespace {

void DoNothing() {}

ekzip::HardCloseHandler handler = DoNothing;

} // namespace

void ftHardClose() {
    ekzip::NoteHardClose();
    handler();
}

namespace ekzip {

HardCloseHandler SetHardCloseHandler(HardCloseHandler new_handler) {
    HardCloseHandler previous = handler;
    // Null puts DoNothing back, so ftHardClose can call without a check.
    handler = new_handler ? new_handler : DoNothing;
    return previous;
}

} // namespace ekzip
