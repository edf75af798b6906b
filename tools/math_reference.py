#!/usr/bin/env python3
"""Writes tests/math/reference_data.inc: expected results of the Mat4 and
Quaternion operations, computed independently with numpy in double precision
from the same single-precision inputs the C++ tests use.

Every formula here is the textbook one (rotation and translation rows for
look-at, the glFrustum-style perspective, numpy.linalg for inverse and
determinant, Rodrigues' formula for rotations, the trigonometric slerp, an
eigenvector fit for the rotation of a decomposed matrix), so an error in the
engine's closed forms shows up as a mismatch.

Run with /usr/bin/python3 tools/math_reference.py from the repository root;
the output is committed, so the tests do not need numpy.
"""

import os
import sys

import numpy as np

F32 = np.float32
rng = np.random.default_rng(271828)


def f32(values):
    return np.asarray(values, dtype=np.float64).astype(F32)


def lit_f(x):
    # Shortest text that reads back as the same float32.
    x = F32(x)
    if x == 0 or 1e-4 <= abs(x) < 1e7:
        s = np.format_float_positional(x, unique=True, trim="0")
    else:
        s = np.format_float_scientific(x, unique=True, trim="0")
    assert F32(float(s)) == x
    return s + "f"


def lit_d(x):
    return repr(float(x))


def floats(values):
    return "{" + ", ".join(lit_f(v) for v in np.ravel(values)) + "}"


def doubles(values):
    return "{" + ", ".join(lit_d(v) for v in np.ravel(values)) + "}"


def column_major(m):
    return np.asarray(m, dtype=np.float64).flatten(order="F")


def normalized(v):
    v = np.asarray(v, dtype=np.float64)
    return v / np.linalg.norm(v)


# --- references --------------------------------------------------------------

def look_at(eye, target, up):
    z = normalized(eye - target)
    x = normalized(np.cross(up, z))
    y = np.cross(z, x)
    rot = np.identity(4)
    rot[0, :3], rot[1, :3], rot[2, :3] = x, y, z
    trans = np.identity(4)
    trans[:3, 3] = -eye
    return rot @ trans


def perspective(fov_deg, aspect, near, far):
    f = 1.0 / np.tan(np.radians(fov_deg) / 2.0)
    m = np.zeros((4, 4))
    m[0, 0] = f / aspect
    m[1, 1] = f
    m[2, 2] = (far + near) / (near - far)
    m[2, 3] = 2.0 * far * near / (near - far)
    m[3, 2] = -1.0
    return m


def orthographic(left, right, bottom, top, near, far):
    m = np.identity(4)
    m[0, 0] = 2.0 / (right - left)
    m[1, 1] = 2.0 / (top - bottom)
    m[2, 2] = -2.0 / (far - near)
    m[0, 3] = -(right + left) / (right - left)
    m[1, 3] = -(top + bottom) / (top - bottom)
    m[2, 3] = -(far + near) / (far - near)
    return m


def rodrigues(axis, angle):
    k = normalized(axis)
    kx = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    r = np.identity(3) * np.cos(angle) + np.sin(angle) * kx + (1 - np.cos(angle)) * np.outer(k, k)
    m = np.identity(4)
    m[:3, :3] = r
    return m


def quat_matrix(q):
    # Rotation of a unit quaternion (x, y, z, w) by its axis and angle.
    q = np.asarray(q, dtype=np.float64)
    q = q / np.linalg.norm(q)
    v, w = q[:3], q[3]
    s = np.linalg.norm(v)
    if s == 0.0:
        return np.identity(4)
    return rodrigues(v / s, 2.0 * np.arctan2(s, w))


def quat_from_rotation(r):
    # Bar-Itzhack: the quaternion is the dominant eigenvector of a symmetric
    # 4x4 matrix built from the rotation; independent of any branchy formula.
    (a, b, c), (d, e, f), (g, h, i) = r
    k = np.array([
        [a - e - i, d + b, g + c, h - f],
        [d + b, e - a - i, h + f, c - g],
        [g + c, h + f, i - a - e, d - b],
        [h - f, c - g, d - b, a + e + i],
    ]) / 3.0
    values, vectors = np.linalg.eigh(k)
    q = vectors[:, np.argmax(values)]
    return q if q[3] >= 0 else -q


def slerp(q1, q2, t):
    q1 = np.asarray(q1, dtype=np.float64)
    q2 = np.asarray(q2, dtype=np.float64)
    d = float(np.dot(q1, q2))
    if d < 0.0:  # the short way round
        q2, d = -q2, -d
    d = min(d, 1.0)
    theta = np.arccos(d)
    if theta < 1e-12:
        return q1
    return (np.sin((1 - t) * theta) * q1 + np.sin(t * theta) * q2) / np.sin(theta)


def random_unit_quaternion():
    q = f32(normalized(rng.normal(size=4)))
    return q


def random_rotation():
    return quat_matrix(rng.normal(size=4))


# --- cases -------------------------------------------------------------------

def lookat_cases():
    hand = [
        ((240, 160, 277.12813), (240, 160, 0), (0, 1, 0)),  # the 2-D director's camera
        ((0, 0, 5), (0, 0, 0), (0, 2, 0)),                  # up not of unit length
        ((3, -4, 2), (-1, 2, 0.5), (0.3, 1, 0.2)),
        ((-10, 7, -3), (4, 4, 4), (0, 0, 1)),
    ]
    for _ in range(4):
        hand.append((rng.uniform(-50, 50, 3), rng.uniform(-50, 50, 3), rng.normal(size=3)))
    out = []
    for eye, target, up in hand:
        eye, target, up = f32(eye), f32(target), f32(up)
        m = look_at(eye.astype(np.float64), target.astype(np.float64), up.astype(np.float64))
        out.append("    {%s, %s, %s,\n     %s}," % (floats(eye), floats(target), floats(up), doubles(column_major(m))))
    return out


def perspective_cases():
    args = [(60, 1.5, 10, 100), (60, 480 / 320, 0.5, 1500), (45, 16 / 9, 0.1, 1000), (90, 1, 1, 2),
            (30, 0.75, 0.5, 50), (120, 2, 5, 5000), (10, 1.25, 1, 10)]
    out = []
    for fov, aspect, near, far in args:
        a = f32([fov, aspect, near, far])
        m = perspective(*a.astype(np.float64))
        out.append("    {%s, %s}," % (floats(a), doubles(column_major(m))))
    return out


def ortho_cases():
    args = [(0, 480, 0, 320, -1024, 1024), (-1, 1, -1, 1, -1, 1), (-100, 50, 20, 300, 0.1, 100),
            (10, -10, -5, 5, 1, -1)]
    for _ in range(3):
        l, b, n = rng.uniform(-500, 0, 3)
        args.append((l, l + rng.uniform(1, 900), b, b + rng.uniform(1, 900), n, n + rng.uniform(1, 900)))
    out = []
    for case in args:
        a = f32(case)
        m = orthographic(*a.astype(np.float64))
        out.append("    {%s, %s}," % (floats(a), doubles(column_major(m))))
    return out


def general_matrices():
    mats = []
    # Affine: translation × rotation × scale, as a node would build.
    for _ in range(3):
        m = random_rotation() @ np.diag(list(rng.uniform(0.3, 4.0, 3) * rng.choice([-1, 1], 3)) + [1])
        m[:3, 3] = rng.uniform(-300, 300, 3)
        mats.append(m)
    # Projective: a perspective times a look-at.
    mats.append(perspective(60, 1.5, 0.5, 1500) @ look_at(np.array([240.0, 160, 277]), np.array([240.0, 160, 0]),
                                                          np.array([0.0, 1, 0])))
    # Dense, diagonally dominant.
    for _ in range(3):
        m = rng.uniform(-3, 3, (4, 4)) + np.identity(4) * rng.uniform(6, 10)
        mats.append(m)
    return [f32(column_major(m)) for m in mats]


def inverse_cases():
    out = []
    for m in general_matrices():
        a = m.astype(np.float64).reshape(4, 4, order="F")
        out.append("    {%s,\n     %s, %s}," % (floats(m), lit_d(np.linalg.det(a)),
                                               doubles(column_major(np.linalg.inv(a)))))
    return out


def product_cases():
    out = []
    mats = general_matrices()
    pairs = [(mats[0], mats[1]), (mats[3], mats[2]), (mats[4], mats[5])]
    for _ in range(2):
        pairs.append((f32(rng.uniform(-10, 10, 16)), f32(rng.uniform(-10, 10, 16))))
    for a, b in pairs:
        am = a.astype(np.float64).reshape(4, 4, order="F")
        bm = b.astype(np.float64).reshape(4, 4, order="F")
        out.append("    {%s,\n     %s,\n     %s}," % (floats(a), floats(b), doubles(column_major(am @ bm))))
    return out


def transform_cases():
    out = []
    for m in general_matrices()[:5]:
        v = f32(list(rng.uniform(-100, 100, 3)) + [rng.choice([0.0, 1.0])])
        a = m.astype(np.float64).reshape(4, 4, order="F")
        out.append("    {%s, %s, %s}," % (floats(m), floats(v), doubles(a @ v.astype(np.float64))))
    return out


def slerp_cases():
    z90 = f32([0, 0, np.sin(np.pi / 4), np.cos(np.pi / 4)])
    pairs = [(f32([0, 0, 0, 1]), z90, [0.5, 0.25, 0.9]),
             # Opposite hemispheres: must be folded to the short arc.
             (f32([0, 0, 0, 1]), f32([0, -np.sin(0.3), 0, -np.cos(0.3)]), [0.3, 0.5]),
             (f32(normalized([0.1, 0.2, 0.3, 0.9])), f32(normalized([-0.5, -0.1, 0.2, -0.8])), [0.5, 0.75]),
             # The widest arc there is: a quarter of the 4-D circle (a half-turn).
             (f32([0, 0, 0, 1]), f32([1, 0, 0, 0]), [0.5, 0.3]),
             (f32(normalized([0.5, -0.5, 0.5, 0.5])), f32(normalized([0.5, 0.5, -0.5, 0.5])), [0.6])]
    for _ in range(5):
        pairs.append((random_unit_quaternion(), random_unit_quaternion(), list(rng.uniform(0.05, 0.95, 2))))
    out = []
    for q1, q2, ts in pairs:
        for t in ts:
            t = F32(t)
            q = slerp(q1.astype(np.float64), q2.astype(np.float64), float(t))
            out.append("    {%s, %s, %s, %s}," % (floats(q1), floats(q2), lit_f(t), doubles(q)))
    return out


def decompose_cases():
    specs = [((2, 3, 4), [0, 0, 0, 1], (1, 2, 3)),
             ((1, 1, 1), [0, 0, np.sin(1.3), np.cos(1.3)], (0, 0, 0)),
             ((0.5, 0.5, -2), list(normalized([0.3, -0.2, 0.6, 0.7])), (-40, 12, 7)),
             ((-1.5, 2, 1), list(normalized([0.9, 0.1, -0.1, 0.2])), (5, 5, 5)),
             # Half-turns: trace near zero, so the non-trace branches run.
             ((1, 2, 3), [1, 0, 0, 0], (0, 1, 0)),
             ((3, 1, 2), [0, 1, 0, 0], (0, 0, 0)),
             # Half-turns about oblique axes, one per dominant component.
             ((2, 1, 1), list(normalized([0.9, 0.3, -0.32, 0])), (1, 1, 1)),
             ((1, 0.5, 1), list(normalized([0.2, -0.95, 0.25, 0])), (0, 0, 0)),
             ((1, 1, 3), list(normalized([0.3, 0.25, 0.92, 0])), (-2, 0, 0)),
             ((1, 1, 1), list(normalized([0.2, 0.3, 0.93, 0.02])), (0, 0, -9))]
    for _ in range(3):
        specs.append((rng.uniform(0.2, 5, 3), list(rng.normal(size=4)), rng.uniform(-100, 100, 3)))
    out = []
    for scale, q, t in specs:
        m = quat_matrix(q) @ np.diag(list(scale) + [1])
        m[:3, 3] = t
        mf = f32(column_major(m))
        a = mf.astype(np.float64).reshape(4, 4, order="F")
        s = np.linalg.norm(a[:3, :3], axis=0)
        if np.linalg.det(a) < 0:
            s[2] = -s[2]
        rot = quat_from_rotation(a[:3, :3] / s)
        out.append("    {%s,\n     %s, %s, %s}," % (floats(mf), doubles(s), doubles(rot), doubles(a[:3, 3])))
    return out


def rotation_cases():
    out = []
    quats = [f32([0, 0, 0, 1]), f32([np.sin(0.5), 0, 0, np.cos(0.5)]), f32(normalized([1, 2, 3, 4])),
             f32(normalized([-0.7, 0.1, 0.5, -0.2]))]
    for _ in range(2):
        quats.append(random_unit_quaternion())
    for q in quats:
        out.append("    {%s, %s}," % (floats(q), doubles(column_major(quat_matrix(q.astype(np.float64))))))
    return out


def axis_rotation_cases():
    out = []
    for angle in f32([0.0, 0.3, np.pi / 2, -1.2, 2.5, 4.0]):
        a = float(angle)
        out.append("    {%s, %s, %s, %s}," % (
            lit_f(angle), doubles(column_major(rodrigues([1, 0, 0], a))),
            doubles(column_major(rodrigues([0, 1, 0], a))), doubles(column_major(rodrigues([0, 0, 1], a)))))
    return out


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "tests", "math", "reference_data.inc")
    tables = [
        ("LookAtCase", "kLookAtCases", lookat_cases()),
        ("PerspectiveCase", "kPerspectiveCases", perspective_cases()),
        ("OrthographicCase", "kOrthographicCases", ortho_cases()),
        ("InverseCase", "kInverseCases", inverse_cases()),
        ("ProductCase", "kProductCases", product_cases()),
        ("TransformCase", "kTransformCases", transform_cases()),
        ("SlerpCase", "kSlerpCases", slerp_cases()),
        ("DecomposeCase", "kDecomposeCases", decompose_cases()),
        ("RotationCase", "kRotationCases", rotation_cases()),
        ("AxisRotationCase", "kAxisRotationCases", axis_rotation_cases()),
    ]
    lines = ["// Generated by tools/math_reference.py (numpy " + np.__version__ + "); do not edit.",
             "// Inputs are floats; expected values are doubles computed from those floats.",
             "// Matrices are 16 values in column-major order, quaternions (x, y, z, w).",
             ""]
    for struct, name, rows in tables:
        lines.append("static const %s %s[] = {" % (struct, name))
        lines.extend(rows)
        lines.append("};")
        lines.append("")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    print("wrote", path, file=sys.stderr)


if __name__ == "__main__":
    main()
