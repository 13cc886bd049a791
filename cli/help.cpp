/*
 * Holds the help texts as constant strings and hands them out by command name. The general text
 * stands alone behind GeneralHelp; the others are reached through the kCommands table, which
 * CommandHelp searches and PrintCommandHelp uses to write one to standard output. There is no
 * changing state and no order of calls to keep. The texts are not generated from the option tables
 * that the commands parse with, such as kOptions in cli/list_command.cpp, so a change to an
 * option, a default or an exit status has to be made in both places.
 */
#include "help.h"

#include <cstdio>
#include <iterator>

namespace ekzip::cli {

namespace {

// This and the texts below are raw strings, printed byte for byte: line breaks, indentation and
// backslashes appear as they stand here. The text starts right after the opening parenthesis, so
// no blank line comes first, and its last line break ends the output. A closing parenthesis
// directly followed by a double quote would end the string early, so no wording may contain that
// pair. The commands are listed here by hand, apart from kCommands, and a new command needs an
// entry in both. Scripts can depend on the exit statuses, which the command texts below repeat for
// their own cases.
const char kGeneral[] = R"(Usage: ekzip COMMAND [options] ARGUMENTS...

Archives in the EkZip chunked format:
  zip [options] ARCHIVE FILESPEC...   pack files, patterns and folders
  unzip [options] ARCHIVE [MEMBER...] [-d FOLDER]
                                      restore an archive, or some of its files
  list [-v] [--json] ARCHIVE          show what an archive holds
  verify ARCHIVE                      check every entry without writing anything

Project archives, as the host application makes them:
  pack --type ezp|szp [-r] ARCHIVE PROJECT_FOLDER [NAME...]
  unpack --type ezp|szp ARCHIVE FOLDER
  clean PROJECT_FOLDER ARCHIVE SZP_BASENAME

An ARCHIVE of "-" is standard output for zip (never a terminal) and
standard input for unzip, list and verify: ekzip zip -r - proj | ekzip unzip -
zip writes to the pipe as it packs; an empty standard input is "no archive
on standard input" (exit status 3).

  ekzip help COMMAND   the options and details of one command
  ekzip --version      the version of this program

Exit status: 0 success; 1 the work failed (a file was left out or not
restored, verify found damage, a MEMBER matched nothing); 2 the command line
was wrong; 3 a file error on the archive itself (it is missing, cannot be
read or is not an EkZip archive, or no archive on standard input), another
file error (its path and cause are shown), running out of memory or another
error stopped the work. Messages go to standard error and name the file
concerned.
)";

// The path rules here rest on cli/file_spec.cpp. ToFileString adds the trailing separator by which
// a folder selects its contents, and LeadingParentParts separates the ".." cases: "../t/uni"
// counts 1, "../../t" counts 2, and "a/../b" gives nothing, the case of a ".." after a name. The
// values listed under --mode are powers of two and combine by adding: 9 is 1 + 8, ask before
// replacing and copy locked files. Note that -d means delete here but names the target folder in
// kUnzip, and that -x takes one FILESPEC each time.
const char kZip[] = R"(Usage: ekzip zip [options] ARCHIVE FILESPEC...
       ekzip zip -d [-q] [--sync] ARCHIVE MEMBER...

Packs the files that the FILESPECs select into ARCHIVE, replacing it when it
exists. A FILESPEC is a file, a pattern with *, ? and [...] in its last part
(quote it, so that the shell leaves it alone), or a folder: a folder selects
the files directly in it, or its whole tree with -r. The archive never packs
itself. Each file is stored under the path typed for it, relative to the
current folder, as zip and tar do: "zip -r p.ekz proj" stores proj\doc\b.txt,
and "cd proj && zip -r ../p.ekz ." stores doc\b.txt. An absolute FILESPEC is
stored without its leading separator (and drive); "/" is the root folder,
also in "/*.txt". Leading ".." parts are dropped, with a note, as tar does:
"zip -r p.ekz ../t/uni" stores t\uni\...; FILESPECs that climb by different
numbers of them, a ".." after a name, and an empty FILESPEC are refused. How
many .mdf and .ldf files (database and log files) were left out is told
once.

With -d the stored files that the MEMBERs name (as for unzip: a stored name
or a pattern, * across folders) are deleted from ARCHIVE: the other entries
are copied as they are stored, nothing compressed again, into a new archive
that replaces the old one as zip's does. A MEMBER that matches nothing, or
damage in ARCHIVE (as verify finds it), leaves it untouched, exit status 1.

Options:
  -d, --delete             delete the MEMBERs from ARCHIVE
  -r, --recurse            descend into subfolders; with -r a file name is a
                           pattern too and also selects files of that name below
  -x, --exclude FILESPEC   leave out what FILESPEC selects (after all FILESPECs;
                           may be given more than once); a pattern is matched
                           against each selected path as typed, * across
                           folders: -x '*.key', -x '*/GL/*'; one that leaves
                           out nothing is noted
  -j, --junk-paths         store bare file names, without folders; two files
                           of the same name stop the command before anything
                           is written
  -@, --names-stdin        read more FILESPECs from standard input, one a line
                           (find . -name '*.c' | ekzip zip -@ c.ekz)
      --null               with -@, the names are separated by NUL bytes, as
                           find -print0 writes them (names with line feeds)
      --copy-locked        pack a copy of a file that another program holds open
  -i, --ask                ask on the terminal before replacing ARCHIVE; without
                           a terminal the answer is No
  -q, --quiet              no progress line and no notes; files left out are
                           still named
      --sync               put the new archive on the disk before it replaces
                           the old one, so that a power loss keeps one of them
  -T, --threads N          work on N threads in all, this one counted
                           (default: one for each processor this process may
                           run on; 1 does all the work on one thread); the
                           archive is the same whatever N is
  -0 ... -9, --level N     compress at level N: 0 stores without compressing,
                           1 is the fastest, 9 the smallest (default: 6)
      --codec NAME         zlib (the default) or libdeflate, about twice as
                           fast at much the same size, where this build has
                           it; either archive is read the same way
  -u, --update             re-pack an existing ARCHIVE: what a file holds
                           unchanged is copied from it, not compressed again
                           (judged by its bytes, not by times); the archive is
                           the one zip without -u writes, so files that the
                           FILESPECs no longer select are dropped from it,
                           unlike zip's -u; not with an ARCHIVE of "-"
      --mode N             the engine's mode word itself, overriding -j, -i
                           and --copy-locked, names included: 1 ask before
                           replacing, 2 show messages, 4 folders relative to
                           the folder all files share, 8 copy locked files,
                           16 sync (--sync adds it)

An ARCHIVE of "-" writes the archive to standard output, which must not be
a terminal, as its entries are made: nothing is kept on the disk, and a
reader that stops early ends zip quietly (SIGPIPE). A FILESPEC that selects
nothing stops the command before anything is written. Exit status 1 when a
file could not be packed (it is named, with the cause).

An archive keeps each file's contents under its stored name and nothing
else: no modification times, no permission bits, no empty folders. Links
are followed: a link is stored as the file it leads to, a linked folder as
the files in it. Files whose names end in .mdf or .ldf (in any case) are
left out. unzip replaces existing files of the same names unless told
otherwise (see ekzip help unzip).
)";

// Unlike zip's -x, the one described here goes on taking arguments until the next option. In
// "unzip a.ekz -x '*.tmp' b.txt" the name b.txt is therefore a further PATTERN, not a MEMBER; to
// restore only b.txt it has to stand before -x. For the same reason both usage lines put the
// MEMBERs ahead of -x. The default for existing files depends on whether there is a terminal to
// ask, so a script that must keep its files has to pass -n. With -p the output carries file bytes
// alone, which is why messages are sent to standard error.
const char kUnzip[] = R"(Usage: ekzip unzip [-j] [-q] [-o|-n] ARCHIVE [MEMBER...] [-x PATTERN...]
                   [-d FOLDER]
       ekzip unzip -p ARCHIVE [MEMBER...] [-x PATTERN...]

Restores ARCHIVE into FOLDER (the current folder without -d), creating FOLDER
and the stored subfolders as needed. With MEMBERs, only the files they name
are restored: a MEMBER is a stored name or a pattern with *, ? and [...]
(quote it), matched against the whole stored name, * across folders ('*.txt',
'*/b.txt'), without regard to case, with / and \ alike; an empty MEMBER is
refused. Entries that would lead outside FOLDER are refused. An ARCHIVE of
"-" is read from standard input.

A file that already exists is replaced with -o, and also without -o or -n
when there is no terminal to ask; with -n it is kept. On a terminal the
default asks for each such file: yes, no, All (replace the rest), None (keep
the rest).

With -p the files' bytes go to standard output one after the other, in
archive order, and nothing is written to the disk; messages go to standard
error. Each chunk of a file is checked before its bytes are written, but
the bytes already written cannot be taken back: a file damaged after its
first chunk is cut short in the output, named on standard error, and the
exit status is 1.

Options:
  -d, --folder FOLDER       restore into FOLDER
  -p, --pipe                write the files' bytes to standard output
  -x, --exclude PATTERN...  leave out the stored files that a PATTERN matches,
                            as a MEMBER would; every argument after -x up to
                            the next option is a PATTERN: -x '*.tmp' '*.log'
  -j, --junk-paths          put every file directly into FOLDER, dropping
                            stored folders
  -o, --overwrite           replace existing files without asking
  -n, --never-overwrite     keep existing files; they are counted
  -q, --quiet               no progress line and no notes; failures are still
                            named
  -T, --threads N           inflate and write files on N threads in all,
                            this one counted (default: one for each
                            processor this process may run on; 1 does all
                            the work on one thread); files and messages are
                            the same whatever N is

The second operand is a MEMBER: the older form "unzip ARCHIVE FOLDER" is
retired; use -d FOLDER.

Exit status 1 when a MEMBER matches nothing or a file could not be restored
(each is named); 3 when the archive is missing, cannot be read or is not an
EkZip archive.
)";

// RunList and its Listing class carry out what is promised here. The table prints 0.0% whenever
// the compressed length is not below the length, while --json passes the signed share through: 2
// bytes stored as 10 show 0.0% in the table and a negative ratio in JSON. JSON rows carry the
// chunk count with or without -v. The note about an incomplete listing is part of the total line,
// so with --json only the message and the exit status tell of damage. A failed read is tested
// before damage, so status 3 wins when both occurred. The \r and \x1b below reach the reader as
// typed, not as control characters.
const char kList[] = R"(Usage: ekzip list [-v] [--json] ARCHIVE

Shows each stored file of ARCHIVE with its length, its compressed length,
the share that compression saved (0.0% for a file that grew, as tiny files
do; --json gives the signed share) and its name, then a total line. A file
larger than one mebibyte is stored in chunks; its line shows the whole
file. Names use this system's separator; control characters in them are
shown as escapes (\r, \x1b). Nothing is decompressed, and lines appear as
the archive is read. An ARCHIVE of "-" is read from standard input.

A damaged archive (a header cut short or unsound, a payload that runs past
the end of the archive) is listed up to the damage, which is named; the
file it cuts is not listed, the total line says the listing is incomplete,
and the exit status is 1, as for verify. A read of ARCHIVE that fails ends
the listing in the same way; it is named with its cause, and the exit status
is 3.

Options:
  -v, --verbose   also show how many chunks hold each file
      --json      one JSON object per file and line, for scripts:
                  {"name":...,"length":...,"compressed":...,"ratio":...,
                  "chunks":...}; no heading and no total
)";

// Other texts lean on this one: kList says its exit status for damage is the same as for verify,
// and the -d part of kZip defines damage as what verify finds. A change to what counts as damage
// here changes the meaning of those passages too. Damage and a failed read are kept apart: the
// first names an entry and gives 1, the second concerns the archive itself and gives 3.
const char kVerify[] = R"(Usage: ekzip verify [-T N] ARCHIVE

Decompresses every entry of ARCHIVE in memory and checks it against its
header: a payload that does not inflate, inflates to another length than
declared, or is cut short is named as a damaged entry; a read of ARCHIVE
that fails is named with its cause, and checking ends there. Nothing is
written.
An ARCHIVE of "-" is read from standard input.

Options:
  -T, --threads N           check on N threads in all, this one counted
                            (default: one for each processor this process
                            may run on; 1 does all the work on one thread)

Exit status 0 when every entry is sound, 1 when one is damaged, 2 for a
wrong command line, 3 when the archive is missing, cannot be read or is not
an EkZip archive (also no archive on standard input).
)";

// NAMEs have opposite meanings in the two types: for ezp they are what goes in, for szp what stays
// out. The szp rules apply in order, the "output" rule last, so it can bring back what the earlier
// ones removed: output/run.lck is left out as a lock file and then added again because its name
// has a dot. A file there without a dot, such as output/README, gets in only through the ordinary
// selection, which needs -r to reach it.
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

// FOLDER is the second operand here, whereas unzip reads its second operand as a MEMBER and takes
// the folder from -d. Status 0 also means that ARCHIVE is gone, so a caller that still needs it
// must copy it first; after any other status the command can be tried again on the same archive.
const char kUnpack[] = R"(Usage: ekzip unpack --type ezp|szp ARCHIVE FOLDER

Restores a project archive into FOLDER as the host application does, and
deletes ARCHIVE when every entry was restored; after a failure it stays.

  --type ezp   every file goes directly into FOLDER
  --type szp   the stored subfolders are recreated under FOLDER

Exit status 0 when the archive was restored (and so deleted), 3 when it is
missing or cannot be read, 1 otherwise.
)";

// SZP_BASENAME is given without its extension, which the command adds: "proj" stands for
// PROJECT_FOLDER/proj.szp. The warning about subfolders matters because only the last part of a
// stored name counts: an entry sub/a.txt deletes a.txt directly in PROJECT_FOLDER and leaves
// sub/a.txt where it is.
const char kClean[] = R"(Usage: ekzip clean PROJECT_FOLDER ARCHIVE SZP_BASENAME

Deletes from PROJECT_FOLDER every file that ARCHIVE lists, then every file
that the folder archive PROJECT_FOLDER/SZP_BASENAME.szp lists. Only files
directly in PROJECT_FOLDER are deleted: an entry stored in a subfolder
deletes the file of its name in PROJECT_FOLDER itself. The archives, the
folders and every file that no entry names stay. A missing archive is
skipped; exit status 1 when both are missing.
)";

// One row of the lookup table; both members point at constant strings that last as long as the
// program, so nothing is owned or freed.
struct CommandText {
    std::string_view name;
    const char* text;
};

// A command whose name is not in this table has no help as far as CommandHelp can tell. Names are
// unique, since the search stops at the first match; the order has no other effect.
constexpr CommandText kCommands[] = {
    {"zip", kZip},   {"unzip", kUnzip},   {"list", kList},   {"verify", kVerify},
    {"pack", kPack}, {"unpack", kUnpack}, {"clean", kClean},
};

} // namespace

const char* GeneralHelp() {
    return kGeneral;
}

// Compares the whole name, case included: "list" finds kList, while "List", "li" and an empty name
// find nothing.
const char* CommandHelp(std::string_view command) {
    for (const CommandText& entry : kCommands)
        if (entry.name == command)
            return entry.text;
    // Null lets a caller tell an unknown command from a known one, so test for it before using the
    // result as text.
    return nullptr;
}

// The command must be a name in kCommands, because the result of the lookup goes to fputs without
// a test for null. RunList meets this by passing the literal "list". The returned 0 lets a command
// end with "return PrintCommandHelp(...)" as its own exit status.
int PrintCommandHelp(std::string_view command) {
    // fputs adds no line break of its own and, unlike printf, gives no meaning to a percent sign,
    // so a text such as "0.0%" in kList needs no escaping.
    std::fputs(CommandHelp(command), stdout);
    return 0;
}

} // namespace ekzip::cli
