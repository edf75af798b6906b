// Image decoding front end: unwrapping, format detection, the PNG, JPEG,
// TIFF, WebP and TGA decoders, premultiplication and saving.
//
// libpng and libjpeg report errors by longjmp. The functions that call them
// keep only trivially destructible locals alive across a setjmp (buffers are
// malloc'd and held in volatile pointers), and the callbacks the libraries
// call hold no C++ objects either, so a longjmp never skips a destructor.

#include "platform/Image.h"
#include "platform/ImageReport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <unordered_set>

#include <png.h>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>
#include <jerror.h>
#include <tiffio.h>
#include <webp/decode.h>

#include "base/Data.h"
#include "base/Log.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"
#include "platform/TGAlib.h"

namespace cc {

bool Image::s_pvrV2HasPremultipliedAlpha = false;

namespace {

// The decoder lines of the file being decoded on this thread, when one is.
thread_local std::string* t_decodeLines = nullptr;

// Gathers the decoder lines of one file's decode on this thread while it
// lives.
class DecodeLines {
public:
    DecodeLines() : _outer(t_decodeLines) { t_decodeLines = &_text; }
    ~DecodeLines() { t_decodeLines = _outer; }
    DecodeLines(const DecodeLines&) = delete;
    DecodeLines& operator=(const DecodeLines&) = delete;
    const std::string& text() const { return _text; }

private:
    std::string _text;
    std::string* _outer;
};

// The most files whose failure is remembered; past it nothing more is logged.
const size_t kMaxReportedFiles = 4096;

// One line for a file that did not decode, naming it, the first time that
// file fails. Called from the texture loader's thread too.
void reportDecodeFailure(const std::string& path, const std::string& lines)
{
    if (lines.empty())
        return;
    static std::mutex mutex;
    static std::unordered_set<std::string> reported;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (reported.size() >= kMaxReportedFiles || !reported.insert(path).second)
            return;
    }
    log("Image: cannot decode \"%s\": %s", path.c_str(), lines.c_str());
}

// width x height x bytesPerPixel when both sides are positive and at most
// Image::MAX_SIDE; 0 otherwise.
size_t checkedImageBytes(uint64_t width, uint64_t height, uint64_t bytesPerPixel)
{
    if (width == 0 || height == 0 || width > uint64_t(Image::MAX_SIDE) || height > uint64_t(Image::MAX_SIDE))
        return 0;
    return static_cast<size_t>(width * height * bytesPerPixel);
}

// Headers are checked against the bytes present before a decoder allocates
// for them: a compressed stream cannot inflate beyond a known ratio, so a
// header whose claim the data cannot fill is refused. The ratios are the
// best any valid stream reaches, so no intact file is refused.
//
// deflate (PNG, TIFF) produces at most 1032 bytes per input byte.
constexpr uint64_t kDeflateMaxRatio = 1032;
// Slack for the smallest streams, whose fixed overhead dominates.
constexpr uint64_t kClaimSlack = 4096;

// Buffers up to this size are allocated from the header alone; larger ones
// only once the data has shown it can fill them.
constexpr size_t kTrustedAllocation = size_t(16) << 20;

// ---------------------------------------------------------------------------
// PNG

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

struct PngError {
    char message[160];
};

void pngReadCallback(png_structp png, png_bytep out, png_size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (!source || length > source->size - source->offset)
        png_error(png, "pngReaderCallback failed");
    memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void pngErrorCallback(png_structp png, png_const_charp message)
{
    PngError* error = static_cast<PngError*>(png_get_error_ptr(png));
    if (error)
        snprintf(error->message, sizeof error->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void pngWarningCallback(png_structp, png_const_charp)
{
    // Warnings (ancillary chunk damage and the like) do not stop decoding.
}

// Total length of the IDAT chunks present (each cut to the bytes that are
// actually there): the compressed image data.
uint64_t pngIdatBytes(const unsigned char* data, size_t size)
{
    uint64_t total = 0;
    size_t pos = 8;
    while (size - pos >= 8) {
        uint64_t length = (uint64_t(data[pos]) << 24) | (uint64_t(data[pos + 1]) << 16) |
                          (uint64_t(data[pos + 2]) << 8) | data[pos + 3];
        const unsigned char* type = data + pos + 4;
        pos += 8;
        uint64_t present = std::min<uint64_t>(length, size - pos);
        if (memcmp(type, "IDAT", 4) == 0)
            total += present;
        if (present < length || size - pos - present < 4)
            break;
        pos += static_cast<size_t>(present) + 4; // data and CRC
        if (memcmp(type, "IEND", 4) == 0)
            break;
    }
    return total;
}

struct PngDecoded {
    unsigned char* pixels;
    size_t length;
    unsigned width;
    unsigned height;
    int colorType;
};

// Decodes a whole PNG into out. Returns false (message in error) on any
// libpng error; nothing is left allocated then.
bool decodePng(const unsigned char* data, size_t dataLen, PngDecoded* out, PngError* error)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, pngErrorCallback,
                                             pngWarningCallback);
    if (!png) {
        snprintf(error->message, sizeof error->message, "cannot create the reader");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        snprintf(error->message, sizeof error->message, "cannot create the reader");
        return false;
    }

    PngSource source{data, dataLen, 0};
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;

    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        free(pixels);
        free(rows);
        return false;
    }

    png_set_read_fn(png, &source, pngReadCallback);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    int colorType = png_get_color_type(png, info);

    char claim[128];
    if (width > png_uint_32(Image::MAX_SIDE) || height > png_uint_32(Image::MAX_SIDE)) {
        snprintf(claim, sizeof claim, "image size %ux%u is beyond %d pixels a side", unsigned(width),
                 unsigned(height), Image::MAX_SIDE);
        png_error(png, claim);
    }
    // The packed pixels (filter bytes aside) must fit what the compressed
    // data present can inflate to.
    const uint64_t packedBytes =
        uint64_t(height) * ((uint64_t(width) * png_get_channels(png, info) * bitDepth + 7) / 8);
    if (packedBytes > pngIdatBytes(data, dataLen) * kDeflateMaxRatio + kClaimSlack) {
        snprintf(claim, sizeof claim, "image size %ux%u needs more data than the file holds", unsigned(width),
                 unsigned(height));
        png_error(png, claim);
    }

    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    colorType = png_get_color_type(png, info);

    size_t rowBytes = png_get_rowbytes(png, info);
    int channels = png_get_channels(png, info);
    if (checkedImageBytes(width, height, 4) == 0 || rowBytes != static_cast<size_t>(width) * channels)
        png_error(png, "unsupported image size");

    size_t length = rowBytes * height;
    pixels = static_cast<unsigned char*>(malloc(length));
    rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows)
        png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels + y * rowBytes;
    png_read_image(png, rows);
    // Read up to the end marker so that a cut or damaged tail is noticed.
    png_read_end(png, nullptr);

    png_destroy_read_struct(&png, &info, nullptr);
    free(rows);
    out->pixels = pixels;
    out->length = length;
    out->width = width;
    out->height = height;
    out->colorType = colorType;
    return true;
}

// Writes rows of 3 or 4 bytes per pixel to an open file. false (message in
// error) on any libpng error.
bool encodePng(FILE* fp, const unsigned char* const* rows, unsigned width, unsigned height, bool alpha,
               PngError* error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, pngErrorCallback,
                                              pngWarningCallback);
    if (!png) {
        snprintf(error->message, sizeof error->message, "cannot create the writer");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        snprintf(error->message, sizeof error->message, "cannot create the writer");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---------------------------------------------------------------------------
// JPEG

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo)
{
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    longjmp(manager->jump, 1);
}

void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    // A stream that ends early is filled with grey by the library and only
    // warned about: treat it as the error it is. Other warnings (stray
    // bytes between markers and the like) leave the picture intact.
    // Likewise a scan whose data stops at a marker: the library fills the
    // rest of the image with grey, however large the header claims it is.
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        jpegErrorExit(cinfo);
}

struct JpegDecoded {
    unsigned char* pixels;
    size_t length;
    unsigned width;
    unsigned height;
    bool grey;
};

bool decodeJpeg(const unsigned char* data, size_t dataLen, JpegDecoded* out, char* message, size_t messageSize)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager manager;
    cinfo.err = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = jpegErrorExit;
    manager.pub.emit_message = jpegEmitMessage;
    manager.message[0] = '\0';
    unsigned char* volatile pixels = nullptr;

    if (setjmp(manager.jump)) {
        // The coefficient memory went over the cap set below.
        if (manager.pub.msg_code == JERR_NO_BACKING_STORE)
            snprintf(manager.message, sizeof manager.message, "image size %ux%u needs more data than the file holds",
                     unsigned(cinfo.image_width), unsigned(cinfo.image_height));
        jpeg_destroy_decompress(&cinfo);
        free(pixels);
        snprintf(message, messageSize, "%s", manager.message);
        return false;
    }

    jpeg_create_decompress(&cinfo);
    // Progressive and multi-scan files keep every coefficient of the image
    // (128 bytes per 8 x 8 block), and each scan codes at least one bit per
    // block: the data present bounds that memory at 1024 bytes per byte.
    // Beyond the cap the library stops with an error (it has no backing
    // store), before allocating.
    cinfo.mem->max_memory_to_use =
        static_cast<long>(std::min<uint64_t>(uint64_t(dataLen) * 1024 + kTrustedAllocation, 2048ull << 20));
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(dataLen));
    jpeg_read_header(&cinfo, TRUE);

    bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (!grey)
        cinfo.out_color_space = JCS_RGB;
    if (checkedImageBytes(cinfo.image_width, cinfo.image_height, 4) == 0) {
        snprintf(manager.message, sizeof manager.message, "image size %ux%u is beyond %d pixels a side",
                 unsigned(cinfo.image_width), unsigned(cinfo.image_height), Image::MAX_SIDE);
        longjmp(manager.jump, 1);
    }

    jpeg_start_decompress(&cinfo);
    size_t rowBytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    size_t length = rowBytes * cinfo.output_height;
    // The pixel buffer grows as rows arrive: a stream that ends early is an
    // error (see jpegEmitMessage), so a header's claim is never allocated
    // far ahead of the data.
    size_t capacity = std::min(length, std::max(rowBytes, kTrustedAllocation / 4));
    pixels = static_cast<unsigned char*>(malloc(capacity));
    if (!pixels) {
        snprintf(manager.message, sizeof manager.message, "out of memory");
        longjmp(manager.jump, 1);
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        size_t offset = static_cast<size_t>(cinfo.output_scanline) * rowBytes;
        if (offset + rowBytes > capacity) {
            size_t grown = std::min(length, std::max(capacity * 2, offset + rowBytes));
            unsigned char* bigger = static_cast<unsigned char*>(realloc(pixels, grown));
            if (!bigger) {
                snprintf(manager.message, sizeof manager.message, "out of memory");
                longjmp(manager.jump, 1);
            }
            pixels = bigger;
            capacity = grown;
        }
        JSAMPROW row = pixels + offset;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);

    out->pixels = pixels;
    out->length = length;
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    out->grey = grey;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool encodeJpeg(FILE* fp, const unsigned char* rgb, unsigned width, unsigned height, char* message,
                size_t messageSize)
{
    jpeg_compress_struct cinfo;
    JpegErrorManager manager;
    cinfo.err = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = jpegErrorExit;
    manager.message[0] = '\0';

    if (setjmp(manager.jump)) {
        jpeg_destroy_compress(&cinfo);
        snprintf(message, messageSize, "%s", manager.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, fp);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Best quality, full-resolution chroma.
    jpeg_set_quality(&cinfo, 100, TRUE);
    cinfo.comp_info[0].h_samp_factor = 1;
    cinfo.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    size_t rowBytes = static_cast<size_t>(width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb) + static_cast<size_t>(cinfo.next_scanline) * rowBytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// ---------------------------------------------------------------------------
// TIFF: a read-only client stream over the memory buffer.

struct TiffSource {
    const unsigned char* data;
    toff_t size;
    toff_t offset;
};

tmsize_t tiffRead(thandle_t handle, void* buf, tmsize_t size)
{
    TiffSource* source = static_cast<TiffSource*>(handle);
    if (size < 0)
        return 0;
    toff_t want = static_cast<toff_t>(size);
    if (source->offset > source->size || want > source->size - source->offset)
        return 0;
    memcpy(buf, source->data + source->offset, static_cast<size_t>(want));
    source->offset += want;
    return size;
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

// The position must stay inside the data: from the start, from the current
// position, or from the end (length + offset).
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    TiffSource* source = static_cast<TiffSource*>(handle);
    int64_t base;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = static_cast<int64_t>(source->offset);
        break;
    case SEEK_END:
        base = static_cast<int64_t>(source->size);
        break;
    default:
        return static_cast<toff_t>(-1);
    }
    // libtiff passes negative relative offsets as wrapped unsigned values.
    int64_t delta = static_cast<int64_t>(offset);
    if (whence == SEEK_SET && offset > static_cast<toff_t>(INT64_MAX))
        return static_cast<toff_t>(-1);
    int64_t target = base + delta;
    if (target < 0 || static_cast<toff_t>(target) >= source->size)
        return static_cast<toff_t>(-1);
    source->offset = static_cast<toff_t>(target);
    return source->offset;
}

int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return static_cast<TiffSource*>(handle)->size;
}

int tiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t)
{
}

struct TiffError {
    char message[160];
};

int tiffErrorHandler(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    TiffError* error = static_cast<TiffError*>(userData);
    if (error && error->message[0] == '\0') {
        char text[128];
        vsnprintf(text, sizeof text, format, args);
        snprintf(error->message, sizeof error->message, "%s: %s", module ? module : "tiff", text);
    }
    return 1; // handled: the process-wide handler is not called
}

int tiffWarningHandler(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// ---------------------------------------------------------------------------

inline void premultiplyPixels(unsigned char* data, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i) {
        unsigned char* p = data + i * 4;
        unsigned a = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * a) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * a) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * a) >> 8);
    }
}

// Inverse of premultiplyPixels for one channel: the smallest straight value
// that premultiplies back to c (so load, save and load again is exact),
// clamped to 255 for values premultiplication cannot produce.
inline unsigned char unpremultiplyChannel(unsigned c, unsigned a)
{
    if (a == 0)
        return 0;
    unsigned value = (c * 256 + a) / (a + 1); // ceil(c * 256 / (a + 1))
    return static_cast<unsigned char>(std::min(value, 255u));
}

bool writeAll(const char* path, bool (*encode)(FILE*, void*), void* context)
{
    // Written beside the target and renamed over it, so that a failed save
    // never leaves a half-written file under the real name. The temporary
    // name is made unique by process id and a counter; O_EXCL refuses to
    // reuse a file that exists, and the mode honours the umask.
    static std::atomic<unsigned> counter{0};
    size_t pathLen = strlen(path);
    size_t tempSize = pathLen + 48;
    char* temp = static_cast<char*>(malloc(tempSize));
    if (!temp)
        return false;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        snprintf(temp, tempSize, "%s.tmp-%ld-%u", path, static_cast<long>(getpid()), counter.fetch_add(1));
        fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        imageLog("cannot write %s: %s", path, strerror(errno));
        free(temp);
        return false;
    }
    FILE* fp = fdopen(fd, "wb");
    if (!fp) {
        close(fd);
        unlink(temp);
        free(temp);
        return false;
    }
    bool ok = encode(fp, context);
    if (fflush(fp) != 0 || ferror(fp) || fsync(fileno(fp)) != 0)
        ok = false;
    if (fclose(fp) != 0)
        ok = false;
    if (ok && rename(temp, path) != 0) {
        imageLog("cannot write %s: %s", path, strerror(errno));
        ok = false;
    }
    if (!ok)
        unlink(temp);
    free(temp);
    return ok;
}

struct PngSaveJob {
    const unsigned char* const* rows;
    unsigned width;
    unsigned height;
    bool alpha;
};

bool runPngSave(FILE* fp, void* context)
{
    PngSaveJob* job = static_cast<PngSaveJob*>(context);
    PngError error{};
    if (!encodePng(fp, job->rows, job->width, job->height, job->alpha, &error)) {
        imageLog("PNG encode failed: %s", error.message);
        return false;
    }
    return true;
}

struct JpegSaveJob {
    const unsigned char* rgb;
    unsigned width;
    unsigned height;
};

bool runJpegSave(FILE* fp, void* context)
{
    JpegSaveJob* job = static_cast<JpegSaveJob*>(context);
    char message[JMSG_LENGTH_MAX] = {0};
    if (!encodeJpeg(fp, job->rgb, job->width, job->height, message, sizeof message)) {
        imageLog("JPEG encode failed: %s", message);
        return false;
    }
    return true;
}

inline unsigned readBE16(const unsigned char* p)
{
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

} // namespace

// ---------------------------------------------------------------------------

Image::Image() = default;

Image::~Image()
{
    releaseData();
}

void Image::releaseData()
{
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps && i < MIPMAP_MAX; ++i)
            free(_mipmaps[i].address);
    } else {
        free(_data);
    }
    _data = nullptr;
    _dataLen = 0;
    _unpack = false;
    for (MipmapInfo& level : _mipmaps)
        level = MipmapInfo();
    _numberOfMipmaps = 0;
}

void imageLog(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (t_decodeLines) {
        if (!t_decodeLines->empty())
            *t_decodeLines += "; ";
        *t_decodeLines += text;
        return;
    }
    log("Image: %s", text);
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    s_pvrV2HasPremultipliedAlpha = haveAlphaPremultiplied;
}

bool Image::initWithImageFile(const std::string& path)
{
    FileUtils* files = FileUtils::getInstance();
    if (!files)
        return false;
    _filePath = files->fullPathForFilename(path);
    return initWithFileAtPath(files);
}

bool Image::initWithImageFileThreadSafe(const std::string& fullpath)
{
    _filePath = fullpath;
    FileUtils* files = FileUtils::getInstance();
    if (!files)
        return false;
    return initWithFileAtPath(files);
}

bool Image::initWithFileAtPath(FileUtils* files)
{
    Data data = files->getDataFromFile(_filePath);
    if (data.isNull())
        return false;
    // The decoder's lines name the file, once per file.
    DecodeLines lines;
    const bool ok = initWithImageData(data.getBytes(), data.getSize());
    if (!ok)
        reportDecodeFailure(_filePath, lines.text());
    return ok;
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen)
{
    if (!data || dataLen <= 0)
        return false;

    // A second decode starts from a fresh image instead of leaking the first.
    releaseData();
    _width = _height = 0;
    _renderFormat = TexturePixelFormat::NONE;
    _hasPremultipliedAlpha = true;

    unsigned char* unpacked = nullptr;
    ssize_t unpackedLen = 0;
    bool wrapped = false;
    if (ZipUtils::isCCZBuffer(data, dataLen)) {
        wrapped = true;
        unpackedLen = ZipUtils::inflateCCZBuffer(data, dataLen, &unpacked);
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        wrapped = true;
        unpackedLen = ZipUtils::inflateMemory(data, dataLen, &unpacked);
    }
    if (wrapped) {
        if (!unpacked || unpackedLen <= 0) {
            free(unpacked);
            _fileType = Format::UNKNOWN;
            imageLog("cannot unpack the compressed image data");
            return false;
        }
        data = unpacked;
        dataLen = unpackedLen;
    }

    _fileType = detectFormat(data, dataLen);
    bool ok = false;
    switch (_fileType) {
    case Format::PNG:
        ok = initWithPngData(data, dataLen);
        break;
    case Format::JPG:
        ok = initWithJpgData(data, dataLen);
        break;
    case Format::TIFF:
        ok = initWithTiffData(data, dataLen);
        break;
    case Format::WEBP:
        ok = initWithWebpData(data, dataLen);
        break;
    case Format::PVR:
        ok = initWithPVRData(data, dataLen);
        break;
    case Format::ETC:
        ok = initWithETCData(data, dataLen);
        break;
    case Format::S3TC:
        ok = initWithS3TCData(data, dataLen);
        break;
    case Format::ATITC:
        ok = initWithATITCData(data, dataLen);
        break;
    default: {
        // TGA has no signature: anything else is tried as TGA. Its 16-bit
        // sides are checked before the reader allocates for them.
        tImageTGA header{};
        if (tgaLoadHeader(data, dataLen, &header) && (header.width > MAX_SIDE || header.height > MAX_SIDE)) {
            imageLog("TGA image size %ux%u is beyond %d pixels a side", unsigned(header.width),
                unsigned(header.height), MAX_SIDE);
            break;
        }
        tImageTGA* tga = tgaLoadBuffer(data, dataLen);
        ok = initWithTGAData(tga);
        if (!ok)
            imageLog("unrecognised or damaged image data");
        break;
    }
    }
    free(unpacked);
    return ok;
}

bool Image::isPng(const unsigned char* data, ssize_t dataLen)
{
    static const unsigned char signature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return dataLen > 8 && memcmp(data, signature, sizeof signature) == 0;
}

bool Image::isJpg(const unsigned char* data, ssize_t dataLen)
{
    return dataLen > 4 && data[0] == 0xFF && data[1] == 0xD8;
}

bool Image::isTiff(const unsigned char* data, ssize_t dataLen)
{
    return dataLen > 4 &&
           ((data[0] == 'I' && data[1] == 'I' && data[2] == 0x2A && data[3] == 0x00) ||
            (data[0] == 'M' && data[1] == 'M' && data[2] == 0x00 && data[3] == 0x2A));
}

bool Image::isWebp(const unsigned char* data, ssize_t dataLen)
{
    return dataLen > 12 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "WEBP", 4) == 0;
}

bool Image::isPvr(const unsigned char* data, ssize_t dataLen)
{
    if (dataLen < 52)
        return false;
    return memcmp(data + 44, "PVR!", 4) == 0 || (memcmp(data, "PVR", 3) == 0 && data[3] == 0x03);
}

bool Image::isEtc(const unsigned char* data, ssize_t dataLen)
{
    // "PKM 10", format 0, and encoded sizes that round the real sizes up to
    // whole 4 x 4 blocks (big-endian fields).
    if (dataLen < 16 || memcmp(data, "PKM 10", 6) != 0 || readBE16(data + 6) != 0)
        return false;
    unsigned encodedWidth = readBE16(data + 8);
    unsigned encodedHeight = readBE16(data + 10);
    unsigned width = readBE16(data + 12);
    unsigned height = readBE16(data + 14);
    return encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

bool Image::isS3TC(const unsigned char* data, ssize_t dataLen)
{
    return dataLen >= 3 && memcmp(data, "DDS", 3) == 0;
}

bool Image::isATITC(const unsigned char* data, ssize_t dataLen)
{
    return dataLen >= 4 && memcmp(data + 1, "KTX", 3) == 0;
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen)
{
    if (!data || dataLen <= 0)
        return Format::UNKNOWN;
    if (isPng(data, dataLen))
        return Format::PNG;
    if (isJpg(data, dataLen))
        return Format::JPG;
    if (isTiff(data, dataLen))
        return Format::TIFF;
    if (isWebp(data, dataLen))
        return Format::WEBP;
    if (isPvr(data, dataLen))
        return Format::PVR;
    if (isEtc(data, dataLen))
        return Format::ETC;
    if (isS3TC(data, dataLen))
        return Format::S3TC;
    if (isATITC(data, dataLen))
        return Format::ATITC;
    return Format::UNKNOWN;
}

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen)
{
    if (dataLen < 8 || png_sig_cmp(const_cast<png_bytep>(data), 0, 8) != 0) {
        imageLog("PNG decode failed: bad signature");
        return false;
    }
    PngDecoded decoded{};
    PngError error{};
    if (!decodePng(data, static_cast<size_t>(dataLen), &decoded, &error)) {
        imageLog("PNG decode failed: %s", error.message);
        return false;
    }

    switch (decoded.colorType) {
    case PNG_COLOR_TYPE_GRAY:
        _renderFormat = TexturePixelFormat::I8;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        _renderFormat = TexturePixelFormat::AI88;
        break;
    case PNG_COLOR_TYPE_RGB:
        _renderFormat = TexturePixelFormat::RGB888;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        _renderFormat = TexturePixelFormat::RGBA8888;
        break;
    default:
        free(decoded.pixels);
        imageLog("PNG decode failed: unexpected colour type %d", decoded.colorType);
        return false;
    }
    _data = decoded.pixels;
    _dataLen = static_cast<ssize_t>(decoded.length);
    _width = static_cast<int>(decoded.width);
    _height = static_cast<int>(decoded.height);
    if (_renderFormat == TexturePixelFormat::RGBA8888)
        premultipliedAlpha();
    else
        _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen)
{
    JpegDecoded decoded{};
    char message[JMSG_LENGTH_MAX] = {0};
    if (!decodeJpeg(data, static_cast<size_t>(dataLen), &decoded, message, sizeof message)) {
        imageLog("JPEG decode failed: %s", message);
        return false;
    }
    _renderFormat = decoded.grey ? TexturePixelFormat::I8 : TexturePixelFormat::RGB888;
    _data = decoded.pixels;
    _dataLen = static_cast<ssize_t>(decoded.length);
    _width = static_cast<int>(decoded.width);
    _height = static_cast<int>(decoded.height);
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen)
{
    TiffSource source{data, static_cast<toff_t>(dataLen), 0};
    TiffError error{};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffErrorHandler, &error);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarningHandler, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 512 * 1024 * 1024);
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &source, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                  tiffSize, tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif) {
        imageLog("TIFF decode failed: %s", error.message[0] ? error.message : "cannot open");
        return false;
    }

    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1, compression = COMPRESSION_NONE;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    size_t length = checkedImageBytes(width, height, 4);
    if (length == 0) {
        TIFFClose(tif);
        imageLog("TIFF decode failed: image size %ux%u is out of range (1 to %d pixels a side)", width,
            height, MAX_SIDE);
        return false;
    }
    // The samples must fit what the file's bytes can decode to under its
    // compression: raw samples take their full size, PackBits expands at
    // most 64 times, deflate 1032 and LZW about 1365 times; JPEG codes at
    // least two bits per 8 x 8 block, and fax coding one bit per row.
    uint64_t maxRatio;
    switch (compression) {
    case COMPRESSION_NONE: maxRatio = 1; break;
    case COMPRESSION_PACKBITS: maxRatio = 64; break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: maxRatio = kDeflateMaxRatio; break;
    case COMPRESSION_LZW: maxRatio = 1366; break;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: maxRatio = 1024; break;
    default: maxRatio = uint64_t(MAX_SIDE); break;
    }
    const uint64_t sampleBytes = uint64_t(height) * ((uint64_t(width) * samples * bits + 7) / 8);
    if (sampleBytes > uint64_t(dataLen) * maxRatio + kClaimSlack) {
        TIFFClose(tif);
        imageLog("TIFF decode failed: image size %ux%u needs more data than the file holds", width, height);
        return false;
    }
    uint32_t* raster = static_cast<uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(length)));
    if (!raster) {
        TIFFClose(tif);
        imageLog("TIFF decode failed: out of memory");
        return false;
    }
    // The raster holds one 32-bit word per pixel, R in the low byte, with
    // alpha premultiplied by the library.
    bool read = TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1) != 0;
    TIFFClose(tif);
    // A failed pixel read fails the decode, where answering true would hand
    // out an image whose pixels were never filled.
    if (!read) {
        _TIFFfree(raster);
        imageLog("TIFF decode failed: %s", error.message[0] ? error.message : "cannot read the pixels");
        return false;
    }
    unsigned char* pixels = static_cast<unsigned char*>(malloc(length));
    if (!pixels) {
        _TIFFfree(raster);
        return false;
    }
    for (size_t i = 0; i < length / 4; ++i) {
        uint32_t word = raster[i];
        pixels[i * 4 + 0] = static_cast<unsigned char>(TIFFGetR(word));
        pixels[i * 4 + 1] = static_cast<unsigned char>(TIFFGetG(word));
        pixels[i * 4 + 2] = static_cast<unsigned char>(TIFFGetB(word));
        pixels[i * 4 + 3] = static_cast<unsigned char>(TIFFGetA(word));
    }
    _TIFFfree(raster);

    _renderFormat = TexturePixelFormat::RGBA8888;
    _data = pixels;
    _dataLen = static_cast<ssize_t>(length);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _hasPremultipliedAlpha = true;
    return true;
}

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return false;
    if (WebPGetFeatures(data, static_cast<size_t>(dataLen), &config.input) != VP8_STATUS_OK) {
        imageLog("WebP decode failed: bad header");
        return false;
    }
    int width = config.input.width;
    int height = config.input.height;
    size_t length = checkedImageBytes(width > 0 ? width : 0, height > 0 ? height : 0, 4);
    if (length == 0) {
        imageLog("WebP decode failed: image size %dx%d is out of range (1 to %d pixels a side)", width,
            height, MAX_SIDE);
        return false;
    }
    if (length > kTrustedAllocation) {
        // A WebP stream may code large flat areas in very few bytes, so no
        // ratio bounds its claim. Decoding the bottom rows alone runs the
        // decoder over the data of every row above them: only when that
        // succeeds is the whole buffer allocated.
        // (Above the trusted size, height is at least 256 rows.) The decoder
        // moves an odd crop origin up by one row, so 17 rows are room enough.
        const int cropTop = (height - 16) & ~1;
        const size_t probeLength = static_cast<size_t>(width) * 4 * 17;
        unsigned char* probe = static_cast<unsigned char*>(malloc(probeLength));
        if (!probe)
            return false;
        WebPDecoderConfig probeConfig;
        WebPInitDecoderConfig(&probeConfig);
        probeConfig.options.use_cropping = 1;
        probeConfig.options.crop_left = 0;
        probeConfig.options.crop_width = width;
        probeConfig.options.crop_top = cropTop;
        probeConfig.options.crop_height = height - cropTop;
        probeConfig.output.colorspace = MODE_RGBA;
        probeConfig.output.is_external_memory = 1;
        probeConfig.output.u.RGBA.rgba = probe;
        probeConfig.output.u.RGBA.stride = width * 4;
        probeConfig.output.u.RGBA.size = probeLength;
        VP8StatusCode probed = WebPDecode(data, static_cast<size_t>(dataLen), &probeConfig);
        WebPFreeDecBuffer(&probeConfig.output);
        free(probe);
        if (probed != VP8_STATUS_OK) {
            imageLog("WebP decode failed: image size %dx%d needs more data than the file holds (status %d)",
                width, height, static_cast<int>(probed));
            return false;
        }
    }
    unsigned char* pixels = static_cast<unsigned char*>(malloc(length));
    if (!pixels)
        return false;
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = length;
    VP8StatusCode status = WebPDecode(data, static_cast<size_t>(dataLen), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        free(pixels);
        imageLog("WebP decode failed: status %d", static_cast<int>(status));
        return false;
    }
    _renderFormat = TexturePixelFormat::RGBA8888;
    _data = pixels;
    _dataLen = static_cast<ssize_t>(length);
    _width = width;
    _height = height;
    // The decoder gives straight (not premultiplied) alpha.
    _hasPremultipliedAlpha = false;
    return true;
}

bool Image::initWithTGAData(tImageTGA* tga)
{
    bool ok = false;
    do {
        if (!tga || tga->status != TGA_OK || !tga->imageData)
            break;
        TexturePixelFormat format = TexturePixelFormat::NONE;
        if (tga->type == 2 || tga->type == 10) {
            if (tga->pixelDepth == 32)
                format = TexturePixelFormat::RGBA8888;
            else if (tga->pixelDepth == 24)
                format = TexturePixelFormat::RGB888;
            else if (tga->pixelDepth == 16)
                format = TexturePixelFormat::RGB5A1;
        } else if (tga->type == 3 && tga->pixelDepth == 8) {
            format = TexturePixelFormat::I8;
        }
        if (format == TexturePixelFormat::NONE || tga->width == 0 || tga->height == 0)
            break;

        const size_t bytesPerPixel = tga->pixelDepth / 8;
        const size_t rowBytes = bytesPerPixel * tga->width;
        const size_t length = rowBytes * tga->height;
        unsigned char* pixels = tga->imageData;

        // The reader leaves the bottom row first; images here are top row first.
        unsigned char* row = static_cast<unsigned char*>(malloc(rowBytes));
        if (!row)
            break;
        for (size_t y = 0; y < tga->height / 2u; ++y) {
            unsigned char* a = pixels + y * rowBytes;
            unsigned char* b = pixels + (tga->height - 1 - y) * rowBytes;
            memcpy(row, a, rowBytes);
            memcpy(a, b, rowBytes);
            memcpy(b, row, rowBytes);
        }
        free(row);

        if (tga->pixelDepth == 16) {
            // TGA stores A1R5G5B5 little-endian (alpha in the top bit); the
            // RGB5A1 upload format is R5G5B5A1 (alpha in the low bit) in
            // native order. Without alpha bits in the descriptor the top
            // bit means nothing and the pixel is opaque.
            const uint16_t forceOpaque = tga->alphaBits == 0 ? 1 : 0;
            for (size_t i = 0; i < length; i += 2) {
                uint16_t v = static_cast<uint16_t>(pixels[i] | (pixels[i + 1] << 8));
                uint16_t out = static_cast<uint16_t>(((v & 0x7FFF) << 1) | (v >> 15) | forceOpaque);
                memcpy(pixels + i, &out, 2);
            }
        }

        _renderFormat = format;
        _data = pixels;
        tga->imageData = nullptr;
        _dataLen = static_cast<ssize_t>(length);
        _width = tga->width;
        _height = tga->height;
        _fileType = Format::TGA;
        _hasPremultipliedAlpha = false;
        ok = true;
    } while (false);
    tgaDestroy(tga);
    return ok;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int /*bitsPerComponent*/, bool preMulti)
{
    if (!data || width <= 0 || height <= 0)
        return false;
    size_t length = checkedImageBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(height), 4);
    if (length == 0 || dataLen < 0 || static_cast<size_t>(dataLen) < length) {
        imageLog("raw data of %zd bytes does not hold %dx%d RGBA pixels", dataLen, width, height);
        return false;
    }
    unsigned char* pixels = static_cast<unsigned char*>(malloc(length));
    if (!pixels)
        return false;
    memcpy(pixels, data, length);
    releaseData();
    _width = width;
    _height = height;
    _hasPremultipliedAlpha = preMulti;
    _renderFormat = TexturePixelFormat::RGBA8888;
    _data = pixels;
    _dataLen = static_cast<ssize_t>(length);
    return true;
}

void Image::premultipliedAlpha()
{
    if (_renderFormat != TexturePixelFormat::RGBA8888 || !_data)
        return;
    premultiplyPixels(_data, static_cast<size_t>(_dataLen) / 4);
    _hasPremultipliedAlpha = true;
}

// The three format queries answer 0 or false for a render format without an
// entry in the format table, instead of throwing for it.
int Image::getBitPerPixel() const
{
    const TexturePixelFormatInfo* info = texturePixelFormatInfo(_renderFormat);
    return info ? info->bpp : 0;
}

bool Image::hasAlpha() const
{
    const TexturePixelFormatInfo* info = texturePixelFormatInfo(_renderFormat);
    return info && info->alpha;
}

bool Image::isCompressed() const
{
    const TexturePixelFormatInfo* info = texturePixelFormatInfo(_renderFormat);
    return info && info->compressed;
}

bool Image::saveToFile(const std::string& filename, bool isToRGB)
{
    if (!_data || _width <= 0 || _height <= 0 ||
        (_renderFormat != TexturePixelFormat::RGB888 && _renderFormat != TexturePixelFormat::RGBA8888)) {
        imageLog("cannot save %s: only RGB888 and RGBA8888 images are saved", filename.c_str());
        return false;
    }
    std::string lower = filename;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".png") != std::string::npos)
        return saveImageToPNG(filename, isToRGB);
    return saveImageToJPG(filename);
}

bool Image::saveImageToPNG(const std::string& filePath, bool isToRGB)
{
    const bool sourceAlpha = _renderFormat == TexturePixelFormat::RGBA8888;
    const bool writeAlpha = sourceAlpha && !isToRGB;
    const size_t width = static_cast<size_t>(_width);
    const size_t height = static_cast<size_t>(_height);
    const size_t srcStep = sourceAlpha ? 4 : 3;
    const size_t dstStep = writeAlpha ? 4 : 3;
    if (static_cast<size_t>(_dataLen) < width * height * srcStep)
        return false;

    // PNG stores straight alpha: premultiplied pixels are divided back.
    const bool convert = sourceAlpha && (!writeAlpha || _hasPremultipliedAlpha);
    unsigned char* converted = nullptr;
    const unsigned char* pixels = _data;
    if (convert) {
        converted = static_cast<unsigned char*>(malloc(width * height * dstStep));
        if (!converted)
            return false;
        for (size_t i = 0; i < width * height; ++i) {
            const unsigned char* s = _data + i * 4;
            unsigned char* d = converted + i * dstStep;
            if (writeAlpha) {
                d[0] = unpremultiplyChannel(s[0], s[3]);
                d[1] = unpremultiplyChannel(s[1], s[3]);
                d[2] = unpremultiplyChannel(s[2], s[3]);
                d[3] = s[3];
            } else {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
        pixels = converted;
    }
    const unsigned char** rows = static_cast<const unsigned char**>(malloc(sizeof(unsigned char*) * height));
    if (!rows) {
        free(converted);
        return false;
    }
    for (size_t y = 0; y < height; ++y)
        rows[y] = pixels + y * width * dstStep;

    PngSaveJob job{rows, static_cast<unsigned>(width), static_cast<unsigned>(height), writeAlpha};
    bool ok = writeAll(filePath.c_str(), runPngSave, &job);
    free(rows);
    free(converted);
    return ok;
}

bool Image::saveImageToJPG(const std::string& filePath)
{
    const size_t pixelCount = static_cast<size_t>(_width) * static_cast<size_t>(_height);
    const bool sourceAlpha = _renderFormat == TexturePixelFormat::RGBA8888;
    if (static_cast<size_t>(_dataLen) < pixelCount * (sourceAlpha ? 4 : 3))
        return false;
    unsigned char* rgb = nullptr;
    const unsigned char* pixels = _data;
    if (sourceAlpha) {
        rgb = static_cast<unsigned char*>(malloc(pixelCount * 3));
        if (!rgb)
            return false;
        for (size_t i = 0; i < pixelCount; ++i)
            memcpy(rgb + i * 3, _data + i * 4, 3);
        pixels = rgb;
    }
    JpegSaveJob job{pixels, static_cast<unsigned>(_width), static_cast<unsigned>(_height)};
    bool ok = writeAll(filePath.c_str(), runJpegSave, &job);
    free(rgb);
    return ok;
}

} // namespace cc
