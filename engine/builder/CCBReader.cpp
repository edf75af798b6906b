#include "builder/CCBReader.h"

#include "2d/SceneContext.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Log.h"
#include "builder/CCBFile.h"
#include "builder/CCBKeyframe.h"
#include "builder/CCBMemberVariableAssigner.h"
#include "builder/CCBSequence.h"
#include "builder/CCBSequenceProperty.h"
#include "builder/NodeLoaderListener.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace ccb {

namespace {

float s_resolutionScale = 1.0f;

cc::Size windowSize()
{
    if (cc::SceneContext* context = cc::SceneContext::getInstance())
        return context->getWinSize();
    return cc::Size::ZERO;
}


} // namespace

void CCBReader::setResolutionScale(float scale)
{
    s_resolutionScale = scale;
}

float CCBReader::getResolutionScale()
{
    return s_resolutionScale;
}

CCBReader::CCBReader(NodeLoaderLibrary* nodeLoaderLibrary, CCBMemberVariableAssigner* memberVariableAssigner,
                     CCBSelectorResolver* selectorResolver, NodeLoaderListener* nodeLoaderListener)
    : _nodeLoaderLibrary(nodeLoaderLibrary)
    , _nodeLoaderListener(nodeLoaderListener)
    , _memberVariableAssigner(memberVariableAssigner)
    , _selectorResolver(selectorResolver)
{
}

CCBReader::CCBReader(CCBReader* other)
{
    (void)other;
}

CCBReader::CCBReader() = default;

CCBReader::~CCBReader()
{
    if (_owner)
        _owner->release();
    delete _animatedProps;
}

bool CCBReader::init()
{
    return true;
}

// ---------------------------------------------------------------------------
// The checked cursor

void CCBReader::setData(std::shared_ptr<cc::Data> data)
{
    _data = std::move(data);
    _bytes = _data ? _data->getBytes() : nullptr;
    _size = _data && _data->getSize() > 0 && _data->getSize() <= 0x7fffffff ? int(_data->getSize()) : 0;
    if (!_bytes)
        _size = 0;
    _currentByte = 0;
    _currentBit = 0;
    _failed = false;
}

void CCBReader::fail(const char* reason)
{
    if (!_failed && reason)
        cc::log("CCBReader: %s", reason);
    _failed = true;
}

int CCBReader::getBytesLeft() const
{
    return _failed ? 0 : _size - _currentByte;
}

bool CCBReader::need(int bytes)
{
    if (_failed)
        return false;
    if (bytes < 0 || _size - _currentByte < bytes) {
        cc::log("CCBReader: the document ends early (%d bytes wanted at offset %d of %d)", bytes, _currentByte,
                _size);
        _failed = true;
        return false;
    }
    return true;
}

unsigned char CCBReader::readByte()
{
    if (!need(1))
        return 0;
    return _bytes[_currentByte++];
}

bool CCBReader::readBool()
{
    return readByte() != 0;
}

int CCBReader::readInt(bool isSigned)
{
    if (_failed)
        return 0;
    // Elias gamma, least significant bit first: n zero bits, a one bit, then
    // the low n bits of the value, most significant first.
    auto takeBit = [this](bool& bit) {
        if (_currentByte >= _size)
            return false;
        bit = (_bytes[_currentByte] >> _currentBit) & 1;
        if (++_currentBit >= 8) {
            _currentBit = 0;
            ++_currentByte;
        }
        return true;
    };
    auto truncated = [this]() {
        cc::log("CCBReader: an integer runs past the end of the document (offset %d of %d)", _currentByte, _size);
        _failed = true;
        return 0;
    };

    int zeros = 0;
    bool bit = false;
    for (;;) {
        if (!takeBit(bit))
            return truncated();
        if (bit)
            break;
        if (++zeros > 31) {
            cc::log("CCBReader: an integer's zero run exceeds 31 bits at offset %d", _currentByte);
            _failed = true;
            return 0;
        }
    }
    uint32_t current = 0;
    for (int i = zeros - 1; i >= 0; --i) {
        if (!takeBit(bit))
            return truncated();
        if (bit)
            current |= uint32_t(1) << i;
    }
    const uint32_t value = current | (uint32_t(1) << zeros);
    if (_currentBit != 0) {
        _currentBit = 0;
        ++_currentByte;
    }
    if (isSigned) {
        // Odd codes are positive, even codes negative.
        const int64_t half = int64_t(value / 2);
        return int(value % 2 ? half : -half);
    }
    return int(value - 1);
}

float CCBReader::readFloat()
{
    const unsigned char type = readByte();
    switch (type) {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return -1.0f;
    case 3:
        return 0.5f;
    case 4:
        return float(readInt(true));
    default: {
        if (!need(4))
            return 0.0f;
        const unsigned char* p = _bytes + _currentByte;
        const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        _currentByte += 4;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    }
}

std::string CCBReader::readUTF8()
{
    const int high = readByte();
    const int low = readByte();
    const int length = high << 8 | low;
    if (!need(length))
        return std::string();
    const char* start = reinterpret_cast<const char*>(_bytes + _currentByte);
    const void* zero = std::memchr(start, 0, size_t(length));
    std::string text(start, zero ? size_t(static_cast<const char*>(zero) - start) : size_t(length));
    _currentByte += length;
    return text;
}

std::string CCBReader::readCachedString()
{
    const int index = readInt(false);
    if (_failed)
        return std::string();
    if (index < 0 || size_t(index) >= _stringCache.size()) {
        cc::log("CCBReader: string index %d outside the table of %d strings", index, int(_stringCache.size()));
        _failed = true;
        return std::string();
    }
    return _stringCache[size_t(index)];
}

int CCBReader::readCount()
{
    const int count = readInt(false);
    if (_failed)
        return 0;
    if (count < 0 || count > _size - _currentByte) {
        cc::log("CCBReader: a count of %u exceeds the %d bytes left", unsigned(count), _size - _currentByte);
        _failed = true;
        return 0;
    }
    return count;
}

cc::SpriteFrame* CCBReader::getSpriteFrame(const std::string& sheetName, const std::string& frameName)
{
    if (sheetName.empty()) {
        cc::TextureCache* textures = cc::SceneContext::getInstance()
                                         ? cc::SceneContext::getInstance()->getTextureCache()
                                         : nullptr;
        cc::Texture2D* texture = textures ? textures->addImage(_ccbRootPath + frameName) : nullptr;
        if (!texture)
            return nullptr;
        const cc::Size size = texture->getContentSize();
        return cc::SpriteFrame::createWithTexture(texture, cc::Rect(0, 0, size.width, size.height));
    }
    cc::SpriteFrameCache* frames = cc::SpriteFrameCache::getInstance();
    const std::string sheetPath = _ccbRootPath + sheetName;
    if (_loadedSpriteSheets.find(sheetPath) == _loadedSpriteSheets.end()) {
        frames->addSpriteFramesWithFile(sheetPath);
        _loadedSpriteSheets.insert(sheetPath);
    }
    return frames->getSpriteFrameByName(frameName);
}

// ---------------------------------------------------------------------------
// Outlet and callback lists

void CCBReader::addOwnerOutletName(const std::string& name)
{
    _ownerOutletNames.push_back(name);
}

void CCBReader::addOwnerOutletNode(cc::Node* node)
{
    if (node)
        _ownerOutletNodes.pushBack(node);
}

cc::ValueVector CCBReader::getOwnerOutletNames() const
{
    cc::ValueVector names;
    names.reserve(_ownerOutletNames.size());
    for (const std::string& name : _ownerOutletNames)
        names.emplace_back(name);
    return names;
}

void CCBReader::addOwnerCallbackName(const std::string& name)
{
    _ownerCallbackNames.push_back(name);
}

void CCBReader::addOwnerCallbackNode(cc::Node* node)
{
    if (node)
        _ownerCallbackNodes.pushBack(node);
}

void CCBReader::addOwnerCallbackControlEvents(int controlEvents)
{
    _ownerCallbackControlEvents.emplace_back(controlEvents);
}

cc::ValueVector CCBReader::getOwnerCallbackNames() const
{
    cc::ValueVector names;
    names.reserve(_ownerCallbackNames.size());
    for (const std::string& name : _ownerCallbackNames)
        names.emplace_back(name);
    return names;
}

// ---------------------------------------------------------------------------
// Path helpers

bool CCBReader::endsWith(const char* text, const char* suffix)
{
    if (!text || !suffix)
        return false;
    const size_t textLength = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    if (suffixLength > textLength)
        return false;
    return std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

std::string CCBReader::lastPathComponent(const char* path)
{
    if (!path)
        return std::string();
    const std::string text = path;
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string CCBReader::deletePathExtension(const char* path)
{
    if (!path)
        return std::string();
    const std::string text = path;
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

} // namespace ccb
