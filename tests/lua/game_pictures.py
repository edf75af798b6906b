# Shared by the test games' pictures.py scripts (run by RunGame.cmake under
# Debian's /usr/bin/python3): reads the frames a game captured, makes
# expected pictures with ImageMagick or numpy, and compares them.
#
#   pictures = Pictures()                 # argv: captured folder, scratch folder
#   shot = pictures.captured('title')     # H x W x 4 uint8, row 0 at the top
#   want = pictures.magick('title', [...])# convert's arguments, the output added
#   pictures.compare('title', want, tolerance=2, ignore=[(l, t, r, b)])
#   pictures.finish()                     # exit status 1 after any failure
import os
import subprocess
import sys

import numpy


def read_png(path):
    """The picture's RGBA pixels by ImageMagick's own decode."""
    size = subprocess.run(['identify', '-format', '%w %h', path], check=True, capture_output=True, text=True)
    width, height = (int(v) for v in size.stdout.split())
    raw = subprocess.run(['convert', path, '-depth', '8', 'rgba:-'], check=True, capture_output=True).stdout
    if len(raw) != width * height * 4:
        raise ValueError('%s: %d bytes for %dx%d' % (path, len(raw), width, height))
    return numpy.frombuffer(raw, dtype=numpy.uint8).reshape(height, width, 4)


def write_png(path, pixels):
    """Writes an H x W x 4 uint8 array as PNG through ImageMagick."""
    height, width = pixels.shape[:2]
    subprocess.run(['convert', '-size', '%dx%d' % (width, height), '-depth', '8', 'rgba:-', 'PNG32:' + path],
                   input=numpy.ascontiguousarray(pixels, dtype=numpy.uint8).tobytes(), check=True)


class Pictures:
    def __init__(self, argv=None):
        argv = sys.argv if argv is None else argv
        if len(argv) != 3:
            sys.exit('usage: pictures.py CAPTURED_DIR SCRATCH_DIR')
        self.shots, self.scratch = argv[1], argv[2]
        self.failures = 0
        self.count = 0
        # ImageMagick runs in the game's folder, so that its pictures are named
        # as the game names them.
        self.game = os.path.dirname(os.path.abspath(sys.modules['__main__'].__file__))

    def fail(self, text):
        self.failures += 1
        print('CHECK FAILED: pictures: ' + text, flush=True)

    def captured(self, name):
        """The frame the game captured as NAME.png, or None (a failure) when it did not."""
        path = os.path.join(self.shots, name + '.png')
        if not os.path.exists(path):
            self.fail('the game captured no frame %s' % name)
            return None
        return read_png(path)

    def magick(self, name, args):
        """The picture ImageMagick's convert makes from ARGS (the output file added), as pixels."""
        path = os.path.join(self.scratch, name + '.png')
        subprocess.run(['convert'] + list(args) + ['PNG32:' + path], check=True, cwd=self.game)
        return read_png(path)

    def compare(self, name, want, tolerance=2, ignore=()):
        """The captured frame NAME equals WANT within TOLERANCE per colour
        channel (the window's alpha is not compared), but for the boxes of
        IGNORE, each (left, top, right, bottom) from the top left, right and
        bottom excluded. A mismatch writes NAME-expected.png and
        NAME-diff.png to the scratch folder and says where the worst pixel
        is."""
        self.count += 1
        got = self.captured(name)
        if got is None:
            return False
        if got.shape[:2] != want.shape[:2]:
            self.fail('%s is %dx%d, expected %dx%d' % (name, got.shape[1], got.shape[0], want.shape[1], want.shape[0]))
            return False
        a = got[:, :, :3].astype(numpy.int32)
        b = want[:, :, :3].astype(numpy.int32)
        diff = numpy.abs(a - b).max(axis=2)
        for left, top, right, bottom in ignore:
            diff[top:bottom, left:right] = 0
        worst = int(diff.max())
        if worst <= tolerance:
            print('pictures: %s matches (largest difference %d)' % (name, worst), flush=True)
            return True
        y, x = numpy.unravel_index(int(diff.argmax()), diff.shape)
        write_png(os.path.join(self.scratch, name + '-expected.png'), want)
        write_png(os.path.join(self.scratch, name + '-diff.png'),
                  numpy.dstack([numpy.minimum(diff * 8, 255)] * 3 + [numpy.full(diff.shape, 255)]))
        self.fail('%s differs by %d at (%d, %d) from the top left: got %s, expected %s; %d pixels over %d' % (
            name, worst, x, y, tuple(a[y, x]), tuple(b[y, x]), int((diff > tolerance).sum()), tolerance))
        return False

    def ink_box(self, name, background, box):
        """(left, top, right, bottom) of the pixels of BOX in the captured
        frame NAME that differ from the BACKGROUND colour, in frame
        coordinates; None when there are none."""
        got = self.captured(name)
        if got is None:
            return None
        left, top, right, bottom = box
        region = got[top:bottom, left:right, :3].astype(numpy.int32)
        ink = numpy.abs(region - numpy.array(background)).max(axis=2) > 0
        ys, xs = numpy.nonzero(ink)
        if not len(xs):
            return None
        return (left + int(xs.min()), top + int(ys.min()), left + int(xs.max()) + 1, top + int(ys.max()) + 1)

    def check(self, condition, text):
        self.count += 1
        if not condition:
            self.fail(text)

    def finish(self):
        if self.failures:
            print('CHECK FAILED: pictures: %d of %d' % (self.failures, self.count), flush=True)
            sys.exit(1)
        print('pictures: all %d matched' % self.count, flush=True)


def font_ink(metrics_path, font, text):
    """The ink box of TEXT set in FONT by FreeType's own numbers, as
    tests/fixtures/fonts/metrics.py recorded them with python3-freetype
    (advances, bearings, bitmap sizes and kerning): (left, top, right,
    bottom) in pixels from the pen's start on the baseline, y up, right and
    top excluded; and the font's line height and ascender."""
    glyphs, kerning, line = {}, {}, None
    with open(metrics_path) as f:
        for row in f:
            v = row.split()
            if v[0] == 'font' and v[1] == font:
                line = (int(v[3]), int(v[4]))
            elif v[0] == 'glyph' and v[1] == font:
                advance, bearing_x, bearing_y, _, _, width, rows = (int(n) for n in v[3:10])
                glyphs[int(v[2])] = (advance, bearing_x, bearing_y, width, rows)
            elif v[0] == 'kern' and v[1] == font:
                kerning[(int(v[2]), int(v[3]))] = int(v[4])
    pen, box, previous = 0, None, None
    for ch in text:
        code = ord(ch)
        advance, bearing_x, bearing_y, width, rows = glyphs[code]
        pen += kerning.get((previous, code), 0)
        ink = (pen + bearing_x, bearing_y, pen + bearing_x + width, bearing_y - rows)
        box = ink if box is None else (min(box[0], ink[0]), max(box[1], ink[1]), max(box[2], ink[2]), min(box[3], ink[3]))
        pen += advance
        previous = code
    return box, line
