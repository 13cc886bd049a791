/*
 * Finds files whose paths differ but whose last parts would be stored under one name.
 * ReportClashingBareNames keeps the first path for each bare name and reports later ones against
 * it.
 */
#include "stored_names.h"

#include "file_spec.h"
#include "messages.h"

#include <filesystem>
#include <map>

namespace ekzip::cli {

namespace {

constexpr bool kNamesIgnoreCase = std::filesystem::path::preferred_separator == '\\';

// Folds A to Z only; names that differ in the case of other letters stay different.
std::string KeyOf(std::string name) {
    if (kNamesIgnoreCase)
        for (char& ch : name)
            ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return name;
}

} // namespace

std::string BareName(const std::string& path) {
    size_t end = path.size();
    size_t begin = end;
    while (begin > 0 && !IsSeparator(path[begin - 1]))
        --begin;
    // "docs/a.txt" gives "a.txt"; a path that ends in a separator gives an empty name.
    return path.substr(begin, end - begin);
}

bool ReportClashingBareNames(const CStringList& paths) {
    std::map<std::string, std::string> first_with; // bare name key -> first path
    bool clash = false;
    for (POSITION pos = paths.GetHeadPosition(); pos;) {
        std::string path = paths.GetNext(pos).str();
        std::string bare = BareName(path);
        // A name already present keeps its first path, so a third clashing file is also reported
        // against the first.
        auto [at, added] = first_with.emplace(KeyOf(bare), path);
        if (added)
            continue;
        PrintMessage(ShownPath(at->second) + " and " + ShownPath(path) +
                     " would both be stored as " + bare);
        clash = true;
    }
    if (clash)
        PrintMessage(
            "nothing was written: with bare names (-j) every file needs a name of its own");
    return clash;
}

} // namespace ekzip::cli
