#!/usr/bin/python3
"""Exact pixel coverage of a filled path, as a reference for the vector fills.

Usage: fill_coverage.py WIDTH HEIGHT RULE < contours
  RULE is nonzero or evenodd. Each input line is one closed contour:
  x0 y0 x1 y1 ... in pixels, y down, pixel (i, j) spanning [i, i+1] x [j, j+1].
Prints HEIGHT lines of WIDTH coverages (0 to 1), top row first.

Each row of pixels is cut into many thin scanlines. On a scanline the
filled spans follow from the signed crossings of the edges and are exact
in x; each span adds its overlap with every pixel column. A row's sum over
its scanlines (midpoint rule, the row split at the vertices' heights) is
exact where a pixel's covered width changes linearly with y, and within
about 1e-4 where an edge leaves the pixel through its side.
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

    # Every scanline at once: the edges' crossings sorted along each line,
    # the winding after each crossing, and the spans between crossings.
    # A row's scanlines split it at the vertices' heights, where the filled
    # width may jump (along horizontal edges), each part getting SUBROWS
    # scanlines weighted by its height.
    corners = np.unique(np.concatenate([y0, y1]))
    ys, weights, rows = [], [], []
    for row in range(height):
        cuts = corners[(corners > row) & (corners < row + 1)]
        bounds = np.concatenate([[row], cuts, [row + 1]])
        for lo, hi in zip(bounds[:-1], bounds[1:]):
            ys.append(lo + (np.arange(SUBROWS) + 0.5) * (hi - lo) / SUBROWS)
            weights.append(np.full(SUBROWS, (hi - lo) / SUBROWS))
            rows.append(np.full(SUBROWS, row))
    ys, weights, rows = np.concatenate(ys), np.concatenate(weights), np.concatenate(rows)
    hit = (ylo[None, :] <= ys[:, None]) & (ys[:, None] < yhi[None, :])
    xs = np.where(hit, x0[None, :] + (ys[:, None] - y0[None, :]) * slope[None, :], np.inf)
    order = np.argsort(xs, axis=1, kind="stable")
    xs = np.take_along_axis(xs, order, axis=1)
    signs = np.take_along_axis(np.where(hit, sign[None, :], 0), order, axis=1)
    winding = np.cumsum(signs, axis=1)
    inside = winding != 0 if rule == "nonzero" else (winding % 2) != 0
    columns = np.arange(width, dtype=np.float64)
    lines = np.zeros((len(ys), width))
    for k in range(xs.shape[1] - 1):
        span = inside[:, k] & np.isfinite(xs[:, k + 1])
        if not span.any():
            continue
        a, b = xs[span, k][:, None], xs[span, k + 1][:, None]
        lines[span] += np.clip(b - columns, 0.0, 1.0) - np.clip(a - columns, 0.0, 1.0)
    cover = np.zeros((height, width))
    np.add.at(cover, rows, lines * weights[:, None])
    for r in cover:
        print(" ".join("%.6f" % v for v in r))


if __name__ == "__main__":
    main()
