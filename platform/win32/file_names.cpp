#include "platform/platform.h"

#include "platform/path_key.h"

#include <array>

namespace ekzip::platform {

namespace {

// Dots and spaces at the end of a name are no part of it: "a.txt. " opens
// "a.txt". Neither byte is ever the trail byte of a double-byte character.
std::string_view WithoutTrailingDotsAndSpaces(std::string_view part) {
    size_t end = part.size();
    while (end > 0 && (part[end - 1] == '.' || part[end - 1] == ' '))
        --end;
    return part.substr(0, end);
}

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

} // namespace

void AppendComparedName(std::string& key, std::string_view part) {
    AppendPathKey(key, WithoutTrailingDotsAndSpaces(part));
}

bool IsDeviceName(std::string_view part) {
    // The system takes a device's name from before the first dot (or
    // colon), less the spaces that end it: "nul .txt" is NUL too.
    std::string_view base = part.substr(0, part.find_first_of(".:"));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    for (std::string_view device : kDevices)
        if (SameLetters(base, device))
            return true;
    // COM1 to COM9 and LPT1 to LPT9; COM0 and COM10 are names of files.
    return base.size() == 4 &&
           (SameLetters(base.substr(0, 3), "COM") || SameLetters(base.substr(0, 3), "LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

} // namespace ekzip::platform
