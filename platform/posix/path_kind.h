// What a stat record, taken without following links, says stands at a path.
#pragma once

#include "platform/platform.h"

#include <sys/stat.h>

namespace ekzip::platform {

inline PathKind KindOf(const struct stat& info) {
    if (S_ISLNK(info.st_mode))
        return PathKind::kLink;
    if (S_ISDIR(info.st_mode))
        return PathKind::kFolder;
    return S_ISREG(info.st_mode) ? PathKind::kFile : PathKind::kOther;
}

} // namespace ekzip::platform
