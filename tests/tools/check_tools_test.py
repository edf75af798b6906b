#!/usr/bin/env python3
"""Tests of tools/check_layers.py and tools/check_gl.py on small temporary trees."""

import os
import shutil
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))

import check_gl  # noqa: E402
import check_layers  # noqa: E402


class TempTree(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="corvid-checks-")
        self.addCleanup(shutil.rmtree, self.root)

    def write(self, rel, text=""):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


class LayerCheckTest(TempTree):
    def setUp(self):
        super().setUp()
        # The real build files, so the table is checked against them too.
        for top in ("", "engine", "scripting", "sdk", "host") + tuple(
                "engine/" + d for d in os.listdir(os.path.join(REPO, "engine"))):
            src = os.path.join(REPO, top, "CMakeLists.txt")
            if os.path.exists(src):
                with open(src) as f:
                    self.write(os.path.join(top, "CMakeLists.txt"), f.read())
        for header in ("engine/base/Ref.h", "engine/2d/Sprite.h", "engine/network/HttpClient.h",
                       "engine/linux/HostView.h", "scripting/lua/bindings/cc/LuaCc.h",
                       "engine/physics/PhysicsBody.h", "app/AppDelegate.h"):
            self.write(header)

    def problems(self):
        problems = check_layers.check_cmake(self.root)
        problems += check_layers.check_includes(self.root)[0]
        return problems

    def test_includes_follow_the_allowances(self):
        cases = [  # including file, include, allowed
            ("engine/base/Director.cpp", "2d/Sprite.h", False),
            ("engine/2d/Node.cpp", "base/Ref.h", True),
            ("engine/platform/Application.cpp", "linux/HostView.h", False),
            ("engine/linux/HostView.cpp", "HostView.h", True),
            ("engine/audio/AudioEngine.cpp", "network/HttpClient.h", False),
            ("engine/extension/Downloader.cpp", "network/HttpClient.h", True),
            ("scripting/lua/LuaEngine.cpp", "lua/bindings/cc/LuaCc.h", False),
            ("scripting/lua/bindings/network/LuaWs.cpp", "physics/PhysicsBody.h", False),
            ("app/LuaModules.cpp", "lua/bindings/cc/LuaCc.h", True),
            ("host/main.cpp", "app/AppDelegate.h", True),
        ]
        for rel, header, ok in cases:
            with self.subTest(rel=rel, header=header):
                self.write(rel, f'#include <vector>\n#include "{header}"\n')
                problems = self.problems()
                if ok:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1)
                    self.assertIn(f"{rel}: includes {header}", problems[0])
                os.remove(os.path.join(self.root, rel))

    def test_exceptions_name_the_include_and_go_stale(self):
        self.write("engine/base/Director.cpp", '#include "2d/Sprite.h"\n#include "base/Ref.h"\n')
        self.write("tools/layer_exceptions.txt",
                   "engine/base/Director.cpp 2d/Sprite.h  # the director shows sprites\n")
        self.assertEqual(self.problems(), [])
        # Another upward include in the same file is not covered.
        self.write("engine/base/Director.cpp", '#include "2d/Sprite.h"\n#include "linux/HostView.h"\n')
        self.assertEqual(len(self.problems()), 1)
        # Once the include goes, the exception is stale.
        self.write("engine/base/Director.cpp", '#include "base/Ref.h"\n')
        self.assertIn("matches no upward include", " ".join(self.problems()))
        # An exception without a reason is refused.
        self.write("engine/base/Director.cpp", '#include "2d/Sprite.h"\n')
        self.write("tools/layer_exceptions.txt", "engine/base/Director.cpp 2d/Sprite.h\n")
        self.assertTrue(any("want '<file> <header>  # <reason>'" in p for p in self.problems()))

    def test_table_must_match_cmake(self):
        self.assertEqual(check_layers.check_cmake(self.root), [])
        path = os.path.join(self.root, "engine/spine/CMakeLists.txt")
        with open(path) as f:
            text = f.read()
        self.write("engine/spine/CMakeLists.txt", text.replace("DEPS corvid_engine", "DEPS corvid_engine corvid_audio"))
        problems = check_layers.check_cmake(self.root)
        self.assertEqual(len(problems), 1)
        self.assertIn("corvid_spine links corvid_audio, corvid_engine", problems[0])
        self.write("engine/spine/CMakeLists.txt", text)
        self.write("engine/terrain/CMakeLists.txt", "corvid_engine_library(corvid_terrain DIRS terrain DEPS corvid_engine)\n")
        self.assertIn("corvid_terrain builds engine/terrain, which has no row", " ".join(check_layers.check_cmake(self.root)))

    def test_folder_without_a_row_fails(self):
        self.write("tools/Gen.cpp", "")
        self.assertEqual(self.problems(), [], "tools/ is not scanned")
        self.write("engine/terrain/Ground.cpp", "")
        self.assertIn("engine/terrain/Ground.cpp: its folder has no row", " ".join(self.problems()))


class GLCheckTest(TempTree):
    def test_counts_only_gl_api_calls(self):
        cases = [
            ("glClear(GL_COLOR_BUFFER_BIT);", 1),
            ("::glDrawArrays (GL_TRIANGLES, 0, 3);", 1),
            ("if (x) glEnable(GL_BLEND); else glDisable(GL_BLEND);", 2),
            ("GL::bindTexture2D(t); GL::glClear(0);", 0),
            ("GLView* glview = v; glview->end(); glviewFrame(1);", 0),
            ("glNodeCreate(L); glDrawArraysUnsigned(a);", 0),
            ('// glClear(0)\n/* glEnable(1) */ log("glClear(0)");', 0),
            ("p->glClear(0); s.glClear(0); cc::glClear(0);", 0),
        ]
        for text, want in cases:
            with self.subTest(text=text):
                self.assertEqual(len(check_gl.calls_in(text)), want)

    def test_calls_outside_the_renderer_and_view_need_a_count(self):
        two_calls = "void f() { glEnable(GL_BLEND); glClear(0); }\n"
        self.write("engine/renderer/Renderer.cpp", two_calls)
        self.write("engine/linux/HostView.cpp", two_calls)
        self.write("engine/2d/Sprite.cpp", two_calls)
        problems, notes, _ = check_gl.check(self.root)
        self.assertEqual(len(problems), 1)
        self.assertIn("engine/2d/Sprite.cpp: 2 GL calls", problems[0])
        for limit, failing, note in ((2, False, None), (1, True, None), (3, False, "lower its count to 2")):
            with self.subTest(limit=limit):
                self.write("tools/gl_exceptions.txt", f"engine/2d/Sprite.cpp {limit}  # its own quad\n")
                problems, notes, _ = check_gl.check(self.root)
                self.assertEqual(bool(problems), failing, problems)
                self.assertEqual(bool(notes), note is not None, notes)
                if note:
                    self.assertIn(note, notes[0])
        self.write("tools/gl_exceptions.txt", "engine/2d/Sprite.cpp 2\n")
        self.assertIn("want '<file> <count>  # <reason>'", check_gl.check(self.root)[0][0])


if __name__ == "__main__":
    unittest.main()
