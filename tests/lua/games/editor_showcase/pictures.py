# The showcase's frame against pictures made here from the fixtures' own
# numbers (GL points of the 480x320 view, y up, turned into picture rows):
#   - ImageMagick draws the background, the builder document at half scale
#     (its colour layer, band, green box at the end of its slide and red
#     menu item, as tests/fixtures/builder/lua/make_scene.py places them)
#     and the UI file's panel and button (tests/fixtures/showcase); the
#     frame must equal it everywhere but the boxes the armature and the
#     skeleton may reach, and the builder's control button (no picture);
#   - the skeleton, in its setup pose, inks exactly the box of its drawn
#     attachments' world vertices (tests/fixtures/spine/expected_pose.txt),
#     with the body's red and the head's two halves where they belong;
#   - the armature, at any moment of "walk", stays within the reach its data
#     allows (tests/fixtures/studio/armature/expected.json), its red body
#     sprite's box centred where its root bone allows and its lime arm drawn.
import json
import math
import os

import numpy

from game_pictures import Pictures

W, H = 480, 320
BG = (20, 20, 40)
pictures = Pictures()
ROOT = os.path.normpath(os.path.join(pictures.game, '..', '..', '..', '..'))
FIXTURES = os.path.join(ROOT, 'tests', 'fixtures')


def rows(bottom, top):
    """Picture rows (top, bottom excluded) of GL rows bottom..top."""
    return H - top, H - bottom


def rect(colour, left, bottom, width, height):
    top = H - bottom - height
    return ['-fill', 'rgb(%d,%d,%d)' % colour, '-draw',
            'rectangle %d,%d %d,%d' % (left, top, left + width - 1, top + height - 1)]


# The builder document at half scale.
HALF = 0.5


def builder_rect(colour, left, bottom, width, height):
    return rect(colour, int(left * HALF), int(bottom * HALF), int(width * HALF), int(height * HALF))


builder = (builder_rect((40, 60, 90), 0, 0, 480, 320) + builder_rect((250, 220, 30), 400, 260, 60, 40) +
           builder_rect((0, 255, 0), 240, 40, 40, 40) + builder_rect((255, 0, 0), 100, 200, 32, 32))
control_button = (150, rows(100, 120)[0], 190, rows(100, 120)[1])

# The UI file: the panel and, centred in it, the button's 16 x 8 image at
# scale 4.
with open(os.path.join(FIXTURES, 'showcase', 'form.json')) as f:
    form = json.load(f)['widgetTree']
panel = form['options']
button = form['children'][0]['options']
bw, bh = 16 * button['scaleX'], 8 * button['scaleY']
bx, by = panel['x'] + button['x'] - bw / 2, panel['y'] + button['y'] - bh / 2
ui = (rect((panel['bgColorR'], panel['bgColorG'], panel['bgColorB']), panel['x'], panel['y'], panel['width'],
           panel['height']) + rect((255, 0, 0), int(bx), int(by), int(bw), int(bh)))

# The skeleton at (300, 40), scale 2, in its setup pose: each drawn
# attachment's world vertices, in view points.
SKELETON, SKELETON_SCALE = (300, 40), 2
quads = {}
with open(os.path.join(FIXTURES, 'spine', 'expected_pose.txt')) as f:
    case = None
    for line in f:
        v = line.split()
        if v[0] == 'case':
            case = v[1]
        elif v[0] == 'vertices' and case == 'setup' and v[1] != 'hitbox':
            xy = [float(n) for n in v[3:]]
            quads[v[1]] = [(SKELETON[0] + SKELETON_SCALE * xy[i], SKELETON[1] + SKELETON_SCALE * xy[i + 1])
                           for i in range(0, len(xy), 2)]
points = [p for quad in quads.values() for p in quad]
sk_left, sk_right = min(p[0] for p in points), max(p[0] for p in points)
sk_bottom, sk_top = min(p[1] for p in points), max(p[1] for p in points)
skeleton_box = (math.floor(sk_left) - 2, rows(0, math.ceil(sk_top) + 2)[0],
                math.ceil(sk_right) + 2, rows(math.floor(sk_bottom) - 2, 0)[1])


# The armature "hero" at (360, 235), scale 1, playing "walk": a bound of
# how far from its position anything can be drawn. Each bone's pose is its
# bind pose plus its keyframes', tweened with easings that may overshoot,
# sampled here well beyond [0, 1]; a bone's reach is its parent's plus its
# offset through the parent's largest stretch, its sprite's reach the
# farthest corner from the pivot through the skin and bone stretches.
ARMATURE = (360, 235)
with open(os.path.join(FIXTURES, 'studio', 'armature', 'expected.json')) as f:
    records = json.load(f)['json12']
bones = records['armatures']['hero']['bones']
walk = records['animations']['hero']['movements']['walk']['bones']
textures = records['textures']


def affine(kx, ky, sx, sy):
    # The armature's skews: x' = a x + c y, y' = b x + d y with a = sx cos ky,
    # b = sx sin ky, c = sy sin kx, d = sy cos kx.
    return numpy.array([[sx * math.cos(ky), sy * math.sin(kx)], [sx * math.sin(ky), sy * math.cos(kx)]])


def stretch(m):
    return float(numpy.linalg.svd(m, compute_uv=False)[0])


def poses(name, low=-0.5, high=1.5):
    """(x, y, kX, kY, cX, cY) of the bone's pose over samples of each tween
    from LOW to HIGH, scales taken both as the sum (bind + key - 1) and the
    product."""
    b, frames = bones[name], walk[name]['frames']
    keys = [(0, 0, 0, 0, 1, 1)] + [(f['x'], f['y'], f['kX'], f['kY'], f['cX'], f['cY']) for f in frames]
    for a, c in zip(keys, keys[1:]):
        for u in numpy.linspace(low, high, 81):
            k = [p + u * (q - p) for p, q in zip(a, c)]
            for sx, sy in ((b['cX'] + k[4] - 1, b['cY'] + k[5] - 1), (b['cX'] * k[4], b['cY'] * k[5])):
                yield b['x'] + k[0], b['y'] + k[1], b['kX'] + k[2], b['kY'] + k[3], sx, sy


reach, stretches, body_centre = {}, {}, None
armature_reach = 0.0
for name in ('body', 'arm', 'hand'):
    parent = bones[name]['parent']
    offset = max(math.hypot(p[0], p[1]) for p in poses(name))
    own = max(stretch(affine(*p[2:])) for p in poses(name))
    reach[name] = (reach[parent] + stretches[parent] * offset) if parent else offset
    stretches[name] = (stretches[parent] if parent else 1.0) * own
    display = bones[name]['displays'][0]
    texture = textures[display['name'][:-len('.png')]]
    w, h = texture['width'], texture['height']
    px, py = texture['pivotX'] * w, texture['pivotY'] * h
    corner = max(math.hypot(cx - px, cy - py) for cx in (0, w) for cy in (0, h))
    sx, sy, skx, sky, scx, scy = display['skin']
    sprite = stretches[name] * (math.hypot(sx, sy) + stretch(affine(skx, sky, scx, scy)) * corner)
    armature_reach = max(armature_reach, reach[name] + sprite)
    if name == 'body':
        # The root bone turns and moves up and down (its tweens, linear and
        # sine, do not overshoot); the centre of its sprite (no skin skew or
        # scale) turns with it at a fixed distance, and is the centre of
        # the sprite's box at any angle.
        ys = [p[1] for p in poses(name, 0, 1)]
        body_centre = ((ARMATURE[0], ARMATURE[1] + (min(ys) + max(ys)) / 2),
                       (max(ys) - min(ys)) / 2 + math.hypot(sx + w / 2 - px, sy + h / 2 - py))
        body_reach = reach[name] + sprite
R = math.ceil(armature_reach) + 1
armature_box = (ARMATURE[0] - R, rows(0, ARMATURE[1] + R)[0], ARMATURE[0] + R, rows(ARMATURE[1] - R, 0)[1])
pictures.check(armature_box[0] >= 240 and armature_box[2] <= W and armature_box[1] >= 0
               and armature_box[3] <= H // 2, 'the armature reach %s leaves its quarter' % (armature_box,))

want = pictures.magick('showcase', ['-size', '%dx%d' % (W, H), 'xc:rgb(%d,%d,%d)' % BG] + builder + ui)
pictures.compare('showcase', want, tolerance=2, ignore=[control_button, skeleton_box, armature_box])

shot = pictures.captured('showcase')
if shot is not None:
    def pixel(x, y):
        return tuple(int(c) for c in shot[H - 1 - int(math.floor(y)), int(math.floor(x)), :3])

    def near(got, colour, tolerance=2):
        return max(abs(a - b) for a, b in zip(got, colour)) <= tolerance

    # The skeleton's ink box: the vertices' box, give or take a pixel of
    # rasterisation.
    ink = pictures.ink_box('showcase', BG, skeleton_box)
    want_box = (sk_left, H - sk_top, sk_right, H - sk_bottom)
    pictures.check(ink is not None and all(abs(a - b) <= 1.5 for a, b in zip(ink, want_box)),
                   'the skeleton inks %s, its vertices span %s' % (ink, tuple(round(v, 1) for v in want_box)))
    centre = [sum(c) / 4 for c in zip(*quads['body'])]
    pictures.check(near(pixel(*centre), (255, 0, 0)), 'the skeleton body centre is %s' % (pixel(*centre),))
    head_x = sum(p[0] for p in quads['head']) / 4
    head_low, head_high = min(p[1] for p in quads['head']), max(p[1] for p in quads['head'])
    for colour, y in (((0, 0, 255), head_high - (head_high - head_low) / 4),
                      ((255, 255, 0), head_low + (head_high - head_low) / 4)):
        pictures.check(near(pixel(head_x, y), colour), 'the skeleton head at (%.1f, %.1f) is %s, not %s' % (
            head_x, y, pixel(head_x, y), colour))

    # The armature: its body's red (tinted, half blended) and its arm's
    # lime, each in its own box.
    region = shot[armature_box[1]:armature_box[3], armature_box[0]:armature_box[2], :3].astype(int)

    def box_of(mask):
        ys, xs = numpy.nonzero(mask)
        if not len(xs):
            return None
        return (armature_box[0] + xs.min(), H - armature_box[1] - ys.max() - 1,
                armature_box[0] + xs.max() + 1, H - armature_box[1] - ys.min())

    r, g, b = region[:, :, 0], region[:, :, 1], region[:, :, 2]
    red = box_of((r > 150) & (g < 60) & (b < 60))
    lime = box_of((g > 150) & (r < 100) & (b < 100))
    (cx, cy), slack = body_centre
    centred = red is not None and math.hypot((red[0] + red[2]) / 2 - cx, (red[1] + red[3]) / 2 - cy) <= slack + 1.5
    pictures.check(centred, 'the armature body (red, GL box %s) is not centred within %.1f of (%.1f, %.1f)' % (
        red, slack, cx, cy))
    x0, y0 = ARMATURE
    inside = red is not None and (x0 - body_reach - 1 <= red[0] and red[2] <= x0 + body_reach + 1 and
                                  y0 - body_reach - 1 <= red[1] and red[3] <= y0 + body_reach + 1)
    pictures.check(inside, 'the armature body (red, GL box %s) is out of its reach %.1f' % (red, body_reach))
    pictures.check(lime is not None, 'the armature arm (lime) is not drawn')
pictures.finish()
