# The table game's frame at rest (bottom-up, content offset 0, the grown
# list of 120 cells) against a picture laid out here: the 100 heights of
# cases.lua and 20 of 25, cumulated by numpy, the cells the view shows found
# by bisect, each a block of its index's colour, clipped to the view.
import bisect
import os
import re

import numpy

from game_pictures import Pictures

W, H = 480, 320
VIEW_X, VIEW_Y, VIEW_W, VIEW_H = 20, 40, 200, 240

pictures = Pictures()
here = os.path.dirname(os.path.abspath(__file__))
cases = open(os.path.join(here, 'cases.lua')).read()
heights = [int(v) for v in re.search(r'heights = \{([^}]*)\}', cases).group(1).split(',')] + [25] * 20
starts = numpy.concatenate([[0], numpy.cumsum(heights)])
bounds = [float(v) for v in starts]


def index_at(s):
    return min(bisect.bisect_right(bounds, s) - 1, len(heights) - 1) if s >= 0 else 0


want = numpy.zeros((H, W, 4), dtype=numpy.uint8)
want[:, :, 3] = 255
for i in range(index_at(0), index_at(VIEW_H) + 1):
    bottom = VIEW_Y + int(starts[i])
    top = min(bottom + heights[i], VIEW_Y + VIEW_H)
    colour = ((i * 53) % 256, (i * 97) % 256, 255 - (i * 29) % 256)
    # GL rows bottom..top-1 are picture rows H-top..H-bottom-1.
    want[H - top:H - bottom, VIEW_X:VIEW_X + VIEW_W, :3] = colour
pictures.compare('table', want, tolerance=0)
pictures.finish()
