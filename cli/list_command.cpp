#include "archive_operand.h"
#include "arguments.h"
#include "commands.h"
#include "exit_status.h"
#include "file_spec.h"
#include "help.h"
#include "list_row.h"
#include "messages.h"
#include "printable.h"
#include "system.h"

#include <ekzip/ekzip.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>

namespace ekzip::cli {

namespace {

constexpr OptionDef kOptions[] = {
    {'h', "help", false}, {'v', "verbose", false}, {0, "json", false}};

// What the table shows: nothing saved is 0.0%, also for a file that grew,
// rather than a share such as -400.0% that says little of a 2-byte file.
double ShownSavedPercent(uint64_t length, uint64_t compressed) {
    return std::max(SavedPercent(length, compressed), 0.0);
}

class Listing {
public:
    Listing(bool verbose, bool json) : verbose_(verbose), json_(json) {}

    void Begin() const {
        if (json_)
            return;
        std::fputs(verbose_ ? "      Length    Compressed    Ratio  Chunks  Name\n"
                            : "      Length    Compressed    Ratio  Name\n",
                   stdout);
        Rule();
    }

    // Lines go out through stdout's buffer (messages flush it before they
    // are written, so both keep their order in one stream).
    void File(const ekzip::StoredFile& file) {
        ++files_;
        length_ += file.length;
        compressed_ += file.compressed_length;
        if (json_) {
            const std::string name = NativeName(file.entry_name);
            std::printf("{\"name\":%s,\"length\":%" PRIu64 ",\"compressed\":%" PRIu64
                        ",\"ratio\":%.1f,\"chunks\":%" PRIu32 "}\n",
                        JsonString(name).c_str(), file.length, file.compressed_length,
                        SavedPercent(file.length, file.compressed_length), file.chunks);
            return;
        }
        // The stored name with the system's separator, shown printable,
        // made straight into the row.
        StartRow(file.length, file.compressed_length, verbose_ ? std::to_string(file.chunks) : "");
        AppendShownName(line_, file.entry_name);
        EndRow();
    }

    // Whether damage or a failed read ended the walk before the archive's end.
    void End(bool damaged, bool read_failed) {
        if (!json_) {
            Rule();
            std::string count = std::to_string(files_) + (files_ == 1 ? " file" : " files");
            if (read_failed)
                count += " (listing incomplete: the archive could not be read)";
            else if (damaged)
                count += " (listing incomplete: the archive is damaged)";
            Row(length_, compressed_, "", count);
        }
        std::fflush(stdout);
    }

private:
    void Rule() const {
        std::fputs(verbose_ ? "------------  ------------  -------  ------  ----\n"
                            : "------------  ------------  -------  ----\n",
                   stdout);
    }

    void Row(uint64_t length, uint64_t compressed, std::string_view chunks, std::string_view name) {
        StartRow(length, compressed, chunks);
        line_ += name;
        EndRow();
    }

    // The columns before the name, in the row's buffer.
    void StartRow(uint64_t length, uint64_t compressed, std::string_view chunks) {
        line_.clear();
        AppendNumber(line_, length, 12);
        line_ += "  ";
        AppendNumber(line_, compressed, 12);
        line_ += "  ";
        AppendPercent(line_, ShownSavedPercent(length, compressed));
        line_ += "%  ";
        if (verbose_) {
            AppendRight(line_, chunks, 6);
            line_ += "  ";
        }
    }

    void EndRow() {
        line_ += '\n';
        std::fwrite(line_.data(), 1, line_.size(), stdout);
    }

    bool verbose_;
    bool json_;
    uint64_t files_ = 0;
    uint64_t length_ = 0;
    uint64_t compressed_ = 0;
    std::string line_; // the row being made, its room kept from row to row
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
    listing.End(events.damaged() > 0, events.read_failures() > 0);
    if (events.read_failures() > 0)
        return kExitFileError;
    return events.damaged() == 0 ? kExitSuccess : kExitFailure;
}

} // namespace ekzip::cli
