#!/usr/bin/env bash
# ekzip zip, unzip, list and verify on a real folder tree, and the command's
# exit statuses. Usage: cli_end_to_end.sh PROGRAM [EMULATOR...]
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh"

# The tree: text and binary files, empty ones, the sizes around one chunk
# and a file of several chunks, names with spaces and non-ASCII letters.
make_file tree/text.txt 20000 text
make_file tree/binary.bin 70000
: >tree/empty.txt
make_file tree/sub/exactly_one_chunk.bin 1048576
make_file tree/sub/one_chunk_and_a_byte.bin 1048577
make_file "tree/sub/deeper/several chunks.dat" 5242883
make_file "tree/with space/café déjà.txt" 3000 text
make_file tree/docs/readme.txt 9000 text
make_file tree/docs/notes.md 500 text
: >tree/docs/empty.md
# A name that is no UTF-8 at all: only natively, Wine cannot carry it.
[ "$UNDER_EMULATOR" = 0 ] && make_file "tree/sub/raw-"$'\xe9\xff'"-bytes.txt" 700 text
files_in_tree=$(find tree -type f | wc -l)

# ---- the round trip ---------------------------------------------------------
run 0 "zip -r" ekzip zip -r out.ezp tree
run 0 "unzip into another folder" ekzip unzip out.ezp -d restored
expect_same_tree tree restored/tree "unzip gives back the same bytes"
run 0 "unzip into the current folder" bash -c 'mkdir here && cd here && "$@" unzip ../out.ezp' \
    - "${EMULATOR[@]}" "$PROGRAM"
expect_same_tree tree here/tree "unzip without FOLDER"

run 0 "verify a sound archive" ekzip verify out.ezp
expect_in out "OK, $files_in_tree files" "verify counts the files"
[ -s err ] && fail "verify of a sound archive wrote to stderr: $(cat err)"
mkdir -p blocked/tree/text.txt/inside
run 1 "unzip into a blocked path" ekzip unzip out.ezp -d blocked
expect_in err "text.txt" "unzip names the file it could not restore"

run 0 "list" ekzip list out.ezp
expect_in out "tree${S}docs${S}readme.txt" "list names entries with their folders"
expect_in out "tree${S}sub${S}one_chunk_and_a_byte.bin" "list shows a chunked file"
expect_in out "$files_in_tree files" "list ends with a total line"
[ "$(grep -c '##' out)" -eq 0 ] || fail "list shows chunk suffixes"

# ---- damage -----------------------------------------------------------------
cp out.ezp damaged.ezp
read -r offset length < <(payload_of damaged.ezp 'docs\readme.txt')
flip_bytes damaged.ezp $((offset + length / 2)) 4
run 1 "verify a damaged archive" ekzip verify damaged.ezp
expect_in err 'readme.txt' "verify names the damaged entry"
expect_not_in err 'notes.md' "verify names only the damaged entry"
run 3 "verify a missing archive" ekzip verify nothing.ezp

# ---- selection ----------------------------------------------------------------
# The folder is spelt otherwise than the FILESPEC: exclusion still hits.
run 0 "zip with -x" ekzip zip -r excluded.ezp tree -x 'tree/*.bin' --exclude ./tree/docs
run 0 "list after -x" ekzip list excluded.ezp
expect_not_in out '.bin' "-x of a pattern leaves those files out"
expect_not_in out 'readme.txt' "-x of a folder leaves its files out"
expect_in out 'several chunks.dat' "-x keeps the rest"

run 0 "a folder without trailing separator" ekzip zip without.ezp tree/docs
run 0 "list it" ekzip list without.ezp
cp out without.list
run 0 "the same folder with one" ekzip zip with.ezp tree/docs/
run 0 "list it" ekzip list with.ezp
cmp -s out without.list || fail "a folder without a separator selects other files than with one"
expect_in without.list "readme.txt" "a folder FILESPEC selects the folder's files"
expect_in without.list "3 files" "a folder FILESPEC selects the folder's files"

mkdir self && cp tree/text.txt self/
run 0 "zip the archive's own folder" bash -c 'cd self && "$@" zip -r self.ezp . && "$@" zip -r self.ezp .' \
    - "${EMULATOR[@]}" "$PROGRAM"
cp err self.err
run 0 "list it" ekzip list self/self.ezp
expect_not_in out 'self.ezp' "the archive never packs itself"
expect_not_in self.err 'error' "the archive is not even tried as a file to pack"
expect_in out '1 file' "the archive's folder is packed"

# Stored names by mode: -j drops folders, --mode overrides the flags.
for mode_case in "-j|bare" "--mode 0|bare" "-j --mode 6|relative" "-q|relative"; do
    flags=${mode_case%|*} want=${mode_case#*|}
    # shellcheck disable=SC2086
    run 0 "zip $flags" ekzip zip $flags -r "mode.ezp" tree/sub
    run 0 "list after zip $flags" ekzip list mode.ezp
    if [ "$want" = bare ]; then
        expect_not_in out "deeper${S}" "zip $flags stores bare names"
    else
        expect_in out "deeper${S}several chunks.dat" "zip $flags stores relative folders"
    fi
done

# ---- failures -----------------------------------------------------------------
cp out.ezp kept.ezp
run 1 "a FILESPEC that selects nothing" ekzip zip kept.ezp tree/text.txt no-such-file
expect_in err "no-such-file" "the missing FILESPEC is named"
cmp -s out.ezp kept.ezp || fail "a missing FILESPEC changed the archive"
run 1 "a pattern that matches nothing" ekzip zip new.ezp 'tree/*.nothing'
[ -e new.ezp ] && fail "a missing FILESPEC created an archive"
run 1 "exclusions that leave nothing" ekzip zip kept.ezp tree/text.txt -x tree/text.txt
cmp -s out.ezp kept.ezp || fail "an empty selection changed the archive"

run 3 "an archive that cannot be created" ekzip zip tree/text.txt/x.ezp tree/empty.txt
expect_in err "x.ezp" "the file error shows the path"
expect_in err "(cause " "the file error shows the cause"

run 3 "unzip a missing archive" ekzip unzip nothing.ezp dest
expect_in err "nothing.ezp" "unzip says which archive is missing"
run 3 "unzip -q a missing archive" ekzip unzip -q nothing.ezp -d dest
expect_in err "nothing.ezp: no such archive" "unzip -q still names what failed"
[ -e dest ] && fail "unzip of a missing archive made its folder"
printf 'root:x:0:0:root:/root:/bin/sh\ndaemon:x:1:1::/:/bin/false\n' >passwd.txt
for command in "unzip passwd.txt -d notmade" "list passwd.txt" "verify passwd.txt"; do
    # shellcheck disable=SC2086
    run 3 "$command: not an archive" ekzip $command
    expect_in err "not an EkZip archive" "$command refuses a file that is not an archive"
done
[ -e notmade ] && fail "unzip of a file that is not an archive made its folder"

# -i without a terminal: the answer is No, and the command says so.
if command -v setsid >/dev/null; then
    cp out.ezp asked.ezp
    run 0 "zip -i without a terminal" setsid -w "${EMULATOR[@]}" "$PROGRAM" zip -i asked.ezp tree/empty.txt
    expect_in err "answering No" "zip -i says it could not ask"
    cmp -s out.ezp asked.ezp || fail "zip -i without a terminal replaced the archive"
fi
# -i on a terminal, answered yes (script gives the command a terminal).
if [ "$UNDER_EMULATOR" = 0 ] && command -v script >/dev/null && command -v setsid >/dev/null; then
    cp out.ezp asked.ezp
    checks=$((checks + 1))
    printf 'y\n' | setsid -w script -qec "'$PROGRAM' zip -i asked.ezp tree/empty.txt" /dev/null >tty.txt 2>&1
    expect_in tty.txt "Do you want to overwrite it?" "zip -i asks on the terminal"
    run 0 "list after yes" ekzip list asked.ezp
    expect_in out "1 file" "the answer yes replaced the archive"
fi

# ---- usage --------------------------------------------------------------------
while IFS= read -r line; do
    # shellcheck disable=SC2086
    run 2 "usage error: ekzip $line" ekzip $line
    expect_in err "ekzip: " "usage error: ekzip $line explains itself"
done <<'CASES'

bogus
zip
zip a.ezp
zip --nope a.ezp tree
zip --mode six a.ezp tree
zip -x
unzip
unzip -o -n a.ezp
unzip a.ezp -d
list
list --bogus a.ezp
verify a.ezp b.ezp
help bogus
pack a.ezp tree
pack --type zip a.ezp tree
unpack --type ezp a.ezp
clean tree a.ezp
CASES

run 0 "--version" ekzip --version
expect_in out "ekzip " "--version names the program"
run 0 "--help" ekzip --help
expect_in out "Usage: ekzip COMMAND" "--help shows the overview"
for command in zip unzip list verify pack unpack clean; do
    run 0 "help $command" ekzip help $command
    expect_in out "Usage: ekzip $command" "help $command"
    run 0 "$command --help" ekzip $command --help
    expect_in out "Usage: ekzip $command" "$command --help"
done

finish
