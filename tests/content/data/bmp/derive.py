"""Derives BMP forms ImageMagick does not write from ImageMagick's own output."""
import struct

def rd(name):
    return bytearray(open(name, 'rb').read())

def wr(name, d):
    struct.pack_into('<I', d, 2, len(d))
    open(name, 'wb').write(bytes(d))

def info(d):
    w, h, _, bpp, comp = struct.unpack_from('<iiHHI', d, 18)
    return w, h, bpp, comp, struct.unpack_from('<I', d, 10)[0]

def flip(src, dst):
    d = rd(src)
    w, h, bpp, comp, off = info(d)
    stride = (w * bpp + 31) // 32 * 4
    rows = [d[off + i * stride: off + (i + 1) * stride] for i in range(h)]
    d[off:] = b''.join(reversed(rows))
    struct.pack_into('<i', d, 22, -h)
    wr(dst, d)

def rle4(src, dst):
    d = rd(src)
    w, h, bpp, comp, off = info(d)
    assert bpp == 4
    stride = (w * 4 + 31) // 32 * 4
    out = bytearray()
    for y in range(h):
        row = d[off + y * stride: off + (y + 1) * stride]
        px = [(row[x // 2] >> (4 if x % 2 == 0 else 0)) & 15 for x in range(w)]
        x = 0
        # first 4 pixels as an absolute run, the rest as encoded runs of one nibble pair
        out += bytes([0, 4, px[0] << 4 | px[1], px[2] << 4 | px[3]])
        x = 4
        while x < w:
            n = 2 if x + 1 < w else 1
            out += bytes([n, px[x] << 4 | (px[x + 1] if n == 2 else 0)])
            x += n
        out += b'\x00\x00'
    out += b'\x00\x01'
    d[off:] = out
    struct.pack_into('<I', d, 30, 2)
    struct.pack_into('<I', d, 34, len(out))
    wr(dst, d)

def v4(src, dst):
    d = rd(src)
    off = info(d)[4]
    d = d[:14 + 108] + d[14 + 124:]
    struct.pack_into('<I', d, 14, 108)
    struct.pack_into('<I', d, 10, off - 16)
    wr(dst, d)

def short_palette(src, dst):
    d = rd(src)
    w, h, bpp, comp, off = info(d)
    used = max(d[off:]) + 1
    pal = 14 + 40
    d = d[:pal + used * 4] + d[off:]
    struct.pack_into('<I', d, 46, 0)
    struct.pack_into('<I', d, 10, pal + used * 4)
    wr(dst, d)

def zero_alpha(src, dst):
    d = rd(src)
    off = info(d)[4]
    for i in range(off + 3, len(d), 4):
        d[i] = 0
    wr(dst, d)

def bitfields_no_alpha(src, dst):
    d = rd(src)
    off = info(d)[4]
    d = d[:54] + struct.pack('<III', 0xFF0000, 0xFF00, 0xFF) + d[off:]
    struct.pack_into('<I', d, 30, 3)
    struct.pack_into('<I', d, 10, 66)
    wr(dst, d)

flip('rgb24.bmp', 'rgb24_topdown.bmp')
flip('pal8.bmp', 'pal8_topdown.bmp')
rle4('pal4.bmp', 'pal4_rle4.bmp')
v4('argb32_v5.bmp', 'argb32_v4.bmp')
short_palette('pal8.bmp', 'pal8_clrused0_short.bmp')
zero_alpha('rgb32_alpha.bmp', 'rgb32_zero_alpha.bmp')
bitfields_no_alpha('rgb32_alpha.bmp', 'bitfields32_v3.bmp')
