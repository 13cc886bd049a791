// The legacy single-stream writer: every listed file, uncompressed, as a
// record of one stream held in memory, and the whole stream stored through
// the compressed file.
#include "engine/ekzip_engine.h"
#include "engine/engine_messages.h"
#include "engine/listed_file.h"
#include "format/compressed_file.h"
#include "format/entry.h"
#include "framework/cfile.h"
#include "host/hard_close.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr UINT kStreamGrowStep = 0x100000;
// A record's length is printed as a signed 32-bit number.
constexpr ULONGLONG kLargestRecord = 0x7FFFFFFF;
// The most bytes handed to the compressed file in one Write.
constexpr ULONGLONG kLargestWrite = 0x40000000;

struct FreeStream {
    void operator()(BYTE* bytes) const { std::free(bytes); }
};

struct FreeBlock {
    void operator()(void* block) const { ekzip::platform::FreeBlock(block); }
};

// "%s\n%d\n" less every leading backslash.
std::string RecordHeader(const std::string& entry_name, UINT length) {
    std::string header = entry_name + '\n' + std::to_string(static_cast<int>(length)) + '\n';
    return header.substr(header.find_first_not_of('\\'));
}

} // namespace

int CekZipEngine::DoZip1() {
    ftHardClose();
    CMemFile stream(kStreamGrowStep);
    // Without a temporary folder a copy would land in the root: none is made.
    const bool copy_locked = (Mode & ModeCopyLocked) && !GetTempDir().IsEmpty();
    auto temp_dir = [this] { return GetTempDir(); };

    const CStringList& files = FileList;
    for (POSITION pos = files.GetHeadPosition(); pos;) {
        const CString& path = files.GetNext(pos);
        CFile source;
        int cause = CFileException::none;
        if (!ekzip::engine::OpenListedFile(path, copy_locked, temp_dir, source, cause)) {
            CString text;
            text.Format("Zip file %s error: error code = %d", path.GetString(), cause);
            ekzip::engine::ShowIfAllowed(Mode, text);
            continue;
        }

        ULONGLONG length = source.GetLength();
        if (length == 0)
            continue; // an empty file gets no record
        std::unique_ptr<void, FreeBlock> buffer(
            length <= kLargestRecord ? ekzip::platform::AllocateZeroed(length) : nullptr);
        if (!buffer) {
            CString text;
            text.Format("Zip file %s error: Could not allocate memory to store full file.",
                        path.GetString());
            ekzip::engine::ShowIfAllowed(Mode, text);
            return 0;
        }
        // A file that shrank since it was measured is stored as it now is.
        UINT read = source.Read(buffer.get(), static_cast<UINT>(length));
        source.Close();

        std::string entry_name = ekzip::format::MakeEntryName(path.str(), Mode, CommonPath.str());
        std::string header = RecordHeader(entry_name, read);
        stream.Write(header.data(), static_cast<UINT>(header.size()));
        stream.Write(buffer.get(), read);
    }

    ekzip::format::CompressedFile archive(ZipFile, CFile::modeCreate | CFile::modeWrite);
    ULONGLONG stream_length = stream.GetLength();
    std::unique_ptr<BYTE, FreeStream> bytes(stream.Detach());
    // Handed over in pieces that an unsigned count can carry, so a stream of
    // 4 GiB or more is stored whole.
    for (ULONGLONG done = 0; done < stream_length;) {
        ULONGLONG piece = std::min(stream_length - done, kLargestWrite);
        archive.Write(bytes.get() + done, static_cast<UINT>(piece));
        done += piece;
    }
    archive.Close();
    return 1;
}
