/*
 * Turns an XML animation element into the FlatBuffers tables of a node file's action.
 * createNodeActionFromXml walks the child elements, createTimeLine turns one of them into a
 * timeline, and createTimeLineFrame turns one of its children into a keyframe. The builder and the
 * sprite sheet list are passed down through all three. FlatBuffers does not allow a string, vector
 * or table to be started while another table is open, so children are written first and their
 * offsets handed up. The attribute helpers replace absent text with defaults, so an incomplete
 * element still converts.
 */
#include "studio/timeline/ActionTimelineXml.h"

#include "studio/NodeFileSchema_generated.h"

#include <tinyxml2.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace ccs {
namespace timeline {

namespace {

using StringOffset = flatbuffers::Offset<flatbuffers::String>;

// Integer text as atoi reads it (leading blanks, a sign, digits up to the
// first other character; 0 without digits), saturated at the int range.
int integerText(const char* text)
{
    // An attribute the element does not have arrives here as null.
    if (!text)
        return 0;
    // The cast matters because isspace is undefined for negative values, which a plain char gives
    // for bytes above 127.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // The cap is 2147483648, one above INT_MAX, so that "-2147483648" still reaches INT_MIN
        // after the sign is applied. Capping at each digit also keeps the next multiplication by
        // ten far inside 64 bits. "99999999999" is held at 2147483648 and returned as 2147483647.
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

int intAttribute(const tinyxml2::XMLElement* element, const char* name)
{
    return integerText(element->Attribute(name));
}

// Decimal text as atof reads it; absent text is 0.
float floatAttribute(const tinyxml2::XMLElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text ? float(std::atof(text)) : 0.0f;
}

std::string textAttribute(const tinyxml2::XMLElement* element, const char* name)
{
    // Building a std::string from a null pointer is undefined, so absent text becomes an empty
    // string here.
    const char* text = element->Attribute(name);
    return text ? text : "";
}

// The match is exact: "true", "1" and absent text all count as false.
bool isTrueText(const char* text)
{
    return text && std::string(text) == "True";
}

// The resource type of a "Type" text: 0 a file, 1 a sprite frame in a sheet.
int resourceTypeOf(const char* text, bool simulator)
{
    if (!text)
        return 0;
    std::string type = text;
    if (type == "Normal" || type == "Default")
        return 0;
    if (type == "MarkedSubImage")
        return simulator ? 0 : 1;
    // Any text not matched above, even an empty one, counts as a sprite frame, while an absent
    // attribute was already taken as a file.
    return 1;
}

struct FrameCommon {
    int frameIndex;
    bool tween;
};

// Tweening is on unless the attribute says otherwise: absent gives true, "True" gives true, any
// other text gives false. An absent frame index gives 0.
FrameCommon commonOf(const tinyxml2::XMLElement* frame)
{
    const char* tween = frame->Attribute("Tween");
    return FrameCommon{intAttribute(frame, "FrameIndex"), tween ? isTrueText(tween) : true};
}

// The builder calls of one keyframe element of the frame type; a null
// offset for a type without a binary field.
flatbuffers::Offset<fb::TimeLineFrame> createTimeLineFrame(flatbuffers::FlatBufferBuilder& builder,
                                                           const std::string& frameType,
                                                           const tinyxml2::XMLElement* element, bool simulator,
                                                           std::vector<StringOffset>& spriteSheets)
{
    FrameCommon common = commonOf(element);
    // Shared by the four types that hold an X and Y pair. It is a lambda so that the table is
    // written only in the branch that needs it; the pair is copied into the buffer, so a local is
    // enough.
    auto pointFrame = [&]() {
        fb::FloatPair position(floatAttribute(element, "X"), floatAttribute(element, "Y"));
        return fb::CreateTimeLinePointFrame(builder, common.frameIndex, common.tween, &position);
    };

    if (frameType == "VisibleFrame") {
        auto frame = fb::CreateTimeLineBoolFrame(builder, common.frameIndex, common.tween,
                                                 isTrueText(element->Attribute("Value")));
        // The frame table has one field per keyframe type, and the argument position picks the
        // field. A zero offset leaves its field out, so the zeros in the branches below must keep
        // their exact number.
        return fb::CreateTimeLineFrame(builder, frame);
    }
    if (frameType == "ZOrderFrame") {
        auto frame = fb::CreateTimeLineIntFrame(builder, common.frameIndex, common.tween,
                                                intAttribute(element, "Value"));
        return fb::CreateTimeLineFrame(builder, 0, frame);
    }
    if (frameType == "RotationSkewFrame")
        return fb::CreateTimeLineFrame(builder, 0, 0, pointFrame());
    if (frameType == "EventFrame") {
        // The string must be complete before the table that refers to it is begun.
        StringOffset value = builder.CreateString(textAttribute(element, "Value"));
        auto frame = fb::CreateTimeLineStringFrame(builder, common.frameIndex, common.tween, value);
        return fb::CreateTimeLineFrame(builder, 0, 0, 0, frame);
    }
    if (frameType == "AnchorPointFrame")
        return fb::CreateTimeLineFrame(builder, 0, 0, 0, 0, pointFrame());
    if (frameType == "PositionFrame")
        return fb::CreateTimeLineFrame(builder, 0, 0, 0, 0, 0, pointFrame());
    if (frameType == "ScaleFrame")
        return fb::CreateTimeLineFrame(builder, 0, 0, 0, 0, 0, 0, pointFrame());
    if (frameType == "ColorFrame") {
        // The bytes keep the low eight bits of each integer.
        const tinyxml2::XMLElement* rgb = element->FirstChildElement();
        // Alpha is an attribute of the keyframe itself, the other channels belong to its first
        // child and are 0 without one. A value of 300 is stored as 44 and -1 as 255.
        fb::ColorQuad color(uint8_t(intAttribute(element, "Alpha")), uint8_t(rgb ? intAttribute(rgb, "R") : 0),
                            uint8_t(rgb ? intAttribute(rgb, "G") : 0), uint8_t(rgb ? intAttribute(rgb, "B") : 0));
        auto frame = fb::CreateTimeLineColorFrame(builder, common.frameIndex, common.tween, &color);
        return fb::CreateTimeLineFrame(builder, 0, 0, 0, 0, 0, 0, 0, frame);
    }
    if (frameType == "TextureFrame") {
        // Without a child element the keyframe is still written, with two empty strings and
        // resource type 0.
        const tinyxml2::XMLElement* file = element->FirstChildElement();
        std::string path = file ? textAttribute(file, "Path") : "";
        std::string plist = file ? textAttribute(file, "Plist") : "";
        int resourceType = resourceTypeOf(file ? file->Attribute("Type") : nullptr, simulator);
        StringOffset pathOffset = builder.CreateString(path);
        // The same written string serves the resource entry and the sheet list. A sheet used by
        // two keyframes is therefore listed twice.
        StringOffset plistOffset = builder.CreateString(plist);
        // A sprite frame's sheet is listed for the root's textures.
        if (resourceType == 1)
            spriteSheets.push_back(plistOffset);
        auto resource = fb::CreateResourceEntry(builder, pathOffset, plistOffset, resourceType);
        auto frame = fb::CreateTimeLineTextureFrame(builder, common.frameIndex, common.tween, resource);
        return fb::CreateTimeLineFrame(builder, 0, 0, 0, 0, 0, 0, 0, 0, frame);
    }
    // "RotationFrame", "SkewFrame" and "InnerActionFrame" end here, as does an unknown or empty
    // type.
    return 0;
}

flatbuffers::Offset<fb::TimeLine> createTimeLine(flatbuffers::FlatBufferBuilder& builder,
                                                 const tinyxml2::XMLElement* element, bool simulator,
                                                 std::vector<StringOffset>& spriteSheets)
{
    // The type is given once on the timeline and applies to all its children; their element names
    // are not looked at.
    std::string frameType = textAttribute(element, "FrameType");
    StringOffset frameTypeOffset = builder.CreateString(frameType);
    std::vector<flatbuffers::Offset<fb::TimeLineFrame>> frames;
    for (const tinyxml2::XMLElement* frame = element->FirstChildElement(); frame;
         frame = frame->NextSiblingElement()) {
        auto offset = createTimeLineFrame(builder, frameType, frame, simulator, spriteSheets);
        // Null offsets are dropped because a FlatBuffers vector of tables cannot hold an empty
        // entry.
        if (!offset.IsNull())
            frames.push_back(offset);
    }
    // A timeline whose keyframes were all dropped is still written, with an empty vector.
    auto framesOffset = builder.CreateVector(frames);
    return fb::CreateTimeLine(builder, frameTypeOffset, intAttribute(element, "ActionTag"), framesOffset);
}

} // namespace

flatbuffers::Offset<fb::NodeAction> createNodeActionFromXml(flatbuffers::FlatBufferBuilder& builder,
                                                            const tinyxml2::XMLElement* animation, bool simulator,
                                                            std::vector<StringOffset>& spriteSheets)
{
    // Nothing has been written to the builder at this point, and the null offset tells the caller
    // there is no action.
    if (!animation)
        return 0;
    int duration = intAttribute(animation, "Duration");
    float speed = floatAttribute(animation, "Speed");
    std::vector<flatbuffers::Offset<fb::TimeLine>> timelines;
    for (const tinyxml2::XMLElement* element = animation->FirstChildElement(); element;
         element = element->NextSiblingElement())
        timelines.push_back(createTimeLine(builder, element, simulator, spriteSheets));
    auto timelinesOffset = builder.CreateVector(timelines);
    return fb::CreateNodeAction(builder, duration, speed, timelinesOffset);
}

} // namespace timeline
} // namespace ccs
