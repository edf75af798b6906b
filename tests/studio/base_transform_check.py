#!/usr/bin/python3
"""numpy transcription of the armature transform helpers, in float32.

Reads lines of twelve hex floats (a pose x y skewX skewY scaleX scaleY, then
its parent's six) and writes, per line, forty hex floats: the pose's affine
matrix (a b c d tx ty), its 4 x 4 matrix (16, column-major), the pose read
back from the affine matrix and from the 4 x 4 matrix (x y skewX skewY
scaleX scaleY each), and the pose re-expressed in the parent's space (6).

Usage: base_transform_check.py INPUT OUTPUT
"""

import sys

import numpy as np

f32 = np.float32
HALF_PI = f32(1.5707964)


def to_affine(x, y, kx, ky, sx, sy):
    if kx == -ky:  # a pure rotation: one sine and cosine pair
        s, c = np.sin(kx), np.cos(kx)
        a, b, cc, d = sx * c, -sx * s, sy * s, sy * c
    else:
        a, b, cc, d = sx * np.cos(ky), sx * np.sin(ky), sy * np.sin(kx), sy * np.cos(kx)
    return [f32(a), f32(b), f32(cc), f32(d), f32(x), f32(y)]


def to_mat4(pose):
    a, b, c, d, tx, ty = to_affine(*pose)
    m = np.eye(4, dtype=np.float32).reshape(16)  # column-major: m[12] is tx
    m[0], m[1], m[4], m[5], m[12], m[13] = a, b, c, d, tx, ty
    return m


def read_pose(p1, p2, a, b, c, d, tx, ty):
    kx = -(np.arctan2(p1[1], p1[0]) - HALF_PI)
    ky = np.arctan2(p2[1], p2[0])
    sx = np.sqrt(a * a + b * b)
    sy = np.sqrt(c * c + d * d)
    return [f32(tx), f32(ty), f32(kx), f32(ky), f32(sx), f32(sy)]


def apply_affine(px, py, m):
    # Products and sums in double, rounded to float once.
    a, b, c, d, tx, ty = (np.float64(v) for v in m)
    return f32(a * px + c * py + tx), f32(b * px + d * py + ty)


def from_affine(m):
    a, b, c, d, tx, ty = m
    x1, y1 = apply_affine(0.0, 1.0, m)
    x2, y2 = apply_affine(1.0, 0.0, m)
    return read_pose((x1 - tx, y1 - ty), (x2 - tx, y2 - ty), a, b, c, d, tx, ty)


def apply_mat4(m, x, y, z, w):
    # Column-vector product, summed column by column in float.
    out = m[0:4] * f32(x)
    out = out + m[4:8] * f32(y)
    out = out + m[8:12] * f32(z)
    out = out + m[12:16] * f32(w)
    return out


def from_mat4(m):
    v1 = apply_mat4(m, 0, 1, 0, 1)
    v2 = apply_mat4(m, 1, 0, 0, 1)
    p1 = (v1[0] - m[12], v1[1] - m[13])
    p2 = (v2[0] - m[12], v2[1] - m[13])
    return read_pose(p1, p2, m[0], m[1], m[4], m[5], m[12], m[13])


def invert(t):
    a, b, c, d, tx, ty = t
    k = f32(1) / (a * d - b * c)
    return [k * d, -k * b, -k * c, k * a, k * (c * ty - d * tx), k * (b * tx - a * ty)]


def concat(t1, t2):
    # t1 applied first, then t2.
    a1, b1, c1, d1, x1, y1 = t1
    a2, b2, c2, d2, x2, y2 = t2
    return [a1 * a2 + b1 * c2, a1 * b2 + b1 * d2, c1 * a2 + d1 * c2, c1 * b2 + d1 * d2,
            x1 * a2 + y1 * c2 + x2, x1 * b2 + y1 * d2 + y2]


def relative_to_parent(pose, parent):
    return from_affine(concat(to_affine(*pose), invert(to_affine(*parent))))


def main(src, dst):
    with np.errstate(all="ignore"), open(src) as fin, open(dst, "w") as fout:
        for line in fin:
            vals = [f32(float.fromhex(v)) for v in line.split()]
            if len(vals) != 12:
                continue
            pose, parent = vals[:6], vals[6:]
            affine = to_affine(*pose)
            mat = to_mat4(pose)
            out = affine + list(mat) + from_affine(affine) + from_mat4(mat) + relative_to_parent(pose, parent)
            fout.write(" ".join(float(f32(v)).hex() for v in out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
