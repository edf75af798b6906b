#pragma once
// Software decoder for S3TC (DXT1, DXT3, DXT5) block-compressed textures,
// used when the GPU cannot sample the blocks itself.

#include <cstddef>
#include <cstdint>

namespace cc {

enum class S3TCDecodeFlag {
    DXT1 = 1,
    DXT3 = 3,
    DXT5 = 5,
};

// Bytes per 4x4 block of the kind: 8 for DXT1, 16 for DXT3 and DXT5, 0 for
// any other value.
size_t s3tc_block_size(S3TCDecodeFlag kind);

// Bytes of encoded data that a width x height image of the kind occupies:
// ceil(width / 4) x ceil(height / 4) blocks. 0 for an unknown kind,
// non-positive sizes or a size that does not fit.
size_t s3tc_encoded_size(int width, int height, S3TCDecodeFlag kind);

// Decodes width x height pixels to RGBA8888 (rows width * 4 bytes apart).
// Blocks are read in row-major order; the edge blocks of sizes that are not
// multiples of 4 are decoded and only their pixels inside the image written.
// Returns false and writes nothing for an unknown kind, non-positive sizes,
// fewer than s3tc_encoded_size bytes of input or fewer than
// width * height * 4 bytes of output.
bool s3tc_decode(const uint8_t* encodeData, size_t encodeLength, uint8_t* decodeData,
                 size_t decodeLength, int pixelsWidth, int pixelsHeight, S3TCDecodeFlag kind);

} // namespace cc
