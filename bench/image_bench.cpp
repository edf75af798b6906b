// Decode throughput of PNG and JPEG through Image against libpng and libjpeg
// used directly on the same in-memory files. Throughput is counted in bytes
// of decoded pixels (width x height x channels per decode).
//
// The inputs are made at start-up: a 1024 x 1024 picture of smooth
// gradients with some noise (so that neither codec meets a trivial case),
// encoded as RGB PNG, RGBA PNG (alpha ramp) and baseline JPEG at quality 90.

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>
#include <jpeglib.h>

#include "platform/Image.h"

namespace {

constexpr int kSize = 1024;

// Fills a tightly packed picture, rows top to bottom. The seed is fixed, so each call gives the
// same pixels for the same channel count, and the RGB values are equal for 3 and 4 channels.
std::vector<unsigned char> makePixels(int channels)
{
    std::vector<unsigned char> px(size_t(kSize) * kSize * channels);
    uint32_t state = 12345;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            state = state * 1664525u + 1013904223u;
            // Takes the top three bits, since the low bits of such a generator repeat after very
            // short periods.
            int noise = int(state >> 29); // 0..7
            unsigned char* p = &px[(size_t(y) * kSize + x) * channels];
            // The mask wraps the sum instead of clamping it: at x = 1023 with noise 7, 255 + 7 =
            // 262 becomes 6.
            p[0] = static_cast<unsigned char>((x / 4 + noise) & 0xFF);
            p[1] = static_cast<unsigned char>((y / 4 + noise) & 0xFF);
            p[2] = static_cast<unsigned char>(((x + y) / 8 + noise) & 0xFF);
            if (channels == 4)
                p[3] = static_cast<unsigned char>(x * 255 / (kSize - 1));
        }
    }
    return px;
}

std::vector<unsigned char> encodePng(int channels)
{
    std::vector<unsigned char> px = makePixels(channels);
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kSize;
    image.height = kSize;
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size needed; the second call does the writing.
    // A row stride of 0 means that rows follow each other without padding.
    png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr);
    std::vector<unsigned char> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr))
        abort();
    // The second call sets size to the bytes actually written, so anything beyond them is cut off.
    out.resize(size);
    return out;
}

std::vector<unsigned char> encodeJpeg()
{
    std::vector<unsigned char> px = makePixels(3);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The standard handler ends the process on a fatal error, so no return values are checked
    // below.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // A null pointer and zero size make libjpeg allocate the output buffer itself and leave it to
    // the caller to free.
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    jpeg_mem_dest(&cinfo, &mem, &memSize);
    cinfo.image_width = kSize;
    cinfo.image_height = kSize;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and must come before jpeg_set_quality, whose
    // quantization tables it would otherwise replace.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &px[size_t(cinfo.next_scanline) * kSize * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // mem and memSize are final only after jpeg_finish_compress has flushed the last bytes.
    std::vector<unsigned char> out(mem, mem + memSize);
    free(mem);
    return out;
}

// Encoded on the first call and kept. The benchmarks call this before their timed loop, so
// encoding is never measured.
const std::vector<unsigned char>& pngRgb()
{
    static const std::vector<unsigned char> data = encodePng(3);
    return data;
}

const std::vector<unsigned char>& pngRgba()
{
    static const std::vector<unsigned char> data = encodePng(4);
    return data;
}

const std::vector<unsigned char>& jpegRgb()
{
    static const std::vector<unsigned char> data = encodeJpeg();
    return data;
}

void decodeWithImage(benchmark::State& state, const std::vector<unsigned char>& file, int channels)
{
    for (auto _ : state) {
        cc::Image* image = new cc::Image();
        if (!image->initWithImageData(file.data(), ssize_t(file.size())))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
    // The cast comes first so that the product is 64-bit: at 3145728 bytes per RGB decode, a
    // 32-bit int would overflow after 682 iterations.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * channels);
}

// libpng used directly: read from memory, the same transforms as Image
// would ask for on 8-bit files (none), whole image into one buffer.
struct MemoryReader {
    const unsigned char* data;
    size_t size;
    // Never exceeds size, which keeps the subtraction in readFromMemory from wrapping.
    size_t offset;
};

// The callback libpng calls for input. It must deliver exactly length bytes or not return:
// png_error jumps back to the setjmp in decodePngDirect. With size 100 and offset 90, a request
// for 16 bytes fails because only 10 remain.
void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    MemoryReader* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > r->size - r->offset)
        png_error(png, "read past end");
    memcpy(out, r->data + r->offset, length);
    r->offset += length;
}

bool decodePngDirect(const std::vector<unsigned char>& file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Both pointers change after setjmp, so without volatile their values would be indeterminate
    // once libpng jumps back, and the cleanup could not free them.
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    // Returns 0 when first called and nonzero when libpng reports an error. A buffer not yet
    // allocated is still null, which free accepts.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        free(pixels);
        free(rows);
        return false;
    }
    MemoryReader reader{file.data(), file.size(), 0};
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    // Must precede png_get_rowbytes, which then gives the size of a row as it will be delivered.
    png_read_update_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    pixels = static_cast<unsigned char*>(malloc(rowBytes * height));
    rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    // The rows point into one block, so the picture ends up contiguous: with 4096-byte RGBA rows,
    // row 2 starts at byte 8192.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels + y * rowBytes;
    png_read_image(png, rows);
    // Reads on to the end of the PNG stream, so that the whole file is part of the work.
    png_read_end(png, nullptr);
    benchmark::DoNotOptimize(pixels[0]);
    png_destroy_read_struct(&png, &info, nullptr);
    free(pixels);
    free(rows);
    return true;
}

void decodePngWithLibpng(benchmark::State& state, const std::vector<unsigned char>& file, int channels)
{
    for (auto _ : state) {
        if (!decodePngDirect(file))
            state.SkipWithError("decode failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * channels);
}

// The channel count only scales the throughput figure, so it must match the file passed beside it.
void BM_PngRgb_Image(benchmark::State& state) { decodeWithImage(state, pngRgb(), 3); }
void BM_PngRgb_Libpng(benchmark::State& state) { decodePngWithLibpng(state, pngRgb(), 3); }
void BM_PngRgba_Image(benchmark::State& state) { decodeWithImage(state, pngRgba(), 4); }
void BM_PngRgba_Libpng(benchmark::State& state) { decodePngWithLibpng(state, pngRgba(), 4); }

void BM_Jpeg_Image(benchmark::State& state) { decodeWithImage(state, jpegRgb(), 3); }

void BM_Jpeg_Libjpeg(benchmark::State& state)
{
    const std::vector<unsigned char>& file = jpegRgb();
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&cinfo, TRUE);
        // Belongs between these two calls: reading the header sets the default output format, and
        // starting the decompression fixes it along with the output dimensions used below.
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        size_t rowBytes = size_t(cinfo.output_width) * cinfo.output_components;
        unsigned char* pixels = static_cast<unsigned char*>(malloc(rowBytes * cinfo.output_height));
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels + size_t(cinfo.output_scanline) * rowBytes;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        // Valid only once all scanlines have been read, which the loop ensures.
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        // The pixels come from malloc and not from libjpeg's pools, so they outlive the
        // decompressor.
        benchmark::DoNotOptimize(pixels[0]);
        free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 3);
}

} // namespace

BENCHMARK(BM_PngRgb_Image)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngRgb_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngRgba_Image)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngRgba_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Image)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Libjpeg)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
