#!/usr/bin/env bash
# zip's compression choices, -0 ... -9 and --codec: each archive verified and
# restored, the default archive unchanged by naming the default, and what the
# build cannot do refused before anything is written.
# Usage: cli_compression.sh PROGRAM [EMULATOR...], with EKZIP_HAVE_LIBDEFLATE
# set to 1 where the build packs with libdeflate.
source "$(dirname "${BASH_SOURCE[0]}")/cli_test_lib.sh"

make_file proj/text.txt 400000 text
make_file proj/random.bin 1500000 # a whole chunk and a part
make_file proj/sub/tiny.txt 20 text
make_file proj/empty.txt 0

size_of() { wc -c <"$1" | tr -d ' '; }

run 0 "zip with the default codec" ekzip zip -q -r plain.ekz proj
for named in "-6" "--codec zlib" "--level=6 --codec=zlib"; do
    # shellcheck disable=SC2086
    run 0 "zip $named" ekzip zip -q -r named.ekz $named proj
    cmp -s plain.ekz named.ekz || fail "zip $named writes another archive than the default"
done

codecs=zlib
[ "${EKZIP_HAVE_LIBDEFLATE:-0}" = 1 ] && codecs="zlib libdeflate"
for codec in $codecs; do
    for level in 0 1 9; do
        archive=$codec$level.ekz
        run 0 "zip --codec $codec -$level" ekzip zip -q -r "$archive" --codec "$codec" "-$level" proj
        run 0 "verify $archive" ekzip verify "$archive"
        rm -rf back
        run 0 "unzip $archive" ekzip unzip -q "$archive" -d back
        expect_same_tree proj back/proj "$archive restores the tree"
    done
    checks=$((checks + 1))
    [ "$(size_of "${codec}0.ekz")" -gt 1900020 ] || fail "--codec $codec -0 compresses"
    [ "$(size_of "${codec}9.ekz")" -lt 1600000 ] || fail "--codec $codec -9 does not compress"
done
run 0 "levels grouped with other flags" ekzip zip -r9q grouped.ekz proj
cmp -s grouped.ekz zlib9.ekz || fail "-r9q writes another archive than --codec zlib -9"

if [ "${EKZIP_HAVE_LIBDEFLATE:-0}" = 1 ]; then
    run 0 "zip --codec libdeflate" ekzip zip -q -r fast.ekz --codec libdeflate proj
    checks=$((checks + 1))
    cmp -s plain.ekz fast.ekz && fail "--codec libdeflate writes the zlib archive"
else
    run 2 "zip --codec libdeflate without libdeflate" ekzip zip -q -r fast.ekz --codec libdeflate proj
    expect_in err "this build has no libdeflate" "the refusal says why"
    checks=$((checks + 1))
    [ -e fast.ekz ] && fail "a refused codec wrote an archive"
fi

# What is wrong | the message that says so.
while IFS='|' read -r args message; do
    # shellcheck disable=SC2086
    run 2 "zip $args" ekzip zip -q -r wrong.ekz $args proj
    expect_in err "$message" "zip $args says why"
    checks=$((checks + 1))
    [ -e wrong.ekz ] && fail "zip $args wrote an archive"
done <<CASES
--codec zstd|zlib or libdeflate
--level 10|from 0 to 9
--level=-1|from 0 to 9
--level x|whole number
CASES

finish
