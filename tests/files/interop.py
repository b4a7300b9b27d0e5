#!/usr/bin/python3
"""Pictures made and read by other programs (Pillow, ImageMagick) for the codec tests.

interop.py make DIR        reads DIR/source.rgba and writes variants of it in the
                           seven formats, each with FILE.rgba, the other program's decode
interop.py decode FILE...  writes FILE.rgba, the other program's decode of each file

A .rgba file is the width and height (little-endian 32-bit) then RGBA rows, top first.
"""
import io
import os
import struct
import subprocess
import sys

from PIL import Image


def read_rgba(path):
    with open(path, 'rb') as f:
        data = f.read()
    w, h = struct.unpack('<II', data[:8])
    return Image.frombytes('RGBA', (w, h), data[8:])


def write_rgba(path, image):
    image = image.convert('RGBA')
    with open(path, 'wb') as f:
        f.write(struct.pack('<II', *image.size))
        f.write(image.tobytes())


def magick(args):
    subprocess.run(['convert'] + args, check=True, capture_output=True)


def magick_decode(path):
    out = subprocess.run(['convert', path + '[0]', '-depth', '8', 'rgba:-'], check=True, capture_output=True).stdout
    size = subprocess.run(['identify', '-format', '%w %h', path + '[0]'], check=True, capture_output=True).stdout
    w, h = map(int, size.split())
    return Image.frombytes('RGBA', (w, h), out)


def decode(path):
    # ImageMagick of this vintage turns TGA rows upside down, Pillow knows no
    # CMYK conversion worth comparing: each file goes to the reader that gets it right.
    if path.endswith('.pcx'):
        with open(path, 'rb') as f:
            planes = f.read(66)[65]
        # Pillow reads planar lines as if they had no padding; ImageMagick
        # turns a 1-bit picture without a palette into white on black.
        if planes > 1:
            return magick_decode(path)
    try:
        image = Image.open(path)
        image.load()
        if image.mode == 'CMYK':
            return magick_decode(path)
        if image.mode in ('I;16', 'I'):
            image = image.point(lambda v: v / 257 + 0.5).convert('L')
        return image
    except Exception:
        return magick_decode(path)


def make(folder):
    source = read_rgba(os.path.join(folder, 'source.rgba'))
    rgb = source.convert('RGB')
    src_png = os.path.join(folder, 'source-rgb.png')
    src_rgba_png = os.path.join(folder, 'source-rgba.png')
    rgb.save(src_png)
    source.save(src_rgba_png)
    p256 = rgb.quantize(256)
    out = lambda name: os.path.join(folder, name)
    pillow = [
        ('png-rgb.png', rgb, {}),
        ('png-rgba.png', source, {}),
        ('png-p8.png', p256, {}),
        ('png-p4.png', rgb.quantize(16), {'bits': 4}),
        ('png-p2.png', rgb.quantize(4), {'bits': 2}),
        ('png-p1.png', rgb.quantize(2), {'bits': 1}),
        ('png-l.png', rgb.convert('L'), {}),
        ('png-la.png', source.convert('LA'), {}),
        ('png-ptrns.png', p256, {'transparency': 3}),
        ('png-ltrns.png', rgb.convert('L'), {'transparency': 128}),
        ('bmp-rgb.bmp', rgb, {}),
        ('bmp-p8.bmp', p256, {}),
        ('bmp-1.bmp', rgb.convert('1'), {}),
        ('gif-p.gif', p256, {}),
        ('gif-trns.gif', p256, {'transparency': 5}),
        ('gif-interlaced.gif', p256, {'interlace': True}),
        ('pcx-rgb.pcx', rgb, {}),
        ('pcx-p8.pcx', p256, {}),
        ('pcx-1.pcx', rgb.convert('1'), {}),
        ('pcx-l.pcx', rgb.convert('L'), {}),
        ('tga-rgb.tga', rgb, {}),
        ('tga-rgba.tga', source, {}),
        ('tga-l.tga', rgb.convert('L'), {}),
        ('tga-p.tga', p256, {}),
        ('tga-rle.tga', source, {'compression': 'tga_rle'}),
        ('tga-rle-p.tga', p256, {'compression': 'tga_rle'}),
        ('tga-top.tga', rgb, {'orientation': 1}),
        ('tga-top-rle.tga', rgb, {'orientation': 1, 'compression': 'tga_rle'}),
        ('jpg-rgb.jpg', rgb, {'quality': 90}),
        ('jpg-444.jpg', rgb, {'quality': 95, 'subsampling': 0}),
        ('jpg-l.jpg', rgb.convert('L'), {}),
        ('jpg-progressive.jpg', rgb, {'progressive': True}),
        ('webp-lossless.webp', source, {'lossless': True}),
        ('webp-lossy.webp', rgb, {'quality': 90}),
        ('webp-lossy-alpha.webp', source, {'quality': 90}),
    ]
    for name, image, options in pillow:
        image.save(out(name), **options)
    im = [
        ('png-rgb16.png', [src_png, '-depth', '16', 'PNG48:' + out('png-rgb16.png')]),
        ('png-rgba16.png', [src_rgba_png, '-depth', '16', 'PNG64:' + out('png-rgba16.png')]),
        ('png-interlaced.png', [src_rgba_png, '-interlace', 'PNG', out('png-interlaced.png')]),
        ('png-grey4.png', [src_png, '-colorspace', 'Gray', '-depth', '4', '-define', 'png:color-type=0',
                           '-define', 'png:bit-depth=4', out('png-grey4.png')]),
        ('png-grey2.png', [src_png, '-colorspace', 'Gray', '-depth', '2', '-define', 'png:color-type=0',
                           '-define', 'png:bit-depth=2', out('png-grey2.png')]),
        ('png-grey16.png', [src_png, '-colorspace', 'Gray', '-depth', '16', out('png-grey16.png')]),
        ('bmp-rle8.bmp', [src_png, '-colors', '200', '-compress', 'RLE', 'BMP3:' + out('bmp-rle8.bmp')]),
        ('bmp-p4.bmp', [src_png, '-colors', '16', '-type', 'Palette', 'BMP3:' + out('bmp-p4.bmp')]),
        ('bmp-os2.bmp', [src_png, 'BMP2:' + out('bmp-os2.bmp')]),
        ('bmp-v5alpha.bmp', [src_rgba_png, 'BMP:' + out('bmp-v5alpha.bmp')]),
        ('bmp-565.bmp', [src_png, '-define', 'bmp:subtype=RGB565', 'BMP:' + out('bmp-565.bmp')]),
        ('gif-im.gif', [src_png, '-colors', '64', out('gif-im.gif')]),
        ('pcx-p4.pcx', [src_png, '-colors', '16', '-type', 'Palette', out('pcx-p4.pcx')]),
        ('jpg-cmyk.jpg', [src_png, '-colorspace', 'CMYK', '-quality', '95', out('jpg-cmyk.jpg')]),
        ('jpg-im-progressive.jpg', [src_png, '-interlace', 'JPEG', '-quality', '85', out('jpg-im-progressive.jpg')]),
    ]
    for name, args in im:
        magick(args)
    for name in [n for n, _, _ in pillow] + [n for n, _ in im]:
        write_rgba(out(name) + '.rgba', decode(out(name)))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == 'make':
        make(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == 'decode':
        for path in sys.argv[2:]:
            write_rgba(path + '.rgba', decode(path))
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
