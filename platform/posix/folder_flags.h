// How a restore opens its folders: never through a link, and where the
// system has it with search right alone, since a folder one may enter but
// not list still takes files.
#pragma once

#include <fcntl.h>

namespace ekzip::platform {

#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

} // namespace ekzip::platform
