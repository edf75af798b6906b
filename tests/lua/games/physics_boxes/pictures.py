# The frame of the boxes at rest: four red 20 x 20 boxes standing on the edge
# at their columns, the vetoed fifth gone, nothing red higher up (the 3-D
# model's corner, x 420 and beyond above y 260, is left out).
from game_pictures import Pictures

pictures = Pictures()
shot = pictures.captured('boxes')
if shot is not None:
    height = shot.shape[0]

    def red(x, y):
        r, g, b = (int(v) for v in shot[height - 1 - y, x, :3])
        return r > 200 and g < 60 and b < 60

    for i, x in enumerate([40, 130, 220, 310]):
        pictures.count += 1
        if not all(red(x + dx, 50 + dy) for dx in (-8, 0, 8) for dy in (-8, 0, 8)):
            pictures.fail('box %d is not at rest at (%d, 50)' % (i + 1, x))
        pictures.count += 1
        if red(x, 64) or red(x, 36):
            pictures.fail('box %d is taller than 20 or below the edge' % (i + 1))
    pictures.count += 1
    if any(red(x, y) for x in range(0, 480, 4) for y in range(70, 320, 4) if not (x >= 420 and y >= 260)):
        pictures.fail('red above the resting boxes')
    pictures.count += 1
    if any(red(x, y) for x in range(380, 420) for y in range(0, 320, 2)):
        pictures.fail('the vetoed box is still on screen')
pictures.finish()
