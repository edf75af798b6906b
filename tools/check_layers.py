#!/usr/bin/env python3
"""Checks that every #include follows the layer order the README states.

Each source folder belongs to a layer. A file may include headers of its own
layer and of any layer below it; an include that reaches upward must be
named in tools/layer_exceptions.txt as "<file> <layer>". Exits 1 and lists
the offending includes otherwise, and also lists exceptions that no longer
match an include, so the list shrinks when the code does.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Lowest first; a folder not listed belongs to its nearest listed ancestor. The core engine (one library) is the first six; the areas
# above it are libraries of their own; then the scripting layer, the
# application layer and the program.
ORDER = [
    "engine/math",
    "engine/base",
    "engine/platform",
    "engine/renderer",
    "engine/2d",
    "engine/platform/linux",
    "engine/physics",
    "engine/3d",
    "engine/audio",
    "engine/network",
    "engine/extension",
    "engine/ui",
    "engine/spine",
    "engine/studio",
    "engine/builder",
    "scripting/lua",
    "scripting/lua/bindings",
    "app",
    "sdk",
    "host",
]
RANK = {layer: i for i, layer in enumerate(ORDER)}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of_folder(folder):
    """A folder's layer: itself when listed, else its nearest listed ancestor
    (scripting/lua/bindings/cc belongs to scripting/lua/bindings, so the Lua
    runtime cannot include a binding module)."""
    while folder:
        if folder in RANK:
            return folder
        folder = os.path.dirname(folder)
    return None


def layer_of_file(rel):
    return layer_of_folder(os.path.dirname(rel))


def layer_of_include(path, including_layer):
    """The layer an include path names, or None for headers outside ours."""
    candidates = []
    # Engine headers are included relative to engine/; scripting headers
    # relative to scripting/; app, sdk and host headers relative to the root.
    for prefix in ("engine/", "scripting/", ""):
        full = prefix + path
        if os.path.exists(os.path.join(ROOT, full)):
            candidates.append(os.path.dirname(full))
    if not candidates and including_layer is not None:
        # A header beside the including file.
        return None
    for folder in candidates:
        layer = layer_of_folder(folder)
        if layer is not None:
            return layer
    return None


def main():
    exceptions = set()
    exc_path = os.path.join(ROOT, "tools", "layer_exceptions.txt")
    with open(exc_path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                file_, layer = line.split()
                exceptions.add((file_, layer))

    used = set()
    problems = []
    unknown = []
    for top in ("engine", "scripting", "app", "sdk", "host"):
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp", ".c", ".inl")):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), ROOT)
                own = layer_of_file(rel)
                if own is None:
                    unknown.append(rel)
                    continue
                with open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for inc in INCLUDE.findall(text):
                    target = layer_of_include(inc, own)
                    if target is None or RANK[target] <= RANK[own]:
                        continue
                    if (rel, target) in exceptions:
                        used.add((rel, target))
                        continue
                    problems.append(f"{rel}: includes {inc} from {target}, above {own}")

    for rel in unknown:
        problems.append(f"{rel}: folder has no place in the layer order (add it to tools/check_layers.py)")
    for file_, layer in sorted(exceptions - used):
        problems.append(f"tools/layer_exceptions.txt: '{file_} {layer}' matches no include any more")
    if problems:
        print("\n".join(problems))
        return 1
    print(f"layer order holds ({len(used)} named upward includes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
