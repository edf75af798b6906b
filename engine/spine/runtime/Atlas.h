#pragma once
// A texture atlas in the skeleton tools' text form: one or more pages (an
// image file with its size, pixel format, filters and wrap modes), each
// followed by its regions (a named rectangle of the page, possibly stored
// turned by 90 degrees, with the whitespace stripped around it).
//
//   page.png
//   size: 64,64
//   format: RGBA8888
//   filter: Linear,Linear
//   repeat: none
//   head
//     rotate: false
//     xy: 2, 2
//     size: 16, 16
//     orig: 16, 16
//     offset: 0, 0
//     index: -1
//
// A blank line ends a page. Every number is checked: a region lies inside
// its page, sizes are positive, and a page names a file beside the atlas.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace spine {

enum class AtlasFormat { Alpha, Intensity, LuminanceAlpha, RGB565, RGBA4444, RGB888, RGBA8888 };

enum class AtlasFilter {
    Nearest,
    Linear,
    MipMap,
    MipMapNearestNearest,
    MipMapLinearNearest,
    MipMapNearestLinear,
    MipMapLinearLinear,
};

enum class AtlasWrap { MirroredRepeat, ClampToEdge, Repeat };

class AtlasPage {
public:
    std::string name;
    AtlasFormat format = AtlasFormat::RGBA8888;
    AtlasFilter minFilter = AtlasFilter::Nearest;
    AtlasFilter magFilter = AtlasFilter::Nearest;
    AtlasWrap uWrap = AtlasWrap::ClampToEdge;
    AtlasWrap vWrap = AtlasWrap::ClampToEdge;
    // Pixel size: from the size line, replaced by the loaded texture's.
    int width = 0;
    int height = 0;
    // The host's texture (set by createAtlasPageTexture).
    void* rendererObject = nullptr;
};

class AtlasRegion {
public:
    std::string name;
    AtlasPage* page = nullptr;
    // Packed rectangle's top-left corner in page pixels (y down), and the
    // image's unrotated size; a rotated region covers height x width pixels.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Texture coordinates of the packed rectangle (v down).
    float u = 0, v = 0, u2 = 0, v2 = 0;
    // Where the stripped image sits inside the original (from its bottom
    // left), and the original size.
    float offsetX = 0, offsetY = 0;
    int originalWidth = 0;
    int originalHeight = 0;
    int index = -1;
    // True when the image is stored turned a quarter turn counter-clockwise:
    // its top-left corner is at the packed rectangle's bottom-left.
    bool rotate = false;
    int splits[4] = {0, 0, 0, 0};
    int pads[4] = {0, 0, 0, 0};
};

class Atlas {
public:
    // Reads the atlas file through readRuntimeFile; page images are looked up
    // beside it. Null (with a log line) when it cannot be read or is damaged.
    static std::unique_ptr<Atlas> createFromFile(const std::string& path, void* rendererObject = nullptr);
    // Parses atlas text; dir is prefixed to page names. Page textures are
    // made through createAtlasPageTexture only when loadTextures is set.
    static std::unique_ptr<Atlas> create(const char* data, size_t length, const std::string& dir,
                                         void* rendererObject = nullptr, bool loadTextures = true);
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // The first region of that name; null when there is none.
    const AtlasRegion* findRegion(const std::string& name) const;

    const std::vector<std::unique_ptr<AtlasPage>>& getPages() const { return _pages; }
    const std::vector<std::unique_ptr<AtlasRegion>>& getRegions() const { return _regions; }
    void* rendererObject = nullptr;

private:
    Atlas() = default;

    std::vector<std::unique_ptr<AtlasPage>> _pages;
    std::vector<std::unique_ptr<AtlasRegion>> _regions;
    std::vector<bool> _pageTextured;
};

} // namespace spine
