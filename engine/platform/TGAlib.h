#pragma once
// A small reader of Truevision TGA images: uncompressed true-colour (type 2)
// and grey (type 3) images and run-length-encoded true-colour images (type
// 10), at 8, 16, 24 or 32 bits per pixel.
//
// The record's rows run from the bottom row of the picture upwards (files
// stored top row first are turned over), with red before blue for 24- and
// 32-bit pixels; 16-bit pixels are left as stored (little-endian A1R5G5B5).

#include <string>
#include <sys/types.h>

namespace cc {

enum {
    TGA_OK = 0,
    TGA_ERROR_FILE_OPEN = 1,
    // Pixel data shorter than the header announces (raw or run-length).
    TGA_ERROR_READING_FILE = 2,
    // Colour-mapped image (type 1).
    TGA_ERROR_INDEXED_COLOR = 3,
    // Header unreadable, pixel buffer not allocated, or the flip failed.
    TGA_ERROR_MEMORY = 4,
    // Any other image type, or a pixel depth other than 8, 16, 24 or 32.
    TGA_ERROR_COMPRESSED_FILE = 5,
};

// Allocated zeroed with calloc, released with tgaDestroy.
struct tImageTGA {
    int status;
    unsigned char type;
    unsigned char pixelDepth;
    unsigned short width;
    unsigned short height;
    unsigned char* imageData;
    // Set while the rows are still in top-to-bottom order.
    int flipped;
    // Alpha (attribute) bits per pixel, from the image descriptor; a 16-bit
    // pixel's top bit is alpha only when this is not 0.
    unsigned char alphaBits;
};

// Reads the 18-byte header: type, sizes, depth and origin flag. False when
// the buffer is shorter than the header.
bool tgaLoadHeader(const unsigned char* buffer, ssize_t bufSize, tImageTGA* info);
// Copies the raw pixels that follow the header (and any image id and
// colour map). False when the buffer holds fewer than the header announces.
bool tgaLoadImageData(const unsigned char* buffer, ssize_t bufSize, tImageTGA* info);
// Decodes run-length packets into info->imageData. False when the packets
// end before every pixel was written.
bool tgaLoadRLEImageData(const unsigned char* buffer, ssize_t bufSize, tImageTGA* info);
// Turns the rows over and clears flipped; leaves flipped set when no row
// buffer could be allocated.
void tgaFlipImage(tImageTGA* info);

// Decodes a TGA file held in memory. Null only for a null buffer; otherwise
// the record's status tells the outcome.
tImageTGA* tgaLoadBuffer(const unsigned char* buffer, ssize_t bufSize);
// Reads a whole file through the file utilities and decodes it; null for a
// missing or empty file.
tImageTGA* tgaLoad(const char* fileName);
// Frees the pixels and the record; null is accepted.
void tgaDestroy(tImageTGA* info);

} // namespace cc
