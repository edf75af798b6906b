#pragma once
// Reads skeleton data from the skeleton tools' JSON export: bones, slots
// (colour, setup attachment, blend mode), skins of region, bounding box,
// mesh and skinned mesh attachments, user event definitions and animations
// (bone rotate, translate and scale keys, slot colour and attachment keys,
// draw-order keys and event keys, with linear, stepped or Bezier curves).
//
// Every value's type is checked before it is read, every name it refers to
// must exist, and every count and index is checked against the lists it
// describes; a damaged file gives no data and an error text.

#include <cstddef>
#include <memory>
#include <string>

namespace spine {

class Atlas;
class SkeletonData;

class SkeletonJson {
public:
    // Attachments find their images in the atlas (it must outlive the data).
    explicit SkeletonJson(const Atlas* atlas);

    // Null on failure, with the reason in getError() and a log line.
    std::unique_ptr<SkeletonData> readSkeletonData(const char* json, size_t length);
    std::unique_ptr<SkeletonData> readSkeletonDataFile(const std::string& path);

    const std::string& getError() const { return _error; }

    // Multiplies positions, lengths and sizes.
    float scale = 1;

    // Deepest nesting of arrays and objects accepted.
    static constexpr int kMaxDepth = 64;

private:
    const Atlas* _atlas;
    std::string _error;
};

} // namespace spine
