# The builder scene's frame after its timeline against a picture drawn by
# ImageMagick from the document's geometry (make_scene.py): the background
# colour layer, the gradient band (one colour at both ends), the green box
# at the end of its slide and the red menu item. Positions are GL points
# of the 480x320 view, turned here into picture rows (y down). The control
# button (no background, an empty title) is left out.
from game_pictures import Pictures

H = 320
pictures = Pictures()


def rect(colour, left, bottom, width, height):
    top = H - bottom - height
    return ['-fill', colour, '-draw', 'rectangle %d,%d %d,%d' % (left, top, left + width - 1, top + height - 1)]


want = pictures.magick('scene', ['-size', '480x320', 'xc:rgb(40,60,90)'] +
                       rect('rgb(250,220,30)', 400, 260, 60, 40) +
                       rect('rgb(0,255,0)', 240, 40, 40, 40) +
                       rect('rgb(255,0,0)', 100, 200, 32, 32))
pictures.compare('scene', want, tolerance=2, ignore=[(300, 80, 380, 120)])
pictures.finish()
