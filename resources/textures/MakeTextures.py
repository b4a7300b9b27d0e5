#!/usr/bin/env python3
"""Writes the primary texture group (vexley.fft, not writeable) next to this script,
in the layout the program writes groups, with CR LF line ends. Rerun after changing
a texture below."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

DEFAULTS = [
    ('Power', [0.75] * 5), ('SeedValue', [10000, 10001, 10002, 10003, 10004]),
    ('Dimension', [2.15] * 5), ('MatrixSize', 64), ('TextureType', 0),
    ('ForeColour', [0xFFFFFF, 0xFFE0E0, 0xFFA0A0, 0xFF8080, 0xFF6060]), ('BackColour', 0xFF0000),
    ('CreaterCount', 5000), ('CreaterDepth', 1.5),
    ('ColorRed', [0.0, 0.33, 0.67, 1.0]), ('ColorGreen', [0.0, 0.33, 0.67, 1.0]),
    ('ColorBlue', [0.0, 0.33, 0.67, 1.0]),
    ('BubbleCount', 64), ('BubbleSize', 4), ('BubblePower', 0.25), ('BubbleShape', 0),
    ('PerturbationPower', 1.0),
]
FIRST_INDEX = {'ColorRed': 0, 'ColorGreen': 0, 'ColorBlue': 0}


def rgb(r, g, b):
    return r | (g << 8) | (b << 16)


# Name and the fields that differ from a new texture.
TEXTURES = [
    ('Blue sky', {}),
    ('Sunset', {'TextureType': 2, 'MatrixSize': 128, 'BackColour': rgb(200, 60, 30),
                'ForeColour': [rgb(255, 200, 80), rgb(255, 150, 180), rgb(120, 60, 140), 0, 0],
                'SeedValue': [311, 312, 313, 314, 315]}),
    ('Storm', {'TextureType': 1, 'MatrixSize': 128, 'BackColour': rgb(48, 50, 56),
               'ForeColour': [rgb(120, 124, 130), rgb(200, 200, 205), 0, 0, 0],
               'Dimension': [2.4, 2.3, 2.15, 2.15, 2.15], 'Power': [1.0, 0.75, 0.75, 0.75, 0.75],
               'SeedValue': [4242, 77, 10002, 10003, 10004]}),
    ('Marble', {'TextureType': 3, 'MatrixSize': 256, 'BackColour': rgb(236, 232, 226),
                'ForeColour': [rgb(190, 185, 180), rgb(120, 115, 110), rgb(210, 200, 190), rgb(80, 78, 76), 0],
                'Dimension': [2.6, 2.5, 2.4, 2.7, 2.15], 'Power': [1.2, 1.5, 1.0, 2.0, 0.75],
                'SeedValue': [901, 902, 903, 904, 905]}),
    ('Moss', {'TextureType': 2, 'MatrixSize': 256, 'BackColour': rgb(30, 60, 20),
              'ForeColour': [rgb(70, 120, 40), rgb(120, 170, 60), rgb(180, 210, 110), 0, 0],
              'Dimension': [2.5, 2.6, 2.7, 2.15, 2.15], 'SeedValue': [55, 56, 57, 58, 59]}),
    ('Deep sea', {'TextureType': 1, 'MatrixSize': 128, 'BackColour': rgb(10, 20, 60),
                  'ForeColour': [rgb(20, 90, 140), rgb(80, 200, 220), 0, 0, 0],
                  'SeedValue': [1234, 4321, 10002, 10003, 10004]}),
    ('Moon', {'TextureType': 4, 'BackColour': rgb(70, 70, 72), 'ForeColour': [rgb(235, 235, 230), 0, 0, 0, 0],
              'CreaterCount': 3000}),
    ('Mars', {'TextureType': 4, 'BackColour': rgb(150, 60, 30), 'ForeColour': [rgb(255, 190, 140), 0, 0, 0, 0],
              'CreaterCount': 1500, 'CreaterDepth': 1.7, 'SeedValue': [777, 10001, 10002, 10003, 10004]}),
    ('Ice field', {'TextureType': 4, 'BackColour': rgb(120, 170, 220), 'ForeColour': [rgb(255, 255, 255), 0, 0, 0, 0],
                   'CreaterCount': 800, 'CreaterDepth': 1.2, 'SeedValue': [31, 10001, 10002, 10003, 10004]}),
    ('Lava', {'TextureType': 5, 'MatrixSize': 1024, 'BubbleCount': 0, 'PerturbationPower': 1.4,
              'ColorRed': [0.1, 1.0, 1.0, 1.0], 'ColorGreen': [0.0, 0.15, 0.6, 1.0],
              'ColorBlue': [0.0, 0.0, 0.1, 0.7], 'SeedValue': [99, 10001, 10002, 10003, 10004]}),
    ('Smoke', {'TextureType': 5, 'MatrixSize': 768, 'BubbleCount': 0, 'PerturbationPower': 1.0,
               'ColorRed': [0.15, 0.4, 0.7, 0.95], 'ColorGreen': [0.15, 0.4, 0.7, 0.95],
               'ColorBlue': [0.18, 0.45, 0.75, 1.0], 'SeedValue': [2024, 10001, 10002, 10003, 10004]}),
    ('Bubbles', {'TextureType': 5, 'MatrixSize': 512, 'BubbleCount': 400, 'BubbleSize': 8, 'BubblePower': 0.4,
                 'BubbleShape': 1, 'PerturbationPower': 0.5,
                 'ColorRed': [0.0, 0.1, 0.5, 1.0], 'ColorGreen': [0.1, 0.4, 0.8, 1.0],
                 'ColorBlue': [0.3, 0.7, 1.0, 1.0], 'SeedValue': [5, 10001, 10002, 10003, 10004]}),
    ('Fireflies', {'TextureType': 5, 'MatrixSize': 384, 'BubbleCount': 150, 'BubbleSize': 10,
                   'BubblePower': 0.08, 'BubbleShape': 2, 'PerturbationPower': 0.6,
                   'ColorRed': [0.0, 0.2, 0.8, 1.0], 'ColorGreen': [0.05, 0.3, 0.9, 1.0],
                   'ColorBlue': [0.1, 0.1, 0.3, 0.8], 'SeedValue': [8, 10001, 10002, 10003, 10004]}),
]


def lines(name, fields):
    out = [':BEGINITEM', 'TextureName=' + name]
    for key, default in DEFAULTS:
        value = fields.get(key, default)
        if isinstance(default, list):
            start = FIRST_INDEX.get(key, 1)
            for i, v in enumerate(value):
                out.append('%s%d=%s' % (key, i + start, fmt(v, default[i])))
        else:
            out.append('%s=%s' % (key, fmt(value, default)))
    out.append(':ENDITEM')
    return out


def fmt(value, default):
    return '%f' % value if isinstance(default, float) else '%d' % value


def main():
    out = ['TAMSK VEXLEY TEXTURE FILE',
           ';This is a machine-generated text file. If you edit it by hand, you',
           ';run the very real and tangible risk of causing all time and space to',
           ';implode upon itself and bring about the extinction of reality as we',
           ';know it. Think carefully...',
           'Version=16.0a', 'Patch=2', 'Itemcount=%d' % len(TEXTURES), 'Writeable=0',
           'UpdateTimeDate=Sun Dec 13 06:00:00 2026', ';Items begin']
    for name, fields in TEXTURES:
        out += lines(name, fields)
    out.append(';Items end -- beyond this point be dragons.')
    with open(os.path.join(HERE, 'vexley.fft'), 'wb') as f:
        f.write(('\r\n'.join(out) + '\r\n').encode('utf-8'))


if __name__ == '__main__':
    main()
