/*
 * Declares the base that turns property records of a builder file into calls on a live node,
 * together with the type numbers, callback records and factory it needs. For one node the order is
 * loadNode first, then parseProperties, since loadNode empties the custom property map that the
 * later step may fill. A property type number selects a reader, whose converted result goes to the
 * handler of the same type along with the property name. The name decides what the value changes,
 * so two types with the same C++ value stay on separate paths. The map is the only state held here
 * between calls, and it describes just the node loaded last.
 */
#pragma once
// The loader of one builder class: creates the class's node and applies the
// typed property records of a node record. Reading and applying are separate
// virtual steps: a reader per property type always consumes the value bytes
// and converts them; a handler per type applies the value by property name,
// and runs only when the record's platform byte says so. This base creates a
// plain Node and handles the properties every node has; class loaders
// override creation and the handlers of their own properties, passing names
// they do not know on to their base class.

#include "base/Ref.h"
#include "base/Types.h"
#include "base/Value.h"
#include "builder/CCBSelectorResolver.h"
#include "math/Geometry.h"

#include <array>
#include <memory>
#include <new>
#include <string>

namespace cc {
// Forward declarations are enough here because these classes appear only behind pointers. Vec2,
// Size and the colour types are returned or stored by value, so their full definitions have to
// come from the includes.
class Node;
class SpriteFrame;
class Texture2D;
class Animation;
} // namespace cc

namespace ccb {

class CCBReader;

// The value of a menu callback record (the target is not retained).
struct BlockData {
    // A member function pointer, usable only together with a target object. Both fields start
    // null, so a default-built record is an empty callback and must be tested before it is called.
    SEL_MenuHandler selMenuHandler = nullptr;
    // A plain pointer: destroying the record leaves the target alone, and whoever copies the
    // pointer must make sure the target outlives that copy.
    cc::Ref* target = nullptr;
};

// The value of a control callback record (the target is not retained).
struct BlockControlData {
    SEL_ControlHandler selControlHandler = nullptr;
    cc::Ref* target = nullptr;
    int controlEvents = 0;
};

// The property types of the builder file, by number.
enum class PropertyType : int {
    // These numbers are the file format, so existing ones must not be changed or reused. A wrong
    // number would pick a reader that consumes a different count of bytes, and the records after
    // it would be misread too.
    Position = 0,
    Size = 1,
    Point = 2,
    PointLock = 3,
    ScaleLock = 4,
    Degrees = 5,
    Integer = 6,
    Float = 7,
    FloatVar = 8,
    Check = 9,
    SpriteFrame = 10,
    Texture = 11,
    Byte = 12,
    Color3 = 13,
    Color4FVar = 14,
    Flip = 15,
    BlendMode = 16,
    FntFile = 17,
    Text = 18,
    FontTTF = 19,
    IntegerLabeled = 20,
    Block = 21,
    Animation = 22,
    CCBFile = 23,
    String = 24,
    BlockControl = 25,
    FloatScale = 26,
    // Has to stay equal to kLastPropertyType; a new type 28 means raising both. With int as the
    // underlying type, casting 28 to PropertyType is legal but matches no enumerator, so the range
    // must be checked on the number itself.
    FloatXY = 27,
};

// The highest property type number a file may use.
constexpr int kLastPropertyType = 27;

// Lifetime follows the reference count of cc::Ref, so a loader kept beyond the current autorelease
// pool has to be retained.
class NodeLoader : public cc::Ref {
public:
    // Size types of size records.
    enum class SizeType : int {
        // Size handlers receive only a finished cc::Size, without its type. Any conversion that
        // depends on the type therefore has to be complete when the reader returns.
        ABSOLUTE = 0,
        PERCENT = 1,
        RELATIVE_CONTAINER = 2,
        HORIZONTAL_PERCENT = 3,
        VERTICAL_PERCENT = 4,
        MULTIPLY_RESOLUTION = 5,
    };

    // Public because createNodeLoader constructs T from outside the class; a class loader needs an
    // accessible default constructor for the same reason.
    NodeLoader();
    ~NodeLoader() override;

    // Static, so it is not overridden: a class loader without its own create would inherit this
    // one, which is typed to return the base loader.
    static NodeLoader* create();

    // Creates the node and clears the custom properties.
    virtual cc::Node* loadNode(cc::Node* parent, CCBReader* reader);
    // Reads one property block of a node record and applies its records.
    virtual void parseProperties(cc::Node* node, cc::Node* parent, CCBReader* reader);
    // Values of properties the handlers did not recognise, by name.
    virtual cc::ValueMap& getCustomProperties();

protected:
    // The place to change the node's class. Overriding this instead of loadNode keeps the clearing
    // of custom properties in force.
    virtual cc::Node* createNode(cc::Node* parent, CCBReader* reader);

    // ---- readers: consume the value bytes and convert them ----
    virtual cc::Vec2 readPositionProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                          CCBReader* reader);
    // An override must consume exactly the bytes of its type even if it ignores the value, because
    // the next record starts where this one ends.
    virtual cc::Vec2 readPointProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual cc::Vec2 readPointLockProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual cc::Size readSizeProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    // Readers that take the property name can do work specific to one property while reading; the
    // others see only the node, the parent and the reader. The handlers all get the name.
    virtual std::array<float, 2> readScaleLockProperty(cc::Node* node, cc::Node* parent,
                                                       const std::string& propertyName, CCBReader* reader);
    virtual float readFloatProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    // A type 5 record runs through this reader, and its float then goes to applyDegreesProperty,
    // not applyFloatProperty, although both take a float.
    virtual float readDegreesProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                      CCBReader* reader);
    virtual float readFloatScaleProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual int readIntegerProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    // Gives an int just like type 6, but type 20 has its own reader and handler, so overriding the
    // plain integer pair does not affect it.
    virtual int readIntegerLabeledProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual std::array<float, 2> readFloatVarProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual bool readCheckProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                   CCBReader* reader);
    virtual cc::SpriteFrame* readSpriteFrameProperty(cc::Node* node, cc::Node* parent,
                                                     const std::string& propertyName, CCBReader* reader);
    virtual cc::Animation* readAnimationProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual cc::Texture2D* readTextureProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual unsigned char readByteProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                           CCBReader* reader);
    virtual cc::Color3B readColor3Property(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                           CCBReader* reader);
    virtual std::array<cc::Color4F, 2> readColor4FVarProperty(cc::Node* node, cc::Node* parent,
                                                               CCBReader* reader);
    virtual std::array<bool, 2> readFlipProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual cc::BlendFunc readBlendModeProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual std::string readFntFileProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual std::string readStringProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual std::string readTextProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual std::string readFontTTFProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    // The caller owns the returned record, so it is freed even when the platform byte keeps the
    // handler from running. An empty pointer is a possible result and reaches the handler as null.
    virtual std::unique_ptr<BlockData> readBlockProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual std::unique_ptr<BlockControlData> readBlockControlProperty(cc::Node* node, cc::Node* parent,
                                                                       CCBReader* reader);
    // The value is a whole node rather than a file name, and it is produced before it is decided
    // whether the handler runs. The raw pointer conveys no ownership: code that keeps the node
    // must attach or retain it.
    virtual cc::Node* readCCBFileProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);
    virtual std::array<float, 2> readFloatXYProperty(cc::Node* node, cc::Node* parent, CCBReader* reader);

    // ---- handlers: apply a value by property name ----
    virtual void applyPositionProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                       const cc::Vec2& position, CCBReader* reader);
    virtual void applyPointProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                    const cc::Vec2& point, CCBReader* reader);
    // Takes a Vec2 like applyPointProperty but serves type 3 instead of type 2. A name must be
    // handled under the type the file stores it with, or the override never sees it.
    virtual void applyPointLockProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                        const cc::Vec2& point, CCBReader* reader);
    virtual void applySizeProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                   const cc::Size& size, CCBReader* reader);
    // An override that drops unknown names instead of forwarding them silently loses the
    // properties its base classes handle for this type.
    virtual void applyScaleLockProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                        const std::array<float, 2>& scaleLock, CCBReader* reader);
    virtual void applyFloatProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                    float value, CCBReader* reader);
    virtual void applyDegreesProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                      float degrees, CCBReader* reader);
    virtual void applyFloatScaleProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                         float value, CCBReader* reader);
    virtual void applyIntegerProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                      int value, CCBReader* reader);
    virtual void applyIntegerLabeledProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                             int value, CCBReader* reader);
    virtual void applyFloatVarProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                       const std::array<float, 2>& floatVar, CCBReader* reader);
    virtual void applyFloatXYProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                      const std::array<float, 2>& xy, CCBReader* reader);
    virtual void applyCheckProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                    bool check, CCBReader* reader);
    virtual void applySpriteFrameProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                          cc::SpriteFrame* spriteFrame, CCBReader* reader);
    virtual void applyAnimationProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                        cc::Animation* animation, CCBReader* reader);
    virtual void applyTextureProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                      cc::Texture2D* texture, CCBReader* reader);
    virtual void applyByteProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                   unsigned char byte, CCBReader* reader);
    virtual void applyColor3Property(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                     const cc::Color3B& color, CCBReader* reader);
    virtual void applyColor4FVarProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                         const std::array<cc::Color4F, 2>& colorVar, CCBReader* reader);
    virtual void applyFlipProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                   const std::array<bool, 2>& flip, CCBReader* reader);
    virtual void applyBlendModeProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                        const cc::BlendFunc& blendFunc, CCBReader* reader);
    virtual void applyFntFileProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                      const std::string& fntFile, CCBReader* reader);
    virtual void applyStringProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                     const std::string& value, CCBReader* reader);
    virtual void applyTextProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                   const std::string& text, CCBReader* reader);
    virtual void applyFontTTFProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                      const std::string& fontTTF, CCBReader* reader);
    // The record is only lent for the duration of the call: copy the selector and target out, and
    // neither delete nor store the pointer.
    virtual void applyBlockProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                    BlockData* blockData, CCBReader* reader);
    virtual void applyBlockControlProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                           BlockControlData* blockControlData, CCBReader* reader);
    virtual void applyCCBFileProperty(cc::Node* node, cc::Node* parent, const std::string& propertyName,
                                      cc::Node* ccbFileNode, CCBReader* reader);

    // Logs "Unexpected property: '%s'!\n".
    static void logUnexpectedProperty(const std::string& propertyName);

private:
    // Read or copy it before this loader loads another node. If the same loader object also serves
    // a child, the child's loadNode wipes the parent's entries. Subclasses reach it through
    // getCustomProperties, as it is private.
    cc::ValueMap _customProperties;
};

// The loaders' factories: allocates without throwing, autoreleases.
template <class T>
T* createNodeLoader()
{
    // With std::nothrow a failed allocation yields null instead of an exception, though an
    // exception thrown by T's constructor still propagates. T must derive from cc::Ref for
    // autorelease to exist.
    T* loader = new (std::nothrow) T();
    if (loader)
        loader->autorelease();
    // May be null, so callers have to check. Otherwise the pool holds the pending release, and the
    // caller must retain the loader to keep it after the pool is drained.
    return loader;
}

} // namespace ccb
