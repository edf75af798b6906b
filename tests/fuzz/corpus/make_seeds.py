#!/usr/bin/env python3
"""Seeds that no fixture provides, made with Python's own writers.

Most seed folders hold copies of small fixtures from tests/fixtures (see
each fixture's make script). This writes the rest:
  settings/  a settings file (first byte 0) and a legacy XML settings file
             (first byte 1), as the settings fuzz target expects;
  xml/       a document written by xml.etree with attributes, entities,
             comments and nesting;
  config/    config.json variants written by json;
  node_name/ search names of Node::enumerateChildren, each followed by child
             names, one a line: the path forms, the patterns std::regex
             backtracked on or overflowed with, and refused ones;
  studio_ui_compact/button_font_sizes.csb  a compact UI file whose button
             font sizes no int holds.
Run from anywhere: python3 make_seeds.py
"""
import json
import os
import xml.etree.ElementTree as ET
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


def settings_file(records):
    """The settings store's file: header, records sorted by key, trailer."""
    out = b"corvid-settings 1\n"
    for key, (kind, value) in sorted(records.items()):
        k, v = key.encode(), value.encode()
        out += b"%c %d %d\n" % (ord(kind), len(k), len(v)) + k + v + b"\n"
    return out + b"end %d %08x\n" % (len(records), zlib.crc32(out) & 0xFFFFFFFF)


write("settings", "store.seed", b"\0" + settings_file({
    "a": ("b", "1"),
    "level": ("i", "12"),
    "volume": ("f", "0.75"),
    "score": ("d", "1234.5"),
    "name": ("s", "Ada\n\t\u00e9"),
    "key": ("x", "AAECAwQ="),
    "": ("s", ""),
}))

root = ET.Element("userDefaultRoot")
for key, value in (("name", "Ada"), ("level", "12"), ("volume", "0.75"), ("a", "true"), ("key", "AAECAw==")):
    ET.SubElement(root, key).text = value
write("settings", "legacy.seed", b"\1" + ET.tostring(root, xml_declaration=True, encoding="UTF-8"))

doc = ET.Element("map", {"version": "1.0", "orientation": "orthogonal", "width": "4"})
layer = ET.SubElement(doc, "layer", {"name": "ground & sky", "opacity": "0.5"})
ET.SubElement(layer, "data", {"encoding": "csv"}).text = "1,2,3,\n4,5,6"
ET.SubElement(doc, "properties").append(ET.Comment(" a comment "))
ET.SubElement(doc, "text").text = "<quoted> \"text\" 'here' \u2713"
write("xml", "etree.xml", ET.tostring(doc, xml_declaration=True, encoding="UTF-8"))

write("config", "minimal.json", json.dumps({}).encode())
write("config", "wrong-types.json", json.dumps({
    "init_cfg": {"width": "wide", "height": None, "isLandscape": 1, "entry": ["x"], "consolePort": 1e99},
    "simulator_screen_size": [{"title": 5, "width": -1, "height": 2.5}, [], "x"],
}).encode())

for name, search, children in (
    ("path_forms", "//button_(ok|cancel)", ["panel1", "button_ok", "button_cancel", ""]),
    ("parent", "[[:alnum:]]+/x/..", ["x", "y7", "x_1"]),
    ("classes", r"[\d_]+|\w{2,4}\b.?|[^a-c][[:punct:]]*", ["12_3", "ab!", "xy", "zz.", "q"]),
    ("backtracking", "a*a*a*a*a*a*a*a*a*a*a*b", ["a" * 3000, "a" * 10 + "b"]),
    ("nested", "(x+x+)+y|((((a)*)*)*)*", ["x" * 200, "aaaa", ""]),
    ("counts", "(ab){2,5}c{0,3}", ["ababc", "ab" * 6]),
    ("refused", "(a)\\1/(?=a)/a**/[z-a]", ["a", "aa"]),
    ("too_long", "x" * 300, ["x" * 300]),
):
    write("node_name", name + ".txt", "\n".join([search] + children).encode())


# lua_values/: encoded Lua values (see lua_values_fuzz.cpp): a tag byte
# each, 0 nil, 1 boolean, 2 a double's 8 bytes, 3 a small integer, 4 a
# string, 5-7 a table of (key byte, value) entries.
def lua_table(entries, index_function=False):
    out = bytes([5, len(entries)])
    for key, value in entries:
        out += bytes([key]) + value
    return out + bytes([0 if index_function else 1])


def lua_number(x):
    import struct
    return bytes([2]) + struct.pack(">d", x)


write("lua_values", "vec_like.bin", lua_table([(1, lua_number(1.5)), (2, lua_number(-2.0)), (4, lua_number(float("nan")))]))
write("lua_values", "huge.bin", lua_table([(10, lua_number(1e300)), (11, lua_number(-1e300)), (0, lua_number(4294967296.0))]))
write("lua_values", "nested.bin", lua_table([(0, lua_table([(3, lua_table([]))])), (19, bytes([4, 3]) + b"a\x00b")], True))
write("lua_values", "string.bin", bytes([4, 5]) + b"12abc")


# Tag 8: an engine object chosen by the next byte (0 an item, 1 an item of
# the class below, 2 another class, 3 an item class without an entry, 4 a
# destroyed item, 5 a foreign userdata, 6 a light userdata, 7 a table
# standing for an item). Array slots 1 to 6 take the key bytes below.
def lua_object(which):
    return bytes([8, which])


slots = [0, 21, 42, 3, 24, 45]
write("lua_values", "objects.bin", lua_table(list(zip(slots, [lua_object(0), lua_number(5), lua_object(1), lua_object(3), lua_object(4), lua_object(7)]))))
write("lua_values", "objects_other_class.bin", lua_table(list(zip(slots, [lua_object(0), lua_object(2)]))))
write("lua_values", "objects_foreign.bin", lua_table(list(zip(slots, [lua_object(1), lua_object(6), lua_object(5)])), True))
write("lua_values", "object.bin", lua_object(7))


# studio_ui_compact/: a compact UI file whose button font sizes no int holds
# (a huge size, its negative, a size beyond the float range), written by the
# compact writer of tests/fixtures/studio.
def ui_button_font_sizes():
    import sys
    sys.path.insert(0, os.path.join(HERE, "..", "..", "fixtures", "studio"))
    import compact_json as cj

    def button(name, size):
        return {"classname": "Button", "name": name, "children": [],
                "options": {"name": name, "text": "Go", "fontSize": cj.Raw("T", size)}}

    return cj.dumps({"version": "1.6.0.0", "designWidth": 64, "designHeight": 48,
                     "widgetTree": {"classname": "Panel", "options": {"name": "root"},
                                    "children": [button("huge", "1e30"), button("low", "-1e30"),
                                                 button("inf", "1e999"), button("plain", "12.5")]}})


write("studio_ui_compact", "button_font_sizes.csb", ui_button_font_sizes())
