// ftHardClose: the host's call that closes every file it holds, made before
// the library opens or creates an archive or a listed file. The library's
// stand-in calls the handler a host or a test installs.
#pragma once

#include "../engine/hard_close_call.h"
#include "../framework/ekzip_export.h"

namespace ekzip {

using HardCloseHandler = void (*)();
// Installs the handler that ftHardClose calls; returns the previous one.
// Null installs the default, which does nothing.
EKZIP_API HardCloseHandler SetHardCloseHandler(HardCloseHandler handler);

} // namespace ekzip
