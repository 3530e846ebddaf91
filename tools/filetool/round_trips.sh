#!/bin/sh
# Round trips through filetool: pack/unpack in both header modes, armour and
# unarmour of a packed file, refusal of a damaged armour, the digest and the
# random draws.
set -eu
tool=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"

fail() {
    echo "round_trips: $*" >&2
    exit 1
}

# Something like a game file: a text header, then many small numbers.
{
    printf 'Scenario header\r\n'
    "$tool" random 7 4000
} >game
[ "$(wc -c <game)" -gt 1024 ] || fail "sample too small"

for mode in "" --plain-header; do
    # shellcheck disable=SC2086
    "$tool" pack $mode game packed
    # shellcheck disable=SC2086
    "$tool" unpack $mode packed unpacked
    cmp -s game unpacked || fail "pack/unpack $mode changed the data"
done
: >empty
for mode in "" --plain-header; do
    # shellcheck disable=SC2086
    if "$tool" unpack $mode empty out 2>/dev/null; then
        fail "unpack $mode of an empty file succeeded"
    fi
done
head -c 1024 game >header
head -c 1024 packed >packed_header
cmp -s header packed_header || fail "plain header not kept"

"$tool" pack game packed
"$tool" armour packed mail.txt
{
    printf '> quoted text before\r\n\r\n'
    cat mail.txt
    printf -- '-- \nsignature\n'
} >message.txt
"$tool" unarmour message.txt unarmoured
# The last group is filled up: compare the packed size only.
head -c "$(wc -c <packed)" unarmoured >unarmoured_cut
cmp -s packed unarmoured_cut || fail "armour/unarmour changed the data"
"$tool" unpack unarmoured_cut back
cmp -s game back || fail "mail round trip changed the game file"

head -c 200 mail.txt >truncated.txt
if "$tool" unarmour truncated.txt out 2>reason; then
    fail "truncated armour accepted"
fi
[ "$(wc -l <reason)" -eq 1 ] || fail "no one-line reason"
if "$tool" unarmour game out 2>/dev/null; then
    fail "file without marker accepted"
fi

[ "$("$tool" digest "")" = 4f6938531f0bc8991f62da7bbd6f7de3fad44562b8c6f4ebf146d5b4e46f7c17 ] ||
    fail "digest of the empty text"
[ "$("$tool" random 1 2 | tr '\n' ' ')" = "16838 5758 " ] || fail "random draws"
echo "filetool round trips passed"
