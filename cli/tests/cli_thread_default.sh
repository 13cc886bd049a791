#!/usr/bin/env bash
# The default thread count follows the processors the process may run on:
# under an affinity mask of one processor a run starts no worker threads.
# Linux only (taskset and /proc). Arguments: the built program.
source "$(dirname "$0")/cli_test_lib.sh"

if ! command -v taskset >/dev/null 2>&1 || [ ! -r /proc/self/status ]; then
    echo "skip: no taskset or /proc here"
    exit 0
fi

# Enough compressible data that verify inflates for a while.
mkdir data
for i in $(seq 1 24); do
    yes "line $i of a file that compresses well, with some words in it" | head -c 2000000 \
        >"data/f$i.txt"
done
run 0 "zip the data" ekzip zip -q -r -T 2 a.ekz data

# most_threads PROGRAM ARGS...: runs it in the background and prints the
# most threads /proc showed it with, then the number of samples taken.
most_threads() {
    "$@" >/dev/null 2>&1 &
    local pid=$! most=0 samples=0 line
    while [ -r "/proc/$pid/status" ]; do
        while IFS= read -r line; do
            if [[ $line == Threads:* ]]; then
                line=${line#Threads:}
                line=${line//[[:space:]]/}
                [ "$line" -gt "$most" ] && most=$line
                samples=$((samples + 1))
            fi
        done <"/proc/$pid/status" 2>/dev/null
    done
    wait "$pid"
    echo "$most $samples"
}

for attempt in 1 2 3; do
    read -r most samples < <(most_threads taskset -c 0 "$PROGRAM" verify a.ekz)
    [ "$samples" -ge 3 ] && break
done
checks=$((checks + 1))
if [ "$samples" -lt 3 ]; then
    fail "verify under one processor ended before /proc could be read three times"
elif [ "$most" -ne 1 ]; then
    fail "verify under an affinity mask of one processor ran $most threads"
fi

if [ $failures -gt 0 ]; then
    echo "$failures of $checks checks failed"
    exit 1
fi
echo "all $checks checks passed"
