/*
 * Passes the request on to the platform layer, which keeps the record.
 */
#include <ekzip/engine/pending_archive.h>

#include "platform/platform.h"

namespace ekzip {

bool RemovePendingArchive() {
    return platform::RemovePendingReplacement();
}

} // namespace ekzip
