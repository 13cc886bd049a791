#include "help.h"

#include <cstdio>
#include <iterator>

namespace ekzip::cli {

namespace {

const char kGeneral[] = R"(Usage: ekzip COMMAND [options] ARGUMENTS...

Archives in the EkZip chunked format:
  zip [options] ARCHIVE FILESPEC...   pack files, patterns and folders
  unzip [-j] [-q] ARCHIVE [FOLDER]    restore an archive
  list ARCHIVE                        show what an archive holds
  verify ARCHIVE                      check every entry without writing anything

Project archives, as the host application makes them:
  pack --type ezp|szp [-r] ARCHIVE PROJECT_FOLDER [NAME...]
  unpack --type ezp|szp ARCHIVE FOLDER
  clean PROJECT_FOLDER ARCHIVE SZP_BASENAME

  ekzip help COMMAND   the options and details of one command
  ekzip --version      the version of this program

Exit status: 0 success; 1 the work failed (an archive did not pack or
restore, verify found damage); 2 the command line was wrong; 3 a file error
stopped the work (its path and cause are shown). Messages go to standard
error.
)";

const char kZip[] = R"(Usage: ekzip zip [options] ARCHIVE FILESPEC...

Packs the files that the FILESPECs select into ARCHIVE, replacing it when it
exists. A FILESPEC is a file, a pattern with * and ? in its last part
(quote it, so that the shell leaves it alone), or a folder: a folder selects
the files directly in it, or its whole tree with -r. The archive never packs
itself. Entries keep their folders relative to the folder that all selected
files share.

Options:
  -r, --recurse            descend into subfolders; with -r a file name is a
                           pattern too and also selects files of that name below
  -x, --exclude FILESPEC   leave out what FILESPEC selects (after all FILESPECs;
                           may be given more than once)
  -j, --junk-paths         store bare file names, without folders
      --copy-locked        pack a copy of a file that another program holds open
  -i, --ask                ask on the terminal before replacing ARCHIVE; without
                           a terminal the answer is No
  -q, --quiet              no messages from the engine and no progress line
      --sync               put the new archive on the disk before it replaces
                           the old one, so that a power loss keeps one of them
      --mode N             the engine's mode word itself, overriding -j, -i, -q
                           and --copy-locked: 1 ask before replacing, 2 show
                           messages, 4 relative folders, 8 copy locked files,
                           16 sync (--sync adds it)

A FILESPEC that selects nothing stops the command before anything is written.

An archive keeps each file's contents under its stored name and nothing
else: no modification times, no permission bits, no empty folders. Links
are followed: a link is stored as the file it leads to, a linked folder as
the files in it. Files whose names end in .mdf or .ldf (in any case) are
left out. unzip replaces existing files of the same names.
)";

const char kUnzip[] = R"(Usage: ekzip unzip [-j] [-q] ARCHIVE [FOLDER]

Restores ARCHIVE into FOLDER (the current folder when it is left out),
creating FOLDER and the stored subfolders as needed. Existing files of the
same names are replaced. Entries that would lead outside FOLDER are refused.

Options:
  -j, --junk-paths   put every file directly into FOLDER, dropping stored folders
  -q, --quiet        no messages and no progress line

Exit status 1 when the archive is missing or an entry could not be restored.
)";

const char kList[] = R"(Usage: ekzip list ARCHIVE

Shows each stored file of ARCHIVE with its length, its compressed length,
the share that compression saved and its stored name, then a total line.
Nothing is decompressed. A file larger than one mebibyte is stored in
chunks; its line shows the numbers of its first chunk.
)";

const char kVerify[] = R"(Usage: ekzip verify ARCHIVE

Decompresses every entry of ARCHIVE in memory and checks it against its
header: a payload that does not inflate, inflates to another length than
declared, or is cut short is named as a damaged entry. Nothing is written.

Exit status 0 when every entry is sound, 1 when one is damaged or the
archive cannot be read.
)";

const char kPack[] = R"(Usage: ekzip pack --type ezp|szp [-r] ARCHIVE PROJECT_FOLDER [NAME...]

Packs a project folder as the host application does. NAMEs are relative to
PROJECT_FOLDER and may hold * and ?. An existing ARCHIVE is replaced
without a question, and a file that another program holds open is packed
from a copy.

  --type ezp   a project archive. It holds exactly the NAMEs and the two
               workbooks "Cost Basis Sheet.xlsx" and "ModelLinkSetup.xlsx"
               of PROJECT_FOLDER, stored without folders.
  --type szp   a folder archive. It holds the files of PROJECT_FOLDER
               (with -r its whole tree) less the NAMEs, lock files "*.lck",
               archives "*.ezp" and "*.szp" and the two workbooks, plus every
               file with a dot in its name under the "output" subfolder at any
               depth, even one that those rules left out. Folders are kept
               relative to PROJECT_FOLDER.

  -r, --recurse   NAMEs and the szp selection descend into subfolders
)";

const char kUnpack[] = R"(Usage: ekzip unpack --type ezp|szp ARCHIVE FOLDER

Restores a project archive into FOLDER as the host application does, and
deletes ARCHIVE when every entry was restored; after a failure it stays.

  --type ezp   every file goes directly into FOLDER
  --type szp   the stored subfolders are recreated under FOLDER

Exit status 0 when the archive was restored (and so deleted), 1 otherwise.
)";

const char kClean[] = R"(Usage: ekzip clean PROJECT_FOLDER ARCHIVE SZP_BASENAME

Deletes from PROJECT_FOLDER every file that ARCHIVE lists, then every file
that the folder archive PROJECT_FOLDER/SZP_BASENAME.szp lists. Only files
directly in PROJECT_FOLDER are deleted: an entry stored in a subfolder
deletes the file of its name in PROJECT_FOLDER itself. The archives, the
folders and every file that no entry names stay. A missing archive is
skipped; exit status 1 when both are missing.
)";

struct CommandText {
    std::string_view name;
    const char* text;
};

constexpr CommandText kCommands[] = {
    {"zip", kZip},   {"unzip", kUnzip},   {"list", kList},   {"verify", kVerify},
    {"pack", kPack}, {"unpack", kUnpack}, {"clean", kClean},
};

} // namespace

const char* GeneralHelp() {
    return kGeneral;
}

const char* CommandHelp(std::string_view command) {
    for (const CommandText& entry : kCommands)
        if (entry.name == command)
            return entry.text;
    return nullptr;
}

int PrintCommandHelp(std::string_view command) {
    std::fputs(CommandHelp(command), stdout);
    return 0;
}

} // namespace ekzip::cli
