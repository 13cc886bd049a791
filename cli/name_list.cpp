/*
 * Splits a stream into names byte by byte, storing each one when its end byte comes.
 */
#include "name_list.h"

namespace ekzip::cli {

std::optional<std::vector<std::string>> ReadNameList(std::FILE* from, bool null_separated) {
    const char end_of_name = null_separated ? '\0' : '\n';
    std::vector<std::string> names;
    std::string name;
    auto keep = [&] {
        if (!null_separated && !name.empty() && name.back() == '\r')
            name.pop_back();
        if (!name.empty())
            names.push_back(name);
        name.clear();
    };
    for (int c = std::getc(from); c != EOF; c = std::getc(from)) {
        if (static_cast<char>(c) == end_of_name)
            keep();
        else
            name += static_cast<char>(c);
    }
    if (std::ferror(from))
        return std::nullopt;
    // A last name without an end byte is still held here; after an ended one the name is empty and
    // nothing is added.
    keep();
    return names;
}

} // namespace ekzip::cli
