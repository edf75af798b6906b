// The GPU texture containers that Image accepts: PVR versions 2 and 3, ETC1
// "PKM", DDS with S3TC blocks and KTX with ATC blocks.
//
// When the GPU samples the format the payload is copied once and each mipmap
// entry points into the copy; otherwise the levels are decoded in software
// into plain pixels. Every size, offset and level count in a header is
// checked against the bytes present before anything is allocated or read;
// a container that does not add up gives false and one log line. Results
// are built aside and moved into the image only on success, so a failed
// decode leaves the image empty.

#include "platform/Image.h"
#include "platform/ImageReport.h"

#include "base/Configuration.h"
#include "base/Log.h"
#include "platform/atitc.h"
#include "platform/etc1.h"
#include "platform/pvr.h"
#include "platform/s3tc.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace cc {

namespace {

using PixelFormat = TexturePixelFormat;

uint32_t readLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t readLE64(const unsigned char* p)
{
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

bool isPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// Largest width or height accepted from a header (level sizes cannot
// overflow below it). Every level's blocks are checked against the bytes
// present before anything is allocated, so a claim the data cannot fill is
// refused as well.
constexpr uint32_t kMaxDimension = Image::MAX_SIDE;

bool dimensionsValid(uint32_t width, uint32_t height)
{
    return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension;
}

// PVR version 2 pixel types (low byte of the flags word).
const std::map<uint32_t, PixelFormat>& pvrV2Formats()
{
    static const std::map<uint32_t, PixelFormat> formats = {
        {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
        {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
        {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
        {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
    };
    return formats;
}

// An uncompressed PVR version 3 pixel format: channel letters in bytes 0-3,
// bits per channel in bytes 4-7.
constexpr uint64_t pvrV3Channels(char c0, char c1, char c2, char c3, unsigned b0, unsigned b1,
                                 unsigned b2, unsigned b3)
{
    return static_cast<uint64_t>(static_cast<unsigned char>(c0)) |
           (static_cast<uint64_t>(static_cast<unsigned char>(c1)) << 8) |
           (static_cast<uint64_t>(static_cast<unsigned char>(c2)) << 16) |
           (static_cast<uint64_t>(static_cast<unsigned char>(c3)) << 24) |
           (static_cast<uint64_t>(b0) << 32) | (static_cast<uint64_t>(b1) << 40) |
           (static_cast<uint64_t>(b2) << 48) | (static_cast<uint64_t>(b3) << 56);
}

const std::map<uint64_t, PixelFormat>& pvrV3Formats()
{
    static const std::map<uint64_t, PixelFormat> formats = {
        {0, PixelFormat::PVRTC2},
        {1, PixelFormat::PVRTC2A},
        {2, PixelFormat::PVRTC4},
        {3, PixelFormat::PVRTC4A},
        {6, PixelFormat::ETC},
        {pvrV3Channels('b', 'g', 'r', 'a', 8, 8, 8, 8), PixelFormat::BGRA8888},
        {pvrV3Channels('r', 'g', 'b', 'a', 8, 8, 8, 8), PixelFormat::RGBA8888},
        {pvrV3Channels('r', 'g', 'b', 'a', 4, 4, 4, 4), PixelFormat::RGBA4444},
        {pvrV3Channels('r', 'g', 'b', 'a', 5, 5, 5, 1), PixelFormat::RGB5A1},
        {pvrV3Channels('r', 'g', 'b', 0, 5, 6, 5, 0), PixelFormat::RGB565},
        {pvrV3Channels('r', 'g', 'b', 0, 8, 8, 8, 0), PixelFormat::RGB888},
        {pvrV3Channels('a', 0, 0, 0, 8, 0, 0, 0), PixelFormat::A8},
        {pvrV3Channels('l', 0, 0, 0, 8, 0, 0, 0), PixelFormat::I8},
        {pvrV3Channels('l', 'a', 0, 0, 8, 8, 0, 0), PixelFormat::AI88},
    };
    return formats;
}

bool isPVRTC(PixelFormat format)
{
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A ||
           format == PixelFormat::PVRTC4 || format == PixelFormat::PVRTC4A;
}

bool isPVRTC2(PixelFormat format)
{
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A;
}

// The format the data will have once loaded: PVRTC without GPU support is
// decoded to RGBA8888, ETC1 without support to RGB888.
PixelFormat softwareFallback(PixelFormat format, const Configuration* conf)
{
    if (isPVRTC(format) && !conf->supportsPVRTC()) {
        return PixelFormat::RGBA8888;
    }
    if (format == PixelFormat::ETC && !conf->supportsETC()) {
        return PixelFormat::RGB888;
    }
    return format;
}

// Levels built aside; moved into the image on success and freed otherwise.
// Either one buffer with every level pointing into it, or (unpacked) one
// malloc'd buffer per level.
struct Levels {
    unsigned char* data = nullptr;
    ssize_t dataLen = 0;
    MipmapInfo mipmaps[Image::MIPMAP_MAX];
    int count = 0;
    bool unpack = false;

    Levels() = default;
    Levels(const Levels&) = delete;
    Levels& operator=(const Levels&) = delete;

    ~Levels()
    {
        if (unpack) {
            for (int i = 0; i < count; ++i) {
                std::free(mipmaps[i].address);
            }
        }
        std::free(data);
    }

    // Hands everything to the image's fields.
    void moveTo(unsigned char*& outData, ssize_t& outDataLen, MipmapInfo* outMipmaps, int& outCount,
                bool& outUnpack)
    {
        if (unpack) {
            std::free(data);
            data = count > 0 ? mipmaps[0].address : nullptr;
            dataLen = count > 0 ? mipmaps[0].len : 0;
        }
        outData = data;
        outDataLen = dataLen;
        for (int i = 0; i < Image::MIPMAP_MAX; ++i) {
            outMipmaps[i] = i < count ? mipmaps[i] : MipmapInfo();
        }
        outCount = count;
        outUnpack = unpack;
        data = nullptr;
        count = 0;
        unpack = false;
    }

    // Copies the payload the GPU takes as is (not used with addOwnLevel).
    bool copyPayload(const unsigned char* payload, size_t length)
    {
        data = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
        if (!data) {
            return false;
        }
        std::memcpy(data, payload, length);
        dataLen = static_cast<ssize_t>(length);
        return true;
    }

    // A level that points into the copied payload.
    void addSlice(size_t offset, size_t length)
    {
        mipmaps[count].address = data + offset;
        mipmaps[count].len = static_cast<int>(length);
        ++count;
    }

    // A new level buffer of its own (unpacked); null when allocation fails.
    unsigned char* addOwnLevel(size_t length)
    {
        auto* buffer = static_cast<unsigned char*>(std::calloc(length > 0 ? length : 1, 1));
        if (!buffer) {
            return nullptr;
        }
        unpack = true;
        mipmaps[count].address = buffer;
        mipmaps[count].len = static_cast<int>(length);
        ++count;
        return buffer;
    }
};

// Halves a level size, never below 1.
uint32_t halve(uint32_t v)
{
    return v > 1 ? v >> 1 : 1;
}

// Bytes of one PVR level as stored: PVRTC in blocks of 4x4 (8x4) pixels, at
// least 2x2 blocks; ETC1 in 4x4 blocks of 8 bytes, partial blocks counted
// whole; uncompressed formats exactly width x height pixels.
// Only PVRTC gets the 2 x 2 block minimum: applied to ETC1 and uncompressed
// levels too, it would count small levels larger than they are stored and
// read every later level from the wrong offset.
size_t pvrLevelSize(PixelFormat format, uint32_t width, uint32_t height, int bitsPerPixel)
{
    if (isPVRTC(format)) {
        return PVRTEncodedSize(static_cast<int>(width), static_cast<int>(height), isPVRTC2(format));
    }
    if (format == PixelFormat::ETC) {
        return etc1_get_encoded_data_size(width, height);
    }
    return static_cast<size_t>(width) * height * static_cast<size_t>(bitsPerPixel) / 8;
}

// Reads one PVR level at `offset` of the payload into `levels`: decoded in
// software when the format needs it, else as a slice of the copied payload.
// False (logged) when the level runs past the payload or fails to decode.
bool addPVRLevel(Levels& levels, const unsigned char* payload, size_t payloadLength, size_t offset,
                 PixelFormat fileFormat, PixelFormat renderFormat, uint32_t width, uint32_t height,
                 int bitsPerPixel, const char* what, size_t* consumed)
{
    const size_t size = pvrLevelSize(fileFormat, width, height, bitsPerPixel);
    if (size == 0 || offset > payloadLength || payloadLength - offset < size) {
        imageLog("%s level %d (%ux%u) needs %zu bytes at offset %zu of %zu", what, levels.count,
            width, height, size, offset, payloadLength);
        return false;
    }
    *consumed = size;
    const unsigned char* in = payload + offset;
    if (isPVRTC(fileFormat) && renderFormat == PixelFormat::RGBA8888) {
        const size_t outLength = static_cast<size_t>(width) * height * 4;
        unsigned char* out = levels.addOwnLevel(outLength);
        if (!out || PVRTDecompress(in, size, static_cast<int>(width), static_cast<int>(height), out,
                                   outLength, isPVRTC2(fileFormat)) == 0) {
            imageLog("%s PVRTC level %d could not be decoded", what, levels.count);
            return false;
        }
        return true;
    }
    if (fileFormat == PixelFormat::ETC && renderFormat == PixelFormat::RGB888) {
        const size_t outLength = static_cast<size_t>(width) * height * 3;
        unsigned char* out = levels.addOwnLevel(outLength);
        if (!out || etc1_decode_image(in, size, out, outLength, width, height, 3, width * 3) != 0) {
            imageLog("%s ETC1 level %d could not be decoded", what, levels.count);
            return false;
        }
        return true;
    }
    levels.addSlice(offset, size);
    return true;
}


// One level of a block-compressed chain: its size and where it lies in the
// file's payload and in the decoded buffer.
struct BlockLevel {
    uint32_t w, h;
    size_t encodedOffset, encodedSize, decodedOffset, decodedSize;
};

// Builds the levels of a block-compressed chain: the payload as it is when
// the GPU takes the format, otherwise every level decoded to RGBA8888 by
// decodeLevel (encoded bytes, their length, output, its length, w, h).
template <class Decode>
bool buildBlockLevels(Levels& levels, const unsigned char* payload, size_t payloadLength, const BlockLevel* chain,
                      int count, size_t decodedTotal, bool gpu, const char* what, Decode decodeLevel)
{
    if (gpu) {
        if (!levels.copyPayload(payload, payloadLength))
            return false;
        for (int i = 0; i < count; ++i)
            levels.addSlice(chain[i].encodedOffset, chain[i].encodedSize);
        return true;
    }
    levels.data = static_cast<unsigned char*>(std::calloc(decodedTotal, 1));
    if (!levels.data)
        return false;
    levels.dataLen = static_cast<ssize_t>(decodedTotal);
    for (int i = 0; i < count; ++i) {
        const BlockLevel& level = chain[i];
        if (!decodeLevel(payload + level.encodedOffset, level.encodedSize, levels.data + level.decodedOffset,
                         level.decodedSize, static_cast<int>(level.w), static_cast<int>(level.h))) {
            imageLog("%s level %d could not be decoded", what, i);
            return false;
        }
        levels.addSlice(level.decodedOffset, level.decodedSize);
    }
    return true;
}

} // namespace

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen)
{
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen)
{
    constexpr size_t kHeaderSize = 52;
    if (!data || dataLen < static_cast<ssize_t>(kHeaderSize) || std::memcmp(data + 44, "PVR!", 4) != 0) {
        return false;
    }
    const size_t length = static_cast<size_t>(dataLen);
    const Configuration* conf = Configuration::getInstance();

    const uint32_t height = readLE32(data + 4);
    const uint32_t width = readLE32(data + 8);
    const uint32_t pixelType = readLE32(data + 16) & 0xFF;
    const uint32_t declaredLength = readLE32(data + 20);

    if (!dimensionsValid(width, height)) {
        imageLog("PVR v2 size %ux%u is out of range", width, height);
        return false;
    }
    if (!conf->supportsNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        imageLog("PVR v2 size %ux%u is not a power of two", width, height);
        return false;
    }
    auto found = pvrV2Formats().find(pixelType);
    if (found == pvrV2Formats().end()) {
        imageLog("PVR v2 pixel type 0x%02X is not supported", pixelType);
        return false;
    }
    const PixelFormat fileFormat = found->second;
    const PixelFormat renderFormat = softwareFallback(fileFormat, conf);
    const TexturePixelFormatInfo* info = texturePixelFormatInfo(renderFormat);
    if (!info) {
        return false;
    }
    if (renderFormat == PixelFormat::BGRA8888 && !conf->supportsBGRA8888()) {
        imageLog("PVR v2 BGRA8888 data needs GPU support for BGRA8888");
        return false;
    }

    const unsigned char* payload = data + kHeaderSize;
    const size_t payloadLength = length - kHeaderSize;
    if (declaredLength > payloadLength) {
        imageLog("PVR v2 data length %u runs past the %zu bytes present", declaredLength, payloadLength);
        return false;
    }

    Levels levels;
    if (renderFormat == fileFormat && !levels.copyPayload(payload, payloadLength)) {
        return false;
    }
    const int bitsPerPixel = info->bpp;
    uint32_t w = width;
    uint32_t h = height;
    size_t offset = 0;
    while (offset < declaredLength) {
        if (levels.count == MIPMAP_MAX) {
            imageLog("PVR v2 data holds more than %d levels", MIPMAP_MAX);
            return false;
        }
        size_t consumed = 0;
        if (!addPVRLevel(levels, payload, declaredLength, offset, fileFormat, renderFormat, w, h,
                         bitsPerPixel, "PVR v2", &consumed)) {
            return false;
        }
        offset += consumed;
        w = halve(w);
        h = halve(h);
    }
    if (levels.count == 0) {
        imageLog("PVR v2 file has no pixel data");
        return false;
    }

    releaseData();
    levels.moveTo(_data, _dataLen, _mipmaps, _numberOfMipmaps, _unpack);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = renderFormat;
    _hasPremultipliedAlpha = s_pvrV2HasPremultipliedAlpha;
    return true;
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen)
{
    constexpr size_t kHeaderSize = 52;
    if (!data || dataLen < static_cast<ssize_t>(kHeaderSize) || std::memcmp(data, "PVR\x03", 4) != 0) {
        return false;
    }
    const size_t length = static_cast<size_t>(dataLen);
    const Configuration* conf = Configuration::getInstance();

    const uint32_t flags = readLE32(data + 4);
    const uint64_t pixelFormat = readLE64(data + 8);
    const uint32_t height = readLE32(data + 24);
    const uint32_t width = readLE32(data + 28);
    const uint32_t mipmapCount = readLE32(data + 44);
    const uint32_t metadataLength = readLE32(data + 48);

    auto found = pvrV3Formats().find(pixelFormat);
    if (found == pvrV3Formats().end()) {
        imageLog("PVR v3 pixel format 0x%016llX is not supported",
            static_cast<unsigned long long>(pixelFormat));
        return false;
    }
    const PixelFormat fileFormat = found->second;
    if (fileFormat == PixelFormat::BGRA8888 && !conf->supportsBGRA8888()) {
        imageLog("PVR v3 BGRA8888 data needs GPU support for BGRA8888");
        return false;
    }
    const PixelFormat renderFormat = softwareFallback(fileFormat, conf);
    const TexturePixelFormatInfo* info = texturePixelFormatInfo(renderFormat);
    if (!info) {
        return false;
    }
    if (!dimensionsValid(width, height)) {
        imageLog("PVR v3 size %ux%u is out of range", width, height);
        return false;
    }
    if (mipmapCount < 1 || mipmapCount > static_cast<uint32_t>(MIPMAP_MAX)) {
        imageLog("PVR v3 mipmap count %u is out of range (1 to %d)", mipmapCount, MIPMAP_MAX);
        return false;
    }
    if (metadataLength > length - kHeaderSize) {
        imageLog("PVR v3 metadata length %u runs past the end", metadataLength);
        return false;
    }
    const size_t payloadOffset = kHeaderSize + metadataLength;
    const unsigned char* payload = data + payloadOffset;
    const size_t payloadLength = length - payloadOffset;

    Levels levels;
    if (renderFormat == fileFormat && !levels.copyPayload(payload, payloadLength)) {
        return false;
    }
    const int bitsPerPixel = info->bpp;
    uint32_t w = width;
    uint32_t h = height;
    size_t offset = 0;
    for (uint32_t i = 0; i < mipmapCount; ++i) {
        size_t consumed = 0;
        if (!addPVRLevel(levels, payload, payloadLength, offset, fileFormat, renderFormat, w, h,
                         bitsPerPixel, "PVR v3", &consumed)) {
            return false;
        }
        offset += consumed;
        w = halve(w);
        h = halve(h);
    }

    releaseData();
    levels.moveTo(_data, _dataLen, _mipmaps, _numberOfMipmaps, _unpack);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = renderFormat;
    // The flag follows the file: set when the data says premultiplied, and
    // cleared when it does not rather than left at a new image's true, which
    // would claim multiplied pixels the file does not have.
    _hasPremultipliedAlpha = (flags & 0x02) != 0;
    return true;
}

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen)
{
    if (!data || dataLen < static_cast<ssize_t>(ETC_PKM_HEADER_SIZE) ||
        !etc1_pkm_is_valid(data, static_cast<size_t>(dataLen))) {
        return false;
    }
    const unsigned width = etc1_pkm_get_width(data);
    const unsigned height = etc1_pkm_get_height(data);
    if (!dimensionsValid(width, height)) {
        imageLog("ETC1 size %ux%u is out of range", width, height);
        return false;
    }
    const size_t payloadLength = static_cast<size_t>(dataLen) - ETC_PKM_HEADER_SIZE;
    const size_t needed = etc1_get_encoded_data_size(width, height);
    if (payloadLength < needed) {
        imageLog("ETC1 file holds %zu bytes of blocks, %ux%u needs %zu", payloadLength, width,
            height, needed);
        return false;
    }

    // The GPU never samples ETC1 here: always decoded to RGB888.
    const size_t outLength = static_cast<size_t>(width) * 3 * height;
    auto* out = static_cast<unsigned char*>(std::malloc(outLength));
    if (!out) {
        return false;
    }
    if (etc1_decode_image(data + ETC_PKM_HEADER_SIZE, payloadLength, out, outLength, width, height, 3,
                          width * 3) != 0) {
        std::free(out);
        imageLog("ETC1 data could not be decoded");
        return false;
    }

    releaseData();
    _data = out;
    _dataLen = static_cast<ssize_t>(outLength);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = PixelFormat::RGB888;
    return true;
}

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen)
{
    constexpr size_t kHeaderSize = 128;
    if (!data || dataLen < static_cast<ssize_t>(kHeaderSize) || std::memcmp(data, "DDS ", 4) != 0) {
        imageLog("not a DDS file, or shorter than its 128-byte header");
        return false;
    }
    const size_t length = static_cast<size_t>(dataLen);
    const uint32_t height = readLE32(data + 12);
    const uint32_t width = readLE32(data + 16);
    const uint32_t mipmapCount = readLE32(data + 28);
    const unsigned char* fourCC = data + 84;

    S3TCDecodeFlag kind;
    PixelFormat gpuFormat;
    if (std::memcmp(fourCC, "DXT1", 4) == 0) {
        kind = S3TCDecodeFlag::DXT1;
        gpuFormat = PixelFormat::S3TC_DXT1;
    } else if (std::memcmp(fourCC, "DXT3", 4) == 0) {
        kind = S3TCDecodeFlag::DXT3;
        gpuFormat = PixelFormat::S3TC_DXT3;
    } else if (std::memcmp(fourCC, "DXT5", 4) == 0) {
        kind = S3TCDecodeFlag::DXT5;
        gpuFormat = PixelFormat::S3TC_DXT5;
    } else {
        // Refused, rather than answered as an image of blank levels.
        imageLog("DDS pixel format '%.4s' is not DXT1, DXT3 or DXT5",
            reinterpret_cast<const char*>(fourCC));
        return false;
    }
    if (!dimensionsValid(width, height)) {
        imageLog("DDS size %ux%u is out of range", width, height);
        return false;
    }
    const uint32_t levelCount = mipmapCount < 2 ? 1 : mipmapCount;
    if (levelCount > static_cast<uint32_t>(MIPMAP_MAX)) {
        imageLog("DDS mipmap count %u is more than %d", mipmapCount, MIPMAP_MAX);
        return false;
    }

    const unsigned char* payload = data + kHeaderSize;
    const size_t payloadLength = length - kHeaderSize;
    const bool gpu = Configuration::getInstance()->supportsS3TC();

    // Walk the chain first: every level's blocks must be present.
    BlockLevel chain[MIPMAP_MAX];
    int count = 0;
    size_t encodedOffset = 0;
    size_t decodedTotal = 0;
    uint32_t w = width;
    uint32_t h = height;
    for (uint32_t i = 0; i < levelCount; ++i) {
        const size_t size = s3tc_encoded_size(static_cast<int>(w), static_cast<int>(h), kind);
        if (encodedOffset > payloadLength || payloadLength - encodedOffset < size) {
            imageLog("DDS level %u (%ux%u) runs past the end of the file", i, w, h);
            return false;
        }
        const size_t decodedSize = static_cast<size_t>(w) * h * 4;
        chain[count++] = {w, h, encodedOffset, size, decodedTotal, decodedSize};
        encodedOffset += size;
        decodedTotal += decodedSize;
        // The image counts the levels read here, not the header's count: past
        // 1 x 1 the header's further levels would name no data.
        if (w < 2 && h < 2) {
            break;
        }
        w = halve(w);
        h = halve(h);
    }

    Levels levels;
    if (!buildBlockLevels(levels, payload, payloadLength, chain, count, decodedTotal, gpu, "DDS",
                          [kind](const unsigned char* in, size_t inLen, unsigned char* out, size_t outLen, int lw,
                                 int lh) { return s3tc_decode(in, inLen, out, outLen, lw, lh, kind); })) {
        return false;
    }

    releaseData();
    levels.moveTo(_data, _dataLen, _mipmaps, _numberOfMipmaps, _unpack);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = gpu ? gpuFormat : PixelFormat::RGBA8888;
    return true;
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen)
{
    constexpr size_t kHeaderSize = 64;
    if (!data || dataLen < static_cast<ssize_t>(kHeaderSize)) {
        imageLog("KTX file is shorter than its 64-byte header");
        return false;
    }
    const size_t length = static_cast<size_t>(dataLen);
    const uint32_t internalFormat = readLE32(data + 28);
    const uint32_t width = readLE32(data + 36);
    const uint32_t height = readLE32(data + 40);
    const uint32_t mipmapCount = readLE32(data + 56);
    const uint32_t keyValueLength = readLE32(data + 60);

    ATITCDecodeFlag kind;
    PixelFormat gpuFormat;
    switch (internalFormat) {
    case 0x8C92:
        kind = ATITCDecodeFlag::ATC_RGB;
        gpuFormat = PixelFormat::ATC_RGB;
        break;
    case 0x8C93:
        kind = ATITCDecodeFlag::ATC_EXPLICIT_ALPHA;
        gpuFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
        break;
    case 0x87EE:
        kind = ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA;
        gpuFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
        break;
    default:
        imageLog("KTX internal format 0x%04X is not an ATC format", internalFormat);
        return false;
    }
    if (!dimensionsValid(width, height)) {
        imageLog("KTX size %ux%u is out of range", width, height);
        return false;
    }
    // 0 levels means "one level; build the rest on the GPU": the base level
    // is read rather than none at all.
    const uint32_t levelCount = mipmapCount == 0 ? 1 : mipmapCount;
    if (levelCount > static_cast<uint32_t>(MIPMAP_MAX)) {
        imageLog("KTX mipmap count %u is more than %d", mipmapCount, MIPMAP_MAX);
        return false;
    }
    if (keyValueLength > length - kHeaderSize || length - kHeaderSize - keyValueLength < 4) {
        imageLog("KTX key/value data length %u runs past the end", keyValueLength);
        return false;
    }
    // Each level is a 4-byte image size followed by its blocks.
    const size_t start = kHeaderSize + keyValueLength + 4;
    const unsigned char* payload = data + start;
    const size_t payloadLength = length - start;
    const bool gpu = Configuration::getInstance()->supportsATITC();

    BlockLevel chain[MIPMAP_MAX];
    int count = 0;
    size_t encodedOffset = 0;
    size_t decodedTotal = 0;
    uint32_t w = width;
    uint32_t h = height;
    for (uint32_t i = 0; i < levelCount; ++i) {
        const size_t size = atitc_encoded_size(static_cast<int>(w), static_cast<int>(h), kind);
        if (encodedOffset > payloadLength || payloadLength - encodedOffset < size) {
            imageLog("KTX level %u (%ux%u) runs past the end of the file", i, w, h);
            return false;
        }
        const size_t decodedSize = static_cast<size_t>(w) * h * 4;
        chain[count++] = {w, h, encodedOffset, size, decodedTotal, decodedSize};
        encodedOffset += size + 4;
        decodedTotal += decodedSize;
        if (w < 2 && h < 2) {
            break;
        }
        w = halve(w);
        h = halve(h);
    }

    Levels levels;
    if (!buildBlockLevels(levels, payload, payloadLength, chain, count, decodedTotal, gpu, "KTX",
                          [kind](const unsigned char* in, size_t inLen, unsigned char* out, size_t outLen, int lw,
                                 int lh) { return atitc_decode(in, inLen, out, outLen, lw, lh, kind); })) {
        return false;
    }

    releaseData();
    levels.moveTo(_data, _dataLen, _mipmaps, _numberOfMipmaps, _unpack);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = gpu ? gpuFormat : PixelFormat::RGBA8888;
    return true;
}

} // namespace cc
