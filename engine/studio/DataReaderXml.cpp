// The XML form of armature config files (the older tool's export).
// Positions are used as written with y negated; angles are degrees;
// keyframes of a bone with a parent are written in the armature's space and
// made relative to the parent bone's keyframe at the same time.

#include "studio/DataReaderHelper.h"

#include "studio/ArmatureDatas.h"
#include "studio/DataReaderHelperInternal.h"
#include "studio/TransformUtils.h"

#include "base/Log.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstring>
#include <vector>

using tinyxml2::XMLElement;
using tinyxml2::XML_SUCCESS;

namespace ccs {

namespace {

// Pi / 180 in float precision. A kX of 90 becomes about 1.5708, and a kY of 90 about -1.5708,
// because the callers negate kY along with the y axis.
constexpr float kDegreesToRadians = 0.017453292f;

// A missing attribute leaves out as it was; an attribute that is present but empty overwrites it
// with an empty string.
void queryString(const XMLElement* element, const char* name, std::string& out)
{
    if (const char* text = element->Attribute(name))
        out = text;
}

// "twE": "NaN" is linear; 2 is read as 3.
void queryEasing(const XMLElement* element, int& out)
{
    const char* text = element->Attribute("twE");
    if (!text)
        return;
    // Tested before the number because the integer query would fail on this text and leave the old
    // value in place. A missing attribute, or other text that is not a number, does leave out
    // unchanged.
    if (std::strcmp(text, "NaN") == 0) {
        out = 0;
        return;
    }
    int value = 0;
    if (element->QueryIntAttribute("twE", &value) == XML_SUCCESS)
        out = value == 2 ? 3 : value;
}

// Modes 3, 5 and 8 have their own factor pairs, and any other number falls to the default.
// decodeFrame calls this only when the attribute could be read, so a keyframe without one keeps
// its constructed blend.
cc::BlendFunc blendOf(int mode)
{
    switch (mode) {
    case 3: return {774, 771};
    case 5: return {1, 769};
    case 8: return {770, 1};
    default: return {1, 771};
    }
}

} // namespace

// The order matters: the tool version decides which attribute names decodeFrame and decodeTexture
// read, and decodeAnimation looks up an armature staged just before. A missing section is skipped.
// Unlike the JSON form, no sheet names are collected, so commit is the last step.
void DataReaderHelper::addDataFromXML(const std::string& text, ArmatureParseContext* context)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != XML_SUCCESS) {
        cc::log("armature file %s: not XML (%s)", context->filename.c_str(), document.ErrorStr());
        return;
    }
    // A text can parse without having an element, for instance when it holds nothing but a
    // comment.
    const XMLElement* root = document.RootElement();
    if (!root) {
        cc::log("armature file %s: no root element", context->filename.c_str());
        return;
    }
    // A missing or unreadable version leaves the context's value as it was, and the choice of
    // coordinate attributes then rests on that.
    root->QueryFloatAttribute("version", &context->toolVersion);

    if (const XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (const XMLElement* e = armatures->FirstChildElement("armature"); e; e = e->NextSiblingElement("armature")) {
            ArmatureData* armature = decodeArmature(e, context);
            context->stage(ParsedRecord::ARMATURE, armature->name, armature);
        }
    }
    if (const XMLElement* animations = root->FirstChildElement("animations")) {
        for (const XMLElement* e = animations->FirstChildElement("animation"); e;
             e = e->NextSiblingElement("animation")) {
            AnimationData* animation = decodeAnimation(e, context);
            context->stage(ParsedRecord::ANIMATION, animation->name, animation);
        }
    }
    if (const XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (const XMLElement* e = atlas->FirstChildElement("SubTexture"); e; e = e->NextSiblingElement("SubTexture")) {
            TextureData* texture = decodeTexture(e, context);
            context->stage(ParsedRecord::TEXTURE, texture->name, texture);
        }
    }
    context->commit();
}

ArmatureData* DataReaderHelper::decodeArmature(const XMLElement* armatureXML, ArmatureParseContext* context)
{
    ArmatureData* armature = new ArmatureData();
    armature->init();
    queryString(armatureXML, "name", armature->name);
    for (const XMLElement* e = armatureXML->FirstChildElement("b"); e; e = e->NextSiblingElement("b")) {
        BoneData* bone = decodeBone(e, context);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

// Takes just the name, parent, depth and displays; no pose is read for the bone itself. The parent
// name matters later, when decodeMovement uses it to find the keyframes to subtract.
BoneData* DataReaderHelper::decodeBone(const XMLElement* boneXML, ArmatureParseContext* context)
{
    BoneData* bone = new BoneData();
    bone->init();
    queryString(boneXML, "name", bone->name);
    queryString(boneXML, "parent", bone->parentName);
    boneXML->QueryIntAttribute("z", &bone->zOrder);
    for (const XMLElement* e = boneXML->FirstChildElement("d"); e; e = e->NextSiblingElement("d")) {
        DisplayData* display = decodeBoneDisplay(e, context);
        bone->addDisplayData(display);
        display->release();
    }
    return bone;
}

// A missing, unreadable or zero isArmature means a sprite. The result is never null, so decodeBone
// adds it without a test.
DisplayData* DataReaderHelper::decodeBoneDisplay(const XMLElement* displayXML, ArmatureParseContext*)
{
    int isArmature = 0;
    DisplayData* display;
    if (displayXML->QueryIntAttribute("isArmature", &isArmature) == XML_SUCCESS && isArmature != 0)
        display = new ArmatureDisplayData();
    else
        display = new SpriteDisplayData();
    queryString(displayXML, "name", display->displayName);
    return display;
}

AnimationData* DataReaderHelper::decodeAnimation(const XMLElement* animationXML, ArmatureParseContext* context)
{
    AnimationData* animation = new AnimationData();
    queryString(animationXML, "name", animation->name);
    // The armature of the same name gives the bones' parents.
    ArmatureData* armature = context->findArmature(animation->name);
    for (const XMLElement* e = animationXML->FirstChildElement("mov"); e; e = e->NextSiblingElement("mov")) {
        MovementData* movement = decodeMovement(e, armature, context);
        animation->addMovement(movement);
        movement->release();
    }
    // Released only after the last movement, since decodeMovement uses it for each one. It may be
    // null when no armature has the animation's name; the bones are then handled as if they had no
    // parents.
    if (armature)
        armature->release();
    return animation;
}

// Pairs each bone's track with its parent's track in the same movement, which decodeMovementBone
// needs to make keyframes relative. The armature supplies only the hierarchy and may be null.
MovementData* DataReaderHelper::decodeMovement(const XMLElement* movementXML, ArmatureData* armatureData,
                                               ArmatureParseContext* context)
{
    MovementData* movement = new MovementData();
    queryString(movementXML, "name", movement->name);
    movementXML->QueryIntAttribute("dr", &movement->duration);
    movementXML->QueryIntAttribute("to", &movement->durationTo);
    movementXML->QueryIntAttribute("drTW", &movement->durationTween);
    int loop = 0;
    // The default stays unless the attribute reads as a number; any number except 0 turns looping
    // on.
    if (movementXML->QueryIntAttribute("lp", &loop) == XML_SUCCESS)
        movement->loop = loop != 0;
    queryEasing(movementXML, movement->tweenEasing);

    for (const XMLElement* e = movementXML->FirstChildElement("b"); e; e = e->NextSiblingElement("b")) {
        const char* name = e->Attribute("name");
        const std::string boneName = name ? name : "";
        // The first track of a name wins: of two "b" elements named "arm", the second is skipped
        // before it is decoded.
        if (movement->getMovementBoneData(boneName))
            continue;
        BoneData* bone = armatureData ? armatureData->getBoneData(boneName) : nullptr;
        const XMLElement* parentXML = nullptr;
        // Searches the raw elements, not the decoded tracks, so a parent may be written after its
        // child. A bone that is unknown to the armature, is a root, or has a parent without a
        // track here keeps a null parentXML, and its keyframes stay as written.
        if (bone && !bone->parentName.empty()) {
            for (const XMLElement* p = movementXML->FirstChildElement("b"); p; p = p->NextSiblingElement("b")) {
                const char* parentName = p->Attribute("name");
                if (parentName && bone->parentName == parentName) {
                    parentXML = p;
                    break;
                }
            }
        }
        MovementBoneData* movementBone = decodeMovementBone(e, parentXML, bone, context);
        movement->addMovementBoneData(movementBone);
        movementBone->release();
    }
    return movement;
}

// Walks the bone's keyframes and the parent's side by side. Each keyframe's start is the sum of
// the durations before it, and the parent keyframe covering that start is handed to decodeFrame.
MovementBoneData* DataReaderHelper::decodeMovementBone(const XMLElement* movBoneXml, const XMLElement* parentXml,
                                                       BoneData* boneData, ArmatureParseContext* context)
{
    MovementBoneData* movementBone = new MovementBoneData();
    movementBone->init();
    movBoneXml->QueryFloatAttribute("sc", &movementBone->scale);
    float delay = 0;
    // A positive delay is stored one lower, so 1 becomes 0 and 3 becomes 2; zero and negative
    // values are kept.
    if (movBoneXml->QueryFloatAttribute("dl", &delay) == XML_SUCCESS)
        movementBone->delay = delay > 0 ? delay - 1 : delay;
    queryString(movBoneXml, "name", movementBone->name);

    std::vector<const XMLElement*> parentFrames;
    if (parentXml)
        for (const XMLElement* f = parentXml->FirstChildElement("f"); f; f = f->NextSiblingElement("f"))
            parentFrames.push_back(f);

    // Sums in 64 bits: durations come from the file.
    long long total = 0;
    size_t i = 0;
    // parentTotal is the start of parentFrame and current its duration. Together with i they carry
    // over from one keyframe to the next, so the parent's list is walked through once, forwards
    // only.
    long long parentTotal = 0;
    long long current = 0;
    const XMLElement* parentFrame = nullptr;
    for (const XMLElement* f = movBoneXml->FirstChildElement("f"); f; f = f->NextSiblingElement("f")) {
        if (parentXml) {
            // The parent keyframe whose span holds this keyframe's start.
            while (i < parentFrames.size() &&
                   !(parentFrame && parentTotal <= total && total < parentTotal + current)) {
                parentFrame = parentFrames[i];
                // Adds the previous parent keyframe's duration before current is replaced, which
                // gives the new one's start. For parent durations 4 and 6 and a keyframe starting
                // at 5, the first pass spans 0 to 4 and misses; the second spans 4 to 10 and stops
                // the loop.
                parentTotal += current;
                // A failed query leaves its target alone, so a parent keyframe without "dr" takes
                // over the duration of the one before it, or 0 if it is the first.
                int duration = int(current);
                parentFrame->QueryIntAttribute("dr", &duration);
                current = duration;
                ++i;
            }
        }
        // Once the parent's keyframes run out, parentFrame stays at the last one and serves the
        // remaining keyframes. It is null if the bone has no parent track or that track is empty.
        FrameData* frame = decodeFrame(f, parentFrame, boneData, context);
        // Taken before this keyframe's own duration is added: durations 5 and 3 give indexes 0 and
        // 5 and a bone duration of 8. The sum can outgrow an int, hence the saturating conversion.
        frame->frameIndex = reader::clampToInt(double(total));
        total += frame->duration;
        movementBone->duration = float(total);
        movementBone->addFrameData(frame);
        frame->release();
    }
    // Has to wait until all keyframes are decoded, because decodeFrame changes skews when it makes
    // them relative to the parent. This form does so without a version test. The closing keyframe
    // then lands on the final total.
    reader::unwrapSkews(movementBone);
    reader::appendClosingFrame(movementBone);
    return movementBone;
}

// Reads the pose in the file's space first and converts it to the parent's last. Attributes that
// are missing or unreadable leave the constructed defaults in place.
FrameData* DataReaderHelper::decodeFrame(const XMLElement* frameXML, const XMLElement* parentFrameXml, BoneData*,
                                         ArmatureParseContext* context)
{
    FrameData* frame = new FrameData();
    queryString(frameXML, "mov", frame->movement);
    queryString(frameXML, "evt", frame->event);
    queryString(frameXML, "sd", frame->sound);
    queryString(frameXML, "sdE", frame->soundEffect);
    frameXML->QueryBoolAttribute("tweenFrame", &frame->tweened);

    // The choice of names also applies to the parent keyframe below, so both poses are in the same
    // coordinates when one is made relative to the other.
    const bool engineCoords = context->toolVersion >= TOOL_VERSION_ENGINE_COORDS;
    const char* xName = engineCoords ? "cc_x" : "x";
    const char* yName = engineCoords ? "cc_y" : "y";
    frameXML->QueryFloatAttribute(xName, &frame->x);
    // Reused for several attributes. After a failed query it still holds the previous one's
    // number, so each use must stay behind its success test.
    float value = 0;
    if (frameXML->QueryFloatAttribute(yName, &value) == XML_SUCCESS)
        frame->y = -value;
    frameXML->QueryFloatAttribute("cX", &frame->scaleX);
    frameXML->QueryFloatAttribute("cY", &frame->scaleY);
    if (frameXML->QueryFloatAttribute("kX", &value) == XML_SUCCESS)
        frame->skewX = value * kDegreesToRadians;
    if (frameXML->QueryFloatAttribute("kY", &value) == XML_SUCCESS)
        frame->skewY = value * -kDegreesToRadians;
    frameXML->QueryIntAttribute("dr", &frame->duration);
    frameXML->QueryIntAttribute("dI", &frame->displayIndex);
    frameXML->QueryIntAttribute("z", &frame->zOrder);
    frameXML->QueryFloatAttribute("twR", &frame->tweenRotation);
    int blend = 0;
    if (frameXML->QueryIntAttribute("bd", &blend) == XML_SUCCESS)
        frame->blendFunc = blendOf(blend);

    if (const XMLElement* color = frameXML->FirstChildElement("colorTransform")) {
        // A channel is 2.55 times its "M" attribute plus its plain one, with 0 and 100 standing in
        // when they are missing. An empty colorTransform therefore gives 100 in every channel and
        // still turns useColor on.
        int plain[4] = {100, 100, 100, 100};
        int offset[4] = {0, 0, 0, 0};
        static const char* const kPlain[4] = {"a", "r", "g", "b"};
        static const char* const kOffset[4] = {"aM", "rM", "gM", "bM"};
        for (int c = 0; c < 4; ++c) {
            color->QueryIntAttribute(kPlain[c], &plain[c]);
            color->QueryIntAttribute(kOffset[c], &offset[c]);
        }
        // The order a, r, g, b must match the two name tables above, as the index c ties them
        // together.
        int* channels[4] = {&frame->a, &frame->r, &frame->g, &frame->b};
        for (int c = 0; c < 4; ++c)
            *channels[c] = reader::clampToInt(2.55 * offset[c] + plain[c]);
        frame->useColor = true;
    }
    queryEasing(frameXML, frame->tweenEasing);

    if (parentFrameXml) {
        // The parent's pose at this time: position and skew, scale 1.
        BaseData parent;
        // Read from the raw element, so it is still in the armature's space even if the parent's
        // own track was made relative to its parent. It is the pose as written at the start of the
        // parent keyframe; nothing is interpolated within its span.
        parentFrameXml->QueryFloatAttribute(xName, &parent.x);
        if (parentFrameXml->QueryFloatAttribute(yName, &value) == XML_SUCCESS)
            parent.y = -value;
        if (parentFrameXml->QueryFloatAttribute("kX", &value) == XML_SUCCESS)
            parent.skewX = value * kDegreesToRadians;
        if (parentFrameXml->QueryFloatAttribute("kY", &value) == XML_SUCCESS)
            parent.skewY = value * -kDegreesToRadians;
        // Comes after position and skew are complete, since it rewrites the frame's pose in place
        // from them.
        TransformUtils::relativeToParent(*frame, parent);
    }
    return frame;
}

TextureData* DataReaderHelper::decodeTexture(const XMLElement* textureXML, ArmatureParseContext* context)
{
    TextureData* texture = new TextureData();
    texture->init();
    queryString(textureXML, "name", texture->name);

    const bool engineCoords = context->toolVersion >= TOOL_VERSION_ENGINE_COORDS;
    float px = 0, py = 0, width = 0, height = 0;
    textureXML->QueryFloatAttribute(engineCoords ? "cc_pX" : "pX", &px);
    textureXML->QueryFloatAttribute(engineCoords ? "cc_pY" : "pY", &py);
    textureXML->QueryFloatAttribute("width", &width);
    textureXML->QueryFloatAttribute("height", &height);
    // A side of 0 keeps the centre pivot instead of an infinity or NaN.
    if (width != 0 && std::isfinite(px / width))
        texture->pivotX = px / width;
    // Turns the pivot into a fraction of the height and flips it to match the negated y axis: a
    // height of 80 with a pY of 20 gives 0.75. If pY is missing it counts as 0, which gives 1, not
    // the centre.
    if (height != 0 && std::isfinite((height - py) / height))
        texture->pivotY = (height - py) / height;

    for (const XMLElement* e = textureXML->FirstChildElement("con"); e; e = e->NextSiblingElement("con")) {
        ContourData* contour = decodeContour(e, context);
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

// Keeps the vertices in file order and negates y, so (3, 4) is added as (3, -4). The JSON form
// does the reverse: it turns the order round and keeps the sign.
ContourData* DataReaderHelper::decodeContour(const XMLElement* contourXML, ArmatureParseContext*)
{
    ContourData* contour = new ContourData();
    contour->init();
    for (const XMLElement* e = contourXML->FirstChildElement("con_vt"); e; e = e->NextSiblingElement("con_vt")) {
        // Declared inside the loop so that a vertex lacking a coordinate gets 0, not the value of
        // the vertex before it.
        float x = 0, y = 0;
        e->QueryFloatAttribute("x", &x);
        e->QueryFloatAttribute("y", &y);
        contour->addVertex(cc::Vec2(x, -y));
    }
    return contour;
}

} // namespace ccs
