
def pam(path, w, h, px, alpha):
    depth = 4 if alpha else 3
    with open(path, 'wb') as f:
        f.write(b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n' % (w, h, depth, b'RGB_ALPHA' if alpha else b'RGB'))
        for y in range(h):
            for x in range(w):
                f.write(bytes(px(x, y)[:depth]))
pal16 = [(i * 17, (i * 53) % 256, 255 - i * 13) for i in range(16)]
pam('colors16.pam', 13, 7, lambda x, y: pal16[(x * 3 + y * 5) % 16], False)
pam('mono.pam', 13, 7, lambda x, y: (10, 20, 30) if (x + y * 2) % 3 else (240, 200, 100), False)
pam('colors256.pam', 19, 9, lambda x, y: ((x * 13) % 256, (y * 29) % 256, (x * y * 7) % 256), False)
pam('runs256.pam', 40, 9, lambda x, y: (((x // 7) * 40 + y * 3) % 256, (y * 29) % 256, 90) if x < 30 else ((x * 11) % 256, 5, y * 20), False)
pam('alpha.pam', 13, 7, lambda x, y: ((x * 19) % 256, (y * 37) % 256, (x * y * 11) % 256, [0, 255, 128, 1, 254, 64][(x + y) % 6]), True)
