// Extraction: Unzip prepares the target folder and checks the archive;
// DoUnzip2 reads the chunked format entry by entry and rebuilds the files.

#include "engine/ekzip_engine.h"
#include "engine/engine_extension.h"
#include "engine/engine_messages.h"
#include "engine/hard_close_call.h"
#include "engine/output_path.h"
#include "engine/unzip_buffer.h"
#include "format/archive_reader.h"
#include "format/codec.h"
#include "format/entry.h"
#include "format/payload_bounds.h"
#include "framework/event_report.h"
#include "framework/ui.h"
#include "platform/platform.h"

#include <algorithm>

namespace {

using ekzip::format::ArchiveReader;
using ekzip::format::EntryHeader;
namespace platform = ekzip::platform;

const char kWarningErrors[] = "Warning:  Errors were encountered while opening the project file.  ";
const char kWarningIncomplete[] = "Project data and/or specifications may be incomplete.  ";
const char kWarningRecover[] = "Please recover the data (including missing data and "
                               "specifications) into a clean project after opening.";

// The one output file of a run; a file that could not be opened swallows
// the writes meant for it.
class OutputFile {
public:
    ~OutputFile() { Close(); }
    void Open(const std::string& path) {
        Close();
        platform::FileError ignored;
        handle_ = platform::OpenFile(path, platform::Access::kWrite, platform::Share::kDenyNone,
                                     platform::Creation::kCreateAlways, ignored);
    }
    void Write(const unsigned char* bytes, uint32_t count) {
        platform::FileError ignored;
        if (handle_ != platform::kNoFile && count > 0)
            platform::WriteFile(handle_, bytes, count, ignored);
    }
    void Close() {
        if (handle_ != platform::kNoFile)
            platform::CloseFile(handle_);
        handle_ = platform::kNoFile;
    }

private:
    platform::FileHandle handle_ = platform::kNoFile;
};

// What became of one entry's payload.
enum class Payload {
    kInflated, // exactly the header's length is in the buffer
    kFailed,   // damaged or lying about its sizes: counts in Errors
    kCutShort, // runs past the end of the archive: counts, and reading ends
    kNoMemory, // passed over; Errors does not change
};

// Reads and inflates the payload of an entry with both numbers non-zero.
// Sizes the archive cannot back are refused before anything of their size
// is allocated; a stream that inflates to anything but exactly the header's
// length fails, so no byte the stream did not produce reaches a file.
Payload ReadPayload(ArchiveReader& reader, const EntryHeader& header,
                    ekzip::engine::UnzipBuffer& compressed, ekzip::engine::UnzipBuffer& inflated) {
    using ekzip::format::PayloadBacking;
    switch (ekzip::format::CheckPayloadBacking(header.length, header.compressed_length,
                                               reader.Remaining())) {
    case PayloadBacking::kPayloadCutShort:
        return Payload::kCutShort;
    case PayloadBacking::kLengthTooLarge:
        reader.Skip(header.compressed_length);
        return Payload::kFailed;
    case PayloadBacking::kBacked:
        break;
    }
    if (!inflated.Reserve(header.length) || !compressed.Reserve(header.compressed_length)) {
        // The next entry starts again from empty buffers.
        inflated.Release();
        compressed.Release();
        reader.Skip(header.compressed_length);
        return Payload::kNoMemory;
    }
    if (reader.Read(compressed.data(), header.compressed_length) != header.compressed_length)
        return Payload::kFailed;
    CekZipComp comp;
    uint32_t produced = 0;
    int result = DecompressBlock(comp, inflated.data(), header.length, compressed.data(),
                                 header.compressed_length, &produced);
    return result == 0 && produced == header.length ? Payload::kInflated : Payload::kFailed;
}

void ReportUnpacking(const ArchiveReader& reader, const std::string& current_path,
                     uint64_t files_done, bool finished) {
    ekzip::Progress progress;
    progress.work = ekzip::Progress::Work::kUnpacking;
    progress.current_path = current_path.c_str();
    progress.files_done = files_done;
    progress.bytes_total = reader.Length();
    progress.bytes_done = std::min(reader.Position(), reader.Length());
    progress.finished = finished;
    ekzip::CurrentUserInterface().ReportProgress(progress);
}

} // namespace

int CekZipEngine::Unzip(CString target) {
    ftHardClose();
    std::string folder = ekzip::engine::TrimTrailingSeparators(target.str());
    FileList.RemoveAll();

    if (folder.empty()) {
        folder = platform::GetCurrentFolder();
        if (folder.empty())
            folder = "."; // still the current folder, never the root
    } else if (!platform::PathExists(folder) && !CreateDir(folder)) {
        CString text;
        text.Format("Can't create directory %s for unzip.", folder.c_str());
        ekzip::engine::ShowIfAllowed(Mode, text);
        return 0;
    }

    if (!IsExistingFile(ZipFile)) {
        CString text;
        text.Format("The zip file %s doesn't exist.", ZipFile.GetString());
        ekzip::engine::ShowIfAllowed(Mode, text);
        return 0;
    }

    DoUnzip2(CString(folder));
    if (Errors < 1)
        return 1;
    ekzip::engine::ShowIfAllowed(Mode,
                                 CString(kWarningErrors) + kWarningIncomplete + kWarningRecover);
    return 0;
}

void CekZipEngine::DoUnzip2(CString target) {
    ftHardClose();
    const uint64_t archive_size = ekzip::format::ArchiveSize(ZipFile.str());
    ArchiveReader reader(ZipFile.str());
    ekzip::engine::UnzipBuffer inflated;
    ekzip::engine::UnzipBuffer compressed;
    OutputFile output;
    // The file that entries of chunk index 0 name and later chunks follow;
    // empty before the first such entry and after one that was refused.
    std::string output_path;
    uint64_t files_done = 0;

    EntryHeader header;
    while (reader.ReadEntryHeader(header) == ekzip::format::HeaderRead::kEntry) {
        ekzip::format::ChunkRef chunk = ekzip::format::SplitChunkName(header.name);
        const bool has_payload = header.length != 0 && header.compressed_length != 0;

        if (chunk.index == 0) {
            output.Close();
            ++files_done;
            ekzip::engine::OutputPlace place = ekzip::engine::MapEntryToOutput(
                target.str(), chunk.base, (Mode & ModeRelativePaths) != 0);
            output_path.clear();
            if (!place.inside || header.name_cut) {
                // Refused before anything exists for it; its later chunks
                // find no open file and no path.
                ++Errors;
                if (has_payload)
                    reader.Skip(header.compressed_length);
                ReportUnpacking(reader, output_path, files_done, false);
                if (reader.Position() == archive_size)
                    break;
                continue;
            }
            if (!ekzip::engine::IsEntryWanted(*extension_, chunk.base, place.path)) {
                // Left alone at the caller's wish: no error, and its later
                // chunks find no path.
                if (has_payload)
                    reader.Skip(header.compressed_length);
                ReportUnpacking(reader, output_path, files_done, false);
                if (reader.Position() == archive_size)
                    break;
                continue;
            }
            if ((Mode & ModeRelativePaths) && !platform::PathExists(place.folder))
                CreateDir(CString(place.folder)); // a failure only loses this file
            output_path = place.path;
        }
        if (!output_path.empty())
            FileList.AddTail(output_path.c_str());

        Payload payload =
            has_payload ? ReadPayload(reader, header, compressed, inflated) : Payload::kInflated;
        if (payload == Payload::kFailed || payload == Payload::kCutShort) {
            ++Errors;
            ekzip::ReportEvent({ekzip::Event::Kind::kFileNotRestored,
                                (output_path.empty() ? chunk.base : output_path).c_str(), 0,
                                "its payload is damaged"});
        }
        if (payload == Payload::kNoMemory) {
            CString text;
            text.Format("Unzip file %s error: Could not allocate memory to read full file.",
                        chunk.base.c_str());
            ekzip::engine::ShowIfAllowed(Mode, text);
        }
        if (payload == Payload::kInflated) {
            // A first chunk or plain entry opens its file only now, so one
            // that failed leaves no file; later chunks append to it.
            if (chunk.index == 0)
                output.Open(output_path);
            if (has_payload)
                output.Write(inflated.data(), header.length);
            if (!chunk.chunked)
                output.Close();
        }

        ReportUnpacking(reader, output_path, files_done, false);
        if (payload == Payload::kCutShort || reader.Position() == archive_size)
            break;
    }

    output.Close();
    inflated.Release();
    compressed.Release();
    ReportUnpacking(reader, output_path, files_done, true);
}
