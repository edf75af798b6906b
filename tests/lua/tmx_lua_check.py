#!/usr/bin/python3
"""Checks what a Lua script read from tile maps against the maps' own XML.

Usage: tmx_lua_check.py DUMP.json MAPDIR

DUMP.json is written by the Lua tile-map test: for each map file, the layers
(name, size, ids without flags and the flag bits as a signed 32-bit number,
cell by cell, row 0 at the top), the map and layer properties, the tile
properties as the map and its map info give them, and the object groups
(name, offset, properties, objects, and each object looked up by name).
The expectation is decoded here from the TMX files with the standard library
alone, following the map reader's documented rules: map, layer and group
properties keep the first of a repeated name, objects and tiles the last;
object positions are in points with y counted up from the map's bottom edge;
invisible layers and layers without tiles have no node.

Prints the differences and exits 1, or prints OK.
"""
import base64
import gzip
import json
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

FLAGS = 0xE0000000


def decode_ids(layer):
    w, h = int(layer.get("width")), int(layer.get("height"))
    data = layer.find("data")
    enc, comp = data.get("encoding"), data.get("compression")
    if enc == "base64":
        raw = base64.b64decode("".join(data.text.split()))
        if comp == "zlib":
            raw = zlib.decompress(raw)
        elif comp == "gzip":
            raw = gzip.decompress(raw)
        ids = list(struct.unpack("<%dI" % (len(raw) // 4), raw))
    elif enc == "csv":
        ids = [int(t) & 0xFFFFFFFF for t in data.text.replace("\n", "").split(",") if t.strip()]
    else:
        ids = [int(t.get("gid", "0")) & 0xFFFFFFFF for t in data.findall("tile")]
        ids += [0] * (w * h - len(ids))
    return w, h, ids


def signed(v):
    return v - (1 << 32) if v & 0x80000000 else v


def props(element, first_wins):
    out = {}
    block = element.find("properties")
    if block is None:
        return out
    for p in block.findall("property"):
        name = p.get("name")
        if first_wins and name in out:
            continue
        out[name] = p.get("value")
    return out


def leading_int(text):
    m = re.match(r"\s*([-+]?\d+)", text)
    return int(m.group(1)) if m else 0


def expected_map(path):
    root = ET.parse(path).getroot()
    tw, th = float(root.get("tilewidth")), float(root.get("tileheight"))
    mh = float(root.get("height"))
    out = {"properties": props(root, True), "layers": {}, "tileProperties": {}, "groups": []}
    for ts in root.findall("tileset"):
        first = int(ts.get("firstgid"))
        source = ts.get("source")
        tree = ts
        if source:
            tree = ET.parse(os.path.join(os.path.dirname(path), source)).getroot()
        for tile in tree.findall("tile"):
            gid = first + int(tile.get("id"))
            entry = out["tileProperties"].setdefault(str(gid), {})
            entry.update(props(tile, False))
    for layer in root.findall("layer"):
        w, h, ids = decode_ids(layer)
        if layer.get("visible", "1") == "0" or not any(ids):
            continue
        out["layers"][layer.get("name")] = {
            "width": w, "height": h,
            "gids": [i & ~FLAGS & 0xFFFFFFFF for i in ids],
            "flags": [signed(i & FLAGS) for i in ids],
            "properties": props(layer, True),
        }
    for group in root.findall("objectgroup"):
        ox, oy = float(group.get("x", "0")) * tw, float(group.get("y", "0")) * th
        objects = []
        for o in group.findall("object"):
            obj = {k: o.get(k) for k in ("name", "type", "width", "height", "gid") if o.get(k) is not None}
            x, y = int(float(o.get("x", "0"))), int(float(o.get("y", "0")))
            width, height = int(float(o.get("width", "0"))), int(float(o.get("height", "0")))
            obj["x"] = x + ox
            obj["y"] = mh * th - y - oy - height
            obj["width"], obj["height"] = float(width), float(height)
            obj.update(props(o, False))
            for kind, key in (("polygon", "points"), ("polyline", "polylinePoints")):
                shape = o.find(kind)
                if shape is not None and shape.get("points"):
                    pts = []
                    for pair in shape.get("points").split(" "):
                        xy = pair.split(",")
                        pt = {"x": leading_int(xy[0]) + int(ox)}
                        if len(xy) > 1:
                            pt["y"] = leading_int(xy[1]) + int(oy)
                        pts.append(pt)
                    obj[key] = pts
            objects.append(obj)
        by_name = {}
        for obj in objects:
            if "name" in obj and obj["name"] not in by_name:
                by_name[obj["name"]] = obj
        out["groups"].append({"name": group.get("name", ""), "offset": {"x": ox, "y": oy},
                              "properties": props(group, True), "objects": objects, "byName": by_name})
    return out


def normal(v):
    """Empty tables read the same whether Lua wrote them as arrays or maps."""
    if isinstance(v, dict):
        return {k: normal(x) for k, x in v.items()} if v else []
    if isinstance(v, list):
        return [normal(x) for x in v]
    return v


def differences(where, got, want, out):
    got, want = normal(got), normal(want)
    if isinstance(want, (int, float)) and not isinstance(want, bool) and isinstance(got, (int, float)):
        if abs(got - want) > 1e-3:
            out.append("%s: %r, expected %r" % (where, got, want))
    elif isinstance(want, dict) and isinstance(got, dict):
        for k in sorted(set(want) | set(got)):
            if k not in got:
                out.append("%s.%s: missing, expected %r" % (where, k, want[k]))
            elif k not in want:
                out.append("%s.%s: %r, not expected" % (where, k, got[k]))
            else:
                differences("%s.%s" % (where, k), got[k], want[k], out)
    elif isinstance(want, list) and isinstance(got, list):
        if len(got) != len(want):
            out.append("%s: %d entries, expected %d" % (where, len(got), len(want)))
        for i, (g, w) in enumerate(zip(got, want)):
            differences("%s[%d]" % (where, i), g, w, out)
    elif got != want:
        out.append("%s: %r, expected %r" % (where, got, want))


def main():
    dump = json.load(open(sys.argv[1]))
    mapdir = sys.argv[2]
    diffs = []
    checked = 0
    for m in dump["maps"]:
        want = expected_map(os.path.join(mapdir, m["file"]))
        name = m["file"]
        differences(name + ".properties", m["properties"], want["properties"], diffs)
        differences(name + ".tileProperties", m["tileProperties"], want["tileProperties"], diffs)
        differences(name + ".infoTileProperties", m["infoTileProperties"], want["tileProperties"], diffs)
        layers = {l["name"]: l for l in m["layers"]}
        differences(name + ".layerNames", sorted(layers), sorted(want["layers"]), diffs)
        for lname, wl in want["layers"].items():
            if lname in layers:
                gl = layers[lname]
                differences("%s.%s" % (name, lname), {k: gl[k] for k in wl}, wl, diffs)
                checked += len(wl["gids"])
        differences(name + ".groups", m["groups"], want["groups"], diffs)
    if checked == 0:
        diffs.append("no cells were checked")
    for d in diffs[:40]:
        print(d)
    if diffs:
        print("%d differences" % len(diffs))
        return 1
    print("OK %d cells" % checked)
    return 0


if __name__ == "__main__":
    sys.exit(main())
