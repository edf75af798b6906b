#!/bin/sh
# The world-map game's own picture, made with ImageMagick: a 64x32 banner of
# two colours whose top-left quarter differs, so that a flip or a wrong
# offset shows.
set -e
cd "$(dirname "$0")"
convert -size 64x32 'xc:rgb(240,240,255)' -fill 'rgb(100,100,200)' -draw 'rectangle 0,0 31,15' \
    -define png:color-type=6 banner.png
