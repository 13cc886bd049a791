#include "archive_operand.h"
#include "arguments.h"
#include "commands.h"
#include "exit_status.h"
#include "help.h"
#include "messages.h"
#include "printable.h"
#include "system.h"

#include <ekzip/ekzip.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace ekzip::cli {

namespace {

constexpr OptionDef kOptions[] = {
    {'h', "help", false}, {'v', "verbose", false}, {0, "json", false}};

// The share of the length that compression saved, as zip tools show it,
// rounded to the shown tenth; adding zero turns -0.0 into 0.0.
double SavedPercent(uint64_t length, uint64_t compressed) {
    if (length == 0)
        return 0.0;
    double saved = 100.0 * (static_cast<double>(length) - static_cast<double>(compressed)) /
                   static_cast<double>(length);
    return std::round(saved * 10) / 10 + 0.0;
}

class Listing {
public:
    Listing(bool verbose, bool json) : verbose_(verbose), json_(json) {}

    void Begin() const {
        if (json_)
            return;
        std::printf(verbose_ ? "      Length    Compressed    Ratio  Chunks  Name\n"
                             : "      Length    Compressed    Ratio  Name\n");
        Rule();
    }

    void File(const ekzip::StoredFile& file) {
        ++files_;
        length_ += file.length;
        compressed_ += file.compressed_length;
        const std::string name = NativeName(file.entry_name);
        if (json_) {
            std::printf("{\"name\":%s,\"length\":%" PRIu64 ",\"compressed\":%" PRIu64
                        ",\"ratio\":%.1f,\"chunks\":%" PRIu32 "}\n",
                        JsonString(name).c_str(), file.length, file.compressed_length,
                        SavedPercent(file.length, file.compressed_length), file.chunks);
        } else {
            Row(file.length, file.compressed_length, verbose_ ? std::to_string(file.chunks) : "",
                Printable(name));
        }
        std::fflush(stdout); // each line as it is read, also into a pipe
    }

    // complete is false when damage ended the walk before the archive's end.
    void End(bool complete) const {
        if (json_)
            return;
        Rule();
        std::string count = std::to_string(files_) + (files_ == 1 ? " file" : " files");
        if (!complete)
            count += " (listing incomplete: the archive is damaged)";
        Row(length_, compressed_, "", count);
    }

private:
    void Rule() const {
        std::printf(verbose_ ? "------------  ------------  -------  ------  ----\n"
                             : "------------  ------------  -------  ----\n");
    }

    void Row(uint64_t length, uint64_t compressed, const std::string& chunks,
             const std::string& name) const {
        std::printf("%12" PRIu64 "  %12" PRIu64 "  %6.1f%%  ", length, compressed,
                    SavedPercent(length, compressed));
        if (verbose_)
            std::printf("%6s  ", chunks.c_str());
        std::printf("%s\n", name.c_str());
    }

    bool verbose_;
    bool json_;
    uint64_t files_ = 0;
    uint64_t length_ = 0;
    uint64_t compressed_ = 0;
};

} // namespace

int RunList(const Arguments& args, TerminalUi&, EventLog& events) {
    ParsedArguments parsed = ParseArguments(args, kOptions);
    if (parsed.Has("help"))
        return PrintCommandHelp("list");
    if (parsed.operands.size() != 1)
        throw UsageError("list takes one ARCHIVE");
    ArchiveOperand operand(parsed.operands[0], ArchiveOperand::Use::kRead);
    const std::string archive = operand.shown();
    events.SetArchive(archive);
    // The listing cannot tell a missing archive from an empty one.
    if (int status = operand.Open(); status != kExitSuccess)
        return status;

    Listing listing(parsed.Has("verbose"), parsed.Has("json"));
    listing.Begin();
    ekzip::ListStoredFiles(operand.path().c_str(),
                           [&listing](const ekzip::StoredFile& file) { listing.File(file); });
    // Damage is told as an event, naming the entry, as verify names it.
    listing.End(events.damaged() == 0);
    return events.damaged() == 0 ? kExitSuccess : kExitFailure;
}

} // namespace ekzip::cli
