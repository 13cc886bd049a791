#!/usr/bin/env bash
# ekzip zip over an existing archive: the old archive stays whole until the
# new one is complete, whatever stops the run, and concurrent runs never mix.
# Usage: cli_archive_replacement.sh PROGRAM [EMULATOR...]
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh"

make_file small/a.txt 5000 text
make_file small/b.bin 3000
run 0 "zip the old archive" ekzip zip -q old.ezp small
cp old.ezp archive.ezp

replacements() { find . -maxdepth 1 -name '.*.ekzip-tmp' | wc -l; }

# ---- stopped by a signal ------------------------------------------------------
# Long enough to be caught in the middle: random bytes pack slowly.
for i in 1 2 3 4; do make_file "big/part$i.bin" 16000000; done

# Starts a rewrite of archive.ezp and waits until its replacement exists.
start_rewrite() {
    "${EMULATOR[@]}" "$PROGRAM" zip -q archive.ezp big >out 2>err </dev/null &
    pid=$!
    for _ in $(seq 200); do
        [ "$(replacements)" -gt 0 ] && return 0
        sleep 0.05
    done
    return 1
}

if [ "$UNDER_EMULATOR" = 0 ]; then
    set -m # background jobs keep SIGINT
    ulimit -c 0 # SIGQUIT leaves no core file
    for signal in INT TERM HUP QUIT PIPE; do
        checks=$((checks + 1))
        start_rewrite || fail "SIG$signal: the rewrite never started"
        kill -s "$signal" "$pid"
        wait "$pid"
        status=$?
        [ "$status" -gt 128 ] || fail "SIG$signal: the command ended with $status, not by the signal"
        cmp -s old.ezp archive.ezp || fail "SIG$signal changed the old archive"
        [ "$(replacements)" -eq 0 ] || fail "SIG$signal left a temporary file: $(ls -a)"
    done

    checks=$((checks + 1))
    start_rewrite || fail "kill -9: the rewrite never started"
    kill -9 "$pid"
    wait "$pid"
    cmp -s old.ezp archive.ezp || fail "kill -9 changed the old archive"
    [ "$(replacements)" -le 1 ] || fail "kill -9 left more than its temporary file"
    find . -maxdepth 1 -name '.*.ekzip-tmp' -delete

    # The private copy of an archive read from standard input goes too.
    mkdir -p private-tmp
    mkfifo slow-input
    for signal in INT TERM HUP QUIT PIPE; do
        checks=$((checks + 1))
        { cat old.ezp; exec sleep 30; } >slow-input &
        feeder=$!
        TMPDIR=$SCRATCH/private-tmp "$PROGRAM" list - <slow-input >out 2>err &
        pid=$!
        # Up to 30 s: a sanitizer build on a loaded machine starts slowly.
        # The copy, not what a sanitizer's start makes there and removes.
        for _ in $(seq 600); do
            compgen -G 'private-tmp/ekzip-stream.*' >/dev/null && break
            sleep 0.05
        done
        compgen -G 'private-tmp/ekzip-stream.*' >/dev/null ||
            fail "SIG$signal: list - kept no copy to interrupt ($(ps -o stat=,wchan=,etime= -p "$pid" 2>&1 || echo "not running"))"
        kill -s "$signal" "$pid"
        wait "$pid"
        status=$?
        kill "$feeder" 2>/dev/null
        wait "$feeder" 2>/dev/null
        [ "$status" -gt 128 ] || fail "SIG$signal: list - ended with $status, not by the signal"
        [ -z "$(ls private-tmp)" ] || fail "SIG$signal: list - left its copy: $(ls private-tmp)"
    done
    set +m
fi

# ---- a full disk ----------------------------------------------------------------
# A 1 MiB file system of its own, where the machine lets the test mount one.
if [ "$UNDER_EMULATOR" = 0 ] && mkdir full && mount -t tmpfs -o size=1m tmpfs full 2>/dev/null; then
    trap 'umount "$SCRATCH/full" 2>/dev/null; rm -rf "$SCRATCH"' EXIT
    cp old.ezp full/archive.ezp
    make_file incompressible/r.bin 3000000
    run 3 "zip onto a full disk" ekzip zip -q full/archive.ezp incompressible
    expect_in err "archive.ezp" "the file error names the archive"
    cmp -s old.ezp full/archive.ezp || fail "a full disk changed the old archive"
    [ "$(find full -name '.*.ekzip-tmp' | wc -l)" -eq 0 ] || fail "a full disk left a temporary file"
    umount full
fi

run 0 "zip --sync" ekzip zip -q --sync archive.ezp small
run 0 "verify after --sync" ekzip verify archive.ezp
cp old.ezp archive.ezp

# ---- two runs at once ---------------------------------------------------------
make_file one/x.txt 3000000 text
make_file one/y.bin 2500000
make_file two/z.txt 2000000 text
make_file two/w.bin 3500000
run 0 "zip one alone" ekzip zip -q one.ezp one
run 0 "list one" ekzip list one.ezp
cp out one.list
run 0 "zip two alone" ekzip zip -q two.ezp two
run 0 "list two" ekzip list two.ezp
cp out two.list
for round in 1 2 3; do
    checks=$((checks + 1))
    rm -f both.ezp
    "${EMULATOR[@]}" "$PROGRAM" zip -q both.ezp one >out1 2>&1 </dev/null &
    first=$!
    "${EMULATOR[@]}" "$PROGRAM" zip -q both.ezp two >out2 2>&1 </dev/null &
    second=$!
    wait "$first" || fail "round $round: the first run failed: $(cat out1)"
    wait "$second" || fail "round $round: the second run failed: $(cat out2)"
    run 0 "round $round: verify" ekzip verify both.ezp
    run 0 "round $round: list" ekzip list both.ezp
    cmp -s out one.list || cmp -s out two.list ||
        fail "round $round: the archive is no single run's output: $(cat out)"
    [ "$(replacements)" -eq 0 ] || fail "round $round: a temporary file stayed"
done

finish
