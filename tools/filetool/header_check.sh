#!/bin/sh
# filetool header: the plain header of a packed game file, and the refusals
# of other families, newer versions and cut headers.
set -eu
tool=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"

fail() {
    echo "header_check: $*" >&2
    exit 1
}

# family, version, in progress, turns, units, force codes, title (with an
# accented letter in Windows-1252), the 1,024 zero bytes, then a body.
header() {
    printf '\002'
    printf "\\$1"
    printf '\001\000\000\000\010\000\000\000\006\000\011\000\016\011Ste-M\350re'
    head -c 1024 /dev/zero
    "$tool" random 3 300
}

header 004 >game
"$tool" pack --plain-header game game.vhx
"$tool" header game.vhx >out
cat >expected <<'END'
family 2
version 4
kind saved game
turns 8
units 6
force codes 9 14
title Ste-Mère
END
cmp -s out expected || fail "header fields: $(cat out)"

header 005 >newer
if "$tool" header newer 2>reason; then
    fail "newer version accepted"
fi
grep -q "version 5" reason || fail "no version in the reason"
printf '\003\004' >other
if "$tool" header other 2>/dev/null; then
    fail "other family accepted"
fi
head -c 20 game >cut
if "$tool" header cut 2>reason; then
    fail "cut header accepted"
fi
grep -q "cut short" reason || fail "no reason for the cut header"

# Counts that no game has, and things that are no file at all.
printf '\002\004\001\177\377\377\377\000\000\000\010\000\006\000\011\000' >absurd
if "$tool" header absurd 2>reason; then
    fail "absurd turn count accepted"
fi
grep -q "turns 2147483647" reason || fail "no reason for the absurd count: $(cat reason)"
mkdir folder.vhx
if "$tool" header folder.vhx 2>reason; then
    fail "a folder accepted"
fi
grep -q "a folder, not a file" reason || fail "no reason for the folder: $(cat reason)"
mkfifo fifo.vhx
if "$tool" header fifo.vhx 2>reason; then
    fail "a FIFO accepted"
fi
grep -q "not a regular file" reason || fail "no reason for the FIFO: $(cat reason)"

# unpack takes only what pack wrote, and says why not.
"$tool" pack game packed
"$tool" unpack packed back
cmp -s game back || fail "unpack round trip"
cat packed packed >doubled
if "$tool" unpack doubled out 2>reason; then
    fail "bytes after the packed data accepted"
fi
grep -q "bytes after the end" reason || fail "no reason for the doubled file: $(cat reason)"
if "$tool" unpack game out 2>reason; then
    fail "a plain file unpacked"
fi
grep -q "filetool: cannot read game: ." reason || fail "no reason for the plain file: $(cat reason)"
echo "filetool header passed"
