#pragma once
// Decoded image pixels: PNG, JPEG, TIFF, WebP and TGA through their
// libraries, and the GPU texture containers (PVR, ETC1 "PKM", DDS, KTX),
// optionally wrapped in a CCZ or gzip container.
//
// An Image is filled once (initWithImageFile, initWithImageData or
// initWithRawData) and then hands its pixels to a texture. Rows are stored
// top row first for every format. Decoders never trust the file: sizes and
// offsets are checked against the bytes present, and a damaged file gives
// false and one log line (naming the file when it was read from one, the
// first time that file fails).

#include <string>
#include <sys/types.h>

#include "base/Ref.h"
#include "platform/TexturePixelFormat.h"

namespace cc {

class FileUtils;

struct tImageTGA;

class Image : public Ref {
public:
    // Detected container or file format.
    enum class Format : int {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        UNKNOWN = 10
    };

    // Size of the mipmap level table.
    static constexpr int MIPMAP_MAX = 16;
    // Longest side accepted from any image file; longer ones are refused
    // with a log line before anything is allocated for them.
    static constexpr int MAX_SIDE = 16384;

    // Empty image: no data, UNKNOWN type, render format NONE, premultiplied set.
    Image();
    ~Image() override;

    // Resolves the path through the file utilities, keeps the full path and
    // decodes the file's bytes.
    bool initWithImageFile(const std::string& path);
    // As initWithImageFile for a path that is already resolved (loader thread).
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    // Decodes an image held in memory; the bytes are copied where kept.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // Takes width x height RGBA8888 pixels. dataLen must cover them;
    // bitsPerComponent is not used.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    TexturePixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

    // Read from the render format's entry in the pixel-format table; a format
    // without an entry (NONE) gives 0 / false.
    int getBitPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;

    // Writes the pixels as PNG (when the lower-cased name contains ".png") or
    // JPEG. isToRGB drops alpha; JPEG always drops it. The file is written
    // to a temporary name and renamed. False on any encoder or file error,
    // and for images that are not RGB888 or RGBA8888.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    // Whether PVR version 2 files carry premultiplied alpha (process-wide).
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

protected:
    // Decodes the file at _filePath; a failure is logged naming the file
    // (platform/ImageReport.h).
    bool initWithFileAtPath(FileUtils* files);

    // Format detection on the unwrapped buffer.
    static bool isPng(const unsigned char* data, ssize_t dataLen);
    static bool isJpg(const unsigned char* data, ssize_t dataLen);
    static bool isTiff(const unsigned char* data, ssize_t dataLen);
    static bool isWebp(const unsigned char* data, ssize_t dataLen);
    static bool isPvr(const unsigned char* data, ssize_t dataLen);
    static bool isEtc(const unsigned char* data, ssize_t dataLen);
    static bool isS3TC(const unsigned char* data, ssize_t dataLen);
    static bool isATITC(const unsigned char* data, ssize_t dataLen);
    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

    // Decoders of Image.cpp.
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    bool initWithTGAData(tImageTGA* tgaData);

    // Decoders of the GPU texture containers (ImageCompressed.cpp). They
    // fill _renderFormat, _width, _height, _data, _dataLen, _mipmaps,
    // _numberOfMipmaps, _unpack and _hasPremultipliedAlpha.
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);

    bool saveImageToPNG(const std::string& filePath, bool isToRGB);
    bool saveImageToJPG(const std::string& filePath);

    // Multiplies the colour channels of RGBA8888 data by alpha in place:
    // c = (c * (a + 1)) >> 8. Sets the premultiplied flag.
    void premultipliedAlpha();

    // Releases the pixel data and any level buffers and forgets the levels,
    // so that a second decode into the same image does not leak.
    void releaseData();

    // Pixel data, or the compressed payload the GPU takes as is. malloc'd.
    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    // Set when the levels were decoded in software into buffers of their own
    // (malloc'd each); _data then is level 0's buffer.
    bool _unpack = false;
    Format _fileType = Format::UNKNOWN;
    TexturePixelFormat _renderFormat = TexturePixelFormat::NONE;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    std::string _filePath;

    // Set through setPVRImagesHavePremultipliedAlpha; false at start.
    static bool s_pvrV2HasPremultipliedAlpha;
};

} // namespace cc
