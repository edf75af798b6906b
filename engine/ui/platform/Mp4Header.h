#pragma once
// Reads a clip's duration from its MP4/QuickTime header: the movie box
// ("moov") among the top-level boxes, and its movie header ("mvhd") among
// the movie box's children, which holds a time scale and a duration in that
// scale. The walk reads box headers only, through a reader of byte ranges,
// so a clip of any size costs a few small reads; every size is checked
// against the bytes present and the number of boxes visited is bounded.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace cc::experimental::ui {

class Mp4Header {
public:
    // Copies up to `length` bytes from `offset` into `out`; returns how many
    // it copied (fewer at the end of the source).
    using ReadAt = std::function<size_t(uint64_t offset, void* out, size_t length)>;

    // Most boxes visited in one walk, top level and movie box together.
    static constexpr int MAX_BOXES = 100000;

    // The duration in seconds of a source of `size` bytes, or false with the
    // reason in *error: no movie box, no movie header, a box that overruns its
    // parent, a zero time scale or a duration marked unknown.
    static bool readDuration(const ReadAt& read, uint64_t size, double* seconds, std::string* error);
    // The same over bytes in memory.
    static bool readDuration(const uint8_t* data, size_t size, double* seconds, std::string* error);
    // The same over a file on disk.
    static bool readFileDuration(const std::string& path, double* seconds, std::string* error);
};

} // namespace cc::experimental::ui
