#!/bin/sh
# The title game's pictures, drawn with ImageMagick: the play button and its
# pressed look, the toggle's two states, a ten-cell char map of the digits
# (12 x 16 each, a bar pattern per digit), a ball, a progress bar and a
# pattern for the clipping node. Flat colours, so that a frame drawn by GL
# can be matched exactly by an ImageMagick composition of the same files.
set -e
cd "$(dirname "$0")"
convert -size 64x32 xc:'#2a9d3a' -fill '#e9f5e0' -draw 'polygon 24,6 44,16 24,26' PNG32:play.png
convert -size 64x32 xc:'#176b24' -fill '#ffd23f' -draw 'polygon 24,6 44,16 24,26' PNG32:play_pressed.png
convert -size 32x32 xc:none -fill '#3f7fff' -draw 'rectangle 2,2 29,29' -fill white -draw 'rectangle 18,8 25,23' PNG32:on.png
convert -size 32x32 xc:none -fill '#777777' -draw 'rectangle 2,2 29,29' -fill white -draw 'rectangle 6,8 13,23' PNG32:off.png
cells=""
for d in 0 1 2 3 4 5 6 7 8 9; do
  # Digit d: a frame with d + 1 rungs, so that every cell differs.
  draw="rectangle 1,1 10,2 rectangle 1,13 10,14 rectangle 1,1 2,14"
  i=0
  while [ $i -le $d ]; do
    draw="$draw rectangle 4,$((1 + i)) 10,$((1 + i))"
    i=$((i + 1))
  done
  convert -size 12x16 xc:none -fill '#ffe070' -draw "$draw" PNG32:cell$d.png
  cells="$cells cell$d.png"
done
convert $cells +append +repage PNG32:digits.png
rm -f $cells
convert -size 16x16 xc:none -fill '#ff5050' -draw 'rectangle 3,0 12,15' -draw 'rectangle 0,3 15,12' PNG32:ball.png
convert -size 12x100 gradient:'#40c0ff'-'#0040a0' -rotate -90 +repage PNG32:bar.png
convert -size 64x64 pattern:checkerboard -fill '#ff8000' -draw 'rectangle 0,0 63,7' PNG32:pattern.png
