# The world-map game's frame against a picture made independently: the map
# decoded here from its file (xml.etree, base64, zlib) and laid out by
# ImageMagick from the tile set's tiles, the banner, the bitmap font's
# glyphs cut from its page by the numbers of its .fnt file, and the GL
# node's two squares. Positions are the game's (main.lua), in GL points of
# the 480 x 320 view, turned here into picture coordinates (y down).
import base64
import os
import struct
import xml.etree.ElementTree as ET
import zlib

from game_pictures import Pictures

W, H = 480, 320
TMX = '../../../fixtures/tmx/'
FNT = '../../../fixtures/bmfont/dejavu16.fnt'
SCROLL = 80                            # 40 steps of 2 points
BANNER = (300 - SCROLL // 2, 230)      # its offset, moved at half speed
LABEL = (20, 280)
FLIP_H, FLIP_V, FLIP_D = 0x80000000, 0x40000000, 0x20000000

pictures = Pictures()
here = os.path.dirname(os.path.abspath(__file__))


def at(picture, left, bottom, width, height):
    """convert's arguments laying PICTURE (a file, or a list of arguments)
    with its bottom-left corner at GL (left, bottom)."""
    source = ['('] + picture + [')'] if isinstance(picture, list) else [picture]
    return source + ['-geometry', '+%d+%d' % (left, H - bottom - height), '-composite']


# The map: its layers' GIDs, each cell's tile cut from the tile set (GID - 1
# counted along the set's rows of 24), flipped as its flags say.
root = ET.parse(os.path.join(here, TMX + 'orthogonal-outside.tmx')).getroot()
cols, rows = int(root.get('width')), int(root.get('height'))
tile = int(root.get('tilewidth'))
tileset = root.find('tileset')
set_columns = int(tileset.get('columns'))
first_gid = int(tileset.get('firstgid'))
set_image = TMX + tileset.find('image').get('source')


def cell(gid):
    if gid & 0x1fffffff == 0:
        return ['-size', '%dx%d' % (tile, tile), 'xc:none']
    index = (gid & 0x1fffffff) - first_gid
    args = [set_image, '-crop', '%dx%d+%d+%d' % (tile, tile, index % set_columns * tile, index // set_columns * tile),
            '+repage']
    if gid & FLIP_D:
        args += ['-transpose']
    if gid & FLIP_H:
        args += ['-flop']
    if gid & FLIP_V:
        args += ['-flip']
    return args


map_args = ['-size', '%dx%d' % (cols * tile, rows * tile), 'xc:none']
for layer in root.findall('layer'):
    data = layer.find('data')
    raw = zlib.decompress(base64.b64decode(data.text.strip()))
    gids = struct.unpack('<%dI' % (cols * rows), raw)
    args = []
    for r in range(rows):
        args += ['(']
        for c in range(cols):
            args += ['('] + cell(gids[r * cols + c]) + [')']
        args += ['+append', ')']
    map_args += ['('] + args + ['-append', ')', '-composite']

# The map's bottom-left corner sits at GL (-SCROLL, 0): the view shows its
# columns from SCROLL on and its bottom H rows.
view = ['('] + map_args + ['-crop', '%dx%d+%d+%d' % (W, H, SCROLL, rows * tile - H), '+repage', ')']

# The label: each glyph's cell of the font page at pen + xoffset, line top +
# yoffset; the pen moves by xadvance (plus the pair's kerning).
chars, kernings, line_height, page = {}, {}, 0, ''
for line in open(os.path.join(here, FNT)):
    words = line.split()
    if not words:
        continue
    fields = dict(w.split('=', 1) for w in words[1:] if '=' in w)
    if words[0] == 'common':
        line_height = int(fields['lineHeight'])
    elif words[0] == 'page' and fields['id'] == '0':
        page = os.path.join(os.path.dirname(FNT), fields['file'].strip('"'))
    elif words[0] == 'char':
        chars[int(fields['id'])] = {k: int(v) for k, v in fields.items() if k != 'chnl'}
    elif words[0] == 'kerning':
        kernings[(int(fields['first']), int(fields['second']))] = int(fields['amount'])
glyph_args, pen, previous = [], LABEL[0], None
top = H - (LABEL[1] + line_height)
for ch in 'MOAT':
    c = chars[ord(ch)]
    pen += kernings.get((previous, ord(ch)), 0)
    glyph_args += ['(', page, '-crop', '%dx%d+%d+%d' % (c['width'], c['height'], c['x'], c['y']), '+repage', ')',
                   '-geometry', '+%d+%d' % (pen + c['xoffset'], top + c['yoffset']), '-composite']
    pen += c['xadvance']
    previous = ord(ch)

want = (['-size', '%dx%d' % (W, H), 'xc:black'] + view + ['-composite'] +
        at('pictures/banner.png', BANNER[0], BANNER[1], 64, 32) +
        ['-fill', 'rgb(0,255,0)', '-draw', 'rectangle 40,%d 79,%d' % (H - 80, H - 41)] +
        ['-fill', 'rgb(255,0,0)', '-draw', 'rectangle 100,%d 139,%d' % (H - 80, H - 41)] +
        glyph_args)
# The fountain's particles are random: their corner is left out.
pictures.compare('world', pictures.magick('world', want), ignore=[(340, 180, 480, 320)])
pictures.finish()
