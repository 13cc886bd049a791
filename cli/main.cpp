// ekzip: packs, restores, lists and checks archives from a terminal.
#include "run.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return ekzip::cli::Run(std::vector<std::string>(argv + 1, argv + argc));
}
