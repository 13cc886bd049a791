#!/usr/bin/env bash
# ekzip unzip stopped by a signal at any moment, on one thread and on many:
# every file left behind is whole (the new one, or the one that stood there
# before), and no temporary file remains.
# Usage: cli_interrupted_unzip.sh PROGRAM [EMULATOR...]
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh"

if [ "$UNDER_EMULATOR" = 1 ]; then
    echo "signals are sent to native runs only"
    finish
fi

# Thousands of small random files: most of a run is creating and writing them.
head -c 12000000 /dev/urandom >new.bin
head -c 12000000 /dev/urandom >old.bin
mkdir -p tree/a tree/b old/a old/b
split -b 3001 -d -a 4 new.bin tree/a/f
split -b 7919 -d -a 4 new.bin tree/b/g
split -b 3001 -d -a 4 old.bin old/a/f
split -b 7919 -d -a 4 old.bin old/b/g
run 0 "zip the tree" ekzip zip -q -r tree.ezp tree

# "checksum ./path" lines of every file below a folder, sorted.
sums() { (cd "$1" && find . -type f -print0 | xargs -0 -r md5sum | sort); }
sums tree >tree.sums
sums old >old.sums

# How long a whole run takes here, so that the signals land across it.
start=$(date +%s%N)
run 0 "a whole unzip" ekzip unzip -q tree.ezp -d whole
whole_ms=$((($(date +%s%N) - start) / 1000000))
rm -rf whole

# Sends SIGNAL to an unzip of THREADS threads into OUT after DELAY_MS, and
# checks what is left: files of the archive or of BEFORE (a sums file), whole.
interrupt_unzip() {
    local signal=$1 threads=$2 delay_ms=$3 out=$4 before=$5 status
    checks=$((checks + 1))
    "$PROGRAM" unzip -q -o -T "$threads" tree.ezp -d "$out" >out 2>err </dev/null &
    local pid=$!
    sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
    kill -s "$signal" "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    local what="SIG$signal after $delay_ms ms on $threads threads into $out"
    [ "$status" -gt 128 ] || [ "$status" -eq 0 ] || fail "$what: exit status $status: $(head -c 3000 err)"
    local leftovers
    leftovers=$(find "$out" -name '*.ekzip-tmp' | head -n 3)
    [ -z "$leftovers" ] || fail "$what: temporary files left: $leftovers"
    sums "$out/tree" >left.sums
    local damaged
    damaged=$(sort -u tree.sums "$before" | comm -13 - left.sums | head -n 3)
    [ -z "$damaged" ] || fail "$what: files neither new nor as before: $damaged"
}

set -m # background jobs keep SIGINT and SIGQUIT
for threads in 1 8; do
    for signal in INT TERM; do
        for tenth in 2 5 8; do
            delay_ms=$((whole_ms * tenth / 10))
            rm -rf empty over
            mkdir -p over/tree
            cp -r old/a old/b over/tree/
            interrupt_unzip "$signal" "$threads" "$delay_ms" empty /dev/null
            interrupt_unzip "$signal" "$threads" "$delay_ms" over old.sums
            # Over an existing tree no file may go missing either.
            checks=$((checks + 1))
            missing=$(comm -23 <(cut -d' ' -f3- old.sums | sort) <(cut -d' ' -f3- left.sums | sort))
            [ -z "$missing" ] ||
                fail "SIG$signal on $threads threads: old files went missing: $(head -n 3 <<<"$missing")"
        done
    done
done

# Each request to stop, sent while one large file is being restored: the
# file is whole or absent, and nothing temporary stays.
make_file large/big.bin 67108864
run 0 "zip the large file" ekzip zip -q large.ezp large
ulimit -c 0 # SIGQUIT leaves no core file
for signal in INT TERM HUP QUIT PIPE; do
    checks=$((checks + 1))
    rm -rf lg
    "$PROGRAM" unzip -q -T 1 large.ezp -d lg >out 2>err </dev/null &
    pid=$!
    for _ in $(seq 100000); do
        [ -d lg/large ] && break
    done
    kill -s "$signal" "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    [ "$status" -gt 128 ] || [ "$status" -eq 0 ] || fail "SIG$signal: exit status $status: $(cat err)"
    leftovers=$(find lg -name '*.ekzip-tmp' 2>/dev/null | head -n 3)
    [ -z "$leftovers" ] || fail "SIG$signal during a large file: temporary files left: $leftovers"
    [ ! -e lg/large/big.bin ] || cmp -s large/big.bin lg/large/big.bin ||
        fail "SIG$signal left a partial big.bin of $(stat -c %s lg/large/big.bin) bytes"
done

# kill -9 cannot be caught: it may leave temporary files, never a file
# that is partial under its own name.
for threads in 1 8; do
    for out in empty over; do
        checks=$((checks + 1))
        rm -rf "$out"
        before=/dev/null
        if [ "$out" = over ]; then
            mkdir -p over/tree
            cp -r old/a old/b over/tree/
            before=old.sums
        fi
        "$PROGRAM" unzip -q -o -T "$threads" tree.ezp -d "$out" >out 2>err </dev/null &
        pid=$!
        delay_ms=$((whole_ms / 2))
        sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
        kill -s KILL "$pid" 2>/dev/null
        wait "$pid"
        (cd "$out/tree" && find . -type f ! -name '*.ekzip-tmp' -print0 | xargs -0 -r md5sum | sort) >left.sums
        damaged=$(sort -u tree.sums "$before" | comm -13 - left.sums | head -n 3)
        [ -z "$damaged" ] || fail "SIGKILL on $threads threads into $out: files neither new nor as before: $damaged"
    done
done
set +m

finish
