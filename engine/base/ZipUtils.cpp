/*
 * Unpacks zlib, gzip and CCZ data held in memory and reads entries from zip archives, either on
 * disk or in a caller's memory block. Opening an archive builds an index from entry name to
 * directory position, and getFileData() uses that index to jump to an entry, check its recorded
 * sizes and unpack it. For archives in memory, a set of callbacks lets the zip library read the
 * block as if it were a file. Unpacked data is returned in malloc buffers that the caller releases
 * with free. Sizes recorded in the input are tested against a bound on deflate's expansion before
 * memory is allocated for them.
 */
#include "base/ZipUtils.h"

#include "base/Log.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace cc {

namespace {

// The starting output size when the caller gives no usable estimate; the buffer doubles from there
// as needed.
constexpr ssize_t kDefaultInflateHint = 256 * 1024;

// The largest output buffer the inflater grows to. zlib's avail_out is 32-bit
// and the result must fit the callers' int and ssize_t lengths.
constexpr size_t kMaxInflateBuffer = size_t(1) << 31;

// Deflate cannot expand data by more than 1032:1 (a 258-byte match coded in
// two bits), so no genuine stream of n bytes inflates beyond this.
size_t maxInflatedSize(size_t compressed)
{
    // Worked example: 100 compressed bytes allow 100 * 1032 + 4096 = 107296 bytes. The slack
    // leaves room for very short inputs.
    constexpr size_t kRatio = 1032;
    constexpr size_t kSlack = 4096;
    // Dividing the limit instead of multiplying the input keeps the test itself from overflowing;
    // inputs too large for the product get the largest size_t.
    if (compressed > (SIZE_MAX - kSlack) / kRatio)
        return SIZE_MAX;
    return compressed * kRatio + kSlack;
}

// The CCZ header stores its numbers with the high byte first, so they are put together byte by
// byte, whatever the byte order of the machine or the alignment of p.
uint16_t readBE16(const unsigned char* p) { return uint16_t((p[0] << 8) | p[1]); }

uint32_t readBE32(const unsigned char* p)
{
    // Each byte is widened before the shift, because p[0] << 24 in plain int could run into the
    // sign bit. The bytes 00 01 00 00 give 65536.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

// ---------------------------------------------------------------------------
// Inflating

int ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                    ssize_t* outLength, ssize_t outLengthHint)
{
    // Both outputs are required here and are reset before anything can fail, so after an error the
    // caller sees a null buffer and length 0.
    if (!out || !outLength)
        return Z_STREAM_ERROR;
    *out = nullptr;
    *outLength = 0;
    if (!in || inLength <= 0) {
        log("ZipUtils: no data to inflate");
        return Z_DATA_ERROR;
    }
    // zlib counts input in a 32-bit avail_in, so a longer input would be cut by the cast further
    // down.
    if (size_t(inLength) > UINT_MAX) {
        log("ZipUtils: %zd bytes are too many to inflate at once", inLength);
        return Z_MEM_ERROR;
    }

    // A hint of 0 or less would allocate nothing to inflate into; use the default instead.
    size_t bufferSize = outLengthHint > 0 ? size_t(outLengthHint) : size_t(kDefaultInflateHint);
    if (bufferSize > kMaxInflateBuffer)
        bufferSize = kMaxInflateBuffer;
    // The bound on growth. For 1000 input bytes it is 1036096, so a buffer starting at 1000
    // doubles up to 2048000 and then the data is refused.
    size_t limit = maxInflatedSize(size_t(inLength));
    if (limit > kMaxInflateBuffer)
        limit = kMaxInflateBuffer;

    // malloc, not calloc: every byte handed back is written by inflate.
    auto* buffer = static_cast<unsigned char*>(std::malloc(bufferSize));
    if (!buffer) {
        log("ZipUtils: cannot allocate %zu bytes to inflate into", bufferSize);
        return Z_MEM_ERROR;
    }

    z_stream stream;
    // Zeroing also sets the allocator fields to null, which makes zlib use its default allocation
    // functions.
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = uInt(inLength);
    stream.next_out = buffer;
    stream.avail_out = uInt(bufferSize);

    // 15 + 32: a zlib or a gzip header, detected automatically.
    int err = inflateInit2(&stream, 15 + 32);
    if (err != Z_OK) {
        std::free(buffer);
        log("ZipUtils: cannot start the inflater (%d)", err);
        return err;
    }

    // Set together with each error code below, so the message after the loop has a text whenever
    // err is not Z_OK.
    const char* failure = nullptr;
    // Each pass inflates until the stream ends, fails or fills the buffer; in the last case the
    // buffer is doubled and the same stream continues.
    for (;;) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            err = Z_OK;
            break;
        }
        // A stream asking for a preset dictionary is reported as corrupt, since there is none to
        // offer.
        if (err == Z_NEED_DICT || err == Z_DATA_ERROR) {
            err = Z_DATA_ERROR;
            failure = "corrupt data";
            break;
        }
        if (err == Z_MEM_ERROR) {
            failure = "out of memory";
            break;
        }
        // Z_BUF_ERROR is let through because it merely says that no progress was possible; the
        // test below decides whether input or output was lacking.
        if (err != Z_OK && err != Z_BUF_ERROR) {
            failure = "inflater error";
            break;
        }
        // inflate returns early only when it ran out of input or output
        // space. Output space left over, or all input used without reaching
        // the end, means the stream stops short: more room would not help.
        if (stream.avail_out != 0 || stream.avail_in == 0) {
            err = Z_DATA_ERROR;
            failure = "truncated data";
            break;
        }
        if (bufferSize >= limit) {
            err = Z_MEM_ERROR;
            failure = "output too large";
            break;
        }
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // allocated, and that block is still freed after the loop.
        auto* grown = static_cast<unsigned char*>(std::realloc(buffer, bufferSize * 2));
        if (!grown) {
            err = Z_MEM_ERROR;
            failure = "out of memory";
            break;
        }
        buffer = grown;
        // The block may have moved, so the output pointer is rebuilt from the new base. The old
        // size is both the offset of the free half and its length, which is why bufferSize is
        // doubled last.
        stream.next_out = buffer + bufferSize;
        stream.avail_out = uInt(bufferSize);
        bufferSize *= 2;
    }

    // Counted before the stream is torn down: the buffer size less the space left unused.
    const size_t produced = bufferSize - stream.avail_out;
    inflateEnd(&stream);
    if (err != Z_OK) {
        std::free(buffer);
        log("ZipUtils: cannot inflate %zd bytes: %s", inLength, failure);
        return err;
    }
    *out = buffer;
    *outLength = ssize_t(produced);
    return Z_OK;
}

// The variant that returns the length instead of an error code. Failure gives 0 and a null buffer,
// while a valid stream that unpacks to nothing gives 0 and a buffer that is not null.
ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint)
{
    ssize_t outLength = 0;
    unsigned char* buffer = nullptr;
    int err = inflateMemoryWithHint(in, inLength, &buffer, &outLength, outLengthHint);
    if (err != Z_OK) {
        std::free(buffer);
        buffer = nullptr;
        outLength = 0;
    }
    // Without a place to hand the buffer to, it is freed here and just the length is reported.
    if (out)
        *out = buffer;
    else
        std::free(buffer);
    return outLength;
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out)
{
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

// ---------------------------------------------------------------------------
// CCZ container

namespace {
constexpr ssize_t kCCZHeaderSize = 16;
}

// Looks at the length and the four leading bytes. Both endings of the marker are accepted, though
// inflateCCZBuffer() refuses the 'p' form, so a true result does not promise that the data can be
// unpacked.
bool ZipUtils::isCCZBuffer(const unsigned char* buffer, ssize_t len)
{
    if (!buffer || len < kCCZHeaderSize)
        return false;
    return buffer[0] == 'C' && buffer[1] == 'C' && buffer[2] == 'Z' && (buffer[3] == '!' || buffer[3] == 'p');
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t len)
{
    if (!buffer || len < 2)
        return false;
    // The two identification bytes that open every gzip member.
    return buffer[0] == 0x1F && buffer[1] == 0x8B;
}

// Returns the unpacked length, or -1 with a null buffer. The header is read as four marker bytes,
// the compression type at 4, the version at 6 and the unpacked length at 12; a zlib stream follows
// at 16.
int ZipUtils::inflateCCZBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!buffer || len < kCCZHeaderSize) {
        log("ZipUtils: CCZ data is shorter than its header");
        return -1;
    }
    if (buffer[0] != 'C' || buffer[1] != 'C' || buffer[2] != 'Z' || (buffer[3] != '!' && buffer[3] != 'p')) {
        log("ZipUtils: not a CCZ buffer");
        return -1;
    }
    const unsigned compression = readBE16(buffer + 4);
    const unsigned version = readBE16(buffer + 6);
    if (buffer[3] == 'p') {
        // The enciphered form needs a key, and nothing in this system sets one.
        log("ZipUtils: CCZp data is enciphered and no key is set");
        return -1;
    }
    if (version > 2) {
        log("ZipUtils: unsupported CCZ version %u", version);
        return -1;
    }
    if (compression != 0) {
        log("ZipUtils: unsupported CCZ compression type %u", compression);
        return -1;
    }

    const uint32_t declared = readBE32(buffer + 12);
    const size_t payload = size_t(len - kCCZHeaderSize);
    // The length has to fit the int return value, and the payload has to be able to produce it:
    // with 10 payload bytes, anything above 14416 is refused before allocating.
    if (declared > uint32_t(INT_MAX) || declared > maxInflatedSize(payload)) {
        log("ZipUtils: CCZ declared length %u does not fit %zu bytes of data", declared, payload);
        return -1;
    }

    // malloc(0) may return null, which would look like a failed allocation, so an empty result
    // still gets one byte.
    auto* output = static_cast<unsigned char*>(std::malloc(declared ? declared : 1));
    if (!output) {
        log("ZipUtils: cannot allocate %u bytes for CCZ data", declared);
        return -1;
    }
    // Goes in as the capacity of the output and comes back as the number of bytes written.
    uLongf produced = declared;
    const int err = uncompress(output, &produced, buffer + kCCZHeaderSize, uLong(payload));
    if (err != Z_OK) {
        std::free(output);
        if (err == Z_BUF_ERROR)
            log("ZipUtils: CCZ data is truncated or longer than its declared %u bytes", declared);
        else
            log("ZipUtils: CCZ data is corrupt (%d)", err);
        return -1;
    }
    // Returning the declared length whatever was produced would hand back unwritten bytes.
    if (produced != declared) {
        std::free(output);
        log("ZipUtils: CCZ data gave %lu bytes, %u declared", static_cast<unsigned long>(produced), declared);
        return -1;
    }
    *out = output;
    return int(declared);
}

// ---------------------------------------------------------------------------
// Zip compression methods

bool ZipUtils::isSupportedZipMethod(unsigned method) { return method == 0 || method == Z_DEFLATED; }

// Names a compression method for messages. It knows more methods than can be unpacked, so that the
// log can tell the user what the archive was packed with.
const char* ZipUtils::zipMethodName(unsigned method)
{
    switch (method) {
    case 0: return "stored";
    case 1: return "shrink";
    case 2: case 3: case 4: case 5: return "reduce";
    case 6: return "implode";
    case 8: return "deflate";
    case 9: return "deflate64";
    case 10: return "the old terse implode";
    case 12: return "bzip2";
    case 14: return "lzma";
    case 18: return "IBM terse";
    case 19: return "lz77";
    case 20: case 93: return "zstd";
    case 94: return "mp3";
    case 95: return "xz";
    case 96: return "jpeg";
    case 97: return "wavpack";
    case 98: return "ppmd";
    case 99: return "AES encryption";
    default: return "an unknown method";
    }
}

// Builds the message as text instead of logging it, so the caller decides where it goes;
// getFileData() passes it to the log.
std::string ZipUtils::unsupportedZipMethodText(const std::string& entryName, unsigned method)
{
    return "entry " + entryName + " is compressed with " + zipMethodName(method) + " (method " +
           std::to_string(method) + "), which this reader cannot unpack: pack the archive again with deflate or "
           "stored entries (zip's default, or zip -Z deflate)";
}

// ---------------------------------------------------------------------------
// Zip archives

namespace {

// The memory block an archive is read from, and the read position of the one
// stream the zip library opens over it.
struct MemoryBlock {
    const unsigned char* data = nullptr;
    ZPOS64_T size = 0;
};

// Created by memoryOpen() and deleted by memoryClose(). The position stays within 0 and the block
// size, which memoryRead() depends on.
struct MemoryStream {
    const MemoryBlock* block;
    ZPOS64_T position;
};

voidpf ZCALLBACK memoryOpen(voidpf opaque, const void* /*filename*/, int mode)
{
    // Opening for anything but plain reading is refused, since the block belongs to the caller and
    // is const.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    auto* block = static_cast<const MemoryBlock*>(opaque);
    // A null result from a failed allocation tells the zip library that the open failed; an
    // exception must not pass through its C code.
    return new (std::nothrow) MemoryStream{block, 0};
}

uLong ZCALLBACK memoryRead(voidpf /*opaque*/, voidpf stream, void* buf, uLong size)
{
    auto* s = static_cast<MemoryStream*>(stream);
    // Cannot wrap, because memorySeek() refuses positions beyond the end and reads are clipped
    // here. With a 100-byte block at position 90, a request for 20 bytes copies 10 and returns 10.
    const ZPOS64_T left = s->block->size - s->position;
    if (ZPOS64_T(size) > left)
        size = uLong(left);
    if (size) {
        std::memcpy(buf, s->block->data + s->position, size);
        s->position += size;
    }
    return size;
}

// Reports zero bytes written; the table of callbacks needs an entry, but the block is read-only.
uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memoryTell(voidpf /*opaque*/, voidpf stream)
{
    return static_cast<MemoryStream*>(stream)->position;
}

// Returns 0 on success and -1 otherwise, leaving the position unchanged on failure. With a
// 100-byte block at position 40, moving on by 60 from the current position reaches the end and is
// accepted, while 61 is refused.
long ZCALLBACK memorySeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<MemoryStream*>(stream);
    ZPOS64_T base;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->block->size; break;
    default: return -1;
    }
    // Positions past the end of the block are refused; so is wrap-around.
    if (offset > s->block->size - base)
        return -1;
    // The check above has shown that offset fits into what remains after base, so the sum stays
    // within the block.
    s->position = base + offset;
    return 0;
}

int ZCALLBACK memoryClose(voidpf /*opaque*/, voidpf stream)
{
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

// Reports no error at any time: a short read shows in the count returned by memoryRead() instead.
int ZCALLBACK memoryError(voidpf, voidpf) { return 0; }

// What the index keeps for each entry: the directory position to return to, and the size and
// method as recorded when the index was built.
struct ZipEntryInfo {
    unz64_file_pos pos;
    ZPOS64_T uncompressedSize;
    unsigned method;
};

// Reads the current entry's information and its whole name (zip names are at
// most 65535 bytes), rather than a fixed-size buffer that would cut long names.
int currentEntry(unzFile zip, std::string* name, unz_file_info64* info)
{
    unz_file_info64 local;
    if (!info)
        info = &local;
    // The first call passes no buffers and serves to learn the length of the name; the second one
    // below fetches the name itself.
    int err = unzGetCurrentFileInfo64(zip, info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) {
        if (name)
            name->clear();
        return err;
    }
    if (name) {
        // One byte more than the name leaves room for a terminator and keeps the vector from being
        // empty when the name is.
        std::vector<char> buffer(info->size_filename + 1);
        err = unzGetCurrentFileInfo64(zip, info, buffer.data(), uLong(buffer.size()), nullptr, 0, nullptr, 0);
        if (err == UNZ_OK)
            name->assign(buffer.data(), info->size_filename);
        else
            name->clear();
    }
    return err;
}

// An archive without entries is only an end-of-central-directory record:
// "PK\5\6", zero entries, a zero-length directory at offset 0 and the
// comment. The zip library cannot open it (it takes a directory record at
// offset 0 for "not found"), so it is recognised here.
bool isEmptyArchive(const unsigned char* data, size_t size)
{
    // The fixed part of the record is 22 bytes long, so the accesses up to data[21] below stay in
    // range.
    if (size < 22 || std::memcmp(data, "PK\5\6", 4) != 0)
        return false;
    for (size_t i = 4; i < 20; ++i)
        if (data[i] != 0)
            return false;
    // The comment length is stored low byte first in bytes 20 and 21, and the record must end
    // exactly where the comment does: with a 5-byte comment the archive has 27 bytes.
    return size == 22 + size_t(data[20] | (data[21] << 8));
}

} // namespace

// The state behind a ZipFile. An open archive has either a library handle or emptyArchive set;
// when neither holds, nothing is open. archiveSize serves as an upper bound for the compressed
// size an entry may claim.
struct ZipFilePrivate {
    unzFile zipFile = nullptr;
    bool emptyArchive = false; // opened, no entries, no zip library handle
    MemoryBlock block;      // the caller's block, when opened from memory
    ZPOS64_T archiveSize = 0;
    std::unordered_map<std::string, ZipEntryInfo> fileList;
};

ZipFile::ZipFile() : _data(new ZipFilePrivate) {}

// The handle has to be closed before the private data goes, because for an archive in memory the
// library reads through the block stored there.
ZipFile::~ZipFile()
{
    close();
    delete _data;
}

// Returns the object to its unopened state. Both init functions call it first, so an object can be
// opened again, and they call it after a failed open too.
void ZipFile::close()
{
    if (_data->zipFile) {
        unzClose(_data->zipFile);
        _data->zipFile = nullptr;
    }
    _data->emptyArchive = false;
    _data->fileList.clear();
    // Dropped after unzClose(), whose callbacks may still use the block. The memory it points to
    // belongs to the caller and is not freed.
    _data->block = MemoryBlock();
    _data->archiveSize = 0;
}

// Returns a new archive object that the caller must delete, or null when the allocation or the
// opening fails; deleting null does nothing.
ZipFile* ZipFile::createWithBuffer(const void* buffer, unsigned long size)
{
    auto* zip = new (std::nothrow) ZipFile;
    if (zip && zip->initWithBuffer(buffer, size))
        return zip;
    delete zip;
    return nullptr;
}

ZipFile* ZipFile::createFromFile(const std::string& path)
{
    auto* zip = new (std::nothrow) ZipFile;
    if (zip && zip->initWithFile(path))
        return zip;
    delete zip;
    return nullptr;
}

// The block is used in place and not copied, so the caller must keep it alive and unchanged until
// the archive is closed or destroyed.
bool ZipFile::initWithBuffer(const void* buffer, unsigned long size)
{
    close();
    if (!buffer || size == 0) {
        log("ZipFile: no archive data");
        return false;
    }
    _data->block.data = static_cast<const unsigned char*>(buffer);
    _data->block.size = size;
    _data->archiveSize = size;

    zlib_filefunc64_def functions;
    functions.zopen64_file = memoryOpen;
    functions.zread_file = memoryRead;
    functions.zwrite_file = memoryWrite;
    functions.ztell64_file = memoryTell;
    functions.zseek64_file = memorySeek;
    functions.zclose_file = memoryClose;
    functions.zerror_file = memoryError;
    // Handed back to memoryOpen(), which stores the pointer in the stream, so it must stay valid
    // as long as the handle does; as a member of the private data it does.
    functions.opaque = &_data->block;

    // The path is only handed back to memoryOpen, which ignores it.
    _data->zipFile = unzOpen2_64(buffer, &functions);
    if (!_data->zipFile && isEmptyArchive(_data->block.data, size)) {
        _data->emptyArchive = true;
        return true;
    }
    if (!_data->zipFile) {
        log("ZipFile: cannot open a zip archive of %lu bytes", size);
        close();
        return false;
    }
    // An empty filter matches each name, so this builds the full index. If the directory cannot be
    // read, the archive is closed again.
    if (!setFilter(std::string())) {
        close();
        return false;
    }
    return true;
}

bool ZipFile::initWithFile(const std::string& path)
{
    close();
    struct stat st;
    // The regular-file test keeps out directories and devices, for which the size from stat would
    // not be a usable bound.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        log("ZipFile: cannot open %s", path.c_str());
        return false;
    }
    _data->archiveSize = ZPOS64_T(st.st_size);
    _data->zipFile = unzOpen64(path.c_str());
    // An archive without entries is at most 22 bytes plus a comment of 65535, so larger files need
    // not be read to find out whether they are one.
    if (!_data->zipFile && _data->archiveSize <= 22 + 0xFFFF) {
        std::vector<unsigned char> bytes(size_t(_data->archiveSize));
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file) {
            const bool whole = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
            std::fclose(file);
            if (whole && isEmptyArchive(bytes.data(), bytes.size())) {
                _data->emptyArchive = true;
                return true;
            }
        }
    }
    if (!_data->zipFile) {
        log("ZipFile: %s is not a readable zip archive", path.c_str());
        close();
        return false;
    }
    if (!setFilter(std::string())) {
        close();
        return false;
    }
    return true;
}

// Rebuilds the index with the entries whose names start with filter; names are compared byte by
// byte, so case counts. With "ui/" the entry "ui/a.png" is kept and "gui/a.png" is not.
// getFileData() and getEntryMethod() then find just those entries. If a name occurs twice, the
// later entry replaces the earlier one.
bool ZipFile::setFilter(const std::string& filter)
{
    _data->fileList.clear();
    // With no handle the answer depends on why: an empty archive succeeds with an empty index, an
    // unopened one fails.
    if (!_data->zipFile)
        return _data->emptyArchive;

    unz_global_info64 global;
    if (unzGetGlobalInfo64(_data->zipFile, &global) != UNZ_OK) {
        log("ZipFile: cannot read the archive's central directory");
        return false;
    }
    if (global.number_entry == 0)
        return true;

    std::string name;
    unz_file_info64 info;
    int err = unzGoToFirstFile(_data->zipFile);
    while (err == UNZ_OK) {
        err = currentEntry(_data->zipFile, &name, &info);
        if (err != UNZ_OK)
            break;
        unz64_file_pos pos;
        if (unzGetFilePos64(_data->zipFile, &pos) == UNZ_OK
            && (filter.empty() || name.compare(0, filter.size(), filter) == 0))
            _data->fileList[name] = ZipEntryInfo{pos, info.uncompressed_size, unsigned(info.compression_method)};
        err = unzGoToNextFile(_data->zipFile);
    }
    // A walk cut short by a damaged directory fails rather than passing a partial index off as whole.
    if (err != UNZ_END_OF_LIST_OF_FILE) {
        log("ZipFile: damaged central directory (%d)", err);
        _data->fileList.clear();
        return false;
    }
    return true;
}

// Returns the unpacked entry in a malloc buffer the caller frees, or null when the name is not in
// the index or the entry cannot be read whole. An entry of length 0 gives a buffer that is not
// null and size 0. It moves the library's current entry, which getNextFilename() continues from.
unsigned char* ZipFile::getFileData(const std::string& fileName, ssize_t* size)
{
    if (size)
        *size = 0;
    if (!_data->zipFile || fileName.empty())
        return nullptr;
    auto it = _data->fileList.find(fileName);
    if (it == _data->fileList.end())
        return nullptr;

    unzFile zip = _data->zipFile;
    const char* name = fileName.c_str();
    unz_file_info64 info;
    // The information is read again from the directory, since the index does not keep the flags
    // and the compressed size needed below.
    if (unzGoToFilePos64(zip, &it->second.pos) != UNZ_OK || currentEntry(zip, nullptr, &info) != UNZ_OK) {
        log("ZipFile: cannot find entry %s", name);
        return nullptr;
    }
    // Bit 0 of the general-purpose flags marks an encrypted entry in the zip format.
    if (info.flag & 1) {
        log("ZipFile: entry %s is encrypted", name);
        return nullptr;
    }
    // The zip library opens an entry of a method it cannot inflate in its raw
    // form and would hand back its compressed bytes as the data.
    if (!ZipUtils::isSupportedZipMethod(unsigned(info.compression_method))) {
        log("ZipFile: %s", ZipUtils::unsupportedZipMethodText(fileName, unsigned(info.compression_method)).c_str());
        return nullptr;
    }
    // Sizes come from the archive: refuse what its bytes cannot hold before
    // allocating.
    const ZPOS64_T length = info.uncompressed_size;
    // An entry cannot take up more bytes than the archive, nor unpack to more than deflate allows.
    // One claiming 1 GB from 100 compressed bytes fails here, as the bound is 107296.
    if (info.compressed_size > _data->archiveSize || length > maxInflatedSize(size_t(info.compressed_size))
        || length > ZPOS64_T(SSIZE_MAX) || length > SIZE_MAX - 1) {
        log("ZipFile: entry %s has an implausible size", name);
        return nullptr;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        log("ZipFile: cannot open entry %s", name);
        return nullptr;
    }

    auto* buffer = static_cast<unsigned char*>(std::malloc(length ? size_t(length) : 1));
    if (!buffer) {
        // The entry was opened just before, so each way out from here on has to close it.
        unzCloseCurrentFile(zip);
        log("ZipFile: cannot allocate %llu bytes for entry %s", static_cast<unsigned long long>(length), name);
        return nullptr;
    }
    ZPOS64_T done = 0;
    int got = 0;
    while (done < length) {
        const ZPOS64_T left = length - done;
        // unzReadCurrentFile() returns its count as an int, so a request is held to 1 GB, which
        // keeps the count positive.
        const unsigned chunk = left > (ZPOS64_T(1) << 30) ? (1u << 30) : unsigned(left);
        got = unzReadCurrentFile(zip, buffer + done, chunk);
        // Zero means the data ended early and a negative number is an error; both leave done short
        // of length, which the check after closing catches.
        if (got <= 0)
            break;
        done += ZPOS64_T(got);
    }
    // Rather than trusting the recorded size, a short read or a CRC mismatch (checked on
    // closing, once the whole entry has been read) fails the entry.
    const int closed = unzCloseCurrentFile(zip);
    if (got < 0 || done != length) {
        std::free(buffer);
        log("ZipFile: entry %s is damaged: %llu of %llu bytes read", name, static_cast<unsigned long long>(done),
            static_cast<unsigned long long>(length));
        return nullptr;
    }
    if (closed != UNZ_OK) {
        std::free(buffer);
        if (closed == UNZ_CRCERROR)
            log("ZipFile: CRC mismatch in entry %s", name);
        else
            log("ZipFile: cannot read entry %s (%d)", name, closed);
        return nullptr;
    }
    if (size)
        *size = ssize_t(length);
    return buffer;
}

// Answers from the index without touching the library's current entry. Gives -1 for a name that
// does not exist or was filtered out.
int ZipFile::getEntryMethod(const std::string& fileName) const
{
    auto it = _data->fileList.find(fileName);
    return it == _data->fileList.end() ? -1 : int(it->second.method);
}

// Starts a walk over the archive's directory, not over the index, so a filter set by setFilter()
// has no effect on it. Empty text means there is no entry or it could not be read.
std::string ZipFile::getFirstFilename()
{
    if (!_data->zipFile || unzGoToFirstFile(_data->zipFile) != UNZ_OK)
        return std::string();
    std::string name;
    currentEntry(_data->zipFile, &name, nullptr);
    return name;
}

// Moves on from the library's current entry and returns empty text at the end. That position is
// shared: a getFileData() or setFilter() call between two steps changes where the walk goes on.
std::string ZipFile::getNextFilename()
{
    if (!_data->zipFile || unzGoToNextFile(_data->zipFile) != UNZ_OK)
        return std::string();
    std::string name;
    currentEntry(_data->zipFile, &name, nullptr);
    return name;
}

// Describes the entry the library currently stands on; either argument may be null. An archive
// without entries reports the end of the list, and an unopened one a parameter error.
int ZipFile::getCurrentFileInfo(std::string* filename, unz_file_info_s* info)
{
    if (filename)
        filename->clear();
    if (!_data->zipFile)
        return _data->emptyArchive ? UNZ_END_OF_LIST_OF_FILE : UNZ_PARAMERROR;
    unz_file_info local;
    if (!info)
        info = &local;
    int err = unzGetCurrentFileInfo(_data->zipFile, info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK || !filename)
        return err;
    // Sized from the first call, so a long name arrives whole; the second call fills it in.
    std::vector<char> buffer(info->size_filename + 1);
    err = unzGetCurrentFileInfo(_data->zipFile, info, buffer.data(), uLong(buffer.size()), nullptr, 0, nullptr, 0);
    if (err == UNZ_OK)
        filename->assign(buffer.data(), info->size_filename);
    return err;
}

} // namespace cc
