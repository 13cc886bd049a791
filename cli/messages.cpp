#include "messages.h"

#include "printable.h"

#include <cstdio>
#include <string>

namespace ekzip::cli {

void PrintMessage(std::string_view text) {
    // What went to standard output before the message comes before it, also
    // where both streams go to one file or pipe.
    std::fflush(stdout);
    std::string line = "ekzip: ";
    line += Printable(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace ekzip::cli
