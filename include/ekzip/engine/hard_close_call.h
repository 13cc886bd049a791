// ftHardClose: the host's call that closes every file it holds, which the
// engine makes before it opens or creates an archive or a listed file. The
// host provides it; host/hard_close.h declares the library's stand-in and
// its handler.
#pragma once

#include "../framework/ekzip_export.h"

EKZIP_API void ftHardClose();
