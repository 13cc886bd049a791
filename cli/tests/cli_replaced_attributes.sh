#!/usr/bin/env bash
# unzip -o over hidden and system files on Windows: the replacements keep
# those attributes, and say nothing about it.
#   cli_replaced_attributes.sh PROGRAM EMULATOR...
source "$(dirname "$0")/cli_test_lib.sh"

attributes() {
    "${EMULATOR[@]}" cmd /c attrib "$1" </dev/null | tr -d '\r' | cut -c1-12
}

mkdir -p proj
printf 'new hidden\n' >proj/hidden.txt
printf 'new system\n' >proj/system.txt
run 0 "zip the new files" ekzip zip -r p.ekz proj

mkdir -p ex/proj
echo old >ex/proj/hidden.txt
echo old >ex/proj/system.txt
"${EMULATOR[@]}" cmd /c attrib +h 'ex\proj\hidden.txt' </dev/null >/dev/null
"${EMULATOR[@]}" cmd /c attrib +s 'ex\proj\system.txt' </dev/null >/dev/null
hidden_before=$(attributes 'ex\proj\hidden.txt')
system_before=$(attributes 'ex\proj\system.txt')
[[ $hidden_before == *H* ]] || { echo "skip: the emulator keeps no hidden attribute"; exit 77; }

run 0 "unzip -o over hidden and system files" ekzip unzip -o p.ekz -d ex
expect_not_in err "could not be kept" "no note when the attributes are kept"
cmp -s proj/hidden.txt ex/proj/hidden.txt || fail "the hidden file was not replaced"
cmp -s proj/system.txt ex/proj/system.txt || fail "the system file was not replaced"
checks=$((checks + 2))
[ "$(attributes 'ex\proj\hidden.txt')" = "$hidden_before" ] ||
    fail "hidden.txt: $(attributes 'ex\proj\hidden.txt'), was $hidden_before"
[ "$(attributes 'ex\proj\system.txt')" = "$system_before" ] ||
    fail "system.txt: $(attributes 'ex\proj\system.txt'), was $system_before"

finish
