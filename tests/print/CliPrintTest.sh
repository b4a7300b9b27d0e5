#!/usr/bin/env bash
# vexley-cli print and properties: copies as separate PDF files, the page size and
# orientation, bad usage; the remembered table listed newest first from the cache.
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"

"$cli" new wide.png --width 200 --height 100 --background 0x0000FF || exit 1
check "three copies print" "$cli" print wide.png out.pdf --copies 3
for f in out.pdf out-2.pdf out-3.pdf; do
    check "$f has one landscape A4 page" grep -q "Pages: *1" <(pdfinfo "$f")
    check "$f is landscape A4" grep -q "842 x 595 pts" <(pdfinfo "$f")
done
check "no fourth copy" test ! -e out-4.pdf
check "page by name" "$cli" print wide.png letter.pdf --page LETTER
check "letter size" grep -q "792 x 612 pts" <(pdfinfo letter.pdf)
check "copies must be positive" exits 2 "$cli" print wide.png bad.pdf --copies 0
check "unknown page" exits 2 "$cli" print wide.png bad.pdf --page Tablecloth
check "missing output" exits 2 "$cli" print wide.png
check "nothing written on bad usage" test ! -e bad.pdf
check "unreadable picture" exits 1 "$cli" print missing.png bad.pdf
check "message on unreadable picture" grep -q "Error reading file" <("$cli" print missing.png bad.pdf 2>&1)

# A cache of two records written in file order oldest first; the list is newest first.
mkdir -p "data/Tamsk/Vexley 16"
python3 - "data/Tamsk/Vexley 16/BlockObjectCache.bin" <<'PY'
import struct, sys
def record(time, name, opacity, paint, fill, paper):
    r = bytearray(2024)
    struct.pack_into("<q", r, 0, time)
    r[8:8 + len(name)] = name
    struct.pack_into("<i", r, 272, opacity)
    struct.pack_into("<III", r, 1980, paint, fill, paper)
    return bytes(r)
records = [record(100, b"/pictures/old.png", 50, 0x123456, 0x808080, 0xFFFFFF),
           record(200, b"/pictures/new.png", 255, 0x0000FF, 0x00FF00, 0xFF0000)]
with open(sys.argv[1], "wb") as f:
    f.write(b"TMSKBOBJ" + struct.pack("<II", 0x02000010, len(records)) + bytes(32) + b"".join(records))
PY
expected=$'/pictures/new.png\t255\t0x000000FF\t0x0000FF00\t0x00FF0000\n/pictures/old.png\t50\t0x00123456\t0x00808080\t0x00FFFFFF'
check "list newest first" test "$("$cli" properties list)" == "$expected"
check "capacity limits the load" test "$("$cli" --set RememberBlockObjectCount=1 properties list | wc -l)" -eq 1
check "list takes no other verb" exits 2 "$cli" properties clear

finish
