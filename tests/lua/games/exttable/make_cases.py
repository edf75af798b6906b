#!/usr/bin/python3
"""Writes cases.lua for the table-view game: 100 random cell heights and,
for 50 content offsets and both fill orders, the cells the table must show,
found by bisect over numpy's cumulative sums (the cell starts), and where
each shown cell lies in the container.

Heights are whole points and offsets end in .5, so no view edge falls on a
cell boundary (where either neighbour would do).

Usage: make_cases.py > cases.lua
"""
import bisect

import numpy as np

VIEW_W, VIEW_H = 200, 240
COUNT = 100
rng = np.random.default_rng(37)
heights = rng.integers(12, 90, size=COUNT)
starts = np.concatenate([[0], np.cumsum(heights)])  # starts[i], and the end
total = int(starts[-1])
bounds = [float(v) for v in starts]


def index_at(s):
    """The cell holding coordinate s along the axis: 0 before the first,
    the last past the end."""
    if s < 0:
        return 0
    i = bisect.bisect_right(bounds, s) - 1
    return min(i, COUNT - 1)


def visible(offset_y, top_down):
    p = -offset_y
    if top_down:
        first = index_at(total - (p + VIEW_H))
        last = index_at(total - p)
    else:
        first = index_at(p)
        last = index_at(p + VIEW_H)
    return first, last


def cell_y(i, top_down):
    return total - bounds[i] - int(heights[i]) if top_down else bounds[i]


offsets = sorted(float(v) + 0.5 for v in rng.choice(np.arange(VIEW_H - total, -1), size=50, replace=False))
assert len(offsets) == 50

print("-- Made by make_cases.py; do not edit.")
print("return {")
print("    viewWidth = %d, viewHeight = %d, total = %d," % (VIEW_W, VIEW_H, total))
print("    heights = {%s}," % ", ".join(str(int(h)) for h in heights))
print("    cases = {")
for y in offsets:
    for top_down in (False, True):
        first, last = visible(y, top_down)
        ys = ", ".join("%g" % cell_y(i, top_down) for i in range(first, last + 1))
        print("        {offset = %g, topDown = %s, first = %d, last = %d, ys = {%s}}," %
              (y, "true" if top_down else "false", first, last, ys))
print("    },")
print("}")
