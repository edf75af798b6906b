#!/usr/bin/env python3
"""Checks that every #include follows the layer order the README states.

AREAS below states, for each area (a source folder; a subfolder belongs to its
nearest listed ancestor), the areas it may include directly. An area may
include headers of its own area and of every area its allowances reach,
directly or through others (the CMake link dependencies are PUBLIC, so the
headers of a dependency's dependencies are in reach too).

The table is checked against the build: the CMake files say which library
builds each area (corvid_engine_library DIRS, add_library) and which libraries
it links (DEPS, target_link_libraries). For each library, the libraries of its
areas' allowances must be exactly its CMake dependencies, and every folder a
library builds must have a row.

An include outside the allowances must be named, with its reason, in
tools/layer_exceptions.txt as "<file> <header as written>  # <reason>".
Exits 1 and lists every unnamed upward include, every exception that matches
no upward include any more, and every disagreement with CMake.

Usage: check_layers.py [--root DIR]  (DIR defaults to the repository)
"""

import argparse
import os
import re
import sys

# The rooms of the 2-D engine: families beside the scene graph (engine/2d),
# each in its own folder.
ROOMS_2D = tuple("engine/2d/" + room for room in (
    "actions", "transitions", "text", "particles", "tilemaps", "menus", "drawnodes"))

# The core engine, one library (corvid_engine): its folders form a chain,
# lowest first; each may include the one below it and, through it, all
# lower ones. The 2-D rooms sit on the scene graph, side by side.
CORE = (
    "engine/math",
    "engine/base",
    "engine/platform",
    "engine/renderer",
    "engine/2d",
) + ROOMS_2D + (
    "engine/director",
    "engine/linux",
)

# area -> the areas it may include directly. CORE as an allowance means the
# core library as a whole.
AREAS = {
    "engine/math": (),
    "engine/base": ("engine/math",),
    "engine/platform": ("engine/base",),
    "engine/renderer": ("engine/platform",),
    "engine/2d": ("engine/renderer",),
    # A room may use the scene graph, and only the rooms named here: actions
    # drive grids and progress timers, transitions are actions on grids, and
    # menus animate text. Text, particles, tile maps and the drawing nodes
    # stand alone.
    "engine/2d/actions": ("engine/2d", "engine/2d/drawnodes"),
    "engine/2d/transitions": ("engine/2d", "engine/2d/actions", "engine/2d/drawnodes"),
    "engine/2d/text": ("engine/2d",),
    "engine/2d/particles": ("engine/2d",),
    "engine/2d/tilemaps": ("engine/2d",),
    "engine/2d/menus": ("engine/2d", "engine/2d/text", "engine/2d/actions"),
    "engine/2d/drawnodes": ("engine/2d",),
    "engine/director": ("engine/2d",) + ROOMS_2D,
    "engine/linux": ("engine/director",),
    # Libraries above the core.
    "engine/physics": CORE,
    "engine/3d": CORE,
    "engine/audio": CORE,
    "engine/network": CORE,
    "engine/extension": CORE + ("engine/network",),
    "engine/spine": CORE,
    "engine/ui": CORE + ("engine/network",),
    "engine/studio": CORE + ("engine/ui", "engine/audio"),
    "engine/extra": CORE + ("engine/network",),
    "engine/drawing": CORE,
    "engine/builder": CORE + ("engine/ui", "engine/audio"),
    # The ads and payment SDK: below the application, above the engine.
    "sdk": CORE + ("engine/network",),
    # The Lua runtime, and each binding module beside it, linked to the
    # runtime and the engine area it binds.
    "scripting/lua": CORE,
    "scripting/lua/bindings/cc": CORE + ("scripting/lua", "engine/3d"),
    "scripting/lua/bindings/network": ("scripting/lua", "engine/network"),
    "scripting/lua/bindings/physics": ("scripting/lua", "engine/physics"),
    "scripting/lua/bindings/ui": CORE + ("scripting/lua", "scripting/lua/bindings/cc",
                                         "engine/ui", "engine/network"),
    "scripting/lua/bindings/extension": CORE + ("scripting/lua", "scripting/lua/bindings/cc",
                                                "engine/ui", "engine/network", "engine/extension"),
    "scripting/lua/bindings/spine": CORE + ("scripting/lua", "engine/spine"),
    "scripting/lua/bindings/studio": CORE + ("scripting/lua", "scripting/lua/bindings/cc",
                                             "engine/ui", "engine/audio", "engine/studio"),
    "scripting/lua/bindings/builder": CORE + ("scripting/lua", "scripting/lua/bindings/cc",
                                              "engine/ui", "engine/audio", "engine/builder"),
    "scripting/lua/bindings/audio": ("scripting/lua", "engine/audio"),
    "scripting/lua/bindings/3d": CORE + ("scripting/lua", "scripting/lua/bindings/cc", "engine/3d"),
    "scripting/lua/bindings/extra": CORE + ("scripting/lua", "scripting/lua/bindings/cc",
                                            "engine/network", "engine/extra", "engine/drawing"),
    # The application registers the binding modules and drives sound and
    # physics; the program (host) sits on it.
    "app": CORE + ("scripting/lua", "scripting/lua/bindings/cc",
                   "scripting/lua/bindings/network", "scripting/lua/bindings/physics",
                   "scripting/lua/bindings/ui", "scripting/lua/bindings/extension",
                   "scripting/lua/bindings/extra", "scripting/lua/bindings/spine",
                   "scripting/lua/bindings/studio", "scripting/lua/bindings/builder",
                   "scripting/lua/bindings/audio", "scripting/lua/bindings/3d", "engine/extra",
                   "engine/audio", "engine/physics", "engine/ui", "sdk"),
    "host": CORE + ("app",),
}

# Areas that may include another area's headers directly without reaching
# what that area reaches: a node runs its actions through the action manager,
# and the scene context hands scenes to transitions, so the scene graph names
# those two headers while actions and transitions build on the scene graph.
DIRECT_ONLY = {
    "engine/2d": ("engine/2d/actions", "engine/2d/transitions"),
}

SCANNED = ("engine", "scripting", "app", "sdk", "host")
SOURCE_EXT = (".h", ".hpp", ".cpp", ".c", ".inl")
# Engine headers are included relative to engine/, scripting headers relative
# to scripting/, app and host headers relative to the root.
INCLUDE_DIRS = ("engine", "scripting", "")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*["<]([^">]+)[">]', re.M)
EXCEPTIONS = "tools/layer_exceptions.txt"


def area_of_folder(folder):
    """A folder's area: itself when listed, else its nearest listed ancestor."""
    while folder:
        if folder in AREAS:
            return folder
        folder = os.path.dirname(folder)
    return None


def reach(area):
    """Every area `area` may include, itself included."""
    seen = {area}
    todo = [area]
    while todo:
        for dep in AREAS[todo.pop()]:
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def resolve(root, rel, header, quoted):
    """The repository path an include names, or None for a system header.
    Quoted includes look beside the including file first, as the compiler does."""
    dirs = ([os.path.dirname(rel)] if quoted else []) + list(INCLUDE_DIRS)
    for d in dirs:
        full = os.path.normpath(os.path.join(d, header))
        if os.path.isfile(os.path.join(root, full)):
            return full
    return None


# --- CMake -----------------------------------------------------------------

CALL = re.compile(r'\b(corvid_engine_library|add_library|target_link_libraries)\s*\(([^)]*)\)', re.S)
KEYWORDS = {"DIRS", "DEPS", "PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT"}


def read_cmake(root):
    """(library -> folders it builds, library -> corvid_* libraries it links)."""
    folders, deps = {}, {}
    for dirpath, dirnames, files in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        top = rel_dir.split(os.sep)[0]
        if top in ("tests", "bench", "build", ".git") or top.startswith("build"):
            dirnames[:] = []
            continue
        if "CMakeLists.txt" not in files:
            continue
        here = "" if rel_dir == "." else rel_dir
        with open(os.path.join(dirpath, "CMakeLists.txt")) as f:
            text = re.sub(r'#[^\n]*', '', f.read())
        for kind, body in CALL.findall(text):
            words = body.split()
            if not words:
                continue
            name, rest = words[0], words[1:]
            if kind == "corvid_engine_library":
                section = None
                folders.setdefault(name, [])
                deps.setdefault(name, set())
                for w in rest:
                    if w in ("DIRS", "DEPS"):
                        section = w
                    elif section == "DIRS":
                        if w.startswith("${PROJECT_SOURCE_DIR}/"):
                            folders[name].append(w[len("${PROJECT_SOURCE_DIR}/"):])
                        elif w.startswith("${CMAKE_CURRENT_SOURCE_DIR}"):
                            folders[name].append(here)
                        else:
                            folders[name].append("engine/" + w)
                    elif section == "DEPS" and w.startswith("corvid_"):
                        deps[name].add(w)
            elif kind == "add_library":
                # A library of the folder's own sources (the host's shell).
                folders.setdefault(name, []).append(here)
                deps.setdefault(name, set())
            else:
                if name in deps:
                    deps[name].update(w for w in rest if w.startswith("corvid_") and w not in KEYWORDS)
    return folders, deps


def check_cmake(root):
    problems = []
    folders, deps = read_cmake(root)
    lib_of_area = {}
    for lib, dirs in sorted(folders.items()):
        for d in dirs:
            area = area_of_folder(d)
            if area is None:
                problems.append(f"CMake: {lib} builds {d}, which has no row in tools/check_layers.py")
            elif lib_of_area.setdefault(area, lib) != lib:
                problems.append(f"CMake: {area} is built by both {lib_of_area[area]} and {lib}")
    for area in AREAS:
        if area not in lib_of_area:
            problems.append(f"CMake: no library builds {area}")
    for lib in sorted(folders):
        stated = set()
        for area, owner in lib_of_area.items():
            if owner == lib:
                stated.update(lib_of_area.get(dep) for dep in AREAS[area])
        stated.discard(lib)
        stated.discard(None)
        if stated != deps[lib]:
            extra = ", ".join(sorted(stated - deps[lib])) or "none"
            missing = ", ".join(sorted(deps[lib] - stated)) or "none"
            problems.append(f"CMake: {lib} links {', '.join(sorted(deps[lib])) or 'nothing of ours'}; "
                            f"the table allows {', '.join(sorted(stated)) or 'nothing of ours'} "
                            f"(not linked: {extra}; not allowed: {missing})")
    return problems


# --- includes --------------------------------------------------------------

def read_exceptions(root):
    """(file, header) -> reason, and problems with the list's own lines."""
    exceptions, problems = {}, []
    path = os.path.join(root, EXCEPTIONS)
    if not os.path.exists(path):
        return exceptions, problems
    with open(path) as f:
        for n, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            entry, _, reason = line.partition("#")
            fields = entry.split()
            if len(fields) != 2 or not reason.strip():
                problems.append(f"{EXCEPTIONS}:{n}: want '<file> <header>  # <reason>'")
                continue
            exceptions[tuple(fields)] = reason.strip()
    return exceptions, problems


def check_includes(root):
    exceptions, problems = read_exceptions(root)
    reaches = {area: reach(area) for area in AREAS}
    used = set()
    for top in SCANNED:
        for dirpath, dirnames, files in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_EXT):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), root)
                own = area_of_folder(os.path.dirname(rel))
                if own is None:
                    problems.append(f"{rel}: its folder has no row in tools/check_layers.py")
                    continue
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for m in INCLUDE.finditer(text):
                    header = m.group(1)
                    target = resolve(root, rel, header, m.group(0).rstrip().endswith('"'))
                    if target is None:
                        continue
                    to = area_of_folder(os.path.dirname(target))
                    if to is None or to in reaches[own] or to in DIRECT_ONLY.get(own, ()):
                        continue
                    if (rel, header) in exceptions:
                        used.add((rel, header))
                        continue
                    problems.append(f"{rel}: includes {header} ({to}), which {own} may not include")
    for file_, header in sorted(set(exceptions) - used):
        problems.append(f"{EXCEPTIONS}: '{file_} {header}' matches no upward include any more: delete it")
    return problems, used


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args(argv)
    problems = check_cmake(args.root)
    include_problems, used = check_includes(args.root)
    problems += include_problems
    if problems:
        print("\n".join(problems))
        return 1
    print(f"layer order holds ({len(used)} named upward includes in {len({f for f, _ in used})} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
