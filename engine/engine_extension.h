// What an engine keeps beyond its declared fields: the file list's index
// and the choices of engine_options.h. The class holds one pointer to it,
// so that the exported layout never changes when this grows.
#pragma once

#include "format/deflater.h"
#include "framework/run_messages.h"
#include "packing/file_list_index.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>

#include <optional>
#include <string>

namespace ekzip {

struct EngineExtension {
    packing::FileListIndex index;
    std::optional<std::string> entry_base_folder; // unset: the common folder rule
    EntryFilter entry_filter;                     // empty: every entry is restored
    unsigned threads = 1;                         // 1: all work on the caller's thread
    ArchiveOutput archive_output;                 // empty: Zip writes the file ZipFile
    format::Compression compression;              // zlib at its default level
    std::optional<std::string> previous_archive;  // unset: every piece is compressed
    // While Unzip runs: where its worker gathers the files not restored, so
    // that they join its one warning at the end.
    framework::NotRestoredSummary* unzip_summary = nullptr;
};

// The one way into an engine's extension, for the library's own code.
struct EngineAccess {
    static EngineExtension& Of(CekZipEngine& engine) { return *engine.extension_; }
    static const EngineExtension& Of(const CekZipEngine& engine) { return *engine.extension_; }
};

namespace engine {

// Whether the mode shows the run's messages in boxes.
inline bool ShowsBoxes(int mode) {
    return (mode & ModeShowMessages) != 0;
}
// Whether the mode puts a new archive on the disk before it replaces the
// old one.
inline bool SyncArchives(int mode) {
    return (mode & ModeSyncArchive) != 0;
}

// The folder that Zip cuts from a listed path to name its entry: the base
// folder when one is set and the path lies below it, "" (whole path) when
// one is set and it does not, else the common folder.
std::string NamingFolder(const EngineExtension& extension, const CString& path,
                         const CString& common_path);

// Whether Unzip restores the stored file entry_base at output_path.
bool IsEntryWanted(const EngineExtension& extension, const std::string& entry_base,
                   const std::string& output_path);

} // namespace engine

} // namespace ekzip
