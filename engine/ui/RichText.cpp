#include "ui/RichText.h"

#include "2d/text/Label.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "base/StringUtils.h"
#include "math/NumberRange.h"
#include "platform/FileUtils.h"
#include "ui/UIHelper.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cc::ui {

// ---- elements ----

bool RichElement::init(int tag, const Color3B& color, uint8_t opacity)
{
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize)
{
    return createWith<RichElementText>(
        [&](RichElementText* e) { return e->init(tag, color, opacity, text, fontName, fontSize); });
}

bool RichElementText::init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize)
{
    RichElement::init(tag, color, opacity);
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    return true;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity,
                                           const std::string& filePath)
{
    return createWith<RichElementImage>([&](RichElementImage* e) { return e->init(tag, color, opacity, filePath); });
}

bool RichElementImage::init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath)
{
    RichElement::init(tag, color, opacity);
    _filePath = filePath;
    return true;
}

RichElementCustomNode::~RichElementCustomNode()
{
    if (_customNode)
        _customNode->release();
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity,
                                                     Node* customNode)
{
    return createWith<RichElementCustomNode>(
        [&](RichElementCustomNode* e) { return e->init(tag, color, opacity, customNode); });
}

bool RichElementCustomNode::init(int tag, const Color3B& color, uint8_t opacity, Node* customNode)
{
    RichElement::init(tag, color, opacity);
    if (customNode)
        customNode->retain();
    if (_customNode)
        _customNode->release();
    _customNode = customNode;
    return true;
}

// ---- rich text ----

RichText::RichText() = default;

RichText::~RichText()
{
    _richElements.clear();
    _elementRenders.clear();
}

RichText* RichText::create()
{
    return createWith<RichText>([](RichText* w) { return w->init(); });
}

Ref* RichText::createInstance() { return create(); }

bool RichText::init() { return Widget::init(); }

std::string RichText::getDescription() const { return "RichText"; }

void RichText::createRenderers()
{
    _elementRenderersContainer = Node::create();
    _elementRenderersContainer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_elementRenderersContainer, 0, -1);
}

void RichText::setAnchorPoint(const Vec2& point)
{
    Widget::setAnchorPoint(point);
    if (_elementRenderersContainer)
        _elementRenderersContainer->setAnchorPoint(point);
}

Size RichText::getVirtualRendererSize() const
{
    return _elementRenderersContainer ? _elementRenderersContainer->getContentSize() : Size::ZERO;
}

void RichText::ignoreContentAdaptWithSize(bool ignore)
{
    if (_ignoreSize == ignore)
        return;
    _formatTextDirty = true;
    Widget::ignoreContentAdaptWithSize(ignore);
}

// The plain steps trust the index; one outside the list is ignored here
// instead of reaching past it.
void RichText::insertElement(RichElement* element, int index)
{
    if (!element || index < 0 || index > _richElements.size())
        return;
    _richElements.insert(index, element);
    _formatTextDirty = true;
}

void RichText::pushBackElement(RichElement* element)
{
    if (!element)
        return;
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index)
{
    if (index < 0 || index >= _richElements.size())
        return;
    _richElements.erase(index);
    _formatTextDirty = true;
}

void RichText::removeElement(RichElement* element)
{
    if (!element || !_richElements.contains(element))
        return;
    _richElements.eraseObject(element);
    _formatTextDirty = true;
}

void RichText::adaptRenderers() { formatText(); }

Label* RichText::makeLabel(const std::string& text, const std::string& fontName, float fontSize)
{
    // Labels take whole font sizes: a size no int holds (NaN, an infinity,
    // beyond the range) makes no label rather than an undefined conversion.
    int wholeSize = 0;
    if (!truncateToInt(double(fontSize), &wholeSize))
        return nullptr;
    if (FileUtils::getInstance()->isFileExist(fontName))
        return Label::createWithTTF(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
    return Label::createWithSystemFont(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
}

void RichText::addNewLine()
{
    _leftSpaceWidth = _customSize.width;
    _elementRenders.emplace_back();
}

namespace {

// The node in the element's colour and opacity.
Node* tinted(Node* node, const Color3B& color, uint8_t opacity)
{
    node->setColor(color);
    node->setOpacity(opacity);
    return node;
}

} // namespace

void RichText::pushToContainer(Node* renderer)
{
    if (_elementRenders.empty())
        addNewLine();
    _elementRenders.back().pushBack(renderer);
}

void RichText::formatText()
{
    if (!_formatTextDirty)
        return;
    _elementRenderersContainer->removeAllChildren();
    _elementRenders.clear();
    const bool ignore = _ignoreSize;
    addNewLine();
    // A snapshot: making a renderer runs no program code, but the elements
    // stay alive for the whole pass whatever happens to the list.
    const Vector<RichElement*> elements = _richElements;
    for (RichElement* element : elements) {
        const Color3B& color = element->getColor();
        const uint8_t opacity = element->getOpacity();
        switch (element->getType()) {
        case RichElement::Type::TEXT: {
            auto* text = static_cast<RichElementText*>(element);
            if (ignore) {
                if (Label* label = makeLabel(text->getText(), text->getFontName(), text->getFontSize())) {
                    pushToContainer(tinted(label, color, opacity));
                }
            } else {
                handleTextRenderer(text->getText(), text->getFontName(), text->getFontSize(), color, opacity);
            }
            break;
        }
        case RichElement::Type::IMAGE: {
            auto* image = static_cast<RichElementImage*>(element);
            Sprite* sprite = Sprite::create(image->getFilePath());
            if (!sprite)
                break;
            if (ignore) {
                pushToContainer(tinted(sprite, color, opacity));
            } else {
                handleNodeRenderer(sprite);
            }
            break;
        }
        case RichElement::Type::CUSTOM: {
            Node* node = static_cast<RichElementCustomNode*>(element)->getCustomNode();
            if (!node)
                break;
            if (ignore) {
                pushToContainer(tinted(node, color, opacity));
            } else {
                handleNodeRenderer(node);
            }
            break;
        }
        default:
            break;
        }
    }
    formatRenderers();
    _formatTextDirty = false;
}

void RichText::handleNodeRenderer(Node* renderer)
{
    const float width = renderer->getContentSize().width;
    _leftSpaceWidth -= width;
    if (_leftSpaceWidth < 0.0f) {
        addNewLine();
        pushToContainer(renderer);
        _leftSpaceWidth -= width;
    } else {
        pushToContainer(renderer);
    }
}

namespace {

// How many times longer than the first leading piece too wide for the line
// a rest may be and still be measured whole for the proportional cut.
constexpr size_t kProportionalReach = 64;

// Byte offsets of the code points of `text` and its end, when it is whole
// UTF-8 that the code point count and the cut agree on (no NUL, no damaged
// or cut-short sequence); empty otherwise.
std::vector<size_t> codePointStarts(const std::string& text)
{
    std::vector<size_t> starts;
    const long count = StringUtils::getCharacterCountInUTF8String(text);
    if (count <= 0 || std::strlen(text.c_str()) != text.size())
        return starts;
    starts.reserve(size_t(count) + 1);
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || n > text.size() - at)
            return {};
        starts.push_back(at);
        at += n;
    }
    if (starts.size() != size_t(count))
        return {};
    starts.push_back(text.size());
    return starts;
}

} // namespace

void RichText::handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                                  const Color3B& color, uint8_t opacity)
{
    // Each pass either places the rest of the run, or places a leading piece
    // and moves to a new line; a fresh line always takes at least one code
    // point, so the run is used up within one pass per code point.
    //
    // Every pass has its own autorelease pool: the labels it makes and does
    // not place (the trial labels) go when it ends, instead of living until
    // the frame ends.
    //
    // The cut in proportion needs the width of the whole rest, a label of
    // all of it; a line too narrow for even the run's first character would
    // pay that for the one code point it takes, one pass per code point. So
    // a fresh line first measures only the run's leading characters: when
    // the first one that shows is wider than the line, no character fits and
    // the line takes the first code point alone, at the cost of what it
    // places. (The proportional cut would also take one code point there,
    // except when the rest is on average narrower than a line that cannot
    // hold its first character: such a line still takes one code point.)
    const std::vector<size_t> starts = codePointStarts(text);
    const size_t total = starts.empty() ? 0 : starts.size() - 1;
    size_t at = 0; // the rest's first code point, when the starts are known
    std::string rest = text;
    bool narrowLines = false; // the last line was searched by leading pieces
    for (;;) {
        AutoreleasePool pass("rich text line");
        const bool fresh = _elementRenders.back().empty();
        if (fresh && total - at > 1) {
            auto prefix = [&](size_t count) {
                return makeLabel(text.substr(starts[at], starts[at + count] - starts[at]), fontName, fontSize);
            };
            Label* head = prefix(1);
            if (head) {
                // The shortest leading piece that shows something: the first
                // code points may have no width (zero-width marks, or spaces
                // in a system-font bitmap), found by doubling, then halving.
                float shown = head->getContentSize().width;
                if (shown <= 0.0f) {
                    size_t none = 1; // a prefix known to show nothing
                    size_t some = 0; // one known to show something
                    for (size_t count = 2;; count *= 2) {
                        const size_t n = std::min(count, total - at);
                        Label* piece = prefix(n);
                        if (!piece)
                            break;
                        if (piece->getContentSize().width > 0.0f) {
                            some = n;
                            shown = piece->getContentSize().width;
                            break;
                        }
                        none = n;
                        if (n == total - at)
                            break;
                    }
                    while (some > none + 1) {
                        const size_t mid = none + (some - none) / 2;
                        Label* piece = prefix(mid);
                        if (!piece)
                            break;
                        if (piece->getContentSize().width > 0.0f) {
                            some = mid;
                            shown = piece->getContentSize().width;
                        } else {
                            none = mid;
                        }
                    }
                }
                if (shown > 0.0f && shown > _leftSpaceWidth) {
                    pushToContainer(tinted(head, color, opacity));
                    ++at;
                    addNewLine();
                    continue;
                }
            }
        }
        // A rest far longer than the line can hold: measuring all of it for
        // every line makes a long run in a narrow column cost the square of
        // its length. While the rest is within kProportionalReach times the
        // first leading piece of 1, 2, 4, ... code points too wide for the
        // line, the proportional cut below runs as before, at a cost in
        // proportion to what the line takes. Beyond that the line takes the
        // longest leading piece that fits, found by halves (at least one
        // code point on a fresh line), which is what the proportional cut
        // estimates from the rest's mean width.
        //
        // `reach` is the longest such piece that still leaves the rest
        // beyond reach: when it fits, the proportional cut runs, so an
        // ordinary line pays one measure of a 64th of the rest. After a line
        // that was searched, the next ones search from one code point up.
        if (total - at > 1) {
            const size_t remaining = total - at;
            auto prefix = [&](size_t count) {
                return makeLabel(text.substr(starts[at], starts[at + count] - starts[at]), fontName, fontSize);
            };
            size_t reach = 0;
            for (size_t n = 1; n < remaining && n * kProportionalReach < remaining; n *= 2)
                reach = n;
            bool measured = true;
            bool search = reach > 0 && narrowLines;
            if (reach > 0 && !narrowLines) {
                // A piece of width 0 may be one that could not be measured
                // whole (a system-font bitmap too large): the search decides.
                if (Label* top = prefix(reach)) {
                    const float w = top->getContentSize().width;
                    search = w > _leftSpaceWidth || w <= 0.0f;
                } else {
                    measured = false;
                }
            }
            size_t fits = 0;
            Label* fitting = nullptr;
            size_t over = 0;
            // A longer piece that measures nothing after a shorter one showed
            // something could not be measured whole: it counts as too wide.
            auto tooWide = [&](Label* piece) {
                const float w = piece->getContentSize().width;
                return w > _leftSpaceWidth ||
                       (w <= 0.0f && fitting && fitting->getContentSize().width > 0.0f);
            };
            if (search && measured) {
                for (size_t n = 1; n <= reach; n *= 2) {
                    Label* piece = prefix(n);
                    if (!piece) {
                        measured = false;
                        break;
                    }
                    if (tooWide(piece)) {
                        over = n;
                        break;
                    }
                    fits = n;
                    fitting = piece;
                }
            }
            narrowLines = search && measured && over > 0;
            if (narrowLines) {
                while (measured && over - fits > 1) {
                    const size_t mid = fits + (over - fits) / 2;
                    Label* piece = prefix(mid);
                    if (!piece)
                        measured = false;
                    else if (tooWide(piece))
                        over = mid;
                    else {
                        fits = mid;
                        fitting = piece;
                    }
                }
                if (measured) {
                    if (fits == 0 && fresh) {
                        fits = 1;
                        fitting = prefix(1);
                        if (!fitting)
                            return;
                    }
                    if (fitting)
                        pushToContainer(tinted(fitting, color, opacity));
                    at += fits;
                    addNewLine();
                    continue;
                }
                narrowLines = false;
            }
        }
        if (total > 0)
            rest.assign(text, starts[at], std::string::npos);

        Label* label = makeLabel(rest, fontName, fontSize);
        if (!label)
            return;
        const float width = label->getContentSize().width;
        const long count = StringUtils::getCharacterCountInUTF8String(rest);
        // A system-font rest too large for one text bitmap makes an empty
        // label of width 0, which would "fit" anywhere and show nothing. A
        // rest is at least as wide as its first code point: when that one has
        // width, the rest could not be measured whole, so its two halves are
        // laid out in turn, each from where the other left off.
        if (width <= 0.0f && count > 1) {
            const std::string head = Helper::getSubStringOfUTF8String(rest, 0, 1);
            Label* first = head.empty() ? nullptr : makeLabel(head, fontName, fontSize);
            if (first && first->getContentSize().width > 0.0f) {
                const size_t half = size_t(count / 2);
                handleTextRenderer(Helper::getSubStringOfUTF8String(rest, 0, half), fontName, fontSize, color, opacity);
                handleTextRenderer(Helper::getSubStringOfUTF8String(rest, half, std::string::npos), fontName, fontSize,
                                   color, opacity);
                return;
            }
        }
        const float left = _leftSpaceWidth - width;
        if (left >= 0.0f || (fresh && count <= 0)) {
            _leftSpaceWidth = left;
            pushToContainer(tinted(label, color, opacity));
            return;
        }
        _leftSpaceWidth = left;
        // The share of the code points in proportion to the width that
        // fitted, clamped to [0, count] in float before the conversion: the
        // left space can already be negative (after an over-wide image) and
        // the width can be 0.
        const float share = float(count) * (left / width + 1.0f);
        long k = 0;
        if (share >= float(count))
            k = count;
        else if (share > 0.0f)
            k = long(share);
        // The plain split may give 0 here too; on a fresh line that starts
        // new lines forever when one code point is wider than the line.
        if (k < 1 && fresh)
            k = 1;
        if (k >= 1) {
            const std::string head = Helper::getSubStringOfUTF8String(rest, 0, size_t(k));
            if (Label* piece = makeLabel(head, fontName, fontSize)) {
                pushToContainer(tinted(piece, color, opacity));
            }
        }
        if (k >= count)
            return;
        if (total > 0)
            at += size_t(k);
        else
            rest = Helper::getSubStringOfUTF8String(rest, size_t(k), std::string::npos);
        if (rest.empty())
            return;
        addNewLine();
    }
}

void RichText::formatRenderers()
{
    if (_ignoreSize) {
        float width = 0.0f;
        float height = 0.0f;
        for (Node* renderer : _elementRenders.front()) {
            const Size& size = renderer->getContentSize();
            renderer->setAnchorPoint(Vec2::ZERO);
            renderer->setPosition(width, 0.0f);
            _elementRenderersContainer->addChild(renderer, 1);
            width += size.width;
            height = std::max(height, size.height);
        }
        _elementRenderersContainer->setContentSize(Size(width, height));
    } else {
        std::vector<float> lineHeights(_elementRenders.size(), 0.0f);
        for (size_t i = 0; i < _elementRenders.size(); ++i) {
            for (Node* renderer : _elementRenders[i])
                lineHeights[i] = std::max(lineHeights[i], renderer->getContentSize().height);
        }
        float y = _customSize.height;
        for (size_t i = 0; i < _elementRenders.size(); ++i) {
            y -= lineHeights[i] + _verticalSpace;
            float x = 0.0f;
            for (Node* renderer : _elementRenders[i]) {
                renderer->setAnchorPoint(Vec2::ZERO);
                renderer->setPosition(x, y);
                _elementRenderersContainer->addChild(renderer, 1);
                x += renderer->getContentSize().width;
            }
        }
        _elementRenderersContainer->setContentSize(_contentSize);
    }
    _elementRenders.clear();

    const Size size = _ignoreSize ? _elementRenderersContainer->getContentSize() : _customSize;
    updateContentSizeForRenderer(size);
    _elementRenderersContainer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

} // namespace cc::ui
