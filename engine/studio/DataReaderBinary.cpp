// The compact binary JSON form of armature config files (".csb"). Members
// are found by name except where the form places them by position (the
// armature's version, name and bones; a display's type and skin); every
// value is text, converted with the engine's float and integer parsing.

#include "studio/DataReaderHelper.h"

#include "studio/ArmatureDatas.h"
#include "studio/CompactLoader.h"
#include "studio/DataReaderHelperInternal.h"

#include "base/Log.h"
#include "base/Utils.h"

#include <cstring>
#include <vector>

namespace ccs {

namespace {

// One loader and node: the walking idiom of the form. A member is matched
// against several keys, so its name is looked up once.
struct Node {
    Node(CompactLoader& l, const stExpCompactNode* n) : loader(l), node(n) {}

    CompactLoader& loader;
    const stExpCompactNode* node;
    mutable const char* cachedName = nullptr;

    int count() const { return node->getChildCount(); }
    const stExpCompactNode* children() const { return node->getChildren(&loader); }
    // There is no bounds check: `i` must be below count(). The children pointer is null for a
    // scalar element, so callers test the count first.
    Node child(int i) const { return Node(loader, children() + i); }
    const char* name() const
    {
        // The name is cached in this wrapper only; another Node made for the same record looks it
        // up again.
        if (!cachedName)
            cachedName = node->getName(&loader);
        return cachedName;
    }
    const char* value() const { return node->getValue(&loader); }
    int type() const { return node->getType(&loader); }
    bool is(const char* key) const { return std::strcmp(name(), key) == 0; }
    // A member holding null reads as no text.
    bool hasText() const { return type() != kCompactNull; }
    // Text that stands for null is not filtered here, so callers for which null means a default
    // ask hasText first.
    float asFloat() const { return reader::toFloat(cc::utils::atof(value())); }
    int asInt() const { return reader::parseInt(value()); }
};

// "1" is true; any other text false; no text keeps true.
bool flagOf(const Node& member)
{
    // So "1" and null give true, while "0", "true" and a string cleared to empty text give false.
    return !member.hasText() || std::strcmp(member.value(), "1") == 0;
}

} // namespace

// Decodes the records in one pass and stages them in the context, then commits them together, so a
// broken armature can still drop everything staged before it. A second pass collects the sheet
// paths when sheets are to be loaded.
void DataReaderHelper::addDataFromBinary(const unsigned char* bytes, size_t size, ArmatureParseContext* context)
{
    // The loader rewrites texts in place: it gets a copy.
    std::vector<char> buffer(reinterpret_cast<const char*>(bytes), reinterpret_cast<const char*>(bytes) + size);
    // Declared after the buffer and so destroyed before it. Both end with this function, so
    // nothing decoded may keep a pointer to a node or a text.
    CompactLoader loader;
    if (buffer.empty() || !loader.bindBuffer(buffer.data(), buffer.size())) {
        cc::log("armature file %s: not a compact document", context->filename.c_str());
        return;
    }
    const Node root{loader, loader.getRootNode()};
    // The loader accepts any kind of root; only an object has the named members looked for below.
    if (root.type() != kCompactObject) {
        cc::log("armature file %s: the document's root is not an object", context->filename.c_str());
        return;
    }
    context->contentScale = 1.0f;
    // Members are taken in file order, and that order matters: the content scale applies only to
    // records decoded after it, and the animations use the data version left in the context by the
    // last armature that stated one.
    for (int m = 0; m < root.count(); ++m) {
        const Node member = root.child(m);
        if (member.is("content_scale")) {
            context->contentScale = member.asFloat();
        } else if (member.is("armature_data")) {
            for (int i = 0; i < member.count(); ++i) {
                ArmatureData* armature = decodeArmature(loader, member.child(i).node, context);
                // Its members are read by position; one lacking them would be read past its end, so the file adds nothing.
                if (!armature) {
                    cc::log("armature file %s: an armature lacks its version, name or bones",
                            context->filename.c_str());
                    // Records staged from earlier members are dropped as well, and the return
                    // skips the commit.
                    context->discard();
                    return;
                }
                // There is no release after this call, unlike after the add calls in the decoders
                // below: the reference from decodeArmature is handed on to the context.
                context->stage(ParsedRecord::ARMATURE, armature->name, armature);
            }
        } else if (member.is("animation_data")) {
            for (int i = 0; i < member.count(); ++i) {
                AnimationData* animation = decodeAnimation(loader, member.child(i).node, context);
                context->stage(ParsedRecord::ANIMATION, animation->name, animation);
            }
        } else if (member.is("texture_data")) {
            for (int i = 0; i < member.count(); ++i) {
                TextureData* texture = decodeTexture(loader, member.child(i).node, context);
                context->stage(ParsedRecord::TEXTURE, texture->name, texture);
            }
        }
    }
    // Reached only when every armature decoded, so the file's records are added all together or
    // not at all.
    context->commit();

    if (!shouldAutoLoadSheets(context) || root.count() == 0)
        return;
    // Walked again from the start, because the path list may stand anywhere among the root's
    // members.
    for (int m = 0; m < root.count(); ++m) {
        const Node member = root.child(m);
        if (!member.is("config_file_path"))
            continue;
        for (int i = 0; i < member.count(); ++i) {
            const Node path = member.child(i);
            // A null entry ends this list; entries after it are not read.
            if (!path.hasText())
                break;
            const std::string sheet = path.value();
            // The extension is cut at the last dot: "hero0.png" gives "hero0", and a name without
            // a dot is kept whole.
            const size_t dot = sheet.rfind('.');
            context->sheetBases.push_back(dot == std::string::npos ? sheet : sheet.substr(0, dot));
        }
    }
}

// Returns a new object that the caller owns, or null when the node has fewer than four members.
// The check comes before the allocation, so the null path has nothing to release.
ArmatureData* DataReaderHelper::decodeArmature(CompactLoader& loader, const stExpCompactNode* node,
                                               ArmatureParseContext* context)
{
    const Node armatureNode(loader, node);
    // Members 1 to 3 by position: version, name, bones.
    if (armatureNode.count() < 4)
        return nullptr;
    ArmatureData* armature = new ArmatureData();
    armature->init();
    // Member 0 is not read. The names of these members are not compared either, so their order is
    // part of the format.
    const Node version = armatureNode.child(1);
    if (version.hasText()) {
        armature->dataVersion = version.asFloat();
        // Set before the bones are decoded, because decodeNode chooses the colour layout by this
        // version. An armature with a null version leaves the context's earlier value in force.
        context->currentDataVersion = armature->dataVersion;
    }
    const Node name = armatureNode.child(2);
    if (name.hasText())
        armature->name = name.value();
    const Node bones = armatureNode.child(3);
    for (int i = 0; i < bones.count(); ++i) {
        BoneData* bone = decodeBone(loader, bones.child(i).node, context);
        armature->addBoneData(bone);
        // The armature holds its own reference after the add, so the one from decodeBone is given
        // up here. The other decoders follow the same pattern.
        bone->release();
    }
    return armature;
}

BoneData* DataReaderHelper::decodeBone(CompactLoader& loader, const stExpCompactNode* node,
                                       ArmatureParseContext* context)
{
    const Node boneNode(loader, node);
    BoneData* bone = new BoneData();
    bone->init();
    // Reads the transform, z-order and colour members; the loop below then goes over the same
    // members for those that belong to a bone alone.
    decodeNode(bone, loader, node, context);
    for (int m = 0; m < boneNode.count(); ++m) {
        const Node member = boneNode.child(m);
        if (member.is("name")) {
            if (member.hasText())
                bone->name = member.value();
        } else if (member.is("parent")) {
            if (member.hasText())
                bone->parentName = member.value();
        } else if (member.is("display_data")) {
            for (int i = 0; i < member.count(); ++i) {
                // A display that yields nothing is skipped, so the displays after it move up: if
                // the second of three is skipped, the third gets index 1.
                if (DisplayData* display = decodeBoneDisplay(loader, member.child(i).node, context)) {
                    bone->addDisplayData(display);
                    display->release();
                }
            }
        }
    }
    return bone;
}

// Returns a new display that the caller owns, of the class the type asks for. The null return
// means the record lacks its type, not that the type is unknown.
DisplayData* DataReaderHelper::decodeBoneDisplay(CompactLoader& loader, const stExpCompactNode* node,
                                                 ArmatureParseContext* context)
{
    const Node displayNode(loader, node);
    // Member 1 is the type; a display without it there yields nothing.
    if (displayNode.count() < 2 || !displayNode.child(1).is("displayType"))
        return nullptr;
    const int type = displayNode.child(1).asInt();
    switch (type) {
    case DISPLAY_SPRITE: {
        SpriteDisplayData* display = new SpriteDisplayData();
        // The name is taken by position, from member 0; the count check above guarantees that it
        // exists.
        display->displayName = displayNode.child(0).value();
        // Member 2: the skins; the first one's members by name.
        if (displayNode.count() > 2) {
            const Node skins = displayNode.child(2);
            // A missing or empty skin list leaves the skin data as the constructor set it, and
            // skins after the first are not read.
            if (skins.count() > 0) {
                const Node skin = skins.child(0);
                BaseData& s = display->skinData;
                for (int m = 0; m < skin.count(); ++m) {
                    const Node member = skin.child(m);
                    if (member.is("x"))
                        s.x = member.asFloat() * context->contentScale;
                    else if (member.is("y"))
                        s.y = member.asFloat() * context->contentScale;
                    else if (member.is("cX"))
                        s.scaleX = member.asFloat();
                    else if (member.is("cY"))
                        s.scaleY = member.asFloat();
                    else if (member.is("kX"))
                        s.skewX = member.asFloat();
                    else if (member.is("kY"))
                        s.skewY = member.asFloat();
                }
            }
        }
        return display;
    }
    case DISPLAY_ARMATURE: {
        ArmatureDisplayData* display = new ArmatureDisplayData();
        display->displayName = displayNode.value();
        return display;
    }
    case DISPLAY_PARTICLE: {
        ParticleDisplayData* display = new ParticleDisplayData();
        // The plist is searched by name among all members, and its path is put behind the base
        // path of the config file. Without that member the display name is left untouched.
        for (int m = 0; m < displayNode.count(); ++m) {
            const Node member = displayNode.child(m);
            if (member.is("plist"))
                display->displayName = context->baseFilePath + member.value();
        }
        return display;
    }
    // An unknown type still gives a display that carries the type number, so the bone's later
    // displays keep their indices.
    default: {
        SpriteDisplayData* display = new SpriteDisplayData();
        display->displayType = type;
        return display;
    }
    }
}

// Returns a new animation that the caller owns. It is never null: a node without known members
// gives an animation without movements.
AnimationData* DataReaderHelper::decodeAnimation(CompactLoader& loader, const stExpCompactNode* node,
                                                 ArmatureParseContext* context)
{
    const Node animationNode(loader, node);
    AnimationData* animation = new AnimationData();
    for (int m = 0; m < animationNode.count(); ++m) {
        const Node member = animationNode.child(m);
        if (member.is("name")) {
            // A null name leaves the constructor's name in place, which is also the name the
            // animation is staged under.
            if (member.hasText())
                animation->name = member.value();
        } else if (member.is("mov_data")) {
            for (int i = 0; i < member.count(); ++i) {
                MovementData* movement = decodeMovement(loader, member.child(i).node, context);
                animation->addMovement(movement);
                movement->release();
            }
        }
    }
    return animation;
}

// Null members are given fixed values here, while absent members keep what the constructor set.
MovementData* DataReaderHelper::decodeMovement(CompactLoader& loader, const stExpCompactNode* node,
                                               ArmatureParseContext* context)
{
    const Node movementNode(loader, node);
    MovementData* movement = new MovementData();
    for (int m = 0; m < movementNode.count(); ++m) {
        const Node member = movementNode.child(m);
        if (member.is("name")) {
            if (member.hasText())
                movement->name = member.value();
        } else if (member.is("lp")) {
            // A null loop member means looping, by the rule of flagOf.
            movement->loop = flagOf(member);
        } else if (member.is("drTW")) {
            movement->durationTween = member.hasText() ? member.asInt() : 0;
        } else if (member.is("to")) {
            movement->durationTo = member.hasText() ? member.asInt() : 0;
        } else if (member.is("dr")) {
            movement->duration = member.hasText() ? member.asInt() : 0;
        } else if (member.is("sc")) {
            // Null means a scale of 1, the neutral factor, where the other numbers of a movement
            // fall back to 0.
            movement->scale = member.hasText() ? member.asFloat() : 1.0f;
        } else if (member.is("twE")) {
            movement->tweenEasing = member.hasText() ? member.asInt() : 0;
        } else if (member.is("mov_bone_data")) {
            for (int i = 0; i < member.count(); ++i) {
                MovementBoneData* movementBone = decodeMovementBone(loader, member.child(i).node, context);
                movement->addMovementBoneData(movementBone);
                movementBone->release();
            }
        }
    }
    return movement;
}

// Builds one bone's track. Files before DATA_VERSION_COMBINED store how long each frame lasts,
// later ones store each frame's index; both end up with a frameIndex on every frame.
MovementBoneData* DataReaderHelper::decodeMovementBone(CompactLoader& loader, const stExpCompactNode* node,
                                                       ArmatureParseContext* context)
{
    const Node boneNode(loader, node);
    MovementBoneData* movementBone = new MovementBoneData();
    movementBone->init();
    // Decided once for the whole track. decodeFrame makes the same comparison, so a frame's
    // duration is read exactly when it is needed here.
    const bool durations = context->currentDataVersion < DATA_VERSION_COMBINED;
    for (int m = 0; m < boneNode.count(); ++m) {
        const Node member = boneNode.child(m);
        if (member.is("name")) {
            if (member.hasText())
                movementBone->name = member.value();
        } else if (member.is("dl")) {
            movementBone->delay = member.asFloat();
        } else if (member.is("frame_data")) {
            for (int i = 0; i < member.count(); ++i) {
                FrameData* frame = decodeFrame(loader, member.child(i).node, context);
                if (durations) {
                    // The index is the sum of the durations before this frame, so it must be set
                    // before the frame's own is added. From a duration of 0, frames lasting 3, 5
                    // and 2 get the indices 0, 3 and 8, and the track ends at 10.
                    frame->frameIndex = reader::clampToInt(movementBone->duration);
                    movementBone->duration += frame->duration;
                }
                movementBone->addFrameData(frame);
                frame->release();
            }
        }
    }
    // Runs after the loop because it works on the whole track, and before the closing frame is
    // appended.
    if (context->currentDataVersion < DATA_VERSION_ROTATION_RANGE)
        reader::unwrapSkews(movementBone);
    // Needs the total that the loop summed up, so it comes last. Tracks with stored indices do not
    // get this frame.
    if (durations)
        reader::appendClosingFrame(movementBone);
    return movementBone;
}

// Returns a new frame that the caller owns. Timing comes from "dr" or "fi" depending on the data
// version; the member of the other layout is ignored even when it is present.
FrameData* DataReaderHelper::decodeFrame(CompactLoader& loader, const stExpCompactNode* node,
                                         ArmatureParseContext* context)
{
    const Node frameNode(loader, node);
    FrameData* frame = new FrameData();
    // Fills in the transform and colour first. Names such as "x" and "kX" are handled there and
    // match none of the keys below.
    decodeNode(frame, loader, node, context);
    std::vector<float> params;
    bool hasParams = false;
    for (int m = 0; m < frameNode.count(); ++m) {
        const Node member = frameNode.child(m);
        if (member.is("twE")) {
            frame->tweenEasing = member.hasText() ? member.asInt() : 0;
        } else if (member.is("dI")) {
            if (member.hasText())
                frame->displayIndex = member.asInt();
        } else if (member.is("bd_src")) {
            // Parsed as a signed integer and then converted to the unsigned type of the blend
            // factor; null keeps the frame's default blending.
            if (member.hasText())
                frame->blendFunc.src = uint32_t(member.asInt());
        } else if (member.is("bd_dst")) {
            if (member.hasText())
                frame->blendFunc.dst = uint32_t(member.asInt());
        } else if (member.is("tweenFrame")) {
            frame->tweened = flagOf(member);
        } else if (member.is("evt")) {
            if (member.hasText())
                frame->event = member.value();
        } else if (member.is("dr")) {
            if (context->currentDataVersion < DATA_VERSION_COMBINED) {
                // A null duration counts as one frame, so the frame still takes up time when the
                // track sums its durations.
                frame->duration = 1;
                if (member.hasText())
                    frame->duration = member.asInt();
            }
        } else if (member.is("fi")) {
            // A null index leaves the constructor's value, since no running sum replaces it in
            // this layout.
            if (context->currentDataVersion >= DATA_VERSION_COMBINED && member.hasText())
                frame->frameIndex = member.asInt();
        } else if (member.is("twEP")) {
            // Noted apart from the list's size, so that an empty list is passed on too. If the
            // member occurs twice, clearing the list makes the last one count.
            hasParams = true;
            params.clear();
            for (int i = 0; i < member.count(); ++i) {
                const Node element = member.child(i);
                // A null element becomes 0 instead of being skipped, so the parameters after it
                // keep their positions.
                params.push_back(element.hasText() ? element.asFloat() : 0.0f);
            }
        }
    }
    // Checked once the frame's curve is known, whatever the member order.
    if (hasParams)
        reader::setEasingParams(frame, std::move(params));
    return frame;
}

// Returns a new texture that the caller owns; null or absent contours simply add nothing.
TextureData* DataReaderHelper::decodeTexture(CompactLoader& loader, const stExpCompactNode* node,
                                             ArmatureParseContext* context)
{
    const Node textureNode(loader, node);
    TextureData* texture = new TextureData();
    texture->init();
    for (int m = 0; m < textureNode.count(); ++m) {
        const Node member = textureNode.child(m);
        if (member.is("name")) {
            if (member.hasText())
                texture->name = member.value();
        } else if (member.is("width")) {
            // Size and pivot are taken as stored; the content scale is not applied to them.
            texture->width = member.asFloat();
        } else if (member.is("height")) {
            texture->height = member.asFloat();
        } else if (member.is("pX")) {
            texture->pivotX = member.asFloat();
        } else if (member.is("pY")) {
            texture->pivotY = member.asFloat();
        } else if (member.is("contour_data")) {
            for (int i = 0; i < member.count(); ++i) {
                ContourData* contour = decodeContour(loader, member.child(i).node, context);
                texture->addContourData(contour);
                // The texture keeps the contour alive from here on.
                contour->release();
            }
        }
    }
    return texture;
}

// Returns a new contour that the caller owns, empty when there is no vertex member. The context is
// not needed, as vertices are not scaled.
ContourData* DataReaderHelper::decodeContour(CompactLoader& loader, const stExpCompactNode* node,
                                             ArmatureParseContext*)
{
    const Node contourNode(loader, node);
    ContourData* contour = new ContourData();
    contour->init();
    for (int m = 0; m < contourNode.count(); ++m) {
        const Node member = contourNode.child(m);
        if (!member.is("vertex"))
            continue;
        // From the last vertex to the first; x and y by position, 0 when
        // the vertex lacks them.
        for (int i = member.count() - 1; i >= 0; --i) {
            const Node vertex = member.child(i);
            const float x = vertex.count() > 0 ? vertex.child(0).asFloat() : 0.0f;
            const float y = vertex.count() > 1 ? vertex.child(1).asFloat() : 0.0f;
            contour->addVertex(cc::Vec2(x, y));
        }
    }
    return contour;
}

// Fills the fields that bones and frames share. Members that are absent keep the values `node`
// came with, and unknown names are passed over, since the callers read those themselves.
void DataReaderHelper::decodeNode(BaseData* node, CompactLoader& loader, const stExpCompactNode* compactNode,
                                  ArmatureParseContext* context)
{
    const Node n(loader, compactNode);
    // A colour object's four members by position: a, r, g, b.
    auto readColor = [node](const Node& color) {
        // Anything but an object of exactly four members leaves the colour channels unchanged.
        if (color.type() != kCompactObject || color.count() != 4)
            return;
        node->a = color.child(0).asInt();
        node->r = color.child(1).asInt();
        node->g = color.child(2).asInt();
        node->b = color.child(3).asInt();
    };
    // The version decides where the colour is found: newer files have a member named "color",
    // older ones hold it in the first member.
    const bool colorObject = context->currentDataVersion >= DATA_VERSION_COLOR_OBJECT;
    for (int m = 0; m < n.count(); ++m) {
        const Node member = n.child(m);
        if (member.is("x"))
            node->x = member.asFloat() * context->contentScale;
        else if (member.is("y"))
            node->y = member.asFloat() * context->contentScale;
        else if (member.is("z"))
            node->zOrder = member.asInt();
        else if (member.is("kX"))
            node->skewX = member.asFloat();
        else if (member.is("kY"))
            node->skewY = member.asFloat();
        else if (member.is("cX"))
            node->scaleX = member.asFloat();
        else if (member.is("cY"))
            node->scaleY = member.asFloat();
        else if (member.is("color") && colorObject) {
            readColor(member);
            node->useColor = true;
        }
    }
    // The count of the node is tested before its first member is touched, and a first member
    // without children is taken as holding no colour.
    if (!colorObject && n.count() > 0 && n.child(0).count() > 0) {
        readColor(n.child(0));
        node->useColor = true;
    }
}

} // namespace ccs
