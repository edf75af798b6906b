/*
 * Turns the bytes of a builder document into a node tree with its animation data. One cursor moves
 * through header, string table, sequences and then node records, depth first. A read that goes
 * wrong sets a lasting failure flag; later reads yield zero or empty values until the callers
 * check the flag and give up. A nested document gets its own reader, which shares the document
 * chain and the map of managers with the outer one. Managers are attached to their root nodes only
 * once the whole tree is read.
 */
#include "builder/CCBReader.h"

#include "2d/SceneContext.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Log.h"
#include "builder/CCBAnimationManager.h"
#include "builder/CCBFile.h"
#include "builder/CCBKeyframe.h"
#include "builder/CCBMemberVariableAssigner.h"
#include "builder/CCBSequence.h"
#include "builder/CCBSequenceProperty.h"
#include "builder/NodeLoader.h"
#include "builder/NodeLoaderLibrary.h"
#include "builder/NodeLoaderListener.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace ccb {

namespace {

// One value for the whole process, not one per reader; it is 1 until setResolutionScale() is
// called.
float s_resolutionScale = 1.0f;

cc::Size windowSize()
{
    if (cc::SceneContext* context = cc::SceneContext::getInstance())
        return context->getWinSize();
    return cc::Size::ZERO;
}

// Clears the user object of a node and of every descendant (the extra
// property name lists the loaders leave there).
void clearUserObjects(cc::Node* node)
{
    node->setUserObject(nullptr);
    for (cc::Node* child : node->getChildren())
        clearUserObjects(child);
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

// Only the library is retained. The assigner, the resolver and the listener are kept as plain
// pointers, so they must outlive the reading.
CCBReader::CCBReader(NodeLoaderLibrary* nodeLoaderLibrary, CCBMemberVariableAssigner* memberVariableAssigner,
                     CCBSelectorResolver* selectorResolver, NodeLoaderListener* nodeLoaderListener)
    : _nodeLoaderLibrary(nodeLoaderLibrary)
    , _nodeLoaderListener(nodeLoaderListener)
    , _memberVariableAssigner(memberVariableAssigner)
    , _selectorResolver(selectorResolver)
{
    if (_nodeLoaderLibrary)
        _nodeLoaderLibrary->retain();
    init();
}

// Prepares a reader for a nested document. It takes over the library, the helpers, the root path
// and a copy of the set of sheets loaded so far, but not the owner or the outlet lists, and init()
// gives it an animation manager of its own.
CCBReader::CCBReader(CCBReader* other)
{
    if (other) {
        _nodeLoaderLibrary = other->_nodeLoaderLibrary;
        if (_nodeLoaderLibrary)
            _nodeLoaderLibrary->retain();
        _memberVariableAssigner = other->_memberVariableAssigner;
        _selectorResolver = other->_selectorResolver;
        _nodeLoaderListener = other->_nodeLoaderListener;
        _ccbRootPath = other->_ccbRootPath;
        _loadedSpriteSheets = other->_loadedSpriteSheets;
    }
    init();
}

CCBReader::CCBReader()
{
    init();
}

CCBReader::~CCBReader()
{
    if (_owner)
        _owner->release();
    if (_nodeLoaderLibrary)
        _nodeLoaderLibrary->release();
    _stringCache.clear();
    _ownerOutletNames.clear();
    _ownerOutletNodes.clear();
    _ownerCallbackNames.clear();
    _ownerCallbackNodes.clear();
    _ownerCallbackControlEvents.clear();
    // Retained one by one in readNodeGraphFromData(), so released the same way here.
    for (CCBAnimationManager* manager : _animationManagersForNodes)
        manager->release();
    delete _animatedProps;
    setAnimationManager(nullptr);
}

// Gives the reader a fresh manager sized to the window. If allocation fails, the manager held
// before stays in place and the result is false.
bool CCBReader::init()
{
    auto* manager = new (std::nothrow) CCBAnimationManager();
    if (!manager)
        return false;
    manager->autorelease();
    setAnimationManager(manager);
    manager->setRootContainerSize(windowSize());
    return true;
}

void CCBReader::setAnimationManager(CCBAnimationManager* manager)
{
    // Retained before the release below, so setting the manager already held cannot free it.
    if (manager)
        manager->retain();
    if (_animationManager)
        _animationManager->release();
    _animationManager = manager;
}

// ---------------------------------------------------------------------------
// Entry points

cc::Node* CCBReader::readNodeGraphFromFile(const char* fileName, cc::Ref* owner)
{
    return readNodeGraphFromFile(fileName, owner, windowSize());
}

// Adds a missing extension ("menu" becomes "menu.ccbi") and keeps the path on the document chain
// while the bytes are read, so that a nested document naming the same file is caught.
cc::Node* CCBReader::readNodeGraphFromFile(const char* fileName, cc::Ref* owner, const cc::Size& parentSize)
{
    if (!fileName || !*fileName)
        return nullptr;
    std::string name = fileName;
    if (!endsWith(name.c_str(), ".ccbi"))
        name += ".ccbi";

    cc::FileUtils* files = cc::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(name);
    auto data = std::make_shared<cc::Data>(files->getDataFromFile(path));
    if (!_documentChain)
        _documentChain = std::make_shared<std::vector<std::string>>();
    _documentChain->push_back(path);
    cc::Node* root = readNodeGraphFromData(data, owner, parentSize);
    _documentChain->pop_back();
    return root;
}

// Reads an outermost document: takes the data and owner, builds the tree, starts the autoplay
// sequence and then hangs each animation manager on its root node. On failure it returns null and
// attaches no manager.
cc::Node* CCBReader::readNodeGraphFromData(std::shared_ptr<cc::Data> data, cc::Ref* owner,
                                           const cc::Size& parentSize)
{
    setData(std::move(data));
    if (owner)
        owner->retain();
    if (_owner)
        _owner->release();
    _owner = owner;
    // A reader used again gets a fresh manager: the previous one belongs to
    // the previous document (its root holds it) and must not see this one.
    if (_animationManager->getRootNode() || !_animationManager->getSequences().empty())
        init();
    _animationManager->setRootContainerSize(parentSize);
    _animationManager->setOwner(owner);

    // Nested readers receive this same map, so after reading it holds the managers of the whole
    // tree, each under its root node.
    auto managers = std::make_shared<AnimationManagerMap>();
    cc::Node* root = readFileWithCleanUp(true, managers);
    if (!root) {
        // The nodes of a failed document go away; so do the keys naming them.
        managers->clear();
        return nullptr;
    }

    // An id of -1 means that no sequence starts by itself.
    if (_animationManager->getAutoPlaySequenceId() != -1)
        _animationManager->runAnimationsForSequenceIdTweenDuration(_animationManager->getAutoPlaySequenceId(), 0.0f);

    // Must come after readFileWithCleanUp(), whose clean-up sets the user objects in the tree to
    // null and would drop the managers again.
    for (auto& entry : *managers) {
        entry.first->setUserObject(entry.second);
        if (_scriptControlled) {
            _nodesWithAnimationManagers.pushBack(entry.first);
            entry.second->retain();
            _animationManagersForNodes.push_back(entry.second);
        }
    }
    return root;
}

// Runs the stages of one document in stored order. The header's script flag changes which fields a
// node record has, and sequences and nodes index into the string table, so neither may be read
// later. Null with _failed unset means the data is no usable document; with it set, the data broke
// off or was invalid part-way.
cc::Node* CCBReader::readFileWithCleanUp(bool cleanUp, const std::shared_ptr<AnimationManagerMap>& animationManagers)
{
    if (!_bytes || _size <= 0)
        return nullptr;
    if (!readHeader())
        return nullptr;
    if (!readStringCache() || !readSequences())
        return nullptr;

    setAnimationManagers(animationManagers);
    cc::Node* root = readNodeGraph(nullptr);
    if (_failed || !root) {
        // A partly read tree must not leave the manager pointing into it.
        _animationManager->setRootNode(nullptr);
        return nullptr;
    }

    if (_animationManagers)
        _animationManagers->insert(root, _animationManager);
    // Only the outermost reader asks for this: by then the nested roots are part of its tree and
    // the same walk covers them.
    if (cleanUp)
        clearUserObjects(root);
    return root;
}

// Reads another document through a reader of its own and returns its root. A file without data
// gives null and the outer document goes on; one that nests itself, lies too deep or is damaged
// part-way fails the outer document too.
cc::Node* CCBReader::readNestedDocument(const std::string& fileName, cc::Node* parent)
{
    std::string name = _ccbRootPath + fileName;
    // Both "menu.ccb" and "menu" become "menu.ccbi".
    name = deletePathExtension(name.c_str()) + ".ccbi";

    cc::FileUtils* files = cc::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(name);
    if (!_documentChain)
        _documentChain = std::make_shared<std::vector<std::string>>();
    // The chain holds just the documents being read at this moment, outermost first, so only a
    // real cycle is refused; the same document may still appear twice side by side.
    if (std::find(_documentChain->begin(), _documentChain->end(), path) != _documentChain->end()) {
        cc::log("CCBReader: the document %s nests itself", name.c_str());
        fail(nullptr);
        return nullptr;
    }
    if (int(_documentChain->size()) >= MAX_NESTED_DOCUMENTS) {
        cc::log("CCBReader: documents nested too deep at %s", name.c_str());
        fail(nullptr);
        return nullptr;
    }
    auto data = std::make_shared<cc::Data>(files->getDataFromFile(path));
    if (data->isNull())
        return nullptr;

    auto* reader = new (std::nothrow) CCBReader(this);
    if (!reader)
        return nullptr;
    reader->autorelease();
    reader->setupNested(this);
    // The nested container takes the content size of the given parent, or this document's
    // container size when there is none.
    reader->_animationManager->setRootContainerSize(parent ? parent->getContentSize()
                                                                : _animationManager->getRootContainerSize());
    reader->setData(data);
    // The nested reader releases its owner when destroyed, so it needs a reference of its own.
    if (_owner)
        _owner->retain();
    reader->_owner = _owner;
    reader->_animationManager->setOwner(_owner);

    _documentChain->push_back(path);
    cc::Node* nestedRoot = reader->readFileWithCleanUp(false, _animationManagers);
    _documentChain->pop_back();

    // A nested document that is not one (wrong magic or version) reads as
    // no node, like a missing file; only one damaged part-way through stops
    // the outer document too.
    if (reader->_failed) {
        cc::log("CCBReader: cannot read the nested document %s", name.c_str());
        fail(nullptr);
        return nullptr;
    }
    if (!nestedRoot)
        return nullptr;
    // Autoplay is started here for the nested manager, since readNodeGraphFromData() starts it
    // only for the outermost document.
    CCBAnimationManager* nestedManager = reader->_animationManager;
    if (nestedManager->getAutoPlaySequenceId() != -1)
        nestedManager->runAnimationsForSequenceIdTweenDuration(nestedManager->getAutoPlaySequenceId(), 0.0f);

    // With no owner object, the owner callbacks and outlets gathered by the nested reader move up
    // to this one; otherwise they would be lost with the nested reader.
    if (_scriptControlled && reader->_scriptControlled && !reader->_owner) {
        if (!reader->_ownerCallbackNames.empty() && !reader->_ownerCallbackNodes.empty()) {
            // The shorter list sets the limit, which keeps at() in range: 3 names and 2 nodes move
            // up as 2 pairs.
            const size_t n = std::min(reader->_ownerCallbackNames.size(), size_t(reader->_ownerCallbackNodes.size()));
            // Names and nodes alone would leave the control-event list short:
            // the events go along, so the three lists stay parallel.
            for (size_t i = 0; i < n; ++i) {
                _ownerCallbackNames.push_back(reader->_ownerCallbackNames[i]);
                _ownerCallbackNodes.pushBack(reader->_ownerCallbackNodes.at(ssize_t(i)));
                _ownerCallbackControlEvents.push_back(i < reader->_ownerCallbackControlEvents.size()
                                                          ? reader->_ownerCallbackControlEvents[i]
                                                          : cc::Value(0));
            }
        }
        if (!reader->_ownerOutletNames.empty() && !reader->_ownerOutletNodes.empty()) {
            const size_t n = std::min(reader->_ownerOutletNames.size(), size_t(reader->_ownerOutletNodes.size()));
            for (size_t i = 0; i < n; ++i) {
                _ownerOutletNames.push_back(reader->_ownerOutletNames[i]);
                _ownerOutletNodes.pushBack(reader->_ownerOutletNodes.at(ssize_t(i)));
            }
        }
    }
    return nestedRoot;
}

// Sharing the chain lets a cycle be found across several documents. Starting from the current
// depth makes MAX_NODE_DEPTH a limit on the whole nested tree, not on each document.
void CCBReader::setupNested(CCBReader* parentReader)
{
    _documentChain = parentReader->_documentChain;
    _nodeDepth = parentReader->_nodeDepth;
}

// ---------------------------------------------------------------------------
// The checked cursor

void CCBReader::setData(std::shared_ptr<cc::Data> data)
{
    _data = std::move(data);
    _bytes = _data ? _data->getBytes() : nullptr;
    // The cursor is an int, so data larger than 0x7fffffff bytes counts as empty, and
    // readFileWithCleanUp() then returns null.
    _size = _data && _data->getSize() > 0 && _data->getSize() <= 0x7fffffff ? int(_data->getSize()) : 0;
    if (!_bytes)
        _size = 0;
    _currentByte = 0;
    _currentBit = 0;
    // Cleared along with the cursor, so a reader can be used again after a failed document.
    _failed = false;
}

// Only the first failure is logged. A null reason sets the flag silently, for callers that have
// already logged their own message.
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
    // Subtracting from the size avoids the overflow that _currentByte + bytes could run into. The
    // cursor does not move here.
    if (bytes < 0 || _size - _currentByte < bytes) {
        cc::log("CCBReader: the document ends early (%d bytes wanted at offset %d of %d)", bytes, _currentByte,
                _size);
        _failed = true;
        return false;
    }
    return true;
}

// After a failure this gives 0, just like a real zero byte, so callers must check _failed before
// acting on the value.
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

// Reads one variable-length integer and leaves the cursor on the next whole byte. Example: byte
// 0x14 yields the bits 0, 0, 1, 0, 1 from the lowest up; two zeros, the one and then 01 make the
// code 5, which is 4 unsigned and +2 signed.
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
        // At most 31 zeros are accepted, so the shift by zeros below stays within the 32 bits of
        // the value.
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
    // Puts the leading one bit back above the low bits: with two zeros and low bits 01 this is 1 |
    // 4 = 5.
    const uint32_t value = current | (uint32_t(1) << zeros);
    // The unused bits of the last byte are skipped. readByte() and the reads built on it ignore
    // _currentBit, so it must be 0 again here.
    if (_currentBit != 0) {
        _currentBit = 0;
        ++_currentByte;
    }
    if (isSigned) {
        // Odd codes are positive, even codes negative.
        const int64_t half = int64_t(value / 2);
        // Codes 1, 2, 3, 4 and 5 become 0, -1, 1, -2 and 2.
        return int(value % 2 ? half : -half);
    }
    // The smallest code is 1, which stands for 0. Codes above 0x80000000 come out negative;
    // readCount() and readCachedString() refuse those.
    return int(value - 1);
}

// A type byte selects the form: four common values need nothing more, type 4 is followed by a
// signed integer, and other types by four raw bytes. The bytes 0x04 0x1C give 3.0.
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
        // Assembled lowest byte first, so the result depends neither on the machine's byte order
        // nor on alignment. The bytes 00 00 C0 3F give 0x3FC00000, which is 1.5.
        const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        _currentByte += 4;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    }
}

// A two-byte length, high byte first, precedes the text: 01 02 means 258 bytes. If the length
// itself is cut off, need() refuses because _failed is already set.
std::string CCBReader::readUTF8()
{
    const int high = readByte();
    const int low = readByte();
    const int length = high << 8 | low;
    if (!need(length))
        return std::string();
    const char* start = reinterpret_cast<const char*>(_bytes + _currentByte);
    // The text ends at the first zero byte, but the cursor still moves by the full length, so the
    // next field is read from the right place.
    const void* zero = std::memchr(start, 0, size_t(length));
    std::string text(start, zero ? size_t(static_cast<const char*>(zero) - start) : size_t(length));
    _currentByte += length;
    return text;
}

// Strings in records are indexes into the table, so readStringCache() must have run. An index
// outside the table fails the document instead of passing as an empty name.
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

// Each counted entry takes at least one byte, so a count above the bytes left cannot be real.
// Refusing it here keeps the loops and the reserve() in readStringCache() in proportion to the
// document.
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

// ---------------------------------------------------------------------------
// Header and tables

bool CCBReader::readHeader()
{
    // A wrong magic or version returns false without setting _failed, which lets
    // readNestedDocument() tell a file of another kind from a damaged one.
    if (_size < 4 || std::memcmp(_bytes, "ibcc", 4) != 0)
        return false;
    _currentByte = 4;
    const int version = readInt(false);
    if (_failed)
        return false;
    if (version != CCB_VERSION) {
        cc::log("WARNING! Incompatible ccbi file version (file: %d reader: %d)", version, CCB_VERSION);
        return false;
    }
    // Node records carry an extra controller name when this flag is set, so it must be known
    // before the first of them is read.
    _scriptControlled = readBool();
    _animationManager->setScriptControlled(_scriptControlled);
    return !_failed;
}

bool CCBReader::readStringCache()
{
    const int count = readCount();
    // Indexes start at 0 in each document, so strings of an earlier one must go first.
    _stringCache.clear();
    _stringCache.reserve(size_t(count));
    for (int i = 0; i < count && !_failed; ++i)
        _stringCache.push_back(readUTF8());
    return !_failed;
}

// Fills the manager's sequence list and its autoplay id. The reads follow the order of the fields
// in the stream, so none of them can be moved.
bool CCBReader::readSequences()
{
    cc::Vector<CCBSequence*>& sequences = _animationManager->getSequences();
    const int count = readCount();
    for (int i = 0; i < count && !_failed; ++i) {
        auto* seq = new (std::nothrow) CCBSequence();
        if (!seq) {
            fail("out of memory");
            return false;
        }
        seq->autorelease();
        seq->setDuration(readFloat());
        seq->setName(readCachedString().c_str());
        seq->setSequenceId(readInt(false));
        // Read as signed, so that -1 can be stored; the autoplay id below is read the same way.
        seq->setChainedSequenceId(readInt(true));
        if (!readCallbackKeyframesForSeq(seq) || !readSoundKeyframesForSeq(seq))
            return false;
        sequences.pushBack(seq);
    }
    _animationManager->setAutoPlaySequenceId(readInt(true));
    return !_failed;
}

// Each keyframe's value is the list [callback name, callback type]. Without keyframes the sequence
// gets no channel at all.
bool CCBReader::readCallbackKeyframesForSeq(CCBSequence* seq)
{
    const int count = readCount();
    if (_failed)
        return false;
    if (count == 0)
        return true;

    auto* channel = new (std::nothrow) CCBSequenceProperty();
    if (!channel) {
        fail("out of memory");
        return false;
    }
    channel->autorelease();
    for (int i = 0; i < count && !_failed; ++i) {
        const float time = readFloat();
        const std::string callbackName = readCachedString();
        const int callbackType = readInt(false);
        // Stops before a keyframe is built from the zero values that failed reads return.
        if (_failed)
            return false;

        cc::ValueVector value;
        value.emplace_back(callbackName);
        value.emplace_back(callbackType);

        auto* keyframe = new (std::nothrow) CCBKeyframe();
        if (!keyframe) {
            fail("out of memory");
            return false;
        }
        keyframe->autorelease();
        keyframe->setTime(time);
        keyframe->setValue(cc::Value(std::move(value)));
        // A script-controlled document also lists its callbacks as text: type 1 with the name
        // "onDone" gives "1:onDone".
        if (_scriptControlled)
            _animationManager->getKeyframeCallbacks().push_back(
                cc::Value(std::to_string(callbackType) + ":" + callbackName));
        channel->getKeyframes().pushBack(keyframe);
    }
    if (_failed)
        return false;
    if (seq)
        seq->setCallbackChannel(channel);
    return true;
}

// Works like the callback channel, but the value is the list [sound file, pitch, pan, gain], where
// the position alone tells the numbers apart.
bool CCBReader::readSoundKeyframesForSeq(CCBSequence* seq)
{
    const int count = readCount();
    if (_failed)
        return false;
    if (count == 0)
        return true;

    auto* channel = new (std::nothrow) CCBSequenceProperty();
    if (!channel) {
        fail("out of memory");
        return false;
    }
    channel->autorelease();
    for (int i = 0; i < count && !_failed; ++i) {
        const float time = readFloat();
        const std::string soundFile = readCachedString();
        const float pitch = readFloat();
        const float pan = readFloat();
        const float gain = readFloat();
        if (_failed)
            return false;

        cc::ValueVector value;
        value.emplace_back(soundFile);
        value.emplace_back(pitch);
        value.emplace_back(pan);
        value.emplace_back(gain);

        auto* keyframe = new (std::nothrow) CCBKeyframe();
        if (!keyframe) {
            fail("out of memory");
            return false;
        }
        keyframe->autorelease();
        keyframe->setTime(time);
        keyframe->setValue(cc::Value(std::move(value)));
        channel->getKeyframes().pushBack(keyframe);
    }
    if (_failed)
        return false;
    if (seq)
        seq->setSoundChannel(channel);
    return true;
}

// ---------------------------------------------------------------------------
// Node records

bool CCBReader::readKeyframe(int propertyType, CCBKeyframe* keyframe)
{
    // The stream does not mark the kind of value, so the property type of the enclosing record
    // decides how many bytes are read. A wrong choice would shift each read after it.
    keyframe->setTime(readFloat());
    const int easingType = readInt(false);
    keyframe->setEasingType(easingType);
    // Only easing types 2 to 7 store this extra float; reading it for another type would eat into
    // the value.
    if (easingType >= 2 && easingType <= 7)
        keyframe->setEasingOpt(readFloat());

    switch (propertyType) {
    case 0: // position
    case 4: // scale lock
    case 27: { // float pair
        const float x = readFloat();
        const float y = readFloat();
        cc::ValueVector pair;
        pair.emplace_back(x);
        pair.emplace_back(y);
        keyframe->setValue(cc::Value(std::move(pair)));
        break;
    }
    case 5: // degrees
        keyframe->setValue(cc::Value(readFloat()));
        break;
    case 9: // check
        keyframe->setValue(cc::Value(readBool()));
        break;
    case 10: { // sprite frame
        const std::string sheet = readCachedString();
        const std::string frame = readCachedString();
        // After a failed read the names may be empty, so no frame is looked up for them.
        if (!_failed)
            keyframe->setObject(getSpriteFrame(sheet, frame));
        break;
    }
    case 12: // byte
        keyframe->setValue(cc::Value(readByte()));
        break;
    case 13: { // colour
        const unsigned char r = readByte();
        const unsigned char g = readByte();
        const unsigned char b = readByte();
        cc::ValueMap colour;
        colour["r"] = cc::Value(r);
        colour["g"] = cc::Value(g);
        colour["b"] = cc::Value(b);
        keyframe->setValue(cc::Value(std::move(colour)));
        break;
    }
    // For other types nothing is read, and the keyframe keeps its empty value.
    default:
        break;
    }
    return !_failed;
}

// An empty sheet name means that the frame name is an image file, and the frame then covers the
// whole texture. Otherwise the sheet is loaded first and the frame is looked up by name. The
// result may be null.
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
    // The path is remembered after the first attempt, so a sheet used by many keyframes is handed
    // to the cache once per reader.
    if (_loadedSpriteSheets.find(sheetPath) == _loadedSpriteSheets.end()) {
        frames->addSpriteFramesWithFile(sheetPath);
        _loadedSpriteSheets.insert(sheetPath);
    }
    return frames->getSpriteFrameByName(frameName);
}

// Reads one node record and, by recursion, its children. The stream holds class, controller name
// (script-controlled only), outlet, animated properties, plain properties and children, in that
// order. Null comes back only with _failed set, so one broken record ends the whole document.
cc::Node* CCBReader::readNodeGraph(cc::Node* parent)
{
    if (_failed)
        return nullptr;
    if (_nodeDepth >= MAX_NODE_DEPTH) {
        fail("node records nested too deep");
        return nullptr;
    }
    // Takes the count back on each way out of the function, early returns included.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } depthGuard(_nodeDepth);

    const std::string className = readCachedString();
    std::string controllerName;
    if (_scriptControlled)
        controllerName = readCachedString();
    std::string memberVarAssignmentName;
    const int memberVarAssignmentType = readInt(false);
    // The outlet name is stored only when there is a target for it.
    if (memberVarAssignmentType != int(TargetType::NONE))
        memberVarAssignmentName = readCachedString();
    if (_failed)
        return nullptr;

    // Reading cannot go on without a loader, which both creates the node and parses its
    // properties.
    NodeLoader* loader = _nodeLoaderLibrary ? _nodeLoaderLibrary->getNodeLoader(className.c_str()) : nullptr;
    if (!loader) {
        cc::log("no corresponding node loader for %s", className.c_str());
        _failed = true;
        return nullptr;
    }

    cc::Node* node = loader->loadNode(parent, this);
    if (!node) {
        fail("a loader made no node");
        return nullptr;
    }
    // Kept alive while its properties are read: a script or listener may
    // drop every other reference.
    cc::RefHold nodeHold(node);

    // The first node read becomes the document's root; its children find the root already set.
    if (!_animationManager->getRootNode())
        _animationManager->setRootNode(node);
    if (_scriptControlled && node == _animationManager->getRootNode())
        _animationManager->setDocumentControllerName(controllerName);

    // Keyframed properties of this node, per sequence.
    std::unordered_map<int, cc::Map<std::string, CCBSequenceProperty*>> sequences;
    // Filled before parseProperties() runs and dropped before the children are read, because each
    // recursive call builds its own set in this same member.
    delete _animatedProps;
    _animatedProps = new std::set<std::string>();

    const int sequenceCount = readCount();
    for (int i = 0; i < sequenceCount && !_failed; ++i) {
        const int sequenceId = readInt(false);
        cc::Map<std::string, CCBSequenceProperty*> properties;
        const int propertyCount = readCount();
        for (int j = 0; j < propertyCount && !_failed; ++j) {
            auto* property = new (std::nothrow) CCBSequenceProperty();
            if (!property) {
                fail("out of memory");
                break;
            }
            property->autorelease();
            const std::string name = readCachedString();
            property->setName(name.c_str());
            property->setType(readInt(false));
            _animatedProps->insert(name);

            const int keyframeCount = readCount();
            for (int k = 0; k < keyframeCount && !_failed; ++k) {
                auto* keyframe = new (std::nothrow) CCBKeyframe();
                if (!keyframe) {
                    fail("out of memory");
                    break;
                }
                keyframe->autorelease();
                if (readKeyframe(property->getType(), keyframe))
                    property->getKeyframes().pushBack(keyframe);
            }
            properties.insert(name, property);
        }
        // If a sequence id occurs twice in one record, the later entry replaces the earlier one.
        sequences[sequenceId] = properties;
    }
    if (_failed) {
        delete _animatedProps;
        _animatedProps = nullptr;
        return nullptr;
    }
    if (!sequences.empty())
        _animationManager->addNode(node, sequences);

    loader->parseProperties(node, parent, this);
    if (_failed) {
        delete _animatedProps;
        _animatedProps = nullptr;
        return nullptr;
    }

    // A nested document's root takes its placeholder's place.
    bool isPlaceholder = false;
    if (auto* ccbFile = dynamic_cast<CCBFile*>(node)) {
        if (cc::Node* embedded = ccbFile->getCCBFileNode()) {
            isPlaceholder = true;
            // The placeholder's position, rotation, scale and tag override those of the nested
            // root, so the outer document decides where the nested one appears.
            embedded->setPosition(node->getPosition());
            embedded->setRotation(node->getRotation());
            embedded->setScaleX(node->getScaleX());
            embedded->setScaleY(node->getScaleY());
            embedded->setTag(node->getTag());
            embedded->setVisible(true);
            _animationManager->moveAnimationsFromNode(node, embedded);
            // The placeholder lets go of the root just below; this reference keeps the root alive
            // until the caller adds it to a parent or retains it.
            embedded->retain();
            embedded->autorelease();
            ccbFile->setCCBFileNode(nullptr);
            // A placeholder that was the document root hands that role over.
            if (_animationManager->getRootNode() == node)
                _animationManager->setRootNode(embedded);
            // From here on the nested root stands for this record: it receives the outlet, the
            // custom properties and any children listed under the placeholder.
            node = embedded;
        }
    }

    if (memberVarAssignmentType != int(TargetType::NONE)) {
        // Script-controlled documents assign nothing here. Names and nodes are gathered in pairs,
        // those for the document root in the manager and the others in this reader.
        if (_scriptControlled) {
            if (memberVarAssignmentType == int(TargetType::DOCUMENT_ROOT)) {
                _animationManager->addDocumentOutletName(memberVarAssignmentName);
                _animationManager->addDocumentOutletNode(node);
            } else {
                _ownerOutletNames.push_back(memberVarAssignmentName);
                _ownerOutletNodes.pushBack(node);
            }
        } else {
            assignOutlet(memberVarAssignmentType, memberVarAssignmentName, node);
        }
    }

    // Custom properties go to the node when it takes them, else to the
    // reader's assigner.
    if (!_scriptControlled && !loader->getCustomProperties().empty()) {
        if (auto* assigner = dynamic_cast<CCBMemberVariableAssigner*>(node)) {
            for (auto& entry : loader->getCustomProperties()) {
                bool taken = assigner->assignCustomProperty(node, entry.first.c_str(), entry.second);
                if (!taken && _memberVariableAssigner)
                    _memberVariableAssigner->assignCustomProperty(node, entry.first.c_str(), entry.second);
            }
        }
    }

    delete _animatedProps;
    _animatedProps = nullptr;

    const int childCount = readCount();
    for (int i = 0; i < childCount && !_failed; ++i) {
        cc::Node* child = readNodeGraph(node);
        if (!child)
            return nullptr;
        node->addChild(child);
    }
    if (_failed)
        return nullptr;

    // A nested root put in place of its placeholder is skipped, as the nested reader has the same
    // listener and has already reported it. Otherwise a node that is itself a listener is told,
    // and the reader's listener only when it is not. The children are attached by then.
    if (!isPlaceholder) {
        if (auto* listener = dynamic_cast<NodeLoaderListener*>(node))
            listener->nodeLoaded(node, loader);
        else if (_nodeLoaderListener)
            _nodeLoaderListener->nodeLoaded(node, loader);
    }
    return node;
}

// Offers the node to the target first, and to the reader's own assigner if the target is no
// assigner or declines. Without a target, as with an owner outlet when there is no owner, the
// outlet is dropped.
void CCBReader::assignOutlet(int targetType, const std::string& name, cc::Node* node)
{
    cc::Ref* target = nullptr;
    if (targetType == int(TargetType::DOCUMENT_ROOT))
        target = _animationManager->getRootNode();
    else if (targetType == int(TargetType::OWNER))
        target = _owner;
    if (!target)
        return;

    bool assigned = false;
    if (auto* assigner = dynamic_cast<CCBMemberVariableAssigner*>(target))
        assigned = assigner->assignMemberVariable(target, name.c_str(), node);
    if (!assigned && _memberVariableAssigner)
        _memberVariableAssigner->assignMemberVariable(target, name.c_str(), node);
}

// ---------------------------------------------------------------------------
// Outlet and callback lists

void CCBReader::addOwnerOutletName(const std::string& name)
{
    // Names and nodes are separate lists matched by index, so a name and its node must be added in
    // step.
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

// The returned vector retains the managers itself, so it stays valid after the reader is
// destroyed.
cc::Vector<CCBAnimationManager*> CCBReader::getAnimationManagersForNodes() const
{
    cc::Vector<CCBAnimationManager*> managers;
    for (CCBAnimationManager* manager : _animationManagersForNodes)
        managers.pushBack(manager);
    return managers;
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

// Matched by index with the owner callback names and nodes.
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

// Document callbacks go to the animation manager, which can outlive the reader because the root
// node holds it; owner callbacks stay in the reader.
void CCBReader::addDocumentCallbackName(const std::string& name)
{
    _animationManager->addDocumentCallbackName(name);
}

void CCBReader::addDocumentCallbackNode(cc::Node* node)
{
    _animationManager->addDocumentCallbackNode(node);
}

void CCBReader::addDocumentCallbackControlEvents(int controlEvents)
{
    _animationManager->addDocumentCallbackControlEvents(controlEvents);
}

// ---------------------------------------------------------------------------
// Path helpers

bool CCBReader::endsWith(const char* text, const char* suffix)
{
    if (!text || !suffix)
        return false;
    const size_t textLength = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    // Without this check the comparison below would start before the text.
    if (suffixLength > textLength)
        return false;
    // For "menu.ccbi" and ".ccbi" this compares the 5 characters from offset 4.
    return std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

// "ui/menu.ccbi" gives "menu.ccbi". A path without a slash comes back whole, and one ending in a
// slash gives an empty string.
std::string CCBReader::lastPathComponent(const char* path)
{
    if (!path)
        return std::string();
    const std::string text = path;
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Cuts at the last dot only: "ui/menu.ccb" gives "ui/menu", and "a.b.ccb" gives "a.b".
std::string CCBReader::deletePathExtension(const char* path)
{
    if (!path)
        return std::string();
    const std::string text = path;
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

} // namespace ccb
