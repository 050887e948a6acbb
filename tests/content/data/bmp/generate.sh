#!/bin/sh
# Regenerates the BMP fixtures: sources as PNG, BMP forms written by ImageMagick, and the forms
# ImageMagick cannot write (RLE4, top-down, V4, short palette, ...) derived from its output.
set -e
cd "$(dirname "$0")"
python3 make_sources.py
for f in *.pam; do convert "$f" "${f%.pam}.png"; rm "$f"; done
convert alpha.png -alpha off opaque_alpha.png
convert mono.png -type palette -colors 2 -compress none BMP3:pal1.bmp
convert colors16.png -colors 16 -type palette -compress none BMP3:pal4.bmp
convert colors256.png -type palette -compress none BMP3:pal8.bmp
convert runs256.png -type palette -compress RLE BMP3:pal8_rle8.bmp
convert colors256.png -type truecolor BMP3:rgb24.bmp
convert alpha.png -define bmp3:alpha=true BMP3:rgb32_alpha.bmp
convert colors256.png -type truecolor BMP2:core24.bmp
convert mono.png -type palette -colors 2 -compress none BMP2:core1.bmp
convert colors256.png -type palette -compress none BMP2:core8.bmp
convert alpha.png BMP:argb32_v5.bmp
convert colors256.png -type truecolor BMP:rgb24_v5.bmp
convert colors256.png -type truecolor -define bmp:subtype=RGB565 BMP:rgb565.bmp
convert colors256.png -type truecolor -define bmp:subtype=RGB555 BMP:rgb555.bmp
convert alpha.png -type truecoloralpha -define bmp:subtype=ARGB1555 BMP:argb1555.bmp
# 16-bit forms lose colour bits: their reference is ImageMagick's own reading.
for f in rgb565 rgb555; do convert "$f.bmp" "PNG32:$f.png"; done
# ImageMagick reads a set 1-bit alpha as 128; the bit means fully opaque.
convert argb1555.bmp -channel A -threshold 50% +channel PNG32:argb1555.png
python3 derive.py
