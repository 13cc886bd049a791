#!/usr/bin/env bash
# ekzip as people used to zip, unzip and tar expect it: names stored as
# typed, members and -d on unzip, existing files kept or replaced, list by
# whole files, and messages that name the file and say why.
# Usage: cli_zip_habits.sh PROGRAM [EMULATOR...]
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh"

make_file proj/top.txt 300 text
make_file proj/doc/b.txt 500 text
make_file proj/doc/c.md 200 text
make_file proj/big.bin 2621445 # two whole chunks and a part
make_file other/top.txt 100 text

# The names that list shows, one a line, with '/' for the separator.
names_of() {
    ekzip list "$1" | tr -d '\r' | sed -n '3,$p' | sed '$d' | sed '$d' |
        sed -E 's/^ *[0-9]+ +[0-9]+ +-?[0-9.]+% +//' | tr '\\' / | sort | paste -sd ' '
}

# ---- names as typed -------------------------------------------------------------
# Where the command runs | its arguments | the names stored.
while IFS='|' read -r folder args want; do
    rm -f "$SCRATCH/names.ezp"
    # shellcheck disable=SC2086
    run 0 "zip $args in $folder" bash -c 'cd "$1" && shift && "$@"' - "$folder" \
        "${EMULATOR[@]}" "$PROGRAM" zip $args
    got=$(names_of names.ezp)
    checks=$((checks + 1))
    [ "$got" = "$want" ] || fail "zip $args in $folder stores '$got', wanted '$want'"
done <<CASES
.|-r names.ezp proj|proj/big.bin proj/doc/b.txt proj/doc/c.md proj/top.txt
proj|-r ../names.ezp .|big.bin doc/b.txt doc/c.md top.txt
.|-r names.ezp ./proj/doc/|proj/doc/b.txt proj/doc/c.md
.|names.ezp proj/doc/b.txt other/top.txt|other/top.txt proj/doc/b.txt
proj/doc|../../names.ezp b.txt|b.txt
.|-j names.ezp proj/doc/b.txt|b.txt
CASES
if [ "$UNDER_EMULATOR" = 1 ]; then
    run 0 "zip with backslashes typed" ekzip zip -r names.ezp 'proj\doc'
    [ "$(names_of names.ezp)" = "proj/doc/b.txt proj/doc/c.md" ] ||
        fail "a FILESPEC typed with backslashes stores $(names_of names.ezp)"
fi

# An absolute FILESPEC loses its root, with a note; under Windows a drive.
if [ "$UNDER_EMULATOR" = 1 ]; then
    absolute="Z:${SCRATCH//\//\\}\\proj\\doc"
else
    absolute="$SCRATCH/proj/doc"
fi
run 0 "zip an absolute FILESPEC" ekzip zip abs.ezp "$absolute"
expect_in err "without their leading separator" "an absolute FILESPEC is noted"
[ "$(names_of abs.ezp)" = "${SCRATCH#/}/proj/doc/b.txt ${SCRATCH#/}/proj/doc/c.md" ] ||
    fail "an absolute FILESPEC stores $(names_of abs.ezp)"

# Leading ".." parts are dropped, with a note, as tar does.
# Where the command runs | its FILESPECs | the names stored.
while IFS='|' read -r folder args want; do
    rm -f "$SCRATCH/up.ezp"
    # shellcheck disable=SC2086
    run 0 "zip $args in $folder" bash -c 'cd "$1" && shift && "$@"' - "$folder" \
        "${EMULATOR[@]}" "$PROGRAM" zip -r "$SCRATCH/up.ezp" $args
    expect_in err "without their leading '..' parts" "zip $args notes the dropped '..'"
    checks=$((checks + 1))
    [ "$(names_of up.ezp)" = "$want" ] || fail "zip $args in $folder stores '$(names_of up.ezp)'"
done <<'CASES'
proj|../other/top.txt|other/top.txt
proj/doc|../../other ./../../proj/doc/c.md|other/top.txt proj/doc/c.md
proj/doc|..|big.bin doc/b.txt doc/c.md top.txt
CASES
# A ".." after a name, or FILESPECs that climb by different numbers of them.
for args in "proj/../other/top.txt" "../other ../../x"; do
    # shellcheck disable=SC2086
    run 2 "zip $args" bash -c 'cd proj && shift && "$@"' - - "${EMULATOR[@]}" "$PROGRAM" \
        zip ../refused.ezp $args
    expect_in err "'..' part" "the refusal of $args says why"
done
[ -e refused.ezp ] && fail "a refused FILESPEC wrote an archive"

# "/" and "//" name the root folder, never the current one, and so does
# the folder of a pattern there.
make_file here/only-here.txt 10 text
root_file=$(find / -maxdepth 1 -type f -readable 2>/dev/null | head -n 1)
for root in / // '/only-here*'; do
    rm -f root.ezp
    checks=$((checks + 1))
    (cd here && ekzip zip ../root.ezp "$root") >out 2>err
    got=$(names_of root.ezp 2>/dev/null)
    case " $got " in *only-here.txt*) fail "zip A $root packed the current folder: $got" ;; esac
    if [ -n "$root_file" ] && [ "$root" != '/only-here*' ]; then
        case " $got " in
        *" ${root_file#/} "*) ;;
        *) fail "zip A $root does not store ${root_file#/}: '$got' $(cat err)" ;;
        esac
    fi
done

# An empty FILESPEC, -x pattern or MEMBER would select everything.
while IFS='|' read -r what args; do
    eval "set -- $args"
    run 2 "an empty $what" ekzip "$@"
    expect_in err "an empty $what names nothing" "the refusal of an empty $what says why"
done <<'CASES'
FILESPEC|zip empty.ezp ""
-x pattern|zip empty.ezp proj -x ""
MEMBER|unzip nowhere.ezp ""
CASES
[ -e empty.ezp ] && fail "an empty operand wrote an archive"

# The finding: unzip of a packed folder scatters nothing in the current folder.
run 0 "zip a folder" ekzip zip -r p.ezp proj
mkdir fresh
run 0 "unzip in a fresh folder" bash -c 'cd fresh && "$@" unzip ../p.ezp' - "${EMULATOR[@]}" "$PROGRAM"
[ "$(ls fresh)" = proj ] || fail "unzip put $(ls fresh | head -c 200) in the current folder"
expect_same_tree proj fresh/proj "a packed folder comes back under its own name"

# -j with two files of one name: refused before anything is written.
cp p.ezp kept.ezp
run 1 "zip -j with a name twice" ekzip zip -j kept.ezp proj/top.txt other/top.txt
expect_in err "proj${S}top.txt and other${S}top.txt would both be stored as top.txt" \
    "the clash names both files"
cmp -s p.ezp kept.ezp || fail "a refused -j changed the archive"

# ---- zip -@: FILESPECs from standard input --------------------------------------
# How the names are sent | zip's options | the names stored.
while IFS='|' read -r names options want; do
    rm -f at.ezp
    # shellcheck disable=SC2086
    run 0 "zip $options from '$names'" bash -c 'printf "$0" | "$@"' "$names" \
        "${EMULATOR[@]}" "$PROGRAM" zip at.ezp $options
    checks=$((checks + 1))
    [ "$(names_of at.ezp)" = "$want" ] || fail "zip $options from '$names' stores '$(names_of at.ezp)'"
done <<'CASES'
proj/top.txt\nproj/doc/c.md\n|-@|proj/doc/c.md proj/top.txt
proj/top.txt\r\n\nproj/doc\n|-@ other/top.txt|other/top.txt proj/doc/b.txt proj/doc/c.md proj/top.txt
proj/doc/b.txt\0proj/doc/c.md|-@ --null|proj/doc/b.txt proj/doc/c.md
proj/doc\0|-@ --null -x *.md|proj/doc/b.txt
CASES
run 2 "zip -@ with nothing on standard input" ekzip zip -@ at-none.ezp
run 2 "--null without -@" ekzip zip --null at-none.ezp proj
[ -e at-none.ezp ] && fail "a refused -@ wrote an archive"

# ---- unzip MEMBER... -d FOLDER ------------------------------------------------------
# Members | the files restored below the folder.
n=0
while IFS='|' read -r members want; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    run 0 "unzip $members" ekzip unzip p.ezp $members -d "m$n"
    got=$(cd "m$n" && find . -type f | sed 's|^\./||' | sort | paste -sd ' ')
    checks=$((checks + 1))
    [ "$got" = "$want" ] || fail "unzip $members restores '$got', wanted '$want'"
done <<'CASES'
proj/doc/b.txt|proj/doc/b.txt
proj\doc\b.txt|proj/doc/b.txt
*.md|proj/doc/c.md
proj/doc/*|proj/doc/b.txt proj/doc/c.md
PROJ/TOP.TXT proj/big.bin|proj/big.bin proj/top.txt
-j proj/doc/b.txt|b.txt
-x *.bin *.md|proj/doc/b.txt proj/top.txt
proj/doc/* -x PROJ\DOC\C.MD|proj/doc/b.txt
-x proj/doc/* -j|big.bin top.txt
-x *.md -x proj/big.bin|proj/doc/b.txt proj/top.txt
--exclude=*.txt --exclude *.bin|proj/doc/c.md
CASES
cmp -s proj/big.bin m5/proj/big.bin || fail "a chunked member comes back whole"

run 1 "a member that matches nothing" ekzip unzip p.ezp nothing.txt proj/top.txt -d m7
expect_in err "nothing.txt: no such member in p.ezp" "the unmatched member is named"
[ -f m7/proj/top.txt ] || fail "the members that match are still restored"
run 0 "an -x that leaves out nothing" ekzip unzip p.ezp -x '*.none' -d m8
expect_in err "-x *.none: no member to leave out matches it" "an unused -x is noted"
run 0 "unzip -p -x" ekzip unzip -p p.ezp 'proj/doc/*' -x '*.md'
cmp -s out proj/doc/b.txt || fail "unzip -p -x writes other bytes than the file left"
run 2 "-x without a pattern" ekzip unzip p.ezp -x
mkdir old-form
run 1 "the retired FOLDER operand" ekzip unzip p.ezp old-form
expect_in err "use -d old-form" "the retired form is explained"
[ -z "$(ls old-form)" ] || fail "the retired form restored into the folder"
# A MEMBER that matches nothing and looks like a folder gets the -d hint.
# The MEMBERs | the one hinted at, or "-" for none.
while IFS='|' read -r members hinted; do
    # shellcheck disable=SC2086
    run 1 "unzip p.ezp $members" ekzip unzip p.ezp $members
    if [ "$hinted" = - ]; then
        expect_not_in err "use -d" "unzip $members gives no -d hint"
    else
        expect_in err "$hinted: no such member in p.ezp (to restore into a folder, use -d $hinted)" \
            "unzip $members hints at -d"
    fi
done <<'CASES'
../r/dest|../r/dest
nothing.txt ./dest|./dest
dest/|dest/
nothing.txt old-form|old-form
nothing.txt|-
CASES
[ -e r ] || [ -e dest ] && fail "an unmatched MEMBER made a folder"
run 0 "help unzip" ekzip help unzip
expect_in out "retired" "help unzip says the FOLDER operand is retired"

# ---- existing files: -o, -n, and the default ------------------------------------------
run 0 "unzip to have files" ekzip unzip p.ezp -d ex
echo changed >ex/proj/top.txt
echo changed >ex/proj/doc/b.txt
run 0 "unzip -n" ekzip unzip -n p.ezp -d ex
expect_in err "proj${S}top.txt: exists, kept" "-n tells each kept file"
expect_in err "4 existing files kept" "-n counts the kept files"
[ "$(cat ex/proj/top.txt)" = changed ] || fail "-n replaced a file"
run 0 "unzip -n -q" ekzip unzip -n -q p.ezp -d ex
[ -s err ] && fail "unzip -n -q still told: $(cat err)"
run 0 "unzip without a terminal replaces" ekzip unzip p.ezp proj/top.txt -d ex
cmp -s proj/top.txt ex/proj/top.txt || fail "the default without a terminal did not replace"
run 0 "unzip -o" ekzip unzip -o p.ezp -d ex
cmp -s proj/doc/b.txt ex/proj/doc/b.txt || fail "-o did not replace"

# On a terminal (script gives one): n for the first file in archive order
# (big.bin), A for the rest.
if [ "$UNDER_EMULATOR" = 0 ] && command -v script >/dev/null; then
    echo changed >ex/proj/big.bin
    echo changed >ex/proj/top.txt
    checks=$((checks + 1))
    printf 'n\nA\n' | script -qec "'$PROGRAM' unzip p.ezp -d ex" /dev/null >tty.txt 2>&1
    expect_in tty.txt "replace ex${S}proj${S}big.bin? [y]es, [n]o, [A]ll, [N]one" "unzip asks on a terminal"
    [ "$(cat ex/proj/big.bin)" = changed ] || fail "the answer n replaced the file"
    cmp -s proj/top.txt ex/proj/top.txt || fail "the answer A did not replace the rest"
    [ "$(grep -o 'replace ' tty.txt | wc -l)" -eq 2 ] || fail "A still asked: $(cat tty.txt)"
fi

# ---- patterns as a shell matches them --------------------------------------------
# -x, FILESPEC patterns and MEMBERs backtrack ("*.key" takes every key, however
# many dots it has), know [sets], take either separator, and in -x and MEMBERs
# '*' crosses folders.
make_file k/server.prod.key 40
make_file k/a.b.txt 30 text
make_file k/b.txt 30 text
make_file 'k/data[1].txt' 30 text
make_file k/GL/x.c 30 text
make_file k/sub/GL/y.c 30 text
make_file k/sub/b.txt 30 text
sorted_names() { names_of "$1" | tr ' ' '\n' | LC_ALL=C sort | paste -sd ' '; }
# zip's arguments | the names stored.
set -f # the patterns are the program's to expand, not this shell's
while IFS='|' read -r args want; do
    rm -f pk.ezp
    # shellcheck disable=SC2086
    run 0 "zip $args" ekzip zip pk.ezp $args
    got=$(sorted_names pk.ezp)
    checks=$((checks + 1))
    [ "$got" = "$want" ] || fail "zip $args stores '$got', wanted '$want'"
done <<'CASES'
-r k -x *.key|k/GL/x.c k/a.b.txt k/b.txt k/data[1].txt k/sub/GL/y.c k/sub/b.txt
-r k -x */GL/*|k/a.b.txt k/b.txt k/data[1].txt k/server.prod.key k/sub/b.txt
-r k -x k\sub\* -x *[1]*|k/GL/x.c k/a.b.txt k/b.txt k/server.prod.key
k/*.prod.key|k/server.prod.key
-r k/*b.txt|k/a.b.txt k/b.txt k/sub/b.txt
k/[ab]*.txt k/GL/?.c|k/GL/x.c k/a.b.txt k/b.txt
k/data[1].txt|k/data[1].txt
CASES
set +f
run 0 "zip -x of a pattern that matches nothing" ekzip zip -r pk.ezp k -x '*.nothing'
expect_in err "-x *.nothing: no file to leave out matches it" "an -x that leaves out nothing is noted"
run 1 "zip of a pattern that matches nothing" ekzip zip pk.ezp 'k/*.nothing'
expect_in err "no file matches" "a FILESPEC pattern that matches nothing is named"

run 0 "zip the pattern tree" ekzip zip -r pk.ezp k
# MEMBERs | the files restored.
n=0
set -f
while IFS='|' read -r members want; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    run 0 "unzip $members" ekzip unzip pk.ezp $members -d "pm$n"
    got=$(cd "pm$n" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | paste -sd ' ')
    checks=$((checks + 1))
    [ "$got" = "$want" ] || fail "unzip $members restores '$got', wanted '$want'"
done <<'CASES'
*.txt|k/a.b.txt k/b.txt k/data[1].txt k/sub/b.txt
*/b.txt|k/b.txt k/sub/b.txt
k/*/y.c k\?.txt|k/b.txt k/sub/GL/y.c
k/data[1].txt *.KEY|k/data[1].txt k/server.prod.key
CASES
set +f
run 1 "unzip of a pattern that matches nothing" ekzip unzip pk.ezp '*.nothing' k/b.txt -d pm0
expect_in err "*.nothing: no such member in pk.ezp" "the unmatched pattern is named"
[ -f pm0/k/b.txt ] || fail "the members that match are still restored"

# ---- list by whole files --------------------------------------------------------------
run 0 "list" ekzip list p.ezp
expect_in out "     2621445  " "a chunked file shows its whole length"
expect_in out "proj${S}big.bin" "names with the system's separator"
[ "$(grep -c 'big.bin' out)" -eq 1 ] || fail "a chunked file takes more than one line"
total=$((2621445 + 300 + 500 + 200))
expect_in out "$(printf '%12d' $total)" "the total sums whole files"
expect_in out "4 files" "the total counts files"
run 0 "list -v" ekzip list -v p.ezp
expect_in out "Chunks" "-v heads the chunk column"
tr -d '\r' <out | grep -q ' 3  proj.big\.bin$' || fail "-v shows 3 chunks for the big file: $(cat out)"
run 0 "list --json" ekzip list --json p.ezp
[ "$(wc -l <out)" -eq 4 ] || fail "--json gives one line per file: $(cat out)"
expect_in out '"length":2621445,' "--json has the whole length"
expect_in out '"chunks":3}' "--json has the chunk count"
expect_in out "{\"name\":\"proj${S//\\/\\\\}doc${S//\\/\\\\}b.txt\"" "--json names the file"
# A tiny file grows by the stream's few bytes: the table shows 0.0% saved,
# --json the signed share.
make_file tiny/t.txt 2 text
ekzip zip tiny.ezp tiny/t.txt >/dev/null 2>&1
run 0 "list -v of a tiny file" ekzip list -v tiny.ezp
tr -d '\r' <out | grep -Eq '^ +2 +[0-9]+ +0\.0%  +1  tiny.t\.txt$' ||
    fail "a tiny file's ratio is not 0.0%: $(cat out)"
run 0 "list --json of a tiny file" ekzip list --json tiny.ezp
expect_in out '"ratio":-' "--json keeps the signed share"

# An archive cut inside a payload is damage to list as to verify, from a
# file and from a pipe: the cut file is named, not listed, and the total
# says the listing is incomplete.
read -r offset length < <(payload_of p.ezp 'proj\big.bin')
head -c $((offset + 1000)) p.ezp >cut.ezp
for how in file pipe; do
    if [ "$how" = file ]; then
        run 1 "list a cut archive" ekzip list cut.ezp
    else
        run 1 "list a cut archive from a pipe" bash -c '"$@" list - <cut.ezp' - \
            "${EMULATOR[@]}" "$PROGRAM"
    fi
    expect_in err "damaged entry proj\big.bin##0##: payload cut short" "list of a $how names the cut"
    expect_in out "listing incomplete" "the total of a cut $how says it is incomplete"
    expect_not_in out "big.bin" "list of a $how does not list the cut file"
done
# Rows and messages keep their order in one stream: the message about the
# cut comes after the rows read before it and before the total.
ekzip list cut.ezp >both 2>&1 </dev/null
order=$(tr -d '\r' <both | awk '/^-----/ && !rule { rule = NR } /payload cut short/ { cut = NR }
    /listing incomplete/ { total = NR } END { print (rule && rule < cut && cut < total) }')
[ "$order" = 1 ] || fail "list keeps rows and messages in order in one stream: $(cat both)"
# Cut in the last file: every row before the cut comes before its message.
read -r offset length < <(payload_of p.ezp 'proj\top.txt')
head -c $((offset + 1)) p.ezp >cut-last.ezp
ekzip list cut-last.ezp >both 2>&1 </dev/null
order=$(tr -d '\r' <both | awk '/%  / && !/listing incomplete/ { rows++; last_row = NR }
    /payload cut short/ { cut = NR } /listing incomplete/ { total = NR }
    END { print (rows == 3 && last_row < cut && cut < total) }')
[ "$order" = 1 ] || fail "list tells a cut after the rows read before it: $(cat both)"

# Names with control characters are shown escaped, never obeyed, whether
# the name is listed or refused (Windows names cannot hold them).
if [ "$UNDER_EMULATOR" = 0 ]; then
    make_file $'odd/cr\rname.txt' 10 text
    make_file $'odd/esc\x1b[31mred.txt' 10 text
    make_file 'odd/say "hi".txt' 10 text
    checks=$((checks + 1))
    { ekzip zip -r odd.ezp odd && ekzip list odd.ezp; } >out 2>err
    cat out err >shown
    expect_in shown 'odd/cr\rname.txt' "a carriage return is shown as \\r"
    expect_in shown 'odd/esc\x1b[31mred.txt' "an escape is shown as \\x1b"
    ! grep -q $'[\r\x1b]' shown || fail "a control character reached the terminal: $(cat -A shown)"
    run 0 "list --json" ekzip list --json odd.ezp
    expect_in out '"odd/say \"hi\".txt"' "--json escapes a quote"
fi

# ---- messages -----------------------------------------------------------------------------
# No archive to work on is a file error on the archive itself: exit 3, for
# every command that reads one.
printf 'not an archive\n' >text.ezp
cp p.ezp unreadable.ezp
chmod 000 unreadable.ezp
can_deny=$([ "$UNDER_EMULATOR" = 0 ] && ! cat unreadable.ezp >/dev/null 2>&1 && echo 1 || echo 0)
# The command | the operands after the archive.
while IFS='|' read -r command after; do
    for said in "nothing.ezp: no such archive" "text.ezp: not an EkZip archive" \
        "unreadable.ezp: cannot be read"; do
        archive=${said%%:*}
        [ "$archive" = unreadable.ezp ] && [ "$can_deny" = 0 ] && continue
        # shellcheck disable=SC2086
        run 3 "$command of $archive" ekzip $command $archive $after
        expect_in err "ekzip: $said" "$command of $archive says why"
    done
done <<'CASES'
unzip|
unzip -p|proj/top.txt
list|
verify|
zip -d|proj/top.txt
CASES
chmod 600 unreadable.ezp
run 2 "help of no command" ekzip help foo
expect_in err "'foo' is not a command" "help foo says foo is not a command"
for flag in --help -h; do
    run 0 "ekzip $flag" ekzip $flag
    expect_in out "Usage: ekzip COMMAND" "ekzip $flag"
done
run 0 "ekzip --version" ekzip --version
run 0 "help zip" ekzip help zip
expect_in out ".mdf or .ldf" "help zip tells the database rule"

# A file that cannot be read is named with the cause in words, also under
# -q, and the exit is 1; the database rule is told once with a count.
if [ "$UNDER_EMULATOR" = 0 ]; then
    mkdir loss
    ln -s nowhere loss/broken
    make_file loss/fine.txt 10 text
    make_file loss/data.mdf 10 text
    make_file loss/log.LDF 10 text
    run 1 "zip with a dangling link" ekzip zip -r loss.ezp loss
    expect_in err "loss/broken: not packed: no such file (file not found, cause 2)" "the lost file is named in words"
    expect_not_in err "Zip file" "the library's own text is not shown"
    expect_in err "2 database files (.mdf, .ldf) not packed" "the database rule is told once"
    [ "$(grep -c 'database' err)" -eq 1 ] || fail "the database rule is told more than once"
    run 1 "zip -q with a dangling link" ekzip zip -q -r loss.ezp loss
    expect_in err "loss/broken: not packed" "-q still names the lost file"
    expect_not_in err "database" "-q silences the database note"
fi

# A damaged entry on unzip: the file is named, the exit is 1.
cp p.ezp damaged.ezp
read -r offset length < <(payload_of damaged.ezp 'proj\doc\b.txt')
flip_bytes damaged.ezp $((offset + length / 2)) 4
run 1 "unzip a damaged archive" ekzip unzip damaged.ezp -d dmg
expect_in err "proj${S}doc${S}b.txt: not restored" "the file not restored is named"
expect_not_in err "Warning:" "the library's project warning is not shown"

# ---- zip -u: a re-pack that copies what did not change -------------------------
make_file upd/keep.txt 3000 text
make_file upd/gone.txt 100 text
make_file upd/big.bin 2500000
run 0 "zip before an update" ekzip zip -q -r u.ezp upd
make_file upd/new.txt 200 text
rm upd/gone.txt
flip_bytes upd/big.bin 1500000 1
run 0 "zip -u" ekzip zip -q -u -r u.ezp upd
run 0 "the same tree packed afresh" ekzip zip -q -r fresh-u.ezp upd
cmp -s u.ezp fresh-u.ezp || fail "zip -u writes another archive than a fresh zip"
run 0 "zip -u of an archive not there yet" ekzip zip -q -u -r u-new.ezp upd
cmp -s u-new.ezp fresh-u.ezp || fail "zip -u of a new archive writes another than zip"
run 2 "zip -u to standard output" ekzip zip -u - upd
expect_in err "-u updates an ARCHIVE file" "zip -u - is refused"

# ---- unzip -p: the files' bytes to standard output, nothing on the disk ------
# Members | the files whose bytes come out, in archive order.
mkdir piped && cd piped || exit 1
while IFS='|' read -r members files; do
    # shellcheck disable=SC2086
    run 0 "unzip -p $members" ekzip unzip -p ../p.ezp $members
    (cd .. && cat $files) >want.bin
    cmp -s out want.bin || fail "unzip -p $members writes other bytes than $files"
done <<'CASES'
proj/doc/b.txt|proj/doc/b.txt
proj/top.txt proj/big.bin|proj/big.bin proj/top.txt
*.txt|proj/doc/b.txt proj/top.txt
CASES
rm -f want.bin out err
[ -z "$(ls)" ] || fail "unzip -p wrote $(ls) to the disk"
cd .. || exit 1
run 0 "unzip -p of standard input" bash -c '"$@" unzip -p - proj/doc/c.md <p.ezp' - \
    "${EMULATOR[@]}" "$PROGRAM"
cmp -s out proj/doc/c.md || fail "unzip -p - writes other bytes"
run 1 "unzip -p of a damaged member" ekzip unzip -p damaged.ezp 'proj/doc/*'
cmp -s out proj/doc/c.md || fail "unzip -p writes a damaged entry's bytes"
expect_in err 'proj\doc\b.txt: payload does not inflate' "unzip -p names the damaged file"
# A damaged chunk writes nothing of itself: the chunks before it are out.
cp p.ezp chunk-damaged.ezp
read -r offset length < <(payload_of chunk-damaged.ezp 'proj\big.bin##1##')
flip_bytes chunk-damaged.ezp $((offset + length / 2)) 4
run 1 "unzip -p of a damaged chunk" ekzip unzip -p chunk-damaged.ezp proj/big.bin
head -c 1048576 proj/big.bin >first-chunk.bin
cmp -s out first-chunk.bin || fail "unzip -p of a damaged chunk writes more than the chunk before it"
expect_in err 'proj\big.bin##1##: payload does not inflate' "unzip -p names the damaged chunk"
run 1 "unzip -p of nothing" ekzip unzip -p p.ezp nothing.txt
[ -s out ] && fail "unzip -p of a member that matches nothing wrote bytes"
run 2 "unzip -p with -d" ekzip unzip -p p.ezp -d somewhere

# ---- zip -d: members removed, the other entries copied as stored --------------
# MEMBERs removed | -x patterns that pack the same archive from the start.
set -f # the patterns go to the program as they are
while IFS='|' read -r members excluded; do
    cp p.ezp del.ezp
    # shellcheck disable=SC2086
    run 0 "zip -d $members" ekzip zip -d del.ezp $members
    # shellcheck disable=SC2086
    ekzip zip -r fresh.ezp proj $excluded >/dev/null 2>&1
    checks=$((checks + 1))
    cmp -s del.ezp fresh.ezp || fail "zip -d $members leaves another archive than zip $excluded"
    rm -f fresh.ezp
done <<'CASES'
proj/doc/c.md|-x *.md
PROJ\BIG.BIN|-x proj/big.bin
proj/doc/* proj/top.txt|-x proj/doc/* -x proj/top.txt
CASES
set +f
expect_in out "deleting: proj${S}doc${S}b.txt" "zip -d names what it deletes"
[ -z "$(find . -name '*.ekzip-tmp')" ] || fail "zip -d left a temporary file"
# Nothing is written when a MEMBER matches nothing or the archive is damaged.
while IFS='|' read -r archive members said; do
    cp "$archive" kept.ezp
    # shellcheck disable=SC2086
    run 1 "zip -d $members from $archive" ekzip zip -d kept.ezp $members
    cmp -s "$archive" kept.ezp || fail "a refused zip -d $members changed $archive"
    expect_in err "$said" "a refused zip -d $members says why"
done <<'CASES'
p.ezp|proj/top.txt nothing.txt|nothing.txt: no such member in kept.ezp
damaged.ezp|proj/top.txt|kept.ezp is damaged and untouched
chunk-damaged.ezp|proj/top.txt|damaged entry proj\big.bin##1##
CASES
run 2 "zip -d of standard output" ekzip zip -d - proj/top.txt

# ---- pipes: "-" is standard output for zip, standard input for the readers -------
run 0 "zip to standard output" bash -c '"$@" zip -r - proj >piped.ezp' - "${EMULATOR[@]}" "$PROGRAM"
cmp -s p.ezp piped.ezp || fail "zip - writes another archive than zip to a file"
run 0 "list from standard input" bash -c '"$@" list - <p.ezp' - "${EMULATOR[@]}" "$PROGRAM"
expect_in out "4 files" "list - reads the whole archive"
run 0 "zip | unzip" bash -c '"$@" zip -r - proj | "$@" unzip - -d through' - \
    "${EMULATOR[@]}" "$PROGRAM"
expect_same_tree proj through/proj "an archive through a pipe restores the same tree"
run 1 "verify a damaged archive from standard input" bash -c '"$@" verify - <damaged.ezp' - \
    "${EMULATOR[@]}" "$PROGRAM"
expect_in err "(standard input): damaged entry" "verify - names its input"
run 0 "verify a sound one" bash -c '"$@" verify - <p.ezp' - "${EMULATOR[@]}" "$PROGRAM"
# Nothing is kept on the disk on the way: a temporary folder that cannot be
# written to does not matter, and a reader that stops early leaves nothing.
# (Wine keeps its own files in TMPDIR, so the temporary folder is tried
# natively.)
mkdir -p private-tmp
tmp_folder=$([ "$UNDER_EMULATOR" = 0 ] && echo "$SCRATCH/private-tmp" || echo "${TMPDIR:-/tmp}")
if [ "$UNDER_EMULATOR" = 0 ]; then
    run 0 "zip to standard output with TMPDIR unwritable" bash -c \
        'TMPDIR=$0/p.ezp "$@" zip -r - proj >tmpless.ezp' "$SCRATCH" "$PROGRAM"
    cmp -s p.ezp tmpless.ezp || fail "zip - without a temporary folder writes another archive"
fi
run 0 "zip to a reader that stops early" bash -c \
    'export TMPDIR=$0 && "$@" zip -r - proj | head -c 100 >/dev/null; echo "${PIPESTATUS[0]}" >zip.status' \
    "$tmp_folder" "${EMULATOR[@]}" "$PROGRAM"
checks=$((checks + 1))
[ "$(cat zip.status)" != 0 ] || fail "zip - into a closed pipe exits 0"
[ -z "$(ls private-tmp)" ] || fail "zip - into a closed pipe left $(ls private-tmp)"
[ -z "$(find . -name '*.ekzip-tmp')" ] || fail "zip - into a closed pipe left a temporary file"
if [ "$UNDER_EMULATOR" = 0 ]; then
    [ "$(cat zip.status)" -gt 128 ] || fail "zip - into a closed pipe ended with $(cat zip.status)"
    [ ! -s err ] || fail "zip - into a closed pipe was not quiet: $(cat err)"
fi
# An empty standard input is a failed command before the pipe, not an archive.
run 0 "a failed zip into unzip -" bash -c \
    '"$@" zip -r - missing | "$@" unzip - -d nothing-here; echo "${PIPESTATUS[1]}" >unzip.status' \
    - "${EMULATOR[@]}" "$PROGRAM"
[ "$(cat unzip.status)" = 3 ] || fail "unzip - of an empty pipe exits $(cat unzip.status), not 3"
expect_in err "no archive on standard input" "unzip - of an empty pipe says so"
[ ! -e nothing-here ] || fail "unzip - of an empty pipe made its folder"
for command in list verify; do
    run 3 "$command - of an empty input" bash -c '"$@" '$command' - </dev/null' - \
        "${EMULATOR[@]}" "$PROGRAM"
    expect_in err "no archive on standard input" "$command - of an empty input says so"
done
if [ "$UNDER_EMULATOR" = 0 ] && command -v script >/dev/null; then
    checks=$((checks + 1))
    script -qec "'$PROGRAM' zip - proj/top.txt; echo status=\$?" /dev/null </dev/null >tty.txt 2>&1
    expect_in tty.txt "not written to a terminal" "zip - refuses a terminal"
    expect_in tty.txt "status=2" "zip - to a terminal is a usage error"
fi

finish
