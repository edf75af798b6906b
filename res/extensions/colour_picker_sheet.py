#!/usr/bin/env python3
"""The colour picker's sprite sheet, drawn with ImageMagick (convert) and
listed with plistlib:

  colour_picker_sheet.py [DIR]
      writes DIR/extensions/CCControlColourPickerSpriteSheet.png and .plist
      (DIR defaults to the game's resource folder, the parent of this
      script's folder)

The frames fit the picker's fixed geometry. The panel (206 x 186) is
centred on the picker's origin, so its bottom-left corner is (-103, -93).
The hue ring (170 x 170) sits at the corner + (8, 8): its centre is (-10, 0)
and its colour band runs from radius 59 to 80, the band the picker accepts
touches in; the slider runs at radius 170 / 2 - 15 = 70, mid-band. The hue
of a point is its angle round the centre in degrees + 180 (0 to the left,
growing anticlockwise). The square (130 x 130) sits at the corner + (28, 28),
also centred on (-10, 0); its value box starts 35 from the square's corner
and is 130 / 2 = 65 wide: the background is white there (the picker tints
it with the hue), the overlay fades white in towards the right and black
towards the bottom, the shadow frames it just outside. The slider is a 16 x 16 ring.
"""
import os
import plistlib
import subprocess
import sys
import tempfile

SHEET = "CCControlColourPickerSpriteSheet"

# name: (x, y, w, h) in the sheet, y down.
FRAMES = {
    "menuColourPanelBackground.png": (0, 0, 206, 186),
    "huePickerBackground.png": (208, 0, 170, 170),
    "colourPickerBackground.png": (380, 0, 130, 130),
    "colourPickerOverlay.png": (0, 188, 130, 130),
    "colourPickerShadow.png": (132, 188, 130, 130),
    "colourPicker.png": (264, 188, 16, 16),
}
SHEET_SIZE = (512, 512)
RING = (59, 80)
BOX_POS, BOX_SIZE = 35, 65


def run(*args):
    subprocess.run(args, check=True)


def draw(tmp):
    paths = {name: os.path.join(tmp, name) for name in FRAMES}

    run("convert", "-size", "206x186", "xc:#303030", "-fill", "none", "-stroke", "#a0a0a0",
        "-draw", "rectangle 0,0 205,185", "PNG32:" + paths["menuColourPanelBackground.png"])

    # The ring: hue from the angle of each pixel centre round (85, 85) (y
    # up), full saturation and brightness, cut to the band.
    c = 85
    hue = os.path.join(tmp, "hue.png")
    run("convert", "-size", "170x170", "xc:black", "-colorspace", "HSB",
        "-channel", "R", "-fx", f"atan2({c}-(j+0.5),(i+0.5)-{c})/(2*pi)+0.5",
        "-channel", "G", "-fx", "1", "-channel", "B", "-fx", "1", "+channel",
        "-set", "colorspace", "HSB", "-colorspace", "sRGB", "PNG24:" + hue)
    band = os.path.join(tmp, "band.png")
    run("convert", "-size", "170x170", "xc:black", "-fx",
        f"hypot((i+0.5)-{c},(j+0.5)-{c})>={RING[0]} && hypot((i+0.5)-{c},(j+0.5)-{c})<={RING[1]} ? 1 : 0",
        "PNG8:" + band)
    run("convert", hue, band, "-alpha", "off", "-compose", "CopyOpacity", "-composite",
        "PNG32:" + paths["huePickerBackground.png"])

    # The square's box, y down: columns 35 to 99, rows 130 - 100 to 94.
    top = 130 - (BOX_POS + BOX_SIZE)
    box = f"rectangle {BOX_POS},{top} {BOX_POS + BOX_SIZE - 1},{top + BOX_SIZE - 1}"
    run("convert", "-size", "130x130", "xc:none", "-fill", "white", "-draw", box,
        "PNG32:" + paths["colourPickerBackground.png"])

    size = f"{BOX_SIZE}x{BOX_SIZE}"
    run("convert", "-size", size, "xc:white",
        "(", "-size", size, "gradient:black-white", "-rotate", "-90", ")",
        "-alpha", "off", "-compose", "CopyOpacity", "-composite",
        "(", "-size", size, "xc:black",
        "(", "-size", size, "gradient:black-white", ")",
        "-alpha", "off", "-compose", "CopyOpacity", "-composite", ")",
        "-compose", "Over", "-composite",
        "-background", "none", "-compose", "Over", "-gravity", "NorthWest",
        "-extent", f"130x130-{BOX_POS}-{top}",
        "PNG32:" + paths["colourPickerOverlay.png"])

    run("convert", "-size", "130x130", "xc:none", "-fill", "none", "-stroke", "#00000080",
        "-strokewidth", "2",
        "-draw", f"rectangle {BOX_POS - 1.5},{top - 1.5} {BOX_POS + BOX_SIZE + 0.5},{top + BOX_SIZE + 0.5}",
        "PNG32:" + paths["colourPickerShadow.png"])

    run("convert", "-size", "16x16", "xc:none", "-fill", "none",
        "-stroke", "black", "-strokewidth", "3", "-draw", "circle 7.5,7.5 7.5,1.5",
        "-stroke", "white", "-strokewidth", "1", "-draw", "circle 7.5,7.5 7.5,1.5",
        "PNG32:" + paths["colourPicker.png"])
    return paths


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(out, "extensions")
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        paths = draw(tmp)
        args = ["convert", "-size", f"{SHEET_SIZE[0]}x{SHEET_SIZE[1]}", "xc:none"]
        for name, (x, y, _, _) in FRAMES.items():
            args += [paths[name], "-geometry", f"+{x}+{y}", "-compose", "Over", "-composite"]
        run(*args, "-define", "png:exclude-chunk=date,time", "PNG32:" + os.path.join(folder, SHEET + ".png"))

    frames = {}
    for name, (x, y, w, h) in FRAMES.items():
        frames[name] = {
            "frame": f"{{{{{x},{y}}},{{{w},{h}}}}}",
            "offset": "{0,0}",
            "rotated": False,
            "sourceColorRect": f"{{{{0,0}},{{{w},{h}}}}}",
            "sourceSize": f"{{{w},{h}}}",
        }
    sheet = {
        "frames": frames,
        "metadata": {
            "format": 2,
            "realTextureFileName": SHEET + ".png",
            "size": f"{{{SHEET_SIZE[0]},{SHEET_SIZE[1]}}}",
            "textureFileName": SHEET + ".png",
        },
    }
    with open(os.path.join(folder, SHEET + ".plist"), "wb") as f:
        plistlib.dump(sheet, f, sort_keys=True)


if __name__ == "__main__":
    main(sys.argv)
