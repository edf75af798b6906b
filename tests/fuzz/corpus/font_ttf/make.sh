#!/bin/sh
# Seeds of the font_ttf fuzz target: a subset of DejaVu Sans made by
# fonttools' pyftsubset, the start of DejaVu Sans Mono, and the 6x13 PCF
# bitmap font of xfonts-base.
set -e
cd "$(dirname "$0")"
pyftsubset ../../../fixtures/fonts/DejaVuSans.ttf --text="AVTo g" --output-file=dejavu_subset.ttf
head -c 30000 ../../../fixtures/fonts/DejaVuSansMono.ttf > truncated.ttf
cp ../../../fixtures/fonts/6x13.pcf .
