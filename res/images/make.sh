#!/bin/sh
# The demo game's pictures, drawn with ImageMagick: the hero (a round
# orange bird with an eye and a beak), a coin and the title's logo.
set -e
cd "$(dirname "$0")"
convert -size 32x32 xc:none -fill '#ff8c1a' -draw 'circle 16,16 16,2' \
  -fill white -draw 'circle 21,11 21,7' -fill black -draw 'circle 22,11 22,9' \
  -fill '#ffd200' -draw 'polygon 27,15 31,18 27,21' +repage PNG32:hero.png
convert -size 16x16 xc:none -fill '#ffd700' -draw 'circle 8,8 8,1' \
  -fill '#fff3a0' -draw 'circle 6,6 6,4' +repage PNG32:coin.png
convert -size 64x32 xc:none -fill '#ff8c1a' -draw 'roundrectangle 0,0 63,31 8,8' \
  -fill white -draw 'polygon 24,8 44,16 24,24' +repage PNG32:logo.png
