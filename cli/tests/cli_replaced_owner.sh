#!/usr/bin/env bash
# unzip -o over files of another owner: as root the replacements keep the
# old owner, group and permission bits; as an ordinary user, who may not
# give a file away, they are restored without a word, as the user's own.
#   cli_replaced_owner.sh PROGRAM
source "$(dirname "$0")/cli_test_lib.sh"

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null 2>&1; then
    echo "skip: needs root and setpriv"
    exit 77
fi

mkdir -p proj
printf 'new small\n' >proj/small.txt
head -c 3000000 /dev/urandom >proj/large.bin # written in chunks
run 0 "zip the new files" ekzip zip -r p.ekz proj

# ---- root: owner, group and bits kept ----------------------------------------
mkdir -p ex/proj
for name in small.txt large.bin; do
    echo old >"ex/proj/$name"
    chown 12345:23456 "ex/proj/$name"
    chmod 0640 "ex/proj/$name"
done
for threads in 1 4; do
    run 0 "unzip -o -T $threads over another user's files" ekzip unzip -o -T "$threads" p.ekz -d ex
    expect_not_in err "could not be kept" "no note when everything is kept (-T $threads)"
    for name in small.txt large.bin; do
        cmp -s "proj/$name" "ex/proj/$name" || fail "$name not replaced (-T $threads)"
        got=$(stat -c '%u:%g %a' "ex/proj/$name")
        [ "$got" = "12345:23456 640" ] || fail "$name is $got after -T $threads"
    done
done
[ "$(ls -A ex/proj | sort | tr '\n' ' ')" = "large.bin small.txt " ] ||
    fail "something beside the files: $(ls -A ex/proj)"

# ---- an ordinary user: the group cannot be kept, and that is no fault --------
chmod 0755 "$SCRATCH" # nobody reads the archive here
mkdir -p mine/proj
chown -R nobody mine
echo old >mine/proj/small.txt
chown nobody:root mine/proj/small.txt # a group nobody is not in
chmod 0604 mine/proj/small.txt
run 0 "unzip -o as nobody" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$PROGRAM" unzip -o p.ekz proj/small.txt -d mine
expect_not_in err "could not be kept" "a group the user may not give is no note"
cmp -s proj/small.txt mine/proj/small.txt || fail "nobody's file not replaced"
got=$(stat -c '%U %a' mine/proj/small.txt)
[ "$got" = "nobody 604" ] || fail "nobody's file is $got"

finish
