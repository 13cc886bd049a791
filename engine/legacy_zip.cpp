// Packing into the legacy single-stream format: every listed file,
// uncompressed, as a record of one stream held in memory, and the whole
// stream stored through the compressed file.
#include "engine/ekzip_engine.h"
#include "engine/engine_messages.h"
#include "engine/hard_close_call.h"
#include "engine/listed_file.h"
#include "format/entry.h"
#include "format/legacy_stream.h"
#include "framework/cfile.h"
#include "platform/platform.h"

#include <memory>

namespace {

constexpr UINT kStreamGrowStep = 0x100000;
// A record's length is printed as a signed 32-bit number.
constexpr ULONGLONG kLargestRecord = 0x7FFFFFFF;

struct FreeBlock {
    void operator()(void* block) const { ekzip::platform::FreeBlock(block); }
};

} // namespace

int CekZipEngine::DoZip1() {
    ftHardClose();
    CMemFile stream(kStreamGrowStep);
    // Without a temporary folder a copy would land in the root: none is made.
    const bool copy_locked = (Mode & ModeCopyLocked) && !GetTempDir().IsEmpty();
    auto temp_dir = [this] { return GetTempDir(); };
    const bool relative_paths = (Mode & ModeRelativePaths) != 0;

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

        std::string entry_name =
            ekzip::format::MakeEntryName(path.str(), relative_paths, CommonPath.str());
        ekzip::format::AppendLegacyRecord(stream, entry_name, buffer.get(), read);
    }

    ekzip::format::StoreLegacyStream(stream, ZipFile);
    return 1;
}
