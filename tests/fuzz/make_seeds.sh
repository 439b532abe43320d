#!/usr/bin/env bash
# Writes the seed corpora of the fuzzing harnesses into corpus/ (kept in git; run again
# only to change them). Needs python3 and gcc with 32-bit support (g++-multilib).
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p corpus/effect_fuzzer corpus/bitmap_resources_fuzzer corpus/module_resources_fuzzer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import random, struct, sys
work = sys.argv[1]

def bmp(width, height, bits, palette=None, file=True, top_down=False, info_size=40):
    row = width * bits // 8
    stride = (row + 3) // 4 * 4
    pixels = bytearray()
    rng = random.Random(width * 31 + height * 7 + bits)
    for _ in range(height):
        pixels += bytes(rng.randrange(256) for _ in range(row)) + bytes(stride - row)
    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in (palette or []))
    info = struct.pack('<IiiHHIIiiII', info_size, width, -height if top_down else height, 1, bits,
                       0, len(pixels), 2835, 2835, len(palette or []), 0) + bytes(info_size - 40)
    body = info + pal + pixels
    if not file:
        return body
    return b'BM' + struct.pack('<IHHI', 14 + len(body), 0, 0, 14 + len(info) + len(pal)) + body

def record(type_, id_, data):
    head = struct.pack('<IIII', 0x5A526573, id_, len(data), 0) + type_.encode().ljust(16, b'\0')
    return head + data + bytes((8 - len(data) % 8) % 8)

grey = [(i, i, i) for i in range(0, 256, 64)]
seeds = {
    'bitmap_resources_fuzzer/rgb-file.bmp': bmp(5, 3, 24),
    'bitmap_resources_fuzzer/rgb-top-down.bmp': bmp(3, 2, 24, top_down=True),
    'bitmap_resources_fuzzer/palette-file.bmp': bmp(7, 2, 8, grey),
    'bitmap_resources_fuzzer/palette-packed.dib': bmp(4, 4, 8, grey, file=False),
    'bitmap_resources_fuzzer/rgb-v5-header.bmp': bmp(2, 2, 24, info_size=124),
    'bitmap_resources_fuzzer/section.bin': record('ZYLXML', 1, b'<ZYL-Parameters/>\r\n')
        + bytes(8) + record('BITMAP', 1001, bmp(3, 3, 24)) + record('BITMAP', 1021, bmp(2, 5, 8, grey)),
}
for name, data in seeds.items():
    open(f'{work}/{name.split("/")[1]}', 'wb').write(data)
    open(f'corpus/{name}', 'wb').write(data)

rng = random.Random(2300)
for n, size in enumerate((48, 160, 400, 900, 1600, 2400)):
    open(f'corpus/effect_fuzzer/random-{n}', 'wb').write(bytes(rng.randrange(256) for _ in range(size)))
PY

# Library files with resource sections as the plug-in's build makes them, 64- and 32-bit,
# one without any, and a shared object.
cat > "$work/resources.S" <<'ASM'
.section .note.GNU-stack,"",@progbits
.section zylrsrc,"a",@progbits
.balign 8
.long 0x5a526573, 1, 2f - 1f, 0
.ascii "ZYLXML\0\0\0\0\0\0\0\0\0\0"
1: .ascii "<ZYL-Parameters/>\r\n"
2: .balign 8
.long 0x5a526573, 1001, 2f - 1f, 0
.ascii "BITMAP\0\0\0\0\0\0\0\0\0\0"
1: .incbin "rgb-file.bmp"
2: .balign 8
ASM
echo 'int nothing(void) { return 0; }' > "$work/empty.c"
(cd "$work" && gcc -c resources.S -o res64.o && gcc -m32 -c resources.S -o res32.o &&
 gcc -c -Os empty.c -o empty.o &&
 gcc -shared -nostdlib -Wl,--build-id=none resources.S -o lib.so && strip lib.so)
for f in res64.o res32.o empty.o lib.so; do cp "$work/$f" "corpus/module_resources_fuzzer/$f"; done
ls -l corpus/*
