#pragma once
// The image fuzz targets share one body: every format goes through
// Image::initWithImageData, which detects the format from the bytes; the
// targets differ in their seeds. A decoded image must describe its buffer
// truthfully, and every byte of it is read so that AddressSanitizer sees
// any part that lies outside the allocation.

#include "FuzzSupport.h"

#include "platform/Image.h"

#include <cstdint>
#include <cstdlib>

namespace corvid {
namespace fuzz {

inline void decodeImage(const uint8_t* data, size_t size)
{
    quietLog();
    cc::Image* image = new cc::Image();
    if (image->initWithImageData(data, static_cast<ssize_t>(size))) {
        if (image->getWidth() <= 0 || image->getHeight() <= 0 || image->getWidth() > cc::Image::MAX_SIDE ||
            image->getHeight() > cc::Image::MAX_SIDE || !image->getData() || image->getDataLen() <= 0)
            std::abort();
        if (!image->isCompressed()) {
            // Uncompressed level 0 holds exactly width x height pixels.
            const long long expected = 1LL * image->getWidth() * image->getHeight() * image->getBitPerPixel() / 8;
            const long long level0 = image->getNumberOfMipmaps() > 0 ? image->getMipmaps()[0].len
                                                                     : image->getDataLen();
            if (level0 != expected)
                std::abort();
        }
        unsigned sum = 0;
        const unsigned char* bytes = image->getData();
        for (ssize_t i = 0; i < image->getDataLen(); ++i)
            sum += bytes[i];
        volatile unsigned sink = sum;
        (void)sink;
    }
    image->release();
}

} // namespace fuzz
} // namespace corvid
