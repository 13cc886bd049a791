#include "platform/platform.h"

#include "platform/win32/windows_api.h"

#include <array>
#include <io.h>

namespace ekzip::platform {

namespace {

using CaseTable = std::array<char, 256>;

// Every byte's case by the system code page, asked of the system once.
template <DWORD(WINAPI* Convert)(LPSTR, DWORD)> const CaseTable& TableOf() {
    static const CaseTable table = [] {
        CaseTable built;
        for (size_t i = 0; i < built.size(); ++i)
            built[i] = static_cast<char>(i);
        Convert(built.data() + 1, static_cast<DWORD>(built.size() - 1)); // NUL stays
        return built;
    }();
    return table;
}

} // namespace

char ToUpper(char ch) {
    return TableOf<CharUpperBuffA>()[static_cast<unsigned char>(ch)];
}

char ToLower(char ch) {
    return TableOf<CharLowerBuffA>()[static_cast<unsigned char>(ch)];
}

bool IsTerminal(int fd) {
    return _isatty(fd) != 0;
}

} // namespace ekzip::platform
