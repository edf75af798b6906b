#pragma once
// ETC1 texture blocks and the "PKM 10" file header: a software decoder for
// GPUs without ETC1 sampling, and the header readers used to recognise
// .pkm files.

#include <cstddef>
#include <cstdint>

namespace cc {

constexpr size_t ETC_PKM_HEADER_SIZE = 16;
constexpr size_t ETC1_ENCODED_BLOCK_SIZE = 8;

// Bytes of ETC1 data covering width x height: ceil(width / 4) x
// ceil(height / 4) blocks of 8 bytes.
size_t etc1_get_encoded_data_size(unsigned width, unsigned height);

// True when the buffer holds at least a whole header with the "PKM 10"
// magic, format 0, and encoded sizes at least the image sizes and less than
// 4 above them.
bool etc1_pkm_is_valid(const uint8_t* pHeader, size_t length);

// The image width and height of a header (the caller has checked that the
// 16 header bytes are present).
unsigned etc1_pkm_get_width(const uint8_t* pHeader);
unsigned etc1_pkm_get_height(const uint8_t* pHeader);

// Decodes width x height pixels. pixelSize 3 writes R, G, B bytes; pixelSize
// 2 writes little-endian RGB565. Pixel (x, y) goes to pOut + y * stride +
// x * pixelSize; pixels of the edge blocks outside the image are not
// written. Returns 0 on success and -1, writing nothing, for another pixel
// size, a stride below width * pixelSize, too little input or too small an
// output buffer.
int etc1_decode_image(const uint8_t* pIn, size_t inLength, uint8_t* pOut, size_t outLength,
                      unsigned width, unsigned height, unsigned pixelSize, unsigned stride);

} // namespace cc
