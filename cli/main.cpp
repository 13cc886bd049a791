// ekzip: packs, restores, lists and checks archives from a terminal.
#include "interrupt.h"
#include "run.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    ekzip::cli::InstallInterruptHandlers();
    return ekzip::cli::Run(std::vector<std::string>(argv + 1, argv + argc));
}
