// The operating-system services the library relies on, one interface for
// every system. Exactly one backend (posix/ or win32/) is compiled in. No
// code outside platform/ calls the system directly.
#pragma once

#include <ekzip/platform/file_cause.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ekzip::platform {

// kFilesNamedBelowHeldFolders: a restore names its files by path below
// folders it holds open (Windows), so every folder on the way must stay
// held; elsewhere files are made relative to a folder's handle alone.
#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
constexpr bool kHasDrives = true;
constexpr bool kCaseSensitivePaths = false;
constexpr bool kAdvisorySharing = false;
constexpr bool kFilesNamedBelowHeldFolders = true;
#else
constexpr char kPathSeparator = '/';
constexpr bool kHasDrives = false;
constexpr bool kCaseSensitivePaths = true;
constexpr bool kAdvisorySharing = true;
constexpr bool kFilesNamedBelowHeldFolders = false;
#endif
// kAdvisorySharing: sharing is a lock that only other lockers see (flock),
// not a rule that every opener keeps. A reader that denies writers then
// locks shared, and the shared locks of readers never refuse each other.

// ---- Attributes, existence, size -----------------------------------------

constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;
constexpr uint32_t kDirectoryAttribute = 0x10;
constexpr uint32_t kInvalidSize = 0xFFFFFFFFu;

// The path's attributes, kInvalidAttributes when it does not exist or cannot
// be queried. Links are followed.
uint32_t GetAttributes(const std::string& path);
// Whether a file or folder exists under the path.
bool PathExists(const std::string& path);
// Low 32 bits of a file's size; kInvalidSize when it cannot be opened
// (missing, a folder, no access).
uint32_t GetFileSize32(const std::string& path);
// The whole size, for callers that keep 64-bit sizes.
std::optional<uint64_t> GetFileSize64(const std::string& path);
// The size the file system records for path, without opening the file:
// cheaper, and only a guess at what an opening will find. Empty when the
// path names nothing, or a folder.
std::optional<uint64_t> GetRecordedSize(const std::string& path);

// ---- Folders ---------------------------------------------------------------

enum class MakeDirResult { kCreated, kParentMissing, kFailed };
// Creates one folder; kParentMissing when a folder above it is missing.
MakeDirResult MakeDirectory(const std::string& path);

// The temporary folder with a trailing separator, or empty when the system
// names none. On POSIX it is a private folder of the user's own, below
// $TMPDIR or /tmp, made owner-only and checked not to be a link.
std::string GetTempFolder();
// The process's current folder, or empty when it cannot be had.
std::string GetCurrentFolder();

struct DirEntry {
    std::string name;
    bool is_directory = false;
};
// Every entry of a folder, "." and ".." included, in the system's order
// (byte order of names on POSIX). False when the enumeration cannot start.
bool ListFolder(const std::string& folder, std::vector<DirEntry>& entries);

// Identity of a folder, so that a walk that follows links can tell a folder
// it is already inside. Empty when the system cannot tell.
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileId& other) const {
        return device == other.device && inode == other.inode;
    }
};
std::optional<FileId> GetFileId(const std::string& path);
// What the file system records of a file, found as cheaply as its recorded
// size: that size and the file's identity, so that a caller can tell two
// paths to one file (hard links, a linked folder, two spellings of a name).
// Empty when the path names nothing, or a folder.
struct RecordedFile {
    uint64_t size = 0;
    FileId id;
};
std::optional<RecordedFile> GetRecordedFile(const std::string& path);

// ---- Files -----------------------------------------------------------------

using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

enum class Access { kRead, kWrite, kReadWrite };
// kExclusive: no other opener may hold the file; kDenyNone: everyone may.
enum class Share { kExclusive, kDenyRead, kDenyWrite, kDenyNone };
enum class Creation { kOpenExisting, kCreateAlways, kOpenAlways };

// A failure as a FileCause, with the system's own error.
struct FileError {
    int cause = kNoCause;
    long os_error = 0;
};

// Reads up to count bytes; done is 0 at the end of the file.
bool ReadFile(FileHandle file, void* buffer, size_t count, size_t& done, FileError& error);
// Reads up to count bytes from offset, leaving the file's position alone on
// POSIX and moving it on Windows: readers that share a handle use only
// this. Several threads may read one handle at once. done is 0 at the end.
bool ReadFileAt(FileHandle file, uint64_t offset, void* buffer, size_t count, size_t& done,
                FileError& error);
// Writes all count bytes.
bool WriteFile(FileHandle file, const void* buffer, size_t count, FileError& error);
enum class SeekFrom { kBegin, kCurrent, kEnd };
bool SeekFile(FileHandle file, int64_t offset, SeekFrom from, uint64_t& position, FileError& error);
bool GetFileLength(FileHandle file, uint64_t& length, FileError& error);
// What shows that an open file changed: its length and the time the system
// last recorded a change to it (on POSIX the inode's change time, which a
// write, a truncation or a new link moves; on Windows the last write).
struct FileState {
    uint64_t length = 0;
    int64_t changed_seconds = 0;
    int64_t changed_nanoseconds = 0;
    bool operator==(const FileState& other) const {
        return length == other.length && changed_seconds == other.changed_seconds &&
               changed_nanoseconds == other.changed_nanoseconds;
    }
};
// Empty when the system cannot tell.
std::optional<FileState> GetFileState(FileHandle file);
// When opened is given, it holds the file's state as the open found it,
// where the system tells it on the way (it stays empty for a file that
// kCreateAlways emptied): the caller need not ask GetFileState again.
FileHandle OpenFile(const std::string& path, Access access, Share share, Creation creation,
                    FileError& error, std::optional<FileState>* opened = nullptr);
// Closes a file whose close has nothing to say that matters: one only read,
// or one given up.
void CloseFile(FileHandle file);
// Closes a file, reporting what the system reports on the way (a late write
// error, a full disk or quota on a network file system). The handle is
// released either way.
bool CloseFile(FileHandle file, FileError& error);

// Copies a file, replacing the target when it exists.
bool CopyFileReplacing(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);

// ---- Replacing files -------------------------------------------------------
// A file is replaced by writing its successor under a temporary name beside
// it and renaming that over it in one step, so that a failure or an
// interruption leaves the old file whole and at most the temporary one.

// How every replacement's name ends. Together with its leading dot it keeps
// a replacement from being taken for an archive ("*.ezp", "*.szp").
constexpr char kReplacementSuffix[] = ".ekzip-tmp";

// Whether final_path, when it exists, may be replaced: it opens for writing,
// so a folder or a read-only file fails as writing it in place would. Keeps
// nothing open, and on Windows lets another run rename over it meanwhile.
bool CheckReplaceable(const std::string& final_path, FileError& error);

// Every file an interrupted run removes is held in one process-wide
// registry, an entry per file, which a signal handler walks without locks.
// Each owner keeps and removes only its own entries: two runs on two threads
// never touch each other's.
struct PendingEntry;

// A replacement recorded by CreateReplacement, under its path, until Forget
// or the end of this object.
class PendingReplacement {
public:
    PendingReplacement() = default;
    ~PendingReplacement() { Forget(); }
    PendingReplacement(const PendingReplacement&) = delete;
    PendingReplacement& operator=(const PendingReplacement&) = delete;
    void Forget();

private:
    friend bool AnnounceReplacement(PendingReplacement& pending, const std::string& path);
    friend bool EndReplacement(PendingReplacement& pending, bool made);
    PendingEntry* entry_ = nullptr;
};

// Creates the replacement of final_path, empty and open for writing, in
// final_path's folder: a leading dot, final_path's file name, a random part
// and kReplacementSuffix. Created exclusively, never through a link; on
// Windows others may delete it while it is open, so that an interrupted run
// can still remove it. Recorded in pending from the moment it exists: its
// name is recorded before it is made, so that an interruption on any thread
// removes it whenever it comes. kNoFile on failure, with error, and with
// kGenericCause once an interruption began, when nothing may be made.
FileHandle CreateReplacement(const std::string& final_path, std::string& replacement_path,
                             PendingReplacement& pending, FileError& error);
// Puts the closed replacement in final_path's place in one step: POSIX
// rename, Windows MoveFileExA with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH. With sync its bytes reach the disk first (fsync,
// FlushFileBuffers; on POSIX the folder's new entry after), so that a power
// loss leaves one whole file, old or new.
bool RenameReplacing(const std::string& replacement_path, const std::string& final_path, bool sync,
                     FileError& error);

// Removes every file of the registry, of every run, that is still the file
// its owner made, and forgets them; true when a file was removed. From then
// on nothing may be made. Async-signal-safe: atomic states, a short sleep
// while another thread finishes making a file, and unlink or DeleteFileA.
bool RemovePendingReplacement();

// What a failed opening means, in a few words ("no such file", "path too
// long", "not a regular file"...), for reports of a left-out file.
const char* DescribeOpenFailure(const FileError& error);

// ---- Restoring files -------------------------------------------------------

// What stands at a path, links not followed: a link (on Windows a reparse
// point) is reported as such, whatever it points to or whether it dangles.
enum class PathKind { kMissing, kFile, kFolder, kLink, kOther };
PathKind GetPathKind(const std::string& path);
// Whether this user may write the file at the path (on Windows: it is not
// read-only), so that a file its owner protected is not replaced.
bool CanWriteFile(const std::string& path);
// Identity of the file at the path itself, links not followed; empty for a
// link or a missing path.
std::optional<FileId> GetOwnFileId(const std::string& path);
// Identity of an open file (device and inode; volume serial and file index).
std::optional<FileId> GetOpenFileId(FileHandle file);
// Creates a new file for writing, failing when anything (a link included)
// stands at the path; the file is neither truncated nor shared for writing.
FileHandle CreateNewFile(const std::string& path, FileError& error);
// ---- Restoring files below an open folder ---------------------------------
// A restore makes every folder and file relative to an open handle of its
// parent, one name at a time, never through a link, starting from the
// target folder opened once: a folder swapped for a link under a run sends
// nothing outside, and no full path is given to the system (on POSIX trees
// deeper than PATH_MAX restore). On Windows each folder is held open without
// sharing deletion, so that it cannot be renamed or replaced while files are
// made in it, and files are named by paths below it.

// What the backend learns once when it opens a folder of a restore, so that
// each file placed in it is spared asking again.
struct FolderFacts {
    // The process's user as the folder was opened, whose right to write the
    // files standing in it is weighed; POSIX only.
    uint32_t user = 0;
    // Whether its files' data goes to a disk, so that starting its write-out
    // early is worth a call (not on a file system in memory); POSIX only.
    bool written_back = false;
    // Made by the opening itself, so empty then: a name in it is free unless
    // something came there since, which placing a file there finds; POSIX only.
    bool made_empty = false;
    // The folder itself as it was opened, so that it can be told later
    // whether the same folder still stands where it was found; POSIX only.
    FileId id;
};

class OpenFolder {
public:
    OpenFolder() = default;
    OpenFolder(std::intptr_t handle, std::string path, FolderFacts facts = {})
        : handle_(handle), path_(std::move(path)), facts_(facts) {}
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept
        : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)),
          facts_(other.facts_) {}
    OpenFolder& operator=(OpenFolder&& other) noexcept {
        std::swap(handle_, other.handle_); // other closes what this held
        path_.swap(other.path_);
        std::swap(facts_, other.facts_);
        return *this;
    }
    bool IsOpen() const { return handle_ != -1; }
    std::intptr_t handle() const { return handle_; }
    // The folder's path as it was opened: how Windows names what is below it.
    const std::string& path() const { return path_; }
    const FolderFacts& facts() const { return facts_; }

private:
    std::intptr_t handle_ = -1;
    std::string path_;
    FolderFacts facts_;
};

// Opens the folder a restore goes to, as the caller named it (links on its
// way followed: they are the caller's). Not open on failure, with error.
OpenFolder OpenTargetFolder(const std::string& path, FileError& error);
enum class FolderFound { kOpened, kMissing, kLink, kNotFolder, kFailed };
// Opens the folder name directly in parent, never through a link; with
// create, makes it first when it is missing. kOpened with folder open, or
// why not (kFailed with error).
FolderFound OpenFolderBelow(const OpenFolder& parent, const std::string& name, bool create,
                            OpenFolder& folder, FileError& error);
// Whether folder, opened below target by OpenFolderBelow, is still where it
// was found: every folder on the way at its name in the one above, none of
// them a link, and at the end the same folder (FolderFacts::id). False also
// when that cannot be told. A folder moved out of the target while the run
// holds it keeps taking files by handle; asking this before and after
// naming files in it tells whether they went inside. Always true on
// Windows, where files are named by path and held folders cannot move.
bool FolderStillInPlace(const OpenFolder& target, const OpenFolder& folder);
// What stands at name in a folder, links not followed, read in one query:
// for a file also its identity, whether this user may write it (on Windows:
// it is not read-only), and what a file that replaces it keeps of it: on
// POSIX its permission bits, owner and group, on Windows its attributes.
struct StandingFile {
    PathKind kind = PathKind::kMissing;
    FileId id;
    bool writable = false;
    uint32_t permissions = 0; // POSIX mode bits; Windows file attributes
    uint32_t owner = 0;       // POSIX only
    uint32_t group = 0;       // POSIX only
};
StandingFile LookAtFileIn(const OpenFolder& folder, const std::string& name);

// A restored file's bytes under a temporary name in its folder ("." + name +
// random part + kReplacementSuffix), recorded for an interrupted run to
// remove, until the closed file takes its final name. Where the system
// offers unnamed files (Linux O_TMPFILE) a new file has no name at all until
// it is whole: an interruption, even kill -9, leaves nothing of it. Removal,
// by the owner or by an interruption, checks that the temporary name still
// holds the file this object made (device and inode, or file index), and
// never touches the final name.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() { Remove(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates the temporary of name in folder, empty and open for writing,
    // exclusively; standing is what LookAtFileIn found at name: anything
    // there is to be replaced, and a file's permission bits, owner and group
    // (on Windows its attributes and security) are given to the new one as
    // far as the system lets this process. folder must outlive this
    // object's file. kNoFile with error on failure, or when the process is
    // being stopped (Stopped()).
    FileHandle Create(const OpenFolder& folder, const std::string& name,
                      const StandingFile& standing, FileError& error);
    enum class Placed { kPlaced, kTaken, kNotClosed, kFailed };
    // Closes the file Create gave (checking the close: kNotClosed) and
    // gives it its final name: where nothing stood there, only while the
    // name is still free (kTaken, and nothing replaced, when something
    // appeared there meanwhile); else over what stands there. Once an
    // interruption began, kFailed with Stopped() and nothing placed.
    Placed Place(FileHandle file, FileError& error);
    // Removes the temporary, if it is still this object's file; the file
    // must be closed.
    void Remove();
    // Whether the last Create or Place was refused because the process is
    // being stopped.
    bool Stopped() const { return stopped_; }
    // What the last Create could not keep of the file it replaces, in a few
    // words, or null; the file is restored all the same.
    const char* note() const { return note_; }

private:
    bool Held() const { return entry_ != nullptr; }
    void Forget();

    PendingEntry* entry_ = nullptr;
    const OpenFolder* folder_ = nullptr;
    std::string name_;
    std::string temporary_; // its name in the folder (POSIX) or its path (Windows)
    FileId id_;
    bool replacing_ = false;
    bool unnamed_ = false; // no name until placed (O_TMPFILE)
    bool stopped_ = false;
    const char* note_ = nullptr;
};

// ---- Memory ----------------------------------------------------------------

// A zero-filled block, or null when memory is short. Released with FreeBlock.
void* AllocateZeroed(size_t bytes);
void FreeBlock(void* block);
// Whole pages of the system's for a large buffer, or null when memory is
// short. Their memory can be given back and taken again without unmapping
// them, which would stall every other thread's page faults for a moment.
void* AllocatePages(size_t bytes);
// Gives the memory of the whole pages from offset from to the block's end
// (of bytes) back to the system; the block keeps its addresses, and
// ReusePages makes them usable again.
void DiscardPages(void* block, size_t bytes, size_t from);
// Makes every page of a block usable again after DiscardPages (their bytes
// are then zero or what they held); false when memory is short.
bool ReusePages(void* block, size_t bytes);
// Gives back a block of bytes from AllocatePages.
void FreePages(void* block, size_t bytes);

// ---- Text ------------------------------------------------------------------

// Case by the system code page's rules, for whole texts. On a double-byte
// code page a lead byte and its trail byte are one character: they stay
// together, and a trail byte is never folded as a letter of its own.
void FoldToUpper(std::string& text);
void FoldToLower(std::string& text);
// Compares two texts as their upper-case forms compare byte by byte:
// negative, 0 when equal without regard to case, or positive.
int CompareNoCase(std::string_view a, std::string_view b);
// Whether the system code page has characters of two bytes. Never on
// POSIX, where names are bytes.
bool HasDoubleByteCharacters();
// Bytes of the character that starts at text[at], at < text.size(): 2 for a
// lead byte and the byte after it when the code page makes one character of
// the two, else 1. A lead byte at the end, or before a byte it does not pair
// with (a NUL, a '/', any byte below 0x40), stands alone. Searches over
// whole characters are in characters.h.
size_t CharacterSizeAt(std::string_view text, size_t at);

// ---- Processors ------------------------------------------------------------

// How many processors this process may run on at once, at least 1: those of
// its affinity mask, fewer when a cgroup's CPU quota (Linux) or a job
// object's hard rate cap (Windows) allows less.
unsigned UsableProcessorCount();

// ---- Names of files --------------------------------------------------------

// Appends one part of a path (a folder's or a file's name) to key as the
// file system tells names apart: its path key (path_key.h), on Windows less
// the trailing dots and spaces that the system drops.
void AppendComparedName(std::string& key, std::string_view part);
// Whether a part of a path names one of the system's devices instead of a
// file: on Windows NUL, CON, PRN, AUX, COM1 to COM9 and LPT1 to LPT9, in any
// case, also with an extension or trailing dots or spaces. Never elsewhere.
bool IsDeviceName(std::string_view part);

// ---- Terminal --------------------------------------------------------------

// Whether standard input, output or error is a terminal.
bool IsTerminal(int fd);

} // namespace ekzip::platform
