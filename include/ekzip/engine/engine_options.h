// Choices an engine offers beyond its mode word, for programs that want
// more than the host's rules (the command-line tool names entries as the
// user typed them and restores only the entries asked for). Each is off
// until set, and an engine whose choices are never set behaves exactly as
// one of a build without them.
#pragma once

#include "ekzip_engine.h"

#include <cstddef>
#include <functional>

namespace ekzip {

// Under ModeRelativePaths, names each listed path that lies below
// base_folder (its text, then a separator) by the path relative to it, and
// every other path by its whole text less the drive, in place of the common
// folder rule; Zip still sets CommonPath. An empty base_folder names every
// entry by its whole path less the drive; null returns to the common
// folder rule. The folder is compared character for character, like the
// common folder.
EKZIP_API void SetEntryBaseFolder(CekZipEngine& engine, const char* base_folder);

// Asked once for each stored file before Unzip creates anything for it,
// with its stored name (no chunk suffix, backslashes as stored) and the
// path it would be restored to: false leaves that file alone, with no
// error, no message and no entry in FileList. An empty filter restores
// every entry.
using EntryFilter = std::function<bool(const char* entry_name, const char* output_path)>;
EKZIP_API void SetEntryFilter(CekZipEngine& engine, EntryFilter filter);

// How many threads Zip, Unzip and verify may use in all, the calling thread
// counted: pieces are compressed or inflated, and restored files written,
// side by side, while every file, message, progress report and
// FileList entry is made on the calling thread in the order one thread
// would make it, and the archive is byte for byte the one-thread archive.
// 1, the default, does all the work on the calling thread; 0 means one
// thread per core.
EKZIP_API void SetThreadCount(CekZipEngine& engine, unsigned threads);
// The threads that 0 stands for: the processors this process may run on
// (its affinity mask, and a CPU quota or job cap where one is set), at least 1.
EKZIP_API unsigned DefaultThreadCount();

// Where Zip writes the chunked archive in place of the file ZipFile: output
// is given the archive's bytes in order as its entries are made (the format
// never seeks back), and returns false when it could not take them, which
// fails Zip as a failed write of the archive file does (CFileException*
// naming ZipFile). Nothing is kept on the disk, and no file is created,
// emptied or replaced: ZipFile only names the archive in exceptions, and a
// listed file of that path is still left out. An empty output returns to
// writing the file.
using ArchiveOutput = std::function<bool(const void* bytes, size_t count)>;
EKZIP_API void SetArchiveOutput(CekZipEngine& engine, ArchiveOutput output);

// What Zip compresses with: zlib, the default, or libdeflate, which packs
// about twice as fast into streams of much the same size. Either writes
// plain zlib streams, which every reader of the format inflates. level
// runs from 0 (stored blocks, no compression) to 9 (smallest); an engine
// whose compression is never set packs with zlib at 6, zlib's default.
// The archive depends on the codec and the level, never on the thread
// count. False, and nothing changed, for a level outside 0 to 9 or for a
// codec this build lacks (libdeflate where it was not installed, as in the
// Windows build).
enum class Codec { kZlib, kLibdeflate };
EKZIP_API bool SetCompression(CekZipEngine& engine, Codec codec, int level);

// Lets Zip copy entries from the archive at path (most often the archive it
// replaces) instead of compressing again what did not change: a piece is
// copied, header and payload, when that archive holds an entry of the name
// the piece is stored under whose payload inflates to exactly the bytes the
// piece holds now, compared as the file is read. Everything else, names,
// order and chunks of 1 MiB included, is decided by FileList as in any run,
// so that the archive is byte for byte the one a run without the setting
// writes whenever the previous archive was written with the same settings;
// each chunk of a large file is judged on its own. An archive that is
// missing, damaged or not an archive of this format costs nothing but the
// compression it cannot spare. The archive is read during the run and let go
// before the new one replaces it. Null turns the setting off.
EKZIP_API void SetPreviousArchive(CekZipEngine& engine, const char* path);

// Whether a stored name is the one a person typed, or matches it as a
// pattern by the engine's wildcard rules (those of MatchCriteria), with '/'
// and '\\' taken as the same separator on both sides.
EKZIP_API bool MatchesEntryName(const char* entry_name, const char* typed);

} // namespace ekzip
