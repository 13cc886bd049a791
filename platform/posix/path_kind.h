// What a stat record (or a statx record's mode), taken without following
// links, says stands at a path.
#pragma once

#include "platform/platform.h"

#include <sys/stat.h>

namespace ekzip::platform {

inline PathKind KindOfMode(unsigned mode) {
    if (S_ISLNK(mode))
        return PathKind::kLink;
    if (S_ISDIR(mode))
        return PathKind::kFolder;
    return S_ISREG(mode) ? PathKind::kFile : PathKind::kOther;
}

inline PathKind KindOf(const struct stat& info) {
    return KindOfMode(info.st_mode);
}

} // namespace ekzip::platform
