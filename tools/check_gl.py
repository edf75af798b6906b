#!/usr/bin/env python3
"""Checks that OpenGL ES 2.0 calls stay in the renderer and the platform view.

A call of a GL ES 2.0 API function (glClear(, ::glDrawArrays( ...) counts;
the engine's own GL:: helpers, members (x.glFoo(), p->glFoo()) and other
names that merely start with "gl" (glview, glNodeCreate) do not, nor do
comments and string literals. Files outside ALLOWED may hold only the calls
named in tools/gl_exceptions.txt, "<file> <count>  # <reason>".

Exits 1 when a file not listed calls GL or a listed file's calls exceed its
count. When a listed file has fewer calls than its count, it says so (lower
the count, or delete the line at zero) and still passes.

Usage: check_gl.py [--root DIR]  (DIR defaults to the repository)
"""

import argparse
import os
import re
import sys

# Where GL belongs: the renderer, and the view that owns the context and the
# on-screen framebuffer (the portable GL view, the host's view, its EGL
# context and framebuffer objects, and the root view controller).
ALLOWED_DIRS = ("engine/renderer/",)
ALLOWED_FILES = (
    "engine/platform/GLView.cpp", "engine/platform/GLView.h",
    "engine/linux/GLViewImpl.cpp", "engine/linux/GLViewImpl.h",
    "engine/linux/HostView.cpp", "engine/linux/HostView.h",
    "engine/linux/ES2Renderer.cpp", "engine/linux/ES2Renderer.h",
    "host/RootViewController.cpp", "host/RootViewController.h",
)

SCANNED = ("engine", "scripting", "app", "sdk", "host")
SOURCE_EXT = (".h", ".hpp", ".cpp", ".c", ".inl")
EXCEPTIONS = "tools/gl_exceptions.txt"

# The functions of the OpenGL ES 2.0 API (GLES2/gl2.h), without "gl".
GL_API = frozenset("gl" + name for name in """
ActiveTexture AttachShader BindAttribLocation BindBuffer BindFramebuffer
BindRenderbuffer BindTexture BlendColor BlendEquation BlendEquationSeparate
BlendFunc BlendFuncSeparate BufferData BufferSubData CheckFramebufferStatus
Clear ClearColor ClearDepthf ClearStencil ColorMask CompileShader
CompressedTexImage2D CompressedTexSubImage2D CopyTexImage2D
CopyTexSubImage2D CreateProgram CreateShader CullFace DeleteBuffers
DeleteFramebuffers DeleteProgram DeleteRenderbuffers DeleteShader
DeleteTextures DepthFunc DepthMask DepthRangef DetachShader Disable
DisableVertexAttribArray DrawArrays DrawElements Enable
EnableVertexAttribArray Finish Flush FramebufferRenderbuffer
FramebufferTexture2D FrontFace GenBuffers GenFramebuffers GenRenderbuffers
GenTextures GenerateMipmap GetActiveAttrib GetActiveUniform
GetAttachedShaders GetAttribLocation GetBooleanv GetBufferParameteriv
GetError GetFloatv GetFramebufferAttachmentParameteriv GetIntegerv
GetProgramInfoLog GetProgramiv GetRenderbufferParameteriv GetShaderInfoLog
GetShaderPrecisionFormat GetShaderSource GetShaderiv GetString
GetTexParameterfv GetTexParameteriv GetUniformLocation GetUniformfv
GetUniformiv GetVertexAttribPointerv GetVertexAttribfv GetVertexAttribiv
Hint IsBuffer IsEnabled IsFramebuffer IsProgram IsRenderbuffer IsShader
IsTexture LineWidth LinkProgram PixelStorei PolygonOffset ReadPixels
ReleaseShaderCompiler RenderbufferStorage SampleCoverage Scissor
ShaderBinary ShaderSource StencilFunc StencilFuncSeparate StencilMask
StencilMaskSeparate StencilOp StencilOpSeparate TexImage2D TexParameterf
TexParameterfv TexParameteri TexParameteriv TexSubImage2D Uniform1f
Uniform1fv Uniform1i Uniform1iv Uniform2f Uniform2fv Uniform2i Uniform2iv
Uniform3f Uniform3fv Uniform3i Uniform3iv Uniform4f Uniform4fv Uniform4i
Uniform4iv UniformMatrix2fv UniformMatrix3fv UniformMatrix4fv UseProgram
ValidateProgram VertexAttrib1f VertexAttrib1fv VertexAttrib2f
VertexAttrib2fv VertexAttrib3f VertexAttrib3fv VertexAttrib4f
VertexAttrib4fv VertexAttribPointer Viewport
""".split())

# A call: the name not preceded by a word character, '.', '->' or a
# namespace other than the global one ('::glClear' counts, 'GL::x' does not).
CALL = re.compile(r'(?<![\w.>:])(?:::)?(gl[A-Z]\w*)\s*\(')
# Comments and literals, blanked before scanning (newlines kept).
NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def calls_in(text):
    """The GL API calls in a source text."""
    text = NOISE.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)
    return [name for name in CALL.findall(text) if name in GL_API]


def allowed(rel):
    return rel.startswith(ALLOWED_DIRS) or rel in ALLOWED_FILES


def read_exceptions(root):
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
            if len(fields) != 2 or not fields[1].isdigit() or not reason.strip():
                problems.append(f"{EXCEPTIONS}:{n}: want '<file> <count>  # <reason>'")
                continue
            exceptions[fields[0]] = int(fields[1])
    return exceptions, problems


def check(root):
    """(problems, notes, counts of files holding GL calls outside the allowed places)."""
    exceptions, problems = read_exceptions(root)
    counts = {}
    for top in SCANNED:
        for dirpath, dirnames, files in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_EXT):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), root)
                if allowed(rel):
                    continue
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    found = calls_in(f.read())
                if found:
                    counts[rel] = len(found)
                    limit = exceptions.get(rel)
                    if limit is None:
                        problems.append(f"{rel}: {len(found)} GL calls ({', '.join(sorted(set(found)))}); "
                                        "GL belongs in engine/renderer/ and the platform view")
                    elif len(found) > limit:
                        problems.append(f"{rel}: {len(found)} GL calls, {EXCEPTIONS} allows {limit}; "
                                        "GL belongs in engine/renderer/ and the platform view")
    notes = []
    for rel, limit in sorted(exceptions.items()):
        have = counts.get(rel, 0)
        if allowed(rel):
            notes.append(f"{EXCEPTIONS}: {rel} may call GL anyway: delete its line")
        elif have == 0:
            notes.append(f"{EXCEPTIONS}: {rel} has no GL calls left: delete its line")
        elif have < limit:
            notes.append(f"{EXCEPTIONS}: {rel} has {have} GL calls, fewer than {limit}: lower its count to {have}")
    return problems, notes, counts


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args(argv)
    problems, notes, counts = check(args.root)
    if notes:
        print("\n".join(notes))
    if problems:
        print("\n".join(problems))
        return 1
    print(f"GL calls stay in engine/renderer/ and the view, but for {sum(counts.values())} "
          f"named calls in {len(counts)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
