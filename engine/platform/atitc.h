#pragma once
// Software decoder for ATC (ATI/AMD) block-compressed textures: RGB,
// explicit alpha and interpolated alpha, used when the GPU cannot sample the
// blocks itself.

#include <cstddef>
#include <cstdint>

namespace cc {

enum class ATITCDecodeFlag {
    ATC_RGB = 1,
    ATC_EXPLICIT_ALPHA = 3,
    ATC_INTERPOLATED_ALPHA = 5,
};

// Bytes per 4x4 block of the kind: 8 for RGB, 16 for the alpha kinds, 0 for
// any other value.
size_t atitc_block_size(ATITCDecodeFlag kind);

// Bytes of encoded data covering width x height (partial edge blocks count
// whole); 0 for an unknown kind, non-positive sizes or overflow.
size_t atitc_encoded_size(int width, int height, ATITCDecodeFlag kind);

// Decodes width x height pixels to RGBA8888 (rows width * 4 bytes apart).
// Partial edge blocks are decoded and clipped. Returns false and writes
// nothing for an unknown kind, non-positive sizes, too little input or too
// small an output buffer.
bool atitc_decode(const uint8_t* encodeData, size_t encodeLength, uint8_t* decodeData,
                  size_t decodeLength, int pixelsWidth, int pixelsHeight, ATITCDecodeFlag kind);

} // namespace cc
