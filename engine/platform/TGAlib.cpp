// Truevision TGA reader. Every count and offset taken from the file is
// checked against the bytes present before it is used.

#include "platform/TGAlib.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/FileUtils.h"

namespace cc {

namespace {

constexpr size_t kHeaderSize = 18;
// Largest image accepted, in pixels (as for the other decoders).
constexpr size_t kMaxPixels = size_t(1) << 28;

inline unsigned readLE16(const unsigned char* p)
{
    return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
}

// Pixels are read after the image id and colour map, not at byte 18, where
// a file with either would have them read as pixels.
// Offset of the first pixel byte: the header, then the image id (its length
// is header byte 0), then the colour map when one is present (byte 1 = 1;
// entry count at bytes 5-6, entry size in bits at byte 7).
size_t pixelDataOffset(const unsigned char* buffer)
{
    size_t offset = kHeaderSize + buffer[0];
    if (buffer[1] == 1) {
        size_t entries = readLE16(buffer + 5);
        size_t entryBytes = (static_cast<size_t>(buffer[7]) + 7) / 8;
        offset += entries * entryBytes;
    }
    return offset;
}

size_t bytesPerPixel(const tImageTGA* info)
{
    return info->pixelDepth / 8;
}

size_t imageBytes(const tImageTGA* info)
{
    return bytesPerPixel(info) * info->width * info->height;
}

// Red before blue: TGA stores true-colour pixels as B, G, R(, A).
inline void swapRedBlue(unsigned char* pixel)
{
    unsigned char t = pixel[0];
    pixel[0] = pixel[2];
    pixel[2] = t;
}

bool depthSupported(unsigned char depth)
{
    return depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

} // namespace

bool tgaLoadHeader(const unsigned char* buffer, ssize_t bufSize, tImageTGA* info)
{
    if (!buffer || !info || bufSize < static_cast<ssize_t>(kHeaderSize))
        return false;
    info->type = buffer[2];
    info->width = static_cast<unsigned short>(readLE16(buffer + 12));
    info->height = static_cast<unsigned short>(readLE16(buffer + 14));
    info->pixelDepth = buffer[16];
    // Bit 5 of the descriptor: the first stored row is the top one.
    info->flipped = (buffer[17] & 0x20) ? 1 : 0;
    info->alphaBits = buffer[17] & 0x0F;
    return true;
}

bool tgaLoadImageData(const unsigned char* buffer, ssize_t bufSize, tImageTGA* info)
{
    if (!buffer || !info || !info->imageData || bufSize < static_cast<ssize_t>(kHeaderSize))
        return false;
    size_t offset = pixelDataOffset(buffer);
    size_t size = imageBytes(info);
    size_t available = static_cast<size_t>(bufSize);
    if (offset > available || size > available - offset)
        return false;
    memcpy(info->imageData, buffer + offset, size);
    size_t step = bytesPerPixel(info);
    if (info->pixelDepth >= 24) {
        for (size_t i = 0; i + step <= size; i += step)
            swapRedBlue(info->imageData + i);
    }
    return true;
}

bool tgaLoadRLEImageData(const unsigned char* buffer, ssize_t bufSize, tImageTGA* info)
{
    if (!buffer || !info || !info->imageData || bufSize < static_cast<ssize_t>(kHeaderSize) ||
        !depthSupported(info->pixelDepth))
        return false;
    const size_t available = static_cast<size_t>(bufSize);
    const size_t step = bytesPerPixel(info);
    const size_t total = static_cast<size_t>(info->width) * info->height;
    size_t pos = pixelDataOffset(buffer);
    unsigned char* out = info->imageData;
    unsigned char pixel[4] = {0, 0, 0, 0};
    unsigned remaining = 0; // further pixels of the active packet
    bool run = false;

    for (size_t i = 0; i < total; ++i) {
        bool readPixel;
        if (remaining == 0) {
            // Data ending early fail the file instead of leaving the rest of
            // the pixels unwritten under a good status.
            if (pos >= available)
                return false;
            unsigned char header = buffer[pos++];
            run = (header & 0x80) != 0;
            remaining = header & 0x7F;
            readPixel = true;
        } else {
            --remaining;
            readPixel = !run;
        }
        if (readPixel) {
            if (pos > available || step > available - pos)
                return false;
            memcpy(pixel, buffer + pos, step);
            pos += step;
            if (info->pixelDepth >= 24)
                swapRedBlue(pixel);
        }
        memcpy(out, pixel, step);
        out += step;
    }
    return true;
}

void tgaFlipImage(tImageTGA* info)
{
    if (!info || !info->imageData)
        return;
    size_t rowBytes = bytesPerPixel(info) * info->width;
    if (rowBytes == 0 || info->height < 2) {
        info->flipped = 0;
        return;
    }
    unsigned char* row = static_cast<unsigned char*>(malloc(rowBytes));
    if (!row)
        return;
    unsigned char* data = info->imageData;
    for (size_t y = 0; y < static_cast<size_t>(info->height) / 2; ++y) {
        unsigned char* a = data + y * rowBytes;
        unsigned char* b = data + (info->height - 1 - y) * rowBytes;
        memcpy(row, a, rowBytes);
        memcpy(a, b, rowBytes);
        memcpy(b, row, rowBytes);
    }
    free(row);
    info->flipped = 0;
}

tImageTGA* tgaLoadBuffer(const unsigned char* buffer, ssize_t bufSize)
{
    if (!buffer)
        return nullptr;
    tImageTGA* info = static_cast<tImageTGA*>(calloc(1, sizeof(tImageTGA)));
    if (!info)
        return nullptr;

    if (!tgaLoadHeader(buffer, bufSize, info)) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    if (info->type == 1) {
        info->status = TGA_ERROR_INDEXED_COLOR;
        return info;
    }
    // Depths other than 8, 16, 24 and 32 bits are refused as unsupported too:
    // their pixel size in whole bytes would misread every pixel.
    if ((info->type != 2 && info->type != 3 && info->type != 10) || !depthSupported(info->pixelDepth)) {
        info->status = TGA_ERROR_COMPRESSED_FILE;
        return info;
    }

    // Refuse sizes the file cannot hold before allocating for them: raw
    // pixels must all be present, and a run-length packet of 1 + depth
    // bytes covers at most 128 pixels.
    const size_t available = static_cast<size_t>(bufSize);
    const size_t offset = pixelDataOffset(buffer);
    const size_t size = imageBytes(info);
    const size_t payload = offset < available ? available - offset : 0;
    const size_t pixels = static_cast<size_t>(info->width) * info->height;
    bool plausible = info->type == 10
        ? pixels <= (payload / (1 + bytesPerPixel(info)) + 1) * 128
        : size <= payload;
    if (!plausible) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }
    if (pixels > kMaxPixels) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }

    info->imageData = static_cast<unsigned char*>(malloc(size > 0 ? size : 1));
    if (!info->imageData) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }

    bool loaded = info->type == 10 ? tgaLoadRLEImageData(buffer, bufSize, info)
                                   : tgaLoadImageData(buffer, bufSize, info);
    if (!loaded) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }

    info->status = TGA_OK;
    if (info->flipped) {
        tgaFlipImage(info);
        if (info->flipped)
            info->status = TGA_ERROR_MEMORY;
    }
    return info;
}

tImageTGA* tgaLoad(const char* fileName)
{
    if (!fileName)
        return nullptr;
    FileUtils* files = FileUtils::getInstance();
    if (!files)
        return nullptr;
    Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    if (data.isNull())
        return nullptr;
    return tgaLoadBuffer(data.getBytes(), data.getSize());
}

void tgaDestroy(tImageTGA* info)
{
    if (!info)
        return;
    free(info->imageData);
    free(info);
}

} // namespace cc
