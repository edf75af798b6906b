#pragma once
// The character sheet of the director's statistics labels (a PNG carried
// inside the program): cells of 12 x 32 pixels from '.' to '~'.

namespace cc {

extern const unsigned char kStatsImagePNG[];
extern const unsigned int kStatsImagePNGSize;

} // namespace cc
