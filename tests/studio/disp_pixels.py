#!/usr/bin/python3
# Predicts the pixels of an armature's sprite displays, transcribed from the
# rules of the armature runtime (not from its code), for the display tests:
#
#   bone world pose = the bone data's pose (data version 0.3 on, tween at
#       rest), carried into the parent's space: position through the parent's
#       world matrix plus the parent's world position, scales multiplied,
#       skews added;
#   bone world matrix = [[sx cos ky, sy sin kx], [sx sin ky, sy cos kx]] with
#       the position as translation (a pure rotation when kx = -ky);
#   skin matrix = bone world matrix x the skin data's matrix (the same form)
#       x a move by minus the anchor in points (pivot x frame size);
#   screen = the armature's position + skin matrix x (corner of the frame).
#
# Reads a JSON description on standard input (see DispRenderTest.cpp) and
# prints "x y r g b a kind" for every pixel whose colour is certain: its
# centre lies at least a pixel away from every quad edge, and the texels
# around the spot it samples all have one colour. kind is the index of the
# bone whose display covers it, or -1 for the background.
import json
import os
import subprocess
import sys

import numpy


def read_png(path):
    exe = '/usr/bin/convert' if os.path.exists('/usr/bin/convert') else 'convert'
    size = subprocess.run(['identify', '-format', '%w %h', path], check=True, capture_output=True, text=True)
    width, height = (int(v) for v in size.stdout.split())
    raw = subprocess.run([exe, path, '-depth', '8', 'rgba:-'], check=True, capture_output=True).stdout
    return numpy.frombuffer(raw, dtype=numpy.uint8).reshape(height, width, 4)


def pose_matrix(p):
    kx, ky, sx, sy = p['skewX'], p['skewY'], p['scaleX'], p['scaleY']
    m = numpy.identity(3)
    m[0, 0] = sx * numpy.cos(ky)
    m[1, 0] = sx * numpy.sin(ky)
    m[0, 1] = sy * numpy.sin(kx)
    m[1, 1] = sy * numpy.cos(kx)
    m[0, 2] = p['x']
    m[1, 2] = p['y']
    return m


def move(x, y):
    m = numpy.identity(3)
    m[0, 2], m[1, 2] = x, y
    return m


def main():
    scene = json.load(sys.stdin)
    sheet = read_png(scene['sheet'])
    width, height = scene['size']
    background = scene['background']
    bones = scene['bones']
    by_name = {b['name']: b for b in bones}

    world = {}

    def world_of(bone):
        if bone['name'] in world:
            return world[bone['name']]
        info = dict((k, float(bone[k])) for k in ('x', 'y', 'skewX', 'skewY', 'scaleX', 'scaleY'))
        if bone.get('parent'):
            parent_info, parent_m = world_of(by_name[bone['parent']])
            x, y = info['x'], info['y']
            info['x'] = x * parent_m[0, 0] + y * parent_m[0, 1] + parent_info['x']
            info['y'] = x * parent_m[1, 0] + y * parent_m[1, 1] + parent_info['y']
            info['scaleX'] *= parent_info['scaleX']
            info['scaleY'] *= parent_info['scaleY']
            info['skewX'] += parent_info['skewX']
            info['skewY'] += parent_info['skewY']
        world[bone['name']] = (info, pose_matrix(info))
        return world[bone['name']]

    quads = []
    armature = move(scene['armature']['x'], scene['armature']['y'])
    for index, bone in sorted(enumerate(bones), key=lambda ib: ib[1]['z']):
        fx, fy, fw, fh = scene['frames'][bone['frame']]
        px, py = bone['pivot']
        m = armature @ world_of(bone)[1] @ pose_matrix(bone['skin']) @ move(-px * fw, -py * fh)
        corners = [m @ numpy.array([cx, cy, 1.0]) for cx, cy in ((0, 0), (fw, 0), (fw, fh), (0, fh))]
        quads.append((index, m, numpy.linalg.inv(m), corners, (fx, fy, fw, fh)))

    def edge_distance(corners, x, y):
        # Signed distance to the nearest edge of the parallelogram: positive
        # inside.
        area = 0.0
        for i in range(4):
            a, b = corners[i], corners[(i + 1) % 4]
            area += a[0] * b[1] - b[0] * a[1]
        sign = 1.0 if area > 0 else -1.0
        least = float('inf')
        for i in range(4):
            a, b = corners[i], corners[(i + 1) % 4]
            ex, ey = b[0] - a[0], b[1] - a[1]
            d = sign * (ex * (y - a[1]) - ey * (x - a[0])) / numpy.hypot(ex, ey)
            least = min(least, d)
        return least

    def texel(quad, x, y):
        _, _, inverse, _, (fx, fy, fw, fh) = quad
        lx, ly, _ = inverse @ numpy.array([x, y, 1.0])
        return fx + lx, fy + (fh - ly)

    for py in range(height):
        for px in range(width):
            cx, cy = px + 0.5, py + 0.5
            distances = [edge_distance(q[3], cx, cy) for q in quads]
            if any(abs(d) < 1.0 for d in distances):
                continue
            covering = [q for q, d in zip(quads, distances) if d > 0]
            if not covering:
                print(px, py, *background, -1)
                continue
            top = covering[-1]
            colours = set()
            for dx in (-1.0, 0.0, 1.0):
                for dy in (-1.0, 0.0, 1.0):
                    tx, ty = texel(top, cx + dx, cy + dy)
                    for ox in (-0.5, 0.5):
                        for oy in (-0.5, 0.5):
                            colours.add(tuple(int(v) for v in sheet[int(numpy.floor(ty + oy)), int(numpy.floor(tx + ox))]))
            if len(colours) != 1:
                continue
            print(px, py, *colours.pop(), top[0])


if __name__ == '__main__':
    main()
