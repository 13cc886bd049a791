#!/usr/bin/env bash
# ekzip pack, unpack and clean: the project exports from a terminal.
# Usage: cli_project_exports.sh PROGRAM [EMULATOR...]
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh"

# A small project folder with the host's workbooks, lock files, archives and
# an output subfolder.
make_project() {
    rm -rf proj
    make_file proj/model.dat 3000
    make_file proj/notes.txt 800 text
    make_file "proj/Cost Basis Sheet.xlsx" 400
    make_file proj/ModelLinkSetup.xlsx 300
    make_file proj/model.lck 10
    make_file proj/prior.ezp 10
    make_file proj/prior.szp 10
    make_file proj/sub/deep.txt 50 text
    make_file proj/output/run1/result.csv 1500000 text
    make_file proj/output/run1/held.lck 10
    make_file proj/output/noext 10
}

# The stored names that `list` shows for ARCHIVE, one a line, sorted, with
# '/' for the system's separator.
stored_names() {
    ekzip list "$1" | tr -d '\r' | tr '\\' / | sed -n '3,$p' | sed '$d' | sed '$d' |
        sed -E 's/^ *[0-9]+ +[0-9]+ +-?[0-9.]+% +//' | sort
}

expect_names() {
    checks=$((checks + 1))
    local got
    got=$(stored_names "$1")
    [ "$got" = "$2" ] || fail "$3: stored names
$got
wanted
$2"
}

make_project
run 0 "pack ezp" ekzip pack --type ezp proj.ezp proj model.dat 'n*.txt'
expect_names proj.ezp "Cost Basis Sheet.xlsx
ModelLinkSetup.xlsx
model.dat
notes.txt" "a project archive holds the names and the two workbooks"

run 0 "pack szp" ekzip pack --type szp proj.szp proj/ notes.txt
expect_names proj.szp 'model.dat
output/run1/held.lck
output/run1/result.csv' "a folder archive leaves out names, locks, archives, workbooks"

run 0 "pack szp -r" ekzip pack --type szp -r deep.szp proj
expect_names deep.szp 'model.dat
notes.txt
output/noext
output/run1/held.lck
output/run1/result.csv
sub/deep.txt' "with -r a folder archive takes the whole tree"

run 0 "unpack szp" ekzip unpack --type szp deep.szp back
[ -e deep.szp ] && fail "unpack left the archive behind"
for f in model.dat notes.txt output/noext output/run1/result.csv sub/deep.txt; do
    cmp -s "proj/$f" "back/$f" || fail "unpack szp did not restore $f"
done

run 0 "unpack ezp" ekzip unpack --type ezp proj.ezp flat
[ -e proj.ezp ] && fail "unpack left the archive behind"
cmp -s "proj/Cost Basis Sheet.xlsx" "flat/Cost Basis Sheet.xlsx" || fail "unpack ezp lost a workbook"

run 3 "unpack a missing archive" ekzip unpack --type ezp proj.ezp flat
run 0 "pack szp to damage" ekzip pack --type szp broken.szp proj
read -r offset length < <(payload_of broken.szp 'model.dat')
flip_bytes broken.szp $((offset + length / 2)) 4
run 1 "unpack a damaged archive" ekzip unpack --type szp broken.szp dest
[ -e broken.szp ] || fail "a failed unpack deleted the archive"
# A file that cannot be restored (a folder stands in its place) fails the
# unpack too, and the archive stays.
run 0 "pack szp to block" ekzip pack --type szp blocked.szp proj
mkdir -p blocked/notes.txt/inside
run 1 "unpack into a blocked path" ekzip unpack --type szp blocked.szp blocked
expect_in err "notes.txt: not restored: a folder stands in its place (access denied, cause 5)" \
    "the file not restored is named, with the reason and the cause"
[ -e blocked.szp ] || fail "an unpack that could not restore a file deleted the archive"

# Two files of one name: a project archive keeps no folders, so it stores
# the first and names both. Unpacked without its folders, a folder archive
# that holds both keeps the first file, fails, and stays.
rm -rf twins
make_file twins/a/f.txt 100
make_file twins/b/f.txt 200
run 1 "pack two files of one name" ekzip pack --type ezp twins.ezp twins a/f.txt b/f.txt
expect_in err "b/f.txt" "the file left out is named"
expect_in err "a/f.txt, stored before it" "the file stored under the name is named"
expect_names twins.ezp "f.txt" "one file of the name is stored"
run 0 "pack both in a folder archive" ekzip pack --type szp -r twins.szp twins
run 1 "unpack both into one folder" ekzip unpack --type ezp twins.szp flat-twins
expect_in err "an earlier entry was restored to the same file" "the second file is named"
cmp -s twins/a/f.txt flat-twins/f.txt || fail "the first file of the name was not kept"
[ -e twins.szp ] || fail "an unpack that restored two files to one deleted the archive"

# clean deletes what the two archives list, only directly in the folder.
make_project
run 0 "pack ezp for clean" ekzip pack --type ezp proj.ezp proj model.dat
run 0 "pack szp for clean" ekzip pack --type szp proj/base.szp proj model.dat
run 0 "clean" ekzip clean proj proj.ezp base
for gone in model.dat notes.txt "Cost Basis Sheet.xlsx" ModelLinkSetup.xlsx; do
    [ -e "proj/$gone" ] && fail "clean left proj/$gone"
done
for kept in base.szp sub/deep.txt output/run1/result.csv model.lck prior.ezp; do
    [ -e "proj/$kept" ] || fail "clean deleted proj/$kept"
done
[ -e proj.ezp ] || fail "clean deleted the archive"
run 1 "clean without archives" ekzip clean proj none.ezp none

finish
