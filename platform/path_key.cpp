/*
 * Upper-cases paths where names have no case and leaves them alone elsewhere, so that comparing
 * and hashing agree.
 */
#include "platform/path_key.h"

#include "platform/platform.h"

#include <functional>

namespace ekzip::platform {

void AppendPathKey(std::string& key, std::string_view text) {
    if (kCaseSensitivePaths) {
        key += text;
        return;
    }
    // Folded in a copy, so that what key already holds stays as it is.
    std::string folded(text);
    FoldToUpper(folded);
    key += folded;
}

std::string PathKey(std::string_view path) {
    std::string key;
    AppendPathKey(key, path);
    return key;
}

std::string_view PathKey(std::string_view path, std::string& folded) {
    if (kCaseSensitivePaths)
        return path;
    folded = PathKey(path);
    return folded;
}

bool SamePathKey(std::string_view a, std::string_view b) {
    if (kCaseSensitivePaths)
        return a == b;
    return CompareNoCase(a, b) == 0; // the upper-case forms, as the keys hold them
}

size_t PathKeyHash(std::string_view path) {
    std::string folded;
    // The view may point into folded, which must outlive the hashing; on Windows "a.txt" and
    // "A.TXT" both hash as "A.TXT".
    return std::hash<std::string_view>()(PathKey(path, folded));
}

} // namespace ekzip::platform
