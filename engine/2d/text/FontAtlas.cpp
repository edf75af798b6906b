/*
 * Packs glyphs into fixed-size texture pages and records where each letter lies. For a FreeType
 * font, prepareLetterDefinitions renders missing letters into one CPU page buffer, left to right
 * in rows, and uploads the touched rows; a full page is uploaded and the buffer is cleared for the
 * next one. The current page, its pen position and the row height carry over between calls, so
 * later text continues where earlier text stopped. Other fonts get no buffer, and their letters
 * and textures come in through addLetterDefinition and addTexture.
 */
#include "2d/text/FontAtlas.h"

#include "2d/text/Font.h"
#include "2d/text/FontFreeType.h"
#include "2d/SceneContext.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "math/Geometry.h"
#include "renderer/Texture2D.h"

#include <algorithm>
#include <cstring>

namespace cc {

namespace {

float contentScale()
{
    return SceneContext::getInstance()->getContentScaleFactor();
}

} // namespace

FontAtlas::FontAtlas(Font& theFont) : _font(&theFont)
{
    _font->retain();
    _letterDefinitions.max_load_factor(1.0f);
    _atlasTextures.max_load_factor(1.0f);

    _fontFreeType = dynamic_cast<FontFreeType*>(_font);
    if (!_fontFreeType)
        return;

    _commonLineHeight = float(_fontFreeType->getLineHeight());
    _fontAscender = _fontFreeType->getAscender();
    // The padding is the total for both sides of a glyph, which is why prepareLetterDefinitions
    // shifts offsets by half of it.
    if (_fontFreeType->isDistanceFieldEnabled())
        _letterPadding = float(2 * FontFreeType::DistanceMapSpread);
    const bool outlined = _fontFreeType->getOutlineSize() > 0;
    // An outlined glyph needs two channels per pixel, matching the AI88 pages; a plain one needs
    // only alpha.
    _bytesPerPixel = outlined ? 2 : 1;
    if (outlined)
        _commonLineHeight += 2 * _fontFreeType->getOutlineSize();
    _pageBuffer.assign(size_t(CacheTextureWidth) * CacheTextureHeight * size_t(_bytesPerPixel), 0);
    _currentRowHeight = _commonLineHeight;

    auto* texture = new Texture2D();
    texture->initWithData(_pageBuffer.data(), ssize_t(_pageBuffer.size()),
                          outlined ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8, CacheTextureWidth,
                          CacheTextureHeight, Size(float(CacheTextureWidth), float(CacheTextureHeight)));
    addTexture(texture, 0);
    // addTexture has taken its own reference, so dropping the one from new leaves the atlas as the
    // page's holder.
    texture->release();
}

FontAtlas::~FontAtlas()
{
    _font->release();
    for (auto& page : _atlasTextures)
        page.second->release();
    _atlasTextures.clear();
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition)
{
    _letterDefinitions[letterDefinition.letter] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letterCharUTF16, FontLetterDefinition& outDefinition) const
{
    auto it = _letterDefinitions.find(letterCharUTF16);
    if (it != _letterDefinitions.end()) {
        outDefinition = it->second;
        return true;
    }
    // Only the flag is written for an unknown letter; the other fields keep what the caller had in
    // them.
    outDefinition.validDefinition = false;
    return false;
}

void FontAtlas::addTexture(Texture2D* texture, int slot)
{
    if (!texture)
        return;
    // Retained before the old texture is released, so storing the same texture in its slot again
    // cannot destroy it.
    texture->retain();
    // A page stored again usually just overwrites the slot; the texture it held is released, not leaked.
    auto it = _atlasTextures.find(slot);
    if (it != _atlasTextures.end()) {
        it->second->release();
        it->second = texture;
    } else {
        _atlasTextures[slot] = texture;
    }
}

Texture2D* FontAtlas::getTexture(int slot) const
{
    auto it = _atlasTextures.find(slot);
    return it == _atlasTextures.end() ? nullptr : it->second;
}

void FontAtlas::uploadRows(int fromRow, int toRow)
{
    // Clamped because the last row's height can reach past the bottom of the page.
    fromRow = std::clamp(fromRow, 0, CacheTextureHeight);
    toRow = std::clamp(toRow, 0, CacheTextureHeight);
    Texture2D* page = getTexture(_currentPage);
    if (!page || toRow <= fromRow)
        return;
    // Rows are uploaded at full width, so the source is one contiguous piece of the buffer
    // starting fromRow * width * bytes per pixel in.
    page->updateWithData(_pageBuffer.data() + size_t(fromRow) * CacheTextureWidth * size_t(_bytesPerPixel), 0, fromRow,
                         CacheTextureWidth, toRow - fromRow);
}

void FontAtlas::openNewPage()
{
    // The buffer is shared by all pages in turn, so the finished page must be uploaded before this
    // call erases it.
    std::fill(_pageBuffer.begin(), _pageBuffer.end(), 0);
    _currentPageOrigX = 0;
    _currentPageOrigY = 0;
    _currentRowHeight = _commonLineHeight;
    _currentPage++;
    auto* texture = new Texture2D();
    texture->setAntiAliasTexParameters();
    texture->initWithData(_pageBuffer.data(), ssize_t(_pageBuffer.size()),
                          _bytesPerPixel == 2 ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8,
                          CacheTextureWidth, CacheTextureHeight,
                          Size(float(CacheTextureWidth), float(CacheTextureHeight)));
    addTexture(texture, _currentPage);
    texture->release();
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16String)
{
    if (!_fontFreeType)
        return false;

    const float halfPadding = _letterPadding / 2;
    const float bottom = float(int(_commonLineHeight - float(_fontAscender)));
    const float scale = contentScale();
    // The current row may already hold glyphs from an earlier call; uploading from its top
    // includes them unchanged, as they are still in the buffer.
    int startRow = int(_currentPageOrigY);
    bool added = false;

    for (char16_t ch : utf16String) {
        // Blank and invalid letters are stored too, so they are not asked for again, and a letter
        // repeated in the text is rendered once.
        if (_letterDefinitions.count(ch))
            continue;
        added = true;

        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int xAdvance = 0;
        const unsigned char* bitmap = _fontFreeType->getGlyphBitmap(ch, bitmapWidth, bitmapHeight, rect, xAdvance);

        FontLetterDefinition def;
        def.letter = ch;
        def.xAdvance = xAdvance;

        // The box is usually the metrics rectangle plus padding; the rendered bitmap can be a pixel or two
        // larger, so the larger of the two is reserved to keep neighbours from overwriting each other.
        const float glyphWidth = std::max(rect.size.width, float(bitmapWidth)) + _letterPadding;
        const float glyphHeight = std::max(rect.size.height, float(bitmapHeight)) + _letterPadding;
        const bool fits = glyphWidth <= CacheTextureWidth && glyphHeight <= CacheTextureHeight;
        // A glyph larger than a page would be written past the buffer; it is kept as an advance-only letter.
        if (bitmap && !fits) {
            log("FontAtlas: the glyph of U+%04X (%g x %g pixels) is larger than a page; drawn as a blank", unsigned(ch),
                double(glyphWidth), double(glyphHeight));
            _fontFreeType->releaseGlyphBitmap(bitmap);
            bitmap = nullptr;
        }

        if (bitmap) {
            def.validDefinition = true;
            def.width = glyphWidth;
            def.height = glyphHeight;
            def.offsetX = rect.origin.x + halfPadding;
            def.offsetY = float(_fontAscender) + rect.origin.y - halfPadding;
            // The space left between the glyph's bottom and the line's. With line height 40,
            // ascender 30, no padding, height 20 and origin y -18, offsetY is 12 and clipBottom is
            // 10 - (20 - 18) = 8, which matches 40 - 12 - 20.
            def.clipBottom = int(bottom - (def.height + rect.origin.y + halfPadding));

            // Rows are usually one line height tall and a page is checked only after a wrap; here a row grows
            // to its tallest glyph (taller glyphs would overlap the next row), and an empty page is never left.
            if (_currentPageOrigX + glyphWidth > CacheTextureWidth) {
                _currentPageOrigY += _currentRowHeight;
                _currentPageOrigX = 0;
                _currentRowHeight = _commonLineHeight;
            }
            const bool pageEmpty = _currentPageOrigX == 0 && _currentPageOrigY == 0;
            if (!pageEmpty && _currentPageOrigY + std::max(_currentRowHeight, glyphHeight) >= CacheTextureHeight) {
                // The finished page goes up from the first row touched in this call; the new page
                // is then touched from row 0.
                uploadRows(startRow, CacheTextureHeight);
                openNewPage();
                startRow = 0;
            }
            _currentRowHeight = std::max(_currentRowHeight, glyphHeight);

            _fontFreeType->renderCharAt(_pageBuffer.data(), int(_currentPageOrigX), int(_currentPageOrigY), bitmap,
                                        bitmapWidth, bitmapHeight, int(glyphWidth), int(glyphHeight));

            def.U = _currentPageOrigX;
            def.V = _currentPageOrigY;
            def.textureID = _currentPage;
            // One spare pixel separates neighbours, so that filtering does not pick up the next
            // glyph's edge.
            _currentPageOrigX += glyphWidth + 1;
            // Position and size go from pixels to points, while the offsets, advance and
            // clipBottom stay as computed.
            def.U /= scale;
            def.V /= scale;
            def.width /= scale;
            def.height /= scale;
        } else {
            // A letter with an advance but no bitmap, such as a space, is still valid and just
            // moves the pen; with neither, it is marked invalid.
            def.validDefinition = xAdvance != 0;
            _currentPageOrigX += 1;
        }
        _letterDefinitions[ch] = def;
    }

    if (added)
        uploadRows(startRow, int(_currentPageOrigY + std::max(_currentRowHeight, _commonLineHeight)));
    return true;
}

void FontAtlas::purgeTexturesAtlas()
{
    // With a single page there is nothing to give back, so its letters stay as they are.
    if (!_fontFreeType || _atlasTextures.size() < 2)
        return;
    Texture2D* first = getTexture(0);
    for (auto& page : _atlasTextures) {
        if (page.second != first)
            page.second->release();
    }
    _atlasTextures.clear();
    if (first)
        _atlasTextures[0] = first;
    // The definitions point into the dropped pages and at positions about to be reused, so all of
    // them go and letters are rendered again on demand.
    _letterDefinitions.clear();
    std::fill(_pageBuffer.begin(), _pageBuffer.end(), 0);
    _currentPage = 0;
    _currentPageOrigX = 0;
    _currentPageOrigY = 0;
    _currentRowHeight = _commonLineHeight;
    // Raised before the event is sent, so listeners already see the new generation.
    _purgeGeneration++;

    // A listener may release the last outside reference to this atlas; the extra one keeps it
    // alive until the dispatch is over.
    retain();
    if (EventDispatcher* dispatcher = SceneContext::getInstance()->getEventDispatcher())
        dispatcher->dispatchCustomEvent("__cc_FontAtlasPurgeTextures", this);
    release();
}

} // namespace cc
