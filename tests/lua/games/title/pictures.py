# The title game's frames against pictures made independently: ImageMagick
# compositions of the game's pictures for the sprites, the menu items, the
# char-map labels, the progress bar, the clipping node and the draw node;
# numpy's blend for the fade; FreeType's numbers for the TrueType label's
# ink box. Positions are the game's (main.lua), in GL points of the 480x320
# view, turned here into picture coordinates (y down).
import os

import numpy

from game_pictures import Pictures, font_ink

H = 320
HERE = os.path.dirname(os.path.abspath(__file__))
FONT_METRICS = os.path.join(HERE, '..', '..', '..', 'fixtures', 'fonts', 'metrics.txt')
DT = 0.016

pictures = Pictures()


def at(picture, left, bottom, width, height):
    """convert's arguments laying PICTURE (or a parenthesised list of
    arguments) with its bottom-left corner at GL (left, bottom)."""
    source = ['('] + picture + [')'] if isinstance(picture, list) else ['pictures/' + picture]
    return source + ['-geometry', '+%d+%d' % (left, H - bottom - height), '-composite']


def charmap(text):
    """A char-map label's picture: the digits' cells, side by side."""
    args = []
    for ch in text:
        args += ['(', 'pictures/digits.png', '-crop', '12x16+%d+0' % (12 * (ord(ch) - ord('0'))), '+repage', ')']
    return args + ['+append']


def title(play, toggle):
    return (['-size', '480x320', 'xc:rgb(30,30,60)'] + at(play, 208, 144, 64, 32) + at(toggle, 224, 84, 32, 32) +
            at(charmap('2024'), 216, 42, 48, 16))


# The TrueType label "Tag", DejaVu Sans 24, its bottom-left corner at GL
# (40, 250): its box is a line high, the baseline an ascender below its top.
(ink_left, ink_top, ink_right, ink_bottom), (line_height, ascender) = font_ink(FONT_METRICS, 'sans', 'Tag')
baseline = 250 + line_height - ascender
want_ink = (40 + ink_left, H - (baseline + ink_top), 40 + ink_right, H - (baseline + ink_bottom))
label_area = (20, 20, 120, 100)
got_ink = pictures.ink_box('title', (30, 30, 60), label_area)
pictures.check(got_ink is not None and all(abs(g - w) <= 1 for g, w in zip(got_ink, want_ink)),
               'the TrueType label\'s ink box %s, FreeType\'s %s' % (got_ink, want_ink))

# The menu before the taps, then with the image item held down after the
# toggle's tap, then let go.
pictures.compare('title', pictures.magick('title', title('play.png', 'off.png')), ignore=[label_area])
pictures.compare('pressed', pictures.magick('pressed', title('play_pressed.png', 'on.png')), ignore=[label_area])
pictures.compare('tapped', pictures.magick('tapped', title('play.png', 'on.png')), ignore=[label_area])

# The fade's first half: the colour layer's opacity rises from 0 to 1 over
# half the fade (0.5 s). The tap lands after frame 35 is drawn (main.lua
# checks); the transition runs from frame 36 ('tapped', still without
# colour), where its fade-in starts, taking its first step, of no time, at
# frame 37. Frame 52, the middle of the first half, is 15 steps (0.24 s)
# into it: scene * (1 - a) + colour * a over the transition's first frame.
tapped = pictures.captured('tapped')
if tapped is not None:
    a = 15 * DT / 0.5
    colour = numpy.array([200, 40, 40, 255], dtype=numpy.float64)
    fade = tapped.astype(numpy.float64) * (1 - a) + colour * a
    pictures.compare('fade', numpy.rint(fade).astype(numpy.uint8))

# The play scene at rest: the balls at x = 200, the char-map label, the bar
# at 75 %, the pattern's bottom-left 40 x 40 through the clipping square,
# the draw node's orange square (GL 380..440 x 200..260).
play = (['-size', '480x320', 'xc:rgb(20,60,20)'] +
        at('ball.png', 200, 250, 16, 16) + at('ball.png', 200, 220, 16, 16) + at('ball.png', 200, 190, 16, 16) +
        at(charmap('0123456789'), 20, 20, 120, 16) +
        at(['pictures/bar.png', '-crop', '75x12+0+0', '+repage'], 300, 40, 75, 12) +
        at(['pictures/pattern.png', '-crop', '40x40+0+24', '+repage'], 300, 150, 40, 40) +
        ['-fill', 'rgb(255,127,0)', '-draw', 'rectangle 380,%d 439,%d' % (H - 260, H - 201)])
pictures.compare('play', pictures.magick('play', play))

pictures.finish()
