/*
 * Reads a text atlas into pages and regions, loads the page textures and works out each region's
 * texture coordinates. The text is cut into numbered, trimmed lines; a blank line ends a page, the
 * next line names a new one, and after that a line without a colon starts a region while the
 * others set properties of the current region or page. Textures are created only after the whole
 * text has parsed, since a hook may need the page's properties. Sizes and bounds are checked last,
 * and any failure logs a message and returns null, with the destructor releasing the textures
 * created so far.
 */
#include "spine/runtime/Atlas.h"

#include "spine/runtime/RuntimeHooks.h"

#include "base/Log.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace spine {

namespace {

// Largest page side and region coordinate accepted (GL textures are far
// smaller; the bound keeps every sum inside int).
constexpr long kMaxPixels = 1 << 16;

// Newlines are not handled, because the text is already split at them; dropping the carriage
// return lets files with CRLF line ends parse the same way. A string of blanks becomes empty.
std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// Keeps its number, counted from 1, so an error can name the line after the splitting is done.
struct Line {
    std::string text; // trimmed
    int number = 0;
};

// "key: a, b, c" into key and trimmed values; false without a colon.
bool splitProperty(const std::string& line, std::string& key, std::vector<std::string>& values)
{
    // Only the first colon separates; later ones stay in the values. There is always at least one
    // value, so "xy: 2, 4" gives "2" and "4", while "xy:" gives one empty string.
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    key = trim(line.substr(0, colon));
    values.clear();
    std::string rest = line.substr(colon + 1);
    size_t start = 0;
    while (true) {
        const size_t comma = rest.find(',', start);
        values.push_back(trim(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

bool parseInt(const std::string& text, long low, long high, int& out)
{
    if (text.empty())
        return false;
    // strtol sets errno on overflow but does not clear it on success, so an old error would look
    // like a failure here.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // A leftover character rejects text such as "12px". The range check also makes the narrowing
    // to int exact, as the callers' limits fit in int.
    if (errno || *end || value < low || value > high)
        return false;
    out = int(value);
    return true;
}

// The count must match exactly. On failure the first elements of out may already be written, so
// callers must not use it then.
bool parseInts(const std::vector<std::string>& values, size_t count, long low, long high, int* out)
{
    if (values.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!parseInt(values[i], low, high, out[i]))
            return false;
    return true;
}

template <class E, size_t N>
bool parseName(const std::string& text, const char* const (&names)[N], E& out)
{
    for (size_t i = 0; i < N; ++i)
        if (text == names[i]) {
            // The position in the table becomes the enum value, so each table must list its names
            // in the order of its enum. On failure out is left alone.
            out = E(i);
            return true;
        }
    return false;
}

// RGB565, for instance, is stored as value 3; inserting a name here shifts the value of every
// later one.
const char* const kFormats[] = {"Alpha", "Intensity", "LuminanceAlpha", "RGB565", "RGBA4444", "RGB888", "RGBA8888"};
const char* const kFilters[] = {"Nearest",
                                "Linear",
                                "MipMap",
                                "MipMapNearestNearest",
                                "MipMapLinearNearest",
                                "MipMapNearestLinear",
                                "MipMapLinearLinear"};

// Page names come from the file: they stay inside the atlas's folder.
bool safePageName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    // Walks the parts between slashes of either kind and rejects one that is exactly "..". Dots
    // inside a longer name are fine: "sub/../a.png" fails, "a..b.png" passes.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    // The path is later passed as a C string, which would end at an embedded null character.
    return name.find('\0') == std::string::npos;
}

} // namespace

std::unique_ptr<Atlas> Atlas::createFromFile(const std::string& path, void* rendererObject)
{
    int length = 0;
    // The buffer is released with free, so readRuntimeFile has to return memory from malloc or
    // null.
    std::unique_ptr<char, decltype(&std::free)> data(readRuntimeFile(path.c_str(), &length), &std::free);
    if (!data) {
        cc::log("Spine: Unable to read atlas file: %s", path.c_str());
        return nullptr;
    }
    const size_t slash = path.find_last_of("/\\");
    // Keeps the trailing slash so page names can simply be appended: "ui/hero.atlas" gives "ui/",
    // and a bare file name gives an empty folder.
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    auto atlas = create(data.get(), size_t(length < 0 ? 0 : length), dir, rendererObject);
    if (!atlas)
        cc::log("Spine: Unable to load atlas: %s", path.c_str());
    return atlas;
}

std::unique_ptr<Atlas> Atlas::create(const char* data, size_t length, const std::string& dir, void* rendererObject,
                                     bool loadTextures)
{
    std::unique_ptr<Atlas> atlas(new Atlas());
    atlas->rendererObject = rendererObject;

    std::vector<Line> lines;
    {
        size_t start = 0;
        int number = 1;
        while (start < length) {
            // The search is bounded by length, so the data need not end in a null character. A
            // last line without a newline is still taken.
            const void* nl = std::memchr(data + start, '\n', length - start);
            const size_t end = nl ? size_t(static_cast<const char*>(nl) - data) : length;
            lines.push_back({trim(std::string(data + start, end - start)), number++});
            start = end + 1;
        }
    }

    // Returning null here also destroys the half-built atlas. No texture exists yet while lines
    // are being parsed.
    auto fail = [&](int line, const char* what) -> std::unique_ptr<Atlas> {
        cc::log("Spine: Atlas line %d: %s", line, what);
        return nullptr;
    };

    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    // Each page's regions are placed once its size is known.
    std::vector<size_t> firstRegionOfPage;
    std::string key;
    std::vector<std::string> values;
    for (const Line& line : lines) {
        if (line.text.empty()) {
            page = nullptr;
            region = nullptr;
            continue;
        }
        // The first line after a blank one is a page name even if it contains a colon; this test
        // has to come before the property split.
        if (!page) {
            if (!safePageName(line.text))
                return fail(line.number, "page name must be a relative path inside the atlas folder");
            atlas->_pages.push_back(std::make_unique<AtlasPage>());
            page = atlas->_pages.back().get();
            page->name = line.text;
            firstRegionOfPage.push_back(atlas->_regions.size());
            continue;
        }
        const bool isProperty = splitProperty(line.text, key, values);
        if (!isProperty) {
            atlas->_regions.push_back(std::make_unique<AtlasRegion>());
            region = atlas->_regions.back().get();
            region->name = line.text;
            // The plain pointer stays valid as more pages are added, because the vector holds each
            // page through its own unique_ptr.
            region->page = page;
            // Marks the original size as not given; it is filled in from the packed size at the
            // end.
            region->originalWidth = -1;
            continue;
        }
        if (!region) {
            // Page properties.
            if (key == "size") {
                int size[2];
                // Zero is accepted at this point; the check after the texture step rejects a page
                // that still has no size.
                if (!parseInts(values, 2, 0, kMaxPixels, size))
                    return fail(line.number, "bad page size");
                page->width = size[0];
                page->height = size[1];
            } else if (key == "format") {
                if (values.size() != 1 || !parseName(values[0], kFormats, page->format))
                    return fail(line.number, "unknown page format");
            } else if (key == "filter") {
                if (values.size() != 2 || !parseName(values[0], kFilters, page->minFilter) ||
                    !parseName(values[1], kFilters, page->magFilter))
                    return fail(line.number, "unknown page filter");
            } else if (key == "repeat") {
                if (values.size() != 1)
                    return fail(line.number, "bad page repeat");
                const std::string& r = values[0];
                if (r != "none" && r != "x" && r != "y" && r != "xy")
                    return fail(line.number, "unknown page repeat");
                // Searching for single letters works only because the value was checked above:
                // "xy" contains both and "none" contains neither.
                page->uWrap = r.find('x') != std::string::npos ? AtlasWrap::Repeat : AtlasWrap::ClampToEdge;
                page->vWrap = r.find('y') != std::string::npos ? AtlasWrap::Repeat : AtlasWrap::ClampToEdge;
            }
            // Other page keys (written by newer packers) are not needed.
            continue;
        }
        // Keys not listed below are skipped without an error, as for pages.
        int v[4];
        if (key == "rotate") {
            if (values.size() != 1 || (values[0] != "true" && values[0] != "false"))
                return fail(line.number, "bad region rotate");
            region->rotate = values[0] == "true";
        } else if (key == "xy") {
            if (!parseInts(values, 2, 0, kMaxPixels, v))
                return fail(line.number, "bad region xy");
            region->x = v[0];
            region->y = v[1];
        } else if (key == "size") {
            // Unlike a page, a region must have a size of at least 1 here, since nothing later can
            // supply it.
            if (!parseInts(values, 2, 1, kMaxPixels, v))
                return fail(line.number, "bad region size");
            region->width = v[0];
            region->height = v[1];
        } else if (key == "orig") {
            if (!parseInts(values, 2, 1, kMaxPixels, v))
                return fail(line.number, "bad region orig");
            region->originalWidth = v[0];
            region->originalHeight = v[1];
        } else if (key == "offset") {
            // Offsets may be negative, and so may the split and pad values.
            if (!parseInts(values, 2, -kMaxPixels, kMaxPixels, v))
                return fail(line.number, "bad region offset");
            region->offsetX = float(v[0]);
            region->offsetY = float(v[1]);
        } else if (key == "index") {
            if (!parseInts(values, 1, -1, kMaxPixels, v))
                return fail(line.number, "bad region index");
            region->index = v[0];
        } else if (key == "split" || key == "pad") {
            if (!parseInts(values, 4, -kMaxPixels, kMaxPixels, v))
                return fail(line.number, "bad region split or pad");
            // Copies all four ints at once, so splits and pads must both be arrays of four ints.
            std::memcpy(key == "split" ? region->splits : region->pads, v, sizeof(v));
        }
    }

    // One flag per page records which textures exist. If the second of three pages turns out to
    // have no size, the destructor disposes the first two and leaves the third alone.
    atlas->_pageTextured.assign(atlas->_pages.size(), false);
    for (size_t p = 0; p < atlas->_pages.size(); ++p) {
        AtlasPage& pg = *atlas->_pages[p];
        if (loadTextures) {
            createAtlasPageTexture(pg, (dir + pg.name).c_str());
            atlas->_pageTextured[p] = true;
        }
        // Tested after the texture call, which is handed the page itself. Passing means the
        // divisions below cannot be by zero.
        if (pg.width <= 0 || pg.height <= 0 || pg.width > kMaxPixels || pg.height > kMaxPixels) {
            cc::log("Spine: Atlas page %s has no size", pg.name.c_str());
            return nullptr;
        }
    }
    for (auto& r : atlas->_regions) {
        if (r->width <= 0 || r->height <= 0) {
            cc::log("Spine: Atlas region %s has no size", r->name.c_str());
            return nullptr;
        }
        if (r->originalWidth < 0) {
            r->originalWidth = r->width;
            r->originalHeight = r->height;
        }
        // A rotated region lies on its side in the page: width 30 and height 50 take up 50 by 30
        // there. width and height themselves stay unrotated.
        const int packedW = r->rotate ? r->height : r->width;
        const int packedH = r->rotate ? r->width : r->height;
        const AtlasPage& pg = *r->page;
        // Touching the edge is allowed: x 78 with a packed width of 50 just fits a page 128 wide,
        // giving u = 78 / 128 and u2 = 1. Coordinates and sizes are limited to 65536, so the sums
        // fit in int.
        if (r->x + packedW > pg.width || r->y + packedH > pg.height) {
            cc::log("Spine: Atlas region %s lies outside its page", r->name.c_str());
            return nullptr;
        }
        r->u = float(r->x) / float(pg.width);
        r->v = float(r->y) / float(pg.height);
        r->u2 = float(r->x + packedW) / float(pg.width);
        r->v2 = float(r->y + packedH) / float(pg.height);
    }
    return atlas;
}

Atlas::~Atlas()
{
    // After a parsing error there are pages but no flags yet, hence the size test before the
    // lookup.
    for (size_t p = 0; p < _pages.size(); ++p)
        if (p < _pageTextured.size() && _pageTextured[p])
            disposeAtlasPageTexture(*_pages[p]);
}

// A linear search for the exact name; when several regions share it, the first in the file wins.
// The atlas keeps ownership, so the result must not be used after the atlas is gone.
const AtlasRegion* Atlas::findRegion(const std::string& name) const
{
    for (const auto& r : _regions)
        if (r->name == name)
            return r.get();
    return nullptr;
}

} // namespace spine
