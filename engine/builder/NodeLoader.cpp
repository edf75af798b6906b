/*
 * Reads the property records of one node from the document and applies them. For each record,
 * parseProperties reads a type, a name and a platform byte, lets the matching read method consume
 * the value, and passes the result to the virtual apply method of the same kind. Read methods also
 * convert relative units and give the animation manager the base values of keyframed properties.
 * Apply methods set the node, store the value as a custom property or log the name. Call loadNode
 * before parseProperties, since it empties the custom properties. Records carry no length, so each
 * value must be read in full to find the next one.
 */
#include "builder/NodeLoader.h"

#include "builder/CCBAnimationManager.h"
#include "builder/CCBFile.h"
#include "builder/CCBReader.h"
#include "builder/CCBRelativePositioning.h"
#include "builder/CCBSelectorResolver.h"

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Node.h"
#include "2d/SpriteFrame.h"
#include "base/Log.h"
#include "director/Director.h"
#include "platform/DeprecatedArray.h"
#include "platform/DeprecatedString.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <new>

using cc::Node;
using cc::Value;
using cc::Vec2;

namespace ccb {

namespace {

// True when the current node's keyframed properties include the name, so
// that the value read is also the property's base value.
bool isAnimated(CCBReader* reader, const std::string& propertyName)
{
    // A null set means that the current node has no keyframed properties.
    const auto* animated = reader->getAnimatedProperties();
    return animated && animated->count(propertyName) != 0;
}

// Gives the size that percentages and container-relative values are measured against. The
// animation manager's answer comes first; without a manager it is the parent's content size, or 0
// x 0 when there is no parent.
cc::Size containerSizeOf(CCBReader* reader, Node* parent)
{
    auto* manager = reader->getAnimationManager();
    if (manager)
        return manager->getContainerSize(parent);
    return parent ? parent->getContentSize() : cc::Size::ZERO;
}

// Whether the user object of a nested document's root lists the name among
// the properties its document exposes. Only a list of names counts.
bool exposesProperty(Node* nestedRoot, const std::string& propertyName)
{
    // The cast also covers a root without a user object: null gives null, and then nothing is
    // exposed.
    auto* names = dynamic_cast<cc::__Array*>(nestedRoot->getUserObject());
    if (!names)
        return false;
    const ssize_t count = names->count();
    for (ssize_t i = 0; i < count; ++i) {
        // Entries that are not strings are skipped, and the comparison is exact, including case.
        auto* name = dynamic_cast<cc::__String*>(names->getObjectAtIndex(i));
        if (name && name->getCString() == propertyName)
            return true;
    }
    return false;
}

// Appends the name to the list of extra properties a document root exposes,
// made as the root's user object on first use.
void recordExposedProperty(Node* root, const std::string& propertyName)
{
    // Works as the writing side of exposesProperty, which looks for the same kind of array in the
    // same place. A name is appended without looking for an earlier copy; the lookup stops at the
    // first match, so a duplicate does not change its answer.
    auto* names = dynamic_cast<cc::__Array*>(root->getUserObject());
    if (!names) {
        names = cc::__Array::create();
        if (!names)
            return;
        root->setUserObject(names);
    }
    names->addObject(cc::__String::create(propertyName));
}

} // namespace

NodeLoader::NodeLoader() = default;
NodeLoader::~NodeLoader() = default;

NodeLoader* NodeLoader::create()
{
    return createNodeLoader<NodeLoader>();
}

// Makes the node through the virtual createNode, so a subclass decides its class. The custom
// properties are cleared so that values from a node loaded earlier by this loader don't show up on
// the new one.
Node* NodeLoader::loadNode(Node* parent, CCBReader* reader)
{
    Node* node = createNode(parent, reader);
    _customProperties.clear();
    return node;
}

// Returns the live map, not a copy. The next loadNode empties it, so a caller must take what it
// needs before this loader makes another node.
cc::ValueMap& NodeLoader::getCustomProperties()
{
    return _customProperties;
}

Node* NodeLoader::createNode(Node*, CCBReader*)
{
    return Node::create();
}

void NodeLoader::logUnexpectedProperty(const std::string& propertyName)
{
    cc::log("Unexpected property: '%s'!\n", propertyName.c_str());
}

void NodeLoader::parseProperties(Node* node, Node* parent, CCBReader* reader)
{
    if (!node || !reader)
        return;
    // The regular count comes first, then the extra count, and the records follow. Both are
    // widened to long long so that their sum can't overflow an int.
    const long long regularCount = reader->readInt(false);
    const long long extraCount = reader->readInt(false);
    // Tested before the counts are used, since after a failed read they mean nothing.
    if (reader->hasFailed())
        return;
    if (regularCount < 0 || extraCount < 0) {
        reader->fail("property count out of range");
        return;
    }
    // Regular and extra records form one run. With 3 regular and 2 extra ones the total is 5:
    // indexes 0 to 2 are regular, 3 and 4 are extra.
    const long long total = regularCount + extraCount;
    // The nested root of a placeholder that holds one (the "ccbFile" record
    // comes among the regular ones).
    Node* nestedRoot = nullptr;

    for (long long i = 0; i < total && !reader->hasFailed(); ++i) {
        // These three fields open every record, and the order of the reads is the order in the
        // document. The length of the value behind them depends on the type alone.
        const int type = reader->readInt(false);
        const std::string propertyName = reader->readCachedString();
        const unsigned char platform = reader->readByte();
        if (reader->hasFailed())
            return;

        const bool isExtra = i >= regularCount;
        // Looked up once, at the first extra record. By then all the regular records have been
        // handled, so a placeholder has had its chance to receive its nested document.
        if (isExtra && i == regularCount) {
            auto* placeholder = dynamic_cast<CCBFile*>(node);
            nestedRoot = placeholder ? placeholder->getCCBFileNode() : nullptr;
        }
        // A platform byte of 0 or 1 lets the record take effect. With 2 or more its value is still
        // read, to reach the next record, but not handed to a handler.
        bool apply = platform < 2;

        if (isExtra) {
            if (nestedRoot) {
                // The placeholder's extra records set properties that its
                // nested document exposes.
                node = nestedRoot;
                // From here on the read and apply methods work on the nested root, though they are
                // still those of the placeholder's loader. A name that the nested document does
                // not expose is read and then dropped.
                apply = apply && exposesProperty(node, propertyName);
            } else if (reader->getAnimationManager() && node == reader->getAnimationManager()->getRootNode()) {
                // The document's own root lists its extra names whatever their platform byte says.
                // When this document is nested in another, the list is what decides which names
                // the placeholder may set.
                recordExposedProperty(node, propertyName);
            }
        }

        // The range is tested on the plain number, before the cast to PropertyType that the switch
        // relies on.
        if (type < 0 || type > kLastPropertyType) {
            cc::log("Unexpected property type: '%d'!\n", type);
            // The value bytes of an unknown type cannot be skipped.
            reader->fail("unknown property type");
            return;
        }

        // Reads a value, then hands it to its handler unless the read failed
        // or the record is not applied (a handler is virtual: a class
        // loader's own runs).
        auto take = [&](auto&& value, auto handler) {
            // The read call is an argument of take, so it has run before this test and the value's
            // bytes are consumed even when the record is dropped. The handler is called through a
            // member pointer, which still selects the subclass override.
            if (apply && !reader->hasFailed())
                (this->*handler)(node, parent, propertyName, value, reader);
        };
        switch (static_cast<PropertyType>(type)) {
        case PropertyType::Position:
            take(readPositionProperty(node, parent, propertyName, reader), &NodeLoader::applyPositionProperty);
            break;
        case PropertyType::Point:
            take(readPointProperty(node, parent, reader), &NodeLoader::applyPointProperty);
            break;
        case PropertyType::PointLock:
            take(readPointLockProperty(node, parent, reader), &NodeLoader::applyPointLockProperty);
            break;
        case PropertyType::Size:
            take(readSizeProperty(node, parent, reader), &NodeLoader::applySizeProperty);
            break;
        case PropertyType::ScaleLock:
            take(readScaleLockProperty(node, parent, propertyName, reader), &NodeLoader::applyScaleLockProperty);
            break;
        case PropertyType::Float:
            take(readFloatProperty(node, parent, reader), &NodeLoader::applyFloatProperty);
            break;
        case PropertyType::FloatXY:
            take(readFloatXYProperty(node, parent, reader), &NodeLoader::applyFloatXYProperty);
            break;
        case PropertyType::Degrees:
            take(readDegreesProperty(node, parent, propertyName, reader), &NodeLoader::applyDegreesProperty);
            break;
        case PropertyType::FloatScale:
            take(readFloatScaleProperty(node, parent, reader), &NodeLoader::applyFloatScaleProperty);
            break;
        case PropertyType::Integer:
            take(readIntegerProperty(node, parent, reader), &NodeLoader::applyIntegerProperty);
            break;
        case PropertyType::IntegerLabeled:
            take(readIntegerLabeledProperty(node, parent, reader), &NodeLoader::applyIntegerLabeledProperty);
            break;
        case PropertyType::FloatVar:
            take(readFloatVarProperty(node, parent, reader), &NodeLoader::applyFloatVarProperty);
            break;
        case PropertyType::Check:
            take(readCheckProperty(node, parent, propertyName, reader), &NodeLoader::applyCheckProperty);
            break;
        case PropertyType::SpriteFrame:
            take(readSpriteFrameProperty(node, parent, propertyName, reader), &NodeLoader::applySpriteFrameProperty);
            break;
        case PropertyType::Animation:
            take(readAnimationProperty(node, parent, reader), &NodeLoader::applyAnimationProperty);
            break;
        case PropertyType::Texture:
            take(readTextureProperty(node, parent, reader), &NodeLoader::applyTextureProperty);
            break;
        case PropertyType::Byte:
            take(readByteProperty(node, parent, propertyName, reader), &NodeLoader::applyByteProperty);
            break;
        case PropertyType::Color3:
            take(readColor3Property(node, parent, propertyName, reader), &NodeLoader::applyColor3Property);
            break;
        case PropertyType::Color4FVar:
            take(readColor4FVarProperty(node, parent, reader), &NodeLoader::applyColor4FVarProperty);
            break;
        case PropertyType::Flip:
            take(readFlipProperty(node, parent, reader), &NodeLoader::applyFlipProperty);
            break;
        case PropertyType::BlendMode:
            take(readBlendModeProperty(node, parent, reader), &NodeLoader::applyBlendModeProperty);
            break;
        case PropertyType::FntFile: {
            // Handled without take because the handler gets the root path plus the value, not the
            // value as read.
            std::string value = readFntFileProperty(node, parent, reader);
            if (apply && !reader->hasFailed())
                applyFntFileProperty(node, parent, propertyName, reader->getCCBRootPath() + value, reader);
            break;
        }
        case PropertyType::FontTTF:
            take(readFontTTFProperty(node, parent, reader), &NodeLoader::applyFontTTFProperty);
            break;
        case PropertyType::String:
            take(readStringProperty(node, parent, reader), &NodeLoader::applyStringProperty);
            break;
        case PropertyType::Text:
            take(readTextProperty(node, parent, reader), &NodeLoader::applyTextProperty);
            break;
        case PropertyType::Block: {
            // The record belongs to this case and is freed at its end; the handler only borrows it
            // and must copy what it wants to keep. It is called even with a null record, so an
            // override has to test for that.
            std::unique_ptr<BlockData> value = readBlockProperty(node, parent, reader);
            if (apply && !reader->hasFailed())
                applyBlockProperty(node, parent, propertyName, value.get(), reader);
            break;
        }
        case PropertyType::BlockControl: {
            std::unique_ptr<BlockControlData> value = readBlockControlProperty(node, parent, reader);
            // Unlike the menu callback above, a null record stops here, so the handler for control
            // events is not called without one.
            if (apply && value && !reader->hasFailed())
                applyBlockControlProperty(node, parent, propertyName, value.get(), reader);
            break;
        }
        case PropertyType::CCBFile:
            take(readCCBFileProperty(node, parent, reader), &NodeLoader::applyCCBFileProperty);
            break;
        }
    }
}

// ---- readers ----

Vec2 NodeLoader::readPositionProperty(Node* node, Node* parent, const std::string& propertyName,
                                      CCBReader* reader)
{
    // Each field is read in its own statement because the order matters; as arguments of one call,
    // the reads could run in any order.
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    const int type = reader->readInt(false);
    if (reader->hasFailed())
        return Vec2::ZERO;

    // The three numbers are read first and the container size is fetched only after they proved
    // readable. The type tells how x and y relate to that size.
    const cc::Size containerSize = containerSizeOf(reader, parent);
    const Vec2 position = CCBRelativePositioning::getAbsolutePosition(x, y, type, containerSize);
    node->setPosition(position);

    if (isAnimated(reader, propertyName)) {
        // The base value keeps x, y and type as they stand in the document, not the absolute
        // position worked out above, so the relative meaning is not lost.
        cc::ValueVector baseValue{Value(x), Value(y), Value(type)};
        reader->getAnimationManager()->setBaseValue(Value(std::move(baseValue)), node, propertyName);
    }
    return position;
}

Vec2 NodeLoader::readPointProperty(Node*, Node*, CCBReader* reader)
{
    // No unit type follows a point, so the two floats are returned unchanged. A failed read needs
    // no test here, since take drops the result.
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return Vec2(x, y);
}

Vec2 NodeLoader::readPointLockProperty(Node*, Node*, CCBReader* reader)
{
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return Vec2(x, y);
}

cc::Size NodeLoader::readSizeProperty(Node*, Node* parent, CCBReader* reader)
{
    float width = reader->readFloat();
    float height = reader->readFloat();
    const int type = reader->readInt(false);
    if (reader->hasFailed())
        return cc::Size::ZERO;

    const cc::Size containerSize = containerSizeOf(reader, parent);
    // Width and height start out as read, and each case replaces only the sides its type treats as
    // relative. A side that no case touches stays absolute.
    switch (type) {
    case static_cast<int>(SizeType::ABSOLUTE):
        break;
    case static_cast<int>(SizeType::PERCENT):
        // Both sides are percentages of the matching side of the container; the shared helper does
        // the calculation and its rounding.
        width = CCBRelativePositioning::truncatePercent(containerSize.width, width);
        height = CCBRelativePositioning::truncatePercent(containerSize.height, height);
        break;
    case static_cast<int>(SizeType::RELATIVE_CONTAINER):
        // The numbers are margins taken off the container: 20 x 30 in a container of 480 x 320
        // gives 460 x 290. A margin larger than the container gives a negative side, which is not
        // clamped here.
        width = containerSize.width - width;
        height = containerSize.height - height;
        break;
    case static_cast<int>(SizeType::HORIZONTAL_PERCENT):
        // Only the width is a percentage here; the height is kept as read.
        width = CCBRelativePositioning::truncatePercent(containerSize.width, width);
        break;
    case static_cast<int>(SizeType::VERTICAL_PERCENT):
        // The reverse of the case above: the height is a percentage and the width is kept.
        height = CCBRelativePositioning::truncatePercent(containerSize.height, height);
        break;
    case static_cast<int>(SizeType::MULTIPLY_RESOLUTION): {
        // The container plays no part here. With a resolution scale of 2, a size of 10 x 5 becomes
        // 20 x 10.
        const float scale = CCBReader::getResolutionScale();
        width *= scale;
        height *= scale;
        break;
    }
    default:
        // An unknown type does not stop the load: its bytes are already consumed, so the size is
        // used as if it were absolute.
        cc::log("Unknown CCB type.");
        break;
    }
    return cc::Size(width, height);
}

std::array<float, 2> NodeLoader::readScaleLockProperty(Node* node, Node*, const std::string& propertyName,
                                                       CCBReader* reader)
{
    float x = reader->readFloat();
    float y = reader->readFloat();
    const int type = reader->readInt(false);
    if (reader->hasFailed())
        return {0.0f, 0.0f};

    // This call gets the type together with the numbers, so it comes before the multiplication
    // below; otherwise the resolution scale would already be in the values it is given.
    CCBRelativePositioning::setRelativeScale(node, x, y, type, propertyName);

    if (isAnimated(reader, propertyName)) {
        // The type is stored beside the unmultiplied numbers. With x = 1.5 and a resolution scale
        // of 2, the base value holds 1.5 while the handler receives 3.
        cc::ValueVector baseValue{Value(x), Value(y), Value(type)};
        reader->getAnimationManager()->setBaseValue(Value(std::move(baseValue)), node, propertyName);
    }

    // Other types leave the pair as it is, so the handler for "scale" then sets the plain numbers.
    if (type == static_cast<int>(CCBRelativePositioning::ScaleType::MULTIPLY_RESOLUTION)) {
        const float scale = CCBReader::getResolutionScale();
        x *= scale;
        y *= scale;
    }
    return {x, y};
}

float NodeLoader::readFloatProperty(Node*, Node*, CCBReader* reader)
{
    return reader->readFloat();
}

float NodeLoader::readDegreesProperty(Node* node, Node*, const std::string& propertyName,
                                      CCBReader* reader)
{
    const float degrees = reader->readFloat();
    // The failure test comes first so that a value from a broken read is not stored as the base of
    // an animation.
    if (!reader->hasFailed() && isAnimated(reader, propertyName))
        reader->getAnimationManager()->setBaseValue(Value(degrees), node, propertyName);
    return degrees;
}

float NodeLoader::readFloatScaleProperty(Node*, Node*, CCBReader* reader)
{
    float value = reader->readFloat();
    // The type has to be read even when it changes nothing, because it is part of the record. A
    // value of 12 with a resolution scale of 2 is returned as 24 for the multiplying type and as
    // 12 for others.
    const int type = reader->readInt(false);
    if (type == static_cast<int>(CCBRelativePositioning::ScaleType::MULTIPLY_RESOLUTION))
        value *= CCBReader::getResolutionScale();
    return value;
}

int NodeLoader::readIntegerProperty(Node*, Node*, CCBReader* reader)
{
    // Property values are read with the flag set to true, while counts and type codes in this
    // class use false.
    return reader->readInt(true);
}

int NodeLoader::readIntegerLabeledProperty(Node*, Node*, CCBReader* reader)
{
    return reader->readInt(true);
}

std::array<float, 2> NodeLoader::readFloatVarProperty(Node*, Node*, CCBReader* reader)
{
    // The value comes first and its variance second, and the pair keeps that order for the
    // handler.
    const float value = reader->readFloat();
    const float variance = reader->readFloat();
    return {value, variance};
}

std::array<float, 2> NodeLoader::readFloatXYProperty(Node*, Node*, CCBReader* reader)
{
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return {x, y};
}

bool NodeLoader::readCheckProperty(Node* node, Node*, const std::string& propertyName, CCBReader* reader)
{
    const bool check = reader->readBool();
    // The base value is stored as a boolean, under the node and the property name, in the same way
    // as for the other keyframed types.
    if (!reader->hasFailed() && isAnimated(reader, propertyName))
        reader->getAnimationManager()->setBaseValue(Value(check), node, propertyName);
    return check;
}

cc::SpriteFrame* NodeLoader::readSpriteFrameProperty(Node* node, Node*, const std::string& propertyName,
                                                     CCBReader* reader)
{
    const std::string spriteSheet = reader->readCachedString();
    const std::string spriteFile = reader->readCachedString();
    // Both names are consumed before this test, so an empty file name leaves the reader at the
    // next record. It returns null without a frame lookup and without an entry in the animation
    // manager.
    if (reader->hasFailed() || spriteFile.empty())
        return nullptr;

    cc::SpriteFrame* frame = reader->getSpriteFrame(spriteSheet, spriteFile);
    // A frame is an object and not a Value, so it is registered through setObject where the other
    // readers use setBaseValue.
    if (isAnimated(reader, propertyName))
        reader->getAnimationManager()->setObject(frame, node, propertyName);
    return frame;
}

cc::Animation* NodeLoader::readAnimationProperty(Node*, Node*, CCBReader* reader)
{
    std::string animationFile = reader->getCCBRootPath() + reader->readCachedString();
    std::string animation = reader->readCachedString();
    if (reader->hasFailed())
        return nullptr;

    // Only the last path component of each is used.
    animation = CCBReader::lastPathComponent(animation.c_str());
    animationFile = CCBReader::lastPathComponent(animationFile.c_str());
    // Without an animation name there is nothing to look up, so the file is not loaded at all.
    if (animation.empty())
        return nullptr;
    auto* cache = cc::AnimationCache::getInstance();
    // The file's animations must be in the shared cache before the name is looked up there.
    cache->addAnimationsWithFile(animationFile);
    return cache->getAnimation(animation);
}

cc::Texture2D* NodeLoader::readTextureProperty(Node*, Node*, CCBReader* reader)
{
    const std::string file = reader->readCachedString();
    // An empty name means no texture, so the handler receives null. It is tested before the root
    // path is added, since the joined path might no longer be empty.
    if (reader->hasFailed() || file.empty())
        return nullptr;
    return cc::Director::getInstance()->getTextureCache()->addImage(reader->getCCBRootPath() + file);
}

unsigned char NodeLoader::readByteProperty(Node* node, Node*, const std::string& propertyName,
                                           CCBReader* reader)
{
    const unsigned char byte = reader->readByte();
    // Stored in its byte form, 0 to 255, with no conversion to a fraction.
    if (!reader->hasFailed() && isAnimated(reader, propertyName))
        reader->getAnimationManager()->setBaseValue(Value(byte), node, propertyName);
    return byte;
}

cc::Color3B NodeLoader::readColor3Property(Node* node, Node*, const std::string& propertyName,
                                           CCBReader* reader)
{
    const unsigned char r = reader->readByte();
    const unsigned char g = reader->readByte();
    const unsigned char b = reader->readByte();
    if (!reader->hasFailed() && isAnimated(reader, propertyName)) {
        // The base value is a map with the keys "r", "g" and "b", so code that uses it must look
        // the channels up by these names. The handler gets the same three bytes as a Color3B.
        cc::ValueMap colorMap{{"r", Value(r)}, {"g", Value(g)}, {"b", Value(b)}};
        reader->getAnimationManager()->setBaseValue(Value(std::move(colorMap)), node, propertyName);
    }
    return cc::Color3B(r, g, b);
}

std::array<cc::Color4F, 2> NodeLoader::readColor4FVarProperty(Node*, Node*, CCBReader* reader)
{
    float channels[8];
    // The eight floats are read in a loop first, which fixes their order. Floats 0 to 3 make the
    // first colour and 4 to 7 the second, its variance.
    for (float& channel : channels)
        channel = reader->readFloat();
    return {cc::Color4F(channels[0], channels[1], channels[2], channels[3]),
            cc::Color4F(channels[4], channels[5], channels[6], channels[7])};
}

std::array<bool, 2> NodeLoader::readFlipProperty(Node*, Node*, CCBReader* reader)
{
    // Horizontal comes first, then vertical, one boolean each; the handler finds them at index 0
    // and 1.
    const bool flipX = reader->readBool();
    const bool flipY = reader->readBool();
    return {flipX, flipY};
}

cc::BlendFunc NodeLoader::readBlendModeProperty(Node*, Node*, CCBReader* reader)
{
    cc::BlendFunc blendFunc;
    // The source factor precedes the destination factor. Both numbers go into the blend function
    // as they are, without a check against the known factors.
    blendFunc.src = static_cast<unsigned int>(reader->readInt(false));
    blendFunc.dst = static_cast<unsigned int>(reader->readInt(false));
    return blendFunc;
}

std::string NodeLoader::readFntFileProperty(Node*, Node*, CCBReader* reader)
{
    // Returns the bare name; parseProperties adds the root path, so an override of this method
    // should not.
    return reader->readCachedString();
}

std::string NodeLoader::readStringProperty(Node*, Node*, CCBReader* reader)
{
    return reader->readCachedString();
}

std::string NodeLoader::readTextProperty(Node*, Node*, CCBReader* reader)
{
    return reader->readCachedString();
}

std::string NodeLoader::readFontTTFProperty(Node*, Node*, CCBReader* reader)
{
    // The font name is returned as read, with no root path, unlike a bitmap font file.
    return reader->readCachedString();
}

// Finds the function that a menu item calls. The result is null when there is no target, no name
// or no matching handler, and also for script-controlled documents, where the names are collected
// instead.
std::unique_ptr<BlockData> NodeLoader::readBlockProperty(Node* node, Node*, CCBReader* reader)
{
    const std::string selectorName = reader->readCachedString();
    const int targetType = reader->readInt(false);
    // Target type 0 means that the item has no callback. Both fields have been read by now, so
    // returning early does not disturb the next record.
    if (reader->hasFailed() || targetType == 0)
        return nullptr;

    if (reader->isScriptControlled()) {
        // Script-controlled documents keep the names for the script to bind.
        if (targetType == 1) {
            // Node, name and event mask go into three separate lists, so each callback must add
            // one entry to all three or the lists get out of step. This record has no event field,
            // so 1 is entered for it.
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(selectorName);
            reader->addDocumentCallbackControlEvents(1);
        } else if (targetType == 2) {
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(selectorName);
            reader->addOwnerCallbackControlEvents(1);
        }
        return nullptr;
    }

    cc::Ref* target = nullptr;
    // Type 1 aims at the root node of the document and type 2 at the owner given to the reader.
    // Other types leave the target null and end at the test below.
    if (targetType == 1)
        target = reader->getAnimationManager() ? reader->getAnimationManager()->getRootNode() : nullptr;
    else if (targetType == 2)
        target = reader->getOwner();
    if (!target || selectorName.empty())
        return nullptr;

    SEL_MenuHandler handler = nullptr;
    // The target is asked first, when it can resolve names itself.
    if (auto* resolver = dynamic_cast<CCBSelectorResolver*>(target))
        handler = resolver->resolveMenuItemSelector(target, selectorName.c_str());
    // The reader's own resolver is only a fallback: it is asked when the target is no resolver or
    // did not know the name.
    if (!handler && reader->getCCBSelectorResolver())
        handler = reader->getCCBSelectorResolver()->resolveMenuItemSelector(target, selectorName.c_str());
    if (!handler)
        return nullptr;

    auto block = std::make_unique<BlockData>();
    // Made only once both target and handler are known, so a record returned by this method has
    // neither of them null.
    block->selMenuHandler = handler;
    block->target = target;
    return block;
}

// Follows the same steps as readBlockProperty, with an event mask as a third field and the
// resolver call for control handlers.
std::unique_ptr<BlockControlData> NodeLoader::readBlockControlProperty(Node* node, Node*,
                                                                       CCBReader* reader)
{
    const std::string selectorName = reader->readCachedString();
    const int targetType = reader->readInt(false);
    // Read before the early return below, because the mask is in the record even when the target
    // type is 0.
    const int controlEvents = reader->readInt(false);
    if (reader->hasFailed() || targetType == 0)
        return nullptr;

    if (reader->isScriptControlled()) {
        // Here every type other than 0 and 1 is entered with the owner's callbacks, while the menu
        // version asks for exactly 2. The lists receive the real mask instead of 1.
        if (targetType == 1) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(selectorName);
            reader->addDocumentCallbackControlEvents(controlEvents);
        } else {
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(selectorName);
            reader->addOwnerCallbackControlEvents(controlEvents);
        }
        return nullptr;
    }

    cc::Ref* target = nullptr;
    if (targetType == 1)
        target = reader->getAnimationManager() ? reader->getAnimationManager()->getRootNode() : nullptr;
    else if (targetType == 2)
        target = reader->getOwner();
    if (!target || selectorName.empty())
        return nullptr;

    SEL_ControlHandler handler = nullptr;
    if (auto* resolver = dynamic_cast<CCBSelectorResolver*>(target))
        handler = resolver->resolveControlSelector(target, selectorName.c_str());
    // As with menu items, the target's own answer wins over the reader's resolver.
    if (!handler && reader->getCCBSelectorResolver())
        handler = reader->getCCBSelectorResolver()->resolveControlSelector(target, selectorName.c_str());
    if (!handler)
        return nullptr;

    auto block = std::make_unique<BlockControlData>();
    block->selControlHandler = handler;
    block->target = target;
    // The mask travels with the handler, as the control needs it to know which events to register
    // for.
    block->controlEvents = controlEvents;
    return block;
}

Node* NodeLoader::readCCBFileProperty(Node*, Node* parent, CCBReader* reader)
{
    const std::string fileName = reader->readCachedString();
    if (reader->hasFailed())
        return nullptr;
    // Loads the other document while this record is being handled, so the nested nodes exist
    // before the next record is read. The parent is passed along for that load.
    return reader->readNestedDocument(fileName, parent);
}

// ---- default handlers ----

void NodeLoader::applyPositionProperty(Node* node, Node*, const std::string& propertyName,
                                       const Vec2& position, CCBReader*)
{
    // The default handlers begin here. A subclass override calls them for names it does not know,
    // so what happens here is the last word on a property.
    if (propertyName == "position")
        node->setPosition(position);
    else
        logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPointProperty(Node* node, Node*, const std::string& propertyName, const Vec2& point,
                                    CCBReader*)
{
    // The anchor point is the one plain point that every node takes; subclasses pick out their own
    // names before calling this.
    if (propertyName == "anchorPoint")
        node->setAnchorPoint(point);
    else
        logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPointLockProperty(Node*, Node*, const std::string& propertyName,
                                        const Vec2&, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applySizeProperty(Node* node, Node*, const std::string& propertyName,
                                   const cc::Size& size, CCBReader*)
{
    if (propertyName == "contentSize")
        node->setContentSize(size);
    else
        logUnexpectedProperty(propertyName);
}

void NodeLoader::applyScaleLockProperty(Node* node, Node*, const std::string& propertyName,
                                        const std::array<float, 2>& scaleLock, CCBReader*)
{
    if (propertyName == "scale") {
        // Each axis is set separately, so an uneven pair such as 2 and 0.5 is kept.
        node->setScaleX(scaleLock[0]);
        node->setScaleY(scaleLock[1]);
    } else {
        logUnexpectedProperty(propertyName);
    }
}

void NodeLoader::applyFloatProperty(Node*, Node*, const std::string& propertyName, float value,
                                    CCBReader*)
{
    // No float property is known at this level, so each one is stored under its name and none is
    // logged. A second record with the same name replaces the first.
    _customProperties[propertyName] = Value(value);
}

void NodeLoader::applyDegreesProperty(Node* node, Node*, const std::string& propertyName, float degrees,
                                      CCBReader*)
{
    // "rotation" turns the node as a whole, while the other two names set one axis each. Since the
    // records are applied in document order, a later one can override an earlier one.
    if (propertyName == "rotation")
        node->setRotation(degrees);
    else if (propertyName == "rotationX")
        node->setRotationSkewX(degrees);
    else if (propertyName == "rotationY")
        node->setRotationSkewY(degrees);
    else
        logUnexpectedProperty(propertyName);
}

void NodeLoader::applyFloatScaleProperty(Node*, Node*, const std::string& propertyName, float,
                                         CCBReader*)
{
    // The base class has no scaled float property, so reaching this line means that no subclass
    // handled the name.
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyIntegerProperty(Node* node, Node*, const std::string& propertyName, int value,
                                      CCBReader*)
{
    // "tag" is the only integer that a plain node understands; other names are stored as custom
    // properties for whoever loaded the node.
    if (propertyName == "tag")
        node->setTag(value);
    else
        _customProperties[propertyName] = Value(value);
}

void NodeLoader::applyIntegerLabeledProperty(Node*, Node*, const std::string& propertyName,
                                             int, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyFloatVarProperty(Node*, Node*, const std::string& propertyName,
                                       const std::array<float, 2>&, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyFloatXYProperty(Node* node, Node*, const std::string& propertyName,
                                      const std::array<float, 2>& xy, CCBReader*)
{
    if (propertyName == "skew") {
        // Index 0 is the x skew and index 1 the y skew, in the order in which readFloatXYProperty
        // returned them.
        node->setSkewX(xy[0]);
        node->setSkewY(xy[1]);
    } else {
        logUnexpectedProperty(propertyName);
    }
}

void NodeLoader::applyCheckProperty(Node* node, Node*, const std::string& propertyName, bool check,
                                    CCBReader*)
{
    // Unknown booleans are stored and not logged, so a misspelt name shows up as an extra entry in
    // the custom properties and gives no message.
    if (propertyName == "visible")
        node->setVisible(check);
    else if (propertyName == "ignoreAnchorPointForPosition")
        node->ignoreAnchorPointForPosition(check);
    else
        _customProperties[propertyName] = Value(check);
}

void NodeLoader::applySpriteFrameProperty(Node*, Node*, const std::string& propertyName,
                                          cc::SpriteFrame*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyAnimationProperty(Node*, Node*, const std::string& propertyName,
                                        cc::Animation*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyTextureProperty(Node*, Node*, const std::string& propertyName,
                                      cc::Texture2D*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyByteProperty(Node*, Node*, const std::string& propertyName, unsigned char,
                                   CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyColor3Property(Node*, Node*, const std::string& propertyName,
                                     const cc::Color3B&, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyColor4FVarProperty(Node*, Node*, const std::string& propertyName,
                                         const std::array<cc::Color4F, 2>&, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyFlipProperty(Node*, Node*, const std::string& propertyName,
                                   const std::array<bool, 2>&, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyBlendModeProperty(Node*, Node*, const std::string& propertyName,
                                        const cc::BlendFunc&, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyFntFileProperty(Node*, Node*, const std::string& propertyName,
                                      const std::string&, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyStringProperty(Node*, Node*, const std::string& propertyName,
                                     const std::string& value, CCBReader*)
{
    // Strings always become custom properties here, unlike the text type below, whose unknown
    // names are logged.
    _customProperties[propertyName] = Value(value);
}

void NodeLoader::applyTextProperty(Node*, Node*, const std::string& propertyName,
                                   const std::string&, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyFontTTFProperty(Node*, Node*, const std::string& propertyName,
                                      const std::string&, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyBlockProperty(Node*, Node*, const std::string& propertyName,
                                    BlockData*, CCBReader*)
{
    // This can be reached with a null record, which is why it uses nothing but the name.
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyBlockControlProperty(Node*, Node*, const std::string& propertyName,
                                           BlockControlData*, CCBReader*)
{
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyCCBFileProperty(Node*, Node*, const std::string& propertyName,
                                      Node*, CCBReader*)
{
    // A plain node has no place for a nested document, so the loaded root is not attached here; a
    // loader whose node can hold one has to override this.
    logUnexpectedProperty(propertyName);
}

} // namespace ccb
