/*
 * Finds the playing time of an MP4 movie by walking its nested boxes to "moov" and then "mvhd",
 * and dividing the duration there by the time scale. The memory and file overloads only wrap their
 * source in a ReadAt callback; the first overload does the parsing. Only box headers and the start
 * of the movie header are read, so media data is skipped. *seconds is written only on success, and
 * a failure sets *error if it is given.
 */
#include "ui/platform/Mp4Header.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace cc::experimental::ui {

namespace {

uint32_t be32(const uint8_t* p)
{
    // Each byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would
    // overflow an int. The bytes 00 00 02 58 give 600.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint64_t be64(const uint8_t* p) { return (uint64_t(be32(p)) << 32) | be32(p + 4); }

struct Walk {
    const Mp4Header::ReadAt& read;
    // Counted across both find calls of one walk, so MAX_BOXES limits the total work on a file
    // made of many tiny boxes.
    int boxes = 0;
    std::string* error;

    // Returns false so that a caller can report and leave in one statement.
    bool fail(const std::string& why)
    {
        if (error)
            *error = why;
        return false;
    }

    // Finds the first box of `type` among the boxes filling [begin, end);
    // on success *payload and *payloadEnd bound its contents.
    bool find(uint64_t begin, uint64_t end, const char* type, uint64_t* payload, uint64_t* payloadEnd)
    {
        uint64_t at = begin;
        // An empty range skips the loop and reports the box as missing, which is what an empty
        // file gives for "moov".
        while (at < end) {
            if (++boxes > Mp4Header::MAX_BOXES)
                return fail("too many boxes");
            if (end - at < 8)
                return fail("a box header is cut short");
            // The first 8 bytes hold the size and type; the other 8 are used only when a size of 1
            // announces a 64-bit size.
            uint8_t head[16];
            if (read(at, head, 8) != 8)
                return fail("a box header is cut short");
            uint64_t size = be32(head);
            uint64_t headerSize = 8;
            if (size == 1) {
                if (end - at < 16 || read(at + 8, head + 8, 8) != 8)
                    return fail("a box header is cut short");
                size = be64(head + 8);
                headerSize = 16;
            } else if (size == 0) {
                size = end - at; // the box runs to the end of its parent
            }
            // Together with the next check this keeps the walk sound: each step advances by at
            // least 8 bytes, so it ends, and never passes end, so at + size cannot overflow.
            if (size < headerSize)
                return fail("a box is smaller than its header");
            if (size > end - at)
                return fail("a box overruns its parent");
            if (std::memcmp(head + 4, type, 4) == 0) {
                *payload = at + headerSize;
                *payloadEnd = at + size;
                return true;
            }
            at += size;
        }
        return fail(std::string("no '") + type + "' box");
    }
};

} // namespace

bool Mp4Header::readDuration(const ReadAt& read, uint64_t size, double* seconds, std::string* error)
{
    Walk walk { read, 0, error };
    uint64_t moov = 0, moovEnd = 0, mvhd = 0, mvhdEnd = 0;
    // The second search is confined to the contents of "moov", so an "mvhd" elsewhere does not
    // count.
    if (!walk.find(0, size, "moov", &moov, &moovEnd) || !walk.find(moov, moovEnd, "mvhd", &mvhd, &mvhdEnd))
        return false;
    // Version and flags, then the times: 32-bit in version 0, the creation,
    // modification and duration fields 64-bit in version 1.
    uint8_t body[32];
    const uint64_t available = mvhdEnd - mvhd;
    if (available < 4 || read(mvhd, body, 4) != 4)
        return walk.fail("the movie header is cut short");
    const int version = body[0];
    if (version > 1)
        return walk.fail("unknown movie header version " + std::to_string(version));
    // Version 0 has 4 + 4 + 4 + 4 + 4 = 20 bytes up to the end of the duration, version 1 has 4 +
    // 8 + 8 + 4 + 8 = 32.
    const size_t need = version == 0 ? 20 : 32;
    // Reads from the start of the box contents again, so the offsets below include the 4 bytes of
    // version and flags.
    if (available < need || read(mvhd, body, need) != need)
        return walk.fail("the movie header is cut short");
    uint32_t timeScale;
    uint64_t duration;
    if (version == 0) {
        timeScale = be32(body + 12);
        duration = be32(body + 16);
        // All bits set marks an unknown duration; divided like a number it would give a huge,
        // meaningless time.
        if (duration == 0xFFFFFFFFu)
            return walk.fail("the duration is unknown");
    } else {
        timeScale = be32(body + 20);
        duration = be64(body + 24);
        if (duration == ~uint64_t(0))
            return walk.fail("the duration is unknown");
    }
    if (timeScale == 0)
        return walk.fail("the time scale is 0");
    *seconds = double(duration) / double(timeScale);
    return true;
}

bool Mp4Header::readDuration(const uint8_t* data, size_t size, double* seconds, std::string* error)
{
    ReadAt read = [data, size](uint64_t offset, void* out, size_t length) -> size_t {
        if (offset >= size)
            return 0;
        // Cut to what is left, so a read across the end comes back short and the parser reports
        // it. The subtraction cannot wrap, as offset is below size here.
        const size_t n = std::min<uint64_t>(length, size - offset);
        std::memcpy(out, data + offset, n);
        return n;
    };
    return readDuration(read, size, seconds, error);
}

bool Mp4Header::readFileDuration(const std::string& path, double* seconds, std::string* error)
{
    // Closes the file on every return below; the deleter is not called for a null pointer.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        if (error)
            *error = "cannot open the file";
        return false;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        if (error)
            *error = "cannot read the file";
        return false;
    }
    const long end = std::ftell(file.get());
    if (end < 0) {
        if (error)
            *error = "cannot read the file";
        return false;
    }
    FILE* f = file.get();
    ReadAt read = [f](uint64_t offset, void* out, size_t length) -> size_t {
        // The offset is checked before it is cast to the signed off_t. A failed seek counts as 0
        // bytes read, which the parser reports as a cut header.
        if (offset > uint64_t(INT64_MAX) || fseeko(f, off_t(offset), SEEK_SET) != 0)
            return 0;
        return std::fread(out, 1, length, f);
    };
    return readDuration(read, uint64_t(end), seconds, error);
}

} // namespace cc::experimental::ui
