#pragma once
// Software decoder for PVRTC (PowerVR texture compression, 4 and 2 bits per
// pixel), used when the GPU cannot sample the blocks itself.

#include <cstddef>
#include <cstdint>

namespace cc {

// Bytes of PVRTC data that a width x height image occupies: blocks of 4x4
// (8x4 in two-bit mode) pixels, at least 2 across and 2 down, 8 bytes each,
// in twiddled order. 0 for non-positive sizes or overflow.
size_t PVRTEncodedSize(int width, int height, bool do2bitMode);

// Decodes width x height pixels to RGBA8888 (rows width * 4 bytes apart).
// Returns the number of encoded bytes read, or 0, writing nothing, when the
// sizes are not positive, the input is shorter than PVRTEncodedSize or the
// output holds fewer than width * height * 4 bytes.
size_t PVRTDecompress(const uint8_t* compressedData, size_t compressedLength, int width,
                      int height, uint8_t* outputData, size_t outputLength, bool do2bitMode);

} // namespace cc
