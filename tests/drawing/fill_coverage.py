#!/usr/bin/python3
"""Exact pixel coverage of a filled path, as a reference for the vector fills.

Usage: fill_coverage.py WIDTH HEIGHT RULE < contours
  RULE is nonzero or evenodd. Each input line is one closed contour:
  x0 y0 x1 y1 ... in pixels, y down, pixel (i, j) spanning [i, i+1] x [j, j+1].
Prints HEIGHT lines of WIDTH coverages (0 to 1), top row first.

Each row of pixels is cut into many thin scanlines. On a scanline the
filled spans follow from the signed crossings of the edges and are exact
in x; each span adds its overlap with every pixel column. The rows' sum
over the scanlines (midpoint rule) is exact for straight edges away from
vertices and within a small fraction of a percent at them.
"""
import sys

import numpy as np

SUBROWS = 128


def main():
    width, height, rule = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    edges = []
    for line in sys.stdin:
        values = [float(v) for v in line.split()]
        points = list(zip(values[0::2], values[1::2]))
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if y0 != y1:
                edges.append((x0, y0, x1, y1))
    e = np.array(edges, dtype=np.float64).reshape(-1, 4)
    x0, y0, x1, y1 = e[:, 0], e[:, 1], e[:, 2], e[:, 3]
    up = y1 > y0
    ylo, yhi = np.minimum(y0, y1), np.maximum(y0, y1)
    slope = (x1 - x0) / (y1 - y0)
    sign = np.where(up, 1, -1)

    columns = np.arange(width, dtype=np.float64)
    cover = np.zeros((height, width))
    for row in range(height):
        for sub in range(SUBROWS):
            y = row + (sub + 0.5) / SUBROWS
            hit = (ylo <= y) & (y < yhi)
            if not hit.any():
                continue
            xs = x0[hit] + (y - y0[hit]) * slope[hit]
            order = np.argsort(xs, kind="stable")
            xs, signs = xs[order], sign[hit][order]
            winding = np.cumsum(signs)
            inside = winding != 0 if rule == "nonzero" else (winding % 2) != 0
            for k in np.nonzero(inside)[0]:
                a, b = xs[k], xs[k + 1]
                cover[row] += np.clip(b - columns, 0.0, 1.0) - np.clip(a - columns, 0.0, 1.0)
    cover /= SUBROWS
    for r in cover:
        print(" ".join("%.6f" % v for v in r))


if __name__ == "__main__":
    main()
