#include "arguments.h"
#include "commands.h"
#include "exit_status.h"
#include "help.h"
#include "messages.h"
#include "system.h"

#include <ekzip/ekzip.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace ekzip::cli {

namespace {

constexpr OptionDef kOptions[] = {{'h', "help", false}};

// The share of the length that compression saved, as zip tools show it.
void PrintRow(uint64_t length, uint64_t compressed, const char* name) {
    double saved = length == 0
                       ? 0.0
                       : 100.0 * (static_cast<double>(length) - static_cast<double>(compressed)) /
                             static_cast<double>(length);
    // Rounded to the shown tenth; adding zero turns -0.0 into 0.0.
    saved = std::round(saved * 10) / 10 + 0.0;
    std::printf("%12" PRIu64 "  %12" PRIu64 "  %6.1f%%  %s\n", length, compressed, saved, name);
}

void PrintRule() {
    std::printf("------------  ------------  -------  ----\n");
}

} // namespace

int RunList(const Arguments& args, TerminalUi&) {
    ParsedArguments parsed = ParseArguments(args, kOptions);
    if (parsed.Has("help"))
        return PrintCommandHelp("list");
    if (parsed.operands.size() != 1)
        throw UsageError("list takes one ARCHIVE");
    const std::string& archive = parsed.operands[0];
    // The listing cannot tell a missing archive from an empty one.
    if (!IsFile(archive)) {
        PrintMessage(archive + ": no such archive");
        return kExitFailure;
    }

    CekZipEngine engine(archive.c_str(), 0);
    CList<CekZipFileAttribute, CekZipFileAttribute&> records;
    engine.GetZipFileAttributes(records);

    std::printf("      Length    Compressed    Ratio  Name\n");
    PrintRule();
    uint64_t total_length = 0;
    uint64_t total_compressed = 0;
    for (POSITION pos = records.GetHeadPosition(); pos;) {
        const CekZipFileAttribute& record = records.GetNext(pos);
        PrintRow(record.Length, record.CompressedLength, record.EntryName);
        total_length += record.Length;
        total_compressed += record.CompressedLength;
    }
    PrintRule();
    std::string count = std::to_string(records.GetCount());
    count += records.GetCount() == 1 ? " file" : " files";
    PrintRow(total_length, total_compressed, count.c_str());
    return kExitSuccess;
}

} // namespace ekzip::cli
