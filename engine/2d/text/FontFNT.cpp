/*
 * Reads bitmap-font descriptions, in text or binary form, and turns them into fonts and filled
 * atlases. loadBMFontConfiguration parses a file once and shares the result through a map that
 * owns one reference to each entry. FontFNT::create checks that the configuration has a page 0,
 * glyphs, a line height and loadable images, and the font then holds its own reference.
 * createFontAtlas adds the pages first and the letters after them, since a letter is valid only if
 * its page is there. Purging empties the map, but configurations held by living fonts survive it.
 */
#include "2d/text/FontFNT.h"

#include "2d/text/FontAtlas.h"
#include "base/Data.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace cc {

namespace {

// Null until the first load and again after a purge. Each stored configuration carries one
// reference owned by the map, keyed by the file name exactly as the caller passed it.
std::unordered_map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

// The key usually packs the pair into 32 bits (first << 16 | second); 64 bits keep wide ids from colliding.
uint64_t kerningKey(uint32_t first, uint32_t second)
{
    // The cast must come before the shift, as a 32-bit value cannot be shifted by 32. Order
    // matters: (65, 86) and (86, 65) are two different pairs.
    return (uint64_t(first) << 32) | second;
}

// The text of the key's value in the line: from after "key=" up to the next
// space; false when the key is missing.
bool valueOf(const std::string& line, const char* key, std::string& out)
{
    const std::string k = std::string(key) + "=";
    size_t at = line.find(k);
    // A key must start a word ("x=" is not the end of "xoffset=").
    while (at != std::string::npos && at > 0 && line[at - 1] != ' ' && line[at - 1] != '\t')
        at = line.find(k, at + 1);
    if (at == std::string::npos)
        return false;
    const size_t start = at + k.size();
    // Only a space or the end of the line ends the value, so "padding=1,2,3,4 spacing=1,1" gives
    // "1,2,3,4". In a file with \r\n line ends the last value keeps its \r, which the number
    // parsers stop at.
    const size_t end = line.find(' ', start);
    out = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

// A missing key or a value without digits gives 0. Larger numbers are clamped to the int range
// before the cast, because long has only 32 bits on some platforms and callers narrow the result
// to int.
long intOf(const std::string& line, const char* key)
{
    std::string v;
    if (!valueOf(line, key, v))
        return 0;
    errno = 0;
    long long value = std::strtoll(v.c_str(), nullptr, 10);
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    return long(value);
}

// A missing key gives 0, and so does a value that parses as infinity or not-a-number, which keeps
// such values out of the glyph rectangles.
float floatOf(const std::string& line, const char* key)
{
    std::string v;
    if (!valueOf(line, key, v))
        return 0.0f;
    float f = std::strtof(v.c_str(), nullptr);
    return std::isfinite(f) ? f : 0.0f;
}

// Keeps the low 16 bits, the same range the binary form has: -3 stays -3, 65535 becomes -1 and
// 70000 becomes 4464.
int16_t shortOf(const std::string& line, const char* key)
{
    return int16_t(uint16_t(uint32_t(intOf(line, key))));
}

// A line shorter than the prefix compares as different, so empty lines need no check of their own.
bool startsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 0x34 0x12
// gives 0x1234. The caller must have checked that the bytes are there.
uint16_t le16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift; a plain int would overflow when the top byte is 0x80 or
// more.
uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

// ---- configuration ----

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fntFile);
    // A name that resolves to no path is given empty data, so it takes the same reporting branch
    // as a file that cannot be read.
    Data data = fullPath.empty() ? Data() : FileUtils::getInstance()->getDataFromFile(fullPath);
    if (data.isNull() || data.getSize() == 0) {
        Font::reportUnreadableFile(fntFile, fullPath);
        return nullptr;
    }
    return createWithData(data.getBytes(), size_t(data.getSize()), fntFile);
}

// A failed parse releases the half-filled object at once. A good one is returned autoreleased, so
// whoever keeps it has to retain it, as loadBMFontConfiguration does.
BMFontConfiguration* BMFontConfiguration::createWithData(const unsigned char* bytes, size_t size,
                                                         const std::string& fntFile)
{
    auto* config = new (std::nothrow) BMFontConfiguration();
    if (!config)
        return nullptr;
    if (!bytes || size == 0 || !config->parse(bytes, size, fntFile)) {
        config->release();
        return nullptr;
    }
    config->autorelease();
    return config;
}

std::string BMFontConfiguration::getDescription() const
{
    char buf[160];
    snprintf(buf, sizeof(buf), "<BMFontConfiguration | Glphys:%d Kernings:%d | Image = %s>", int(_fontDefs.size()),
             int(_kerning.size()), _atlasName.c_str());
    return buf;
}

// A pair without an entry has no kerning. Using find keeps lookups from adding entries to the
// table.
int BMFontConfiguration::getKerning(uint32_t first, uint32_t second) const
{
    auto it = _kerning.find(kerningKey(first, second));
    return it == _kerning.end() ? 0 : it->second;
}

// The first three bytes choose the reader: "BMF" means binary, and everything else, including data
// shorter than three bytes, is read as text lines.
bool BMFontConfiguration::parse(const unsigned char* bytes, size_t size, const std::string& fntFile)
{
    if (size >= 3 && std::memcmp(bytes, "BMF", 3) == 0)
        return parseBinary(bytes, size, fntFile);
    return parseText(std::string(reinterpret_cast<const char*>(bytes), size), fntFile);
}

// Both readers add their glyphs through here, which keeps the list and the set of ids in step.
void BMFontConfiguration::addDefinition(const BMFontDef& def)
{
    _fontDefs.push_back(def);
    _characterSet.insert(def.charID);
}

// Page names are relative to the description file. A repeated id replaces the earlier path. The
// text reader lets each page name the atlas, the binary reader only page 0.
void BMFontConfiguration::addPage(int id, const std::string& name, const std::string& fntFile, bool namesAtlas)
{
    const std::string path = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
    _pages[id] = path;
    if (namesAtlas)
        _atlasName = path;
}

bool BMFontConfiguration::parseText(const std::string& text, const std::string& fntFile)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a line break; start then moves past the end of the text and the
        // loop stops.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;

        // The order of these tests matters: "chars count=95" also starts with "char" and would be
        // stored as a glyph with id 0 if the "chars c" test did not catch it first. Lines that
        // match no prefix, such as "kernings count=7", are skipped.
        if (startsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (startsWith(line, "page id")) {
            if (!parseImageFileName(line, fntFile))
                return false;
        } else if (startsWith(line, "chars c")) {
            // the count of characters is not needed
        } else if (startsWith(line, "char")) {
            parseCharacterDefinition(line);
        } else if (startsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
    return true;
}

void BMFontConfiguration::parseInfoArguments(const std::string& line)
{
    std::string v;
    if (valueOf(line, "padding", v)) {
        int top = 0, right = 0, bottom = 0, left = 0;
        // The padding changes only when all four numbers are read; "1,2,3" yields three and leaves
        // it as it was.
        if (sscanf(v.c_str(), "%d,%d,%d,%d", &top, &right, &bottom, &left) == 4) {
            _padding.top = top;
            _padding.right = right;
            _padding.bottom = bottom;
            _padding.left = left;
        }
    }
}

void BMFontConfiguration::parseCommonArguments(const std::string& line)
{
    // A height of 0 is accepted here, but FontFNT::create refuses the font for it.
    _commonHeight = int(intOf(line, "lineHeight"));
}

bool BMFontConfiguration::parseImageFileName(const std::string& line, const std::string& fntFile)
{
    const long id = intOf(line, "id");
    // The page id is usually not read; it picks the page slot here, so an id outside the slots rejects the file.
    if (id < 0 || id >= MaxPages) {
        Font::reportLoadFailure(fntFile, StringUtils::format("page id %ld is out of range", id));
        return false;
    }
    // The name is taken from between the quotes and not through valueOf, which would cut "my
    // font.png" at the space. Without a closing quote the rest of the line is used.
    std::string name = line;
    const size_t open = line.find('"');
    if (open != std::string::npos) {
        const size_t close = line.find('"', open + 1);
        name = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    // Each page line names the atlas: the last one wins.
    addPage(int(id), name, fntFile, true);
    return true;
}

void BMFontConfiguration::parseCharacterDefinition(const std::string& line)
{
    BMFontDef def;
    def.charID = uint32_t(intOf(line, "id"));
    def.rect.origin.x = floatOf(line, "x");
    def.rect.origin.y = floatOf(line, "y");
    def.rect.size.width = floatOf(line, "width");
    def.rect.size.height = floatOf(line, "height");
    def.xOffset = shortOf(line, "xoffset");
    def.yOffset = shortOf(line, "yoffset");
    def.xAdvance = shortOf(line, "xadvance");
    // The page key is usually ignored (one page only); multi-page files draw each letter from its own page.
    def.page = int(intOf(line, "page"));
    addDefinition(def);
}

void BMFontConfiguration::parseKerningEntry(const std::string& line)
{
    const uint32_t first = uint32_t(intOf(line, "first"));
    const uint32_t second = uint32_t(intOf(line, "second"));
    // A later line for the same pair replaces the earlier amount.
    _kerning[kerningKey(first, second)] = int(intOf(line, "amount"));
}

bool BMFontConfiguration::parseBinary(const unsigned char* bytes, size_t size, const std::string& fntFile)
{
    if (size < 4) {
        Font::reportLoadFailure(fntFile, "the file ends inside its header");
        return false;
    }
    // After the four header bytes come blocks: one type byte, four size bytes, then that many
    // bytes of content. From here on the offset never passes size, so size - at cannot wrap.
    size_t at = 4;
    while (at < size) {
        if (size - at < 5) {
            Font::reportLoadFailure(fntFile, "the file ends inside a block header");
            return false;
        }
        const unsigned type = bytes[at];
        const uint32_t blockSize = le32(bytes + at + 1);
        at += 5;
        // Compared with what is left instead of adding to the offset, so a huge claimed size
        // cannot overflow. With 100 bytes and the offset at 20, a block of 81 is refused and one
        // of 80 fits.
        if (blockSize > size - at) {
            Font::reportLoadFailure(
                fntFile, StringUtils::format("block %u claims %u bytes, %zu are left", type, blockSize, size - at));
            return false;
        }
        const unsigned char* block = bytes + at;
        // Moved on before the switch, so the next round starts at the following block even when
        // this one is of an unknown type or too short to use.
        at += blockSize;

        switch (type) {
        case 1:
            // The padding sits in bytes 7 to 10, so the block needs at least 11; a shorter one
            // leaves the padding alone.
            if (blockSize >= 11) {
                _padding.top = block[7];
                _padding.right = block[8];
                _padding.bottom = block[9];
                _padding.left = block[10];
            }
            break;
        case 2:
            if (blockSize >= 2)
                _commonHeight = le16(block);
            break;
        case 3: {
            // Zero-terminated names, one per page, in page order; the first
            // names the atlas. Usually only the first is read; the others
            // are kept so multi-page files draw from their own pages.
            size_t pos = 0;
            int id = 0;
            while (pos < blockSize && id < MaxPages) {
                const void* zero = std::memchr(block + pos, 0, blockSize - pos);
                if (!zero) {
                    Font::reportLoadFailure(fntFile, "a page name has no end");
                    return false;
                }
                const size_t len = size_t(static_cast<const unsigned char*>(zero) - (block + pos));
                // An empty name adds no page but still uses up its id, so later pages keep their
                // numbers: "a", "", "b" fill slots 0 and 2. Names beyond MaxPages are ignored,
                // whereas the text reader rejects such a file.
                if (len > 0)
                    addPage(id, std::string(reinterpret_cast<const char*>(block + pos), len), fntFile, id == 0);
                pos += len + 1;
                ++id;
            }
            break;
        }
        case 4:
            // Glyph records are 20 bytes each, and an incomplete one at the end is ignored: a
            // block of 50 bytes gives two glyphs. Offsets and the advance are signed, so 0xFFFF
            // reads as -1.
            for (uint32_t i = 0; i + 20 <= blockSize; i += 20) {
                const unsigned char* r = block + i;
                BMFontDef def;
                def.charID = le32(r);
                def.rect = Rect(le16(r + 4), le16(r + 6), le16(r + 8), le16(r + 10));
                def.xOffset = int16_t(le16(r + 12));
                def.yOffset = int16_t(le16(r + 14));
                def.xAdvance = int16_t(le16(r + 16));
                def.page = r[18];
                addDefinition(def);
            }
            break;
        case 5:
            // Kerning records are 10 bytes each: two ids of four bytes and a signed amount of two.
            // An incomplete last record is ignored.
            for (uint32_t i = 0; i + 10 <= blockSize; i += 10) {
                const unsigned char* r = block + i;
                _kerning[kerningKey(le32(r), le32(r + 4) & 0xFFFF)] = int16_t(le16(r + 8));
            }
            break;
        default:
            break;
        }
    }
    return true;
}

// The returned pointer is borrowed from the map, so a caller that must outlive a purge has to
// retain it, as the FontFNT constructor does. A file that fails to parse is not stored, and the
// next call tries it again.
BMFontConfiguration* loadBMFontConfiguration(const std::string& fntFile)
{
    if (!s_configurations) {
        s_configurations = new std::unordered_map<std::string, BMFontConfiguration*>();
        // Memory warnings and the director's end drop the parsed files.
        MainLoop::addPurgeHook(MainLoop::Purge::MEMORY_WARNING, &FontFNT::purgeCachedData);
        MainLoop::addPurgeHook(MainLoop::Purge::END, &FontFNT::purgeCachedData);
    }
    auto it = s_configurations->find(fntFile);
    if (it != s_configurations->end() && it->second)
        return it->second;
    BMFontConfiguration* config = BMFontConfiguration::create(fntFile);
    if (config) {
        config->retain();
        (*s_configurations)[fntFile] = config;
    }
    return config;
}

// ---- font ----

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset)
{
    BMFontConfiguration* config = loadBMFontConfiguration(fntFilePath);
    if (!config)
        return nullptr;
    TextureCache* cache = SceneContext::getInstance()->getTextureCache();
    if (!cache)
        return nullptr;
    // Page 0 must exist, even if other pages do; a binary file whose first name is empty fails
    // here.
    if (config->getPages().empty() || !config->getPages().count(0)) {
        Font::reportLoadFailure(fntFilePath, "it names no page image");
        return nullptr;
    }
    if (config->getFontDefs().empty() || config->getCharacterSet().empty() || config->getCommonHeight() == 0) {
        Font::reportLoadFailure(fntFilePath, "it defines no characters or no line height");
        return nullptr;
    }
    // The images are requested before the font is made, so a missing one gives no font at all.
    // createFontAtlas asks the cache for the same paths again.
    for (const auto& page : config->getPages()) {
        if (!cache->addImage(page.second)) {
            Font::reportLoadFailure(fntFilePath, StringUtils::format("its page image \"%s\" cannot be loaded",
                                                                     page.second.c_str()));
            return nullptr;
        }
    }
    auto* font = new (std::nothrow) FontFNT(config, imageOffset);
    if (font)
        font->autorelease();
    return font;
}

// Gives back only the map's references; fonts still in use keep their configurations. The pointer
// is cleared so that a second purge does nothing and the next load makes a new map.
void FontFNT::purgeCachedData()
{
    if (!s_configurations)
        return;
    for (auto& entry : *s_configurations) {
        if (entry.second)
            entry.second->release();
    }
    delete s_configurations;
    s_configurations = nullptr;
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset) : _configuration(configuration)
{
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    // The offset arrives in pixels and is stored in points, the unit of the letter positions it is
    // added to.
    _imageOffset = Vec2(imageOffset.x / scale, imageOffset.y / scale);
    _configuration->retain();
}

FontFNT::~FontFNT()
{
    _configuration->release();
}

// The 16-bit units are widened to 32-bit ids, so entries for ids above 0xFFFF are never found from
// here.
int FontFNT::getKerningAmount(char16_t first, char16_t second) const
{
    return _configuration->getKerning(first, second);
}

std::vector<int> FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const
{
    outNumLetters = int(text.size());
    if (text.empty())
        return {};
    // Each entry holds the kerning between a unit and the one before it, so the first is 0. If (A,
    // V) is -2 and (V, A) is -1, "AVA" gives 0, -2, -1.
    std::vector<int> sizes(text.size(), 0);
    if (_configuration->getKerningCount() > 0) {
        for (size_t i = 1; i < text.size(); ++i)
            sizes[i] = getKerningAmount(text[i - 1], text[i]);
    }
    return sizes;
}

FontAtlas* FontFNT::createFontAtlas()
{
    if (_configuration->getFontDefs().empty() || _configuration->getCharacterSet().empty() ||
        _configuration->getCommonHeight() == 0)
        return nullptr;
    TextureCache* cache = SceneContext::getInstance()->getTextureCache();
    if (!cache)
        return nullptr;
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas)
        return nullptr;
    atlas->setCommonLineHeight(float(_configuration->getCommonHeight()));

    // The pages go in before the letters, because the validity check below asks the atlas for each
    // letter's page. Each keeps the id from the file as its slot, which is what textureID refers
    // to.
    for (const auto& page : _configuration->getPages()) {
        Texture2D* texture = cache->addImage(page.second);
        if (!texture) {
            log("FontFNT: cannot load the page image \"%s\"", page.second.c_str());
            atlas->release();
            return nullptr;
        }
        atlas->addTexture(texture, page.first);
    }

    // Only the rectangle is converted to points; offsets and the advance stay in pixels. At a
    // scale of 2, a glyph at x 64 with width 20 and an image offset of 10 pixels gets U = 32 + 5 =
    // 37 and a width of 10.
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    for (const BMFontDef& fontDef : _configuration->getFontDefs()) {
        FontLetterDefinition def;
        // The atlas is keyed by single UTF-16 units, so only the low 16 bits of the id are used.
        def.letter = char16_t(fontDef.charID & 0xFFFF);
        const Rect rect(fontDef.rect.origin.x / scale, fontDef.rect.origin.y / scale, fontDef.rect.size.width / scale,
                        fontDef.rect.size.height / scale);
        def.U = rect.origin.x + _imageOffset.x;
        def.V = rect.origin.y + _imageOffset.y;
        def.width = rect.size.width;
        def.height = rect.size.height;
        def.offsetX = fontDef.xOffset;
        def.offsetY = fontDef.yOffset;
        def.textureID = fontDef.page;
        // A letter on a page the file never named cannot be drawn.
        def.validDefinition = atlas->getTexture(fontDef.page) != nullptr;
        def.xAdvance = fontDef.xAdvance;
        atlas->addLetterDefinition(def);
    }
    return atlas;
}

} // namespace cc
