#pragma once
// Compression helpers and a read-only zip archive view.
//
// ZipUtils inflates zlib or gzip data held in memory, recognises the CCZ
// container and the gzip signature, and unpacks CCZ buffers. ZipFile reads a
// zip archive that lies whole in memory (or, for the file utilities, on disk)
// through an index from entry name to entry position.
//
// Every output buffer is allocated with malloc/realloc; the caller frees it
// with free. Damaged input gives the failure result and one log line.

#include <string>
#include <sys/types.h>

struct unz_file_info_s;

namespace cc {

class ZipUtils {
public:
    // Inflates a zlib or gzip stream (the header kind is detected) into a new
    // buffer that starts at 256 KB and doubles as needed. Returns the number
    // of bytes produced; 0 with *out set to null on any failure. The buffer
    // may be larger than the returned length.
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);

    // As inflateMemory, with the first buffer size given by the caller (a
    // hint of 0 or less means the default).
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength,
                                         unsigned char** out, ssize_t outLengthHint);

    // The worker behind the forms above: returns the zlib status (Z_OK on
    // success) and the produced length. On failure *out is null (nothing to
    // free) and *outLength 0.
    static int inflateMemoryWithHint(const unsigned char* in, ssize_t inLength,
                                     unsigned char** out, ssize_t* outLength,
                                     ssize_t outLengthHint);

    // A CCZ buffer: at least 16 bytes starting with "CCZ!" or "CCZp".
    static bool isCCZBuffer(const unsigned char* buffer, ssize_t len);
    // A gzip buffer: at least 2 bytes starting with 0x1F 0x8B.
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t len);

    // Unpacks a CCZ buffer into a new buffer of its declared length and
    // returns that length; -1 with *out set to null when the header is not
    // accepted, the payload is damaged or it does not inflate to exactly the
    // declared length. Enciphered ("CCZp") buffers are refused: no key is
    // ever set in this system.
    static int inflateCCZBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out);

    // Zip entries are unpacked only when stored (method 0) or deflated
    // (method 8); the zip library would hand back the bytes of any other
    // method as they are, compressed.
    static bool isSupportedZipMethod(unsigned method);
    // The usual name of a zip compression method ("bzip2" for 12), or
    // "an unknown method".
    static const char* zipMethodName(unsigned method);
    // The log text for an entry in a method this reader cannot unpack: the
    // method by name and number, and what to do.
    static std::string unsupportedZipMethodText(const std::string& entryName, unsigned method);
};

struct ZipFilePrivate;

// A read-only zip archive. Not reference-counted: the creator deletes it.
// One archive cursor is shared by every operation, so a ZipFile is used by
// one thread at a time.
class ZipFile {
public:
    // Opens an archive over a memory block that is not copied: the caller
    // keeps it alive and unchanged until the ZipFile is deleted. Indexes
    // every entry. Null (and a log line) when it is not a readable archive.
    static ZipFile* createWithBuffer(const void* buffer, unsigned long size);
    // Opens an archive file from disk; otherwise the same as createWithBuffer.
    static ZipFile* createFromFile(const std::string& path);

    ZipFile();
    virtual ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    bool initWithBuffer(const void* buffer, unsigned long size);
    bool initWithFile(const std::string& path);

    // Rebuilds the name index with only the entries whose names start with
    // the prefix (the empty prefix keeps all). False when no archive is open
    // or its central directory cannot be read.
    bool setFilter(const std::string& filter);

    // A new buffer with the uncompressed bytes of an indexed entry, its size
    // in *size (when given). Null and size 0 when the name is not indexed,
    // the entry is compressed in a method other than stored or deflate, or
    // it cannot be read intact (the byte count and CRC are checked).
    unsigned char* getFileData(const std::string& fileName, ssize_t* size);

    // The compression method of an indexed entry (0 stored, 8 deflate, 12
    // bzip2...), or -1 when the name is not indexed.
    int getEntryMethod(const std::string& fileName) const;

    // Walks every entry of the archive in central-directory order, whatever
    // the filter; the empty string when there is none. getFileData moves the
    // same cursor to the entry it reads.
    std::string getFirstFilename();
    std::string getNextFilename();

    // The zip library's status for the current entry; *filename is the
    // entry's name, or empty on error. Either pointer may be null.
    int getCurrentFileInfo(std::string* filename, unz_file_info_s* info);

private:
    void close();

    ZipFilePrivate* _data;
};

} // namespace cc
