// The JSON form of armature config files (".json", ".ExportJson"), read
// through the editor JSON accessors. Positions are multiplied by the file's
// content scale; angles are radians as written.

#include "studio/DataReaderHelper.h"

#include "studio/ArmatureDatas.h"
#include "studio/DataReaderHelperInternal.h"
#include "studio/DictionaryHelper.h"

#include "base/Log.h"

#include <vector>

namespace ccs {

namespace {

DictionaryHelper* json()
{
    return DictionaryHelper::getInstance();
}

std::string stringOf(const rapidjson::Value& value, const char* key)
{
    return DictionaryHelper::toString(json()->getStringValue_json(value, key, nullptr));
}

// Leaves out untouched when the accessor gives null, so a field keeps the value its constructor or
// init gave it when the key is absent.
void queryString(const rapidjson::Value& value, const char* key, std::string& out)
{
    if (const char* text = json()->getStringValue_json(value, key, nullptr))
        out = text;
}

} // namespace

// Sets the content scale before decoding anything, because decodeNode and decodeBoneDisplay
// multiply positions by it. Armatures come before animations because each armature writes its data
// version into the context and the animation decoders branch on it. Text that does not parse is
// logged and left before anything is staged.
void DataReaderHelper::addDataFromJson(const std::string& text, ArmatureParseContext* context)
{
    size_t start = 0;
    // A UTF-8 byte order mark is stepped over so that the parser starts at the JSON itself. The
    // size test stands first so that all three bytes exist before they are read.
    if (text.size() > 2 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        start = 3;
    rapidjson::Document document;
    std::string error;
    if (!cc::parseJsonDocument(document, text.data() + start, text.size() - start, &error)) {
        cc::log("armature file %s: not JSON (%s)", context->filename.c_str(), error.c_str());
        return;
    }
    DictionaryHelper* dh = json();
    context->contentScale = dh->getFloatValue_json(document, "content_scale", 1.0f);

    const int armatures = dh->getArrayCount_json(document, "armature_data", 0);
    for (int i = 0; i < armatures; ++i) {
        ArmatureData* armature = decodeArmature(dh->getSubDictionary_json(document, "armature_data", i), context);
        // No release follows, unlike for the bones, movements and contours further down: the
        // reference from new goes along with the staged record.
        context->stage(ParsedRecord::ARMATURE, armature->name, armature);
    }
    const int animations = dh->getArrayCount_json(document, "animation_data", 0);
    for (int i = 0; i < animations; ++i) {
        AnimationData* animation =
            decodeAnimation(dh->getSubDictionary_json(document, "animation_data", i), context);
        context->stage(ParsedRecord::ANIMATION, animation->name, animation);
    }
    const int textures = dh->getArrayCount_json(document, "texture_data", 0);
    for (int i = 0; i < textures; ++i) {
        TextureData* texture = decodeTexture(dh->getSubDictionary_json(document, "texture_data", i));
        context->stage(ParsedRecord::TEXTURE, texture->name, texture);
    }
    // Runs once, after the last of the three kinds is staged and before the sheet test can return,
    // so the records are committed whether or not sheets are to be loaded.
    context->commit();

    if (!shouldAutoLoadSheets(context))
        return;
    const int sheets = dh->getArrayCount_json(document, "config_file_path", 0);
    for (int i = 0; i < sheets; ++i) {
        const char* path = dh->getStringValueFromArray_json(document, "config_file_path", i, nullptr);
        // The first entry that gives no string ends the list. Bases collected before it stay, and
        // entries after it are not looked at.
        if (!path)
            break;
        const std::string sheet = path;
        // Cuts at the last dot to drop the extension: "hero.plist" gives "hero", "hero.v2.plist"
        // gives "hero.v2", and a name without a dot is kept whole.
        const size_t dot = sheet.rfind('.');
        context->sheetBases.push_back(dot == std::string::npos ? sheet : sheet.substr(0, dot));
    }
}

// Returns an object whose first reference belongs to the caller, as the other decoders here do.
ArmatureData* DataReaderHelper::decodeArmature(const rapidjson::Value& value, ArmatureParseContext* context)
{
    DictionaryHelper* dh = json();
    ArmatureData* armature = new ArmatureData();
    armature->init();
    queryString(value, "name", armature->name);
    armature->dataVersion = dh->getFloatValue_json(value, "version", DATA_VERSION_DEFAULT);
    // Must be set before the bones are read, since decodeNode picks the colour layout by it. The
    // value stays in the context afterwards, so the animations, decoded after all armatures, are
    // read with the version of the last armature in the file.
    context->currentDataVersion = armature->dataVersion;
    const int bones = dh->getArrayCount_json(value, "bone_data", 0);
    for (int i = 0; i < bones; ++i) {
        BoneData* bone = decodeBone(dh->getSubDictionary_json(value, "bone_data", i), context);
        armature->addBoneData(bone);
        // Gives up the reference from new only after the add, so the bone is alive while the
        // armature takes it. The other child objects follow the same create, add, release order.
        bone->release();
    }
    return armature;
}

BoneData* DataReaderHelper::decodeBone(const rapidjson::Value& value, ArmatureParseContext* context)
{
    DictionaryHelper* dh = json();
    BoneData* bone = new BoneData();
    bone->init();
    // A bone and a keyframe share the same pose members, so decodeFrame goes through decodeNode
    // too; a change there affects both.
    decodeNode(bone, value, context);
    queryString(value, "name", bone->name);
    queryString(value, "parent", bone->parentName);
    const int displays = dh->getArrayCount_json(value, "display_data", 0);
    for (int i = 0; i < displays; ++i) {
        if (DisplayData* display = decodeBoneDisplay(dh->getSubDictionary_json(value, "display_data", i), context)) {
            bone->addDisplayData(display);
            display->release();
        }
    }
    return bone;
}

// The concrete class follows displayType, and a missing type counts as a sprite. Each branch
// returns a new object with one reference, which decodeBone releases after adding it.
DisplayData* DataReaderHelper::decodeBoneDisplay(const rapidjson::Value& value, ArmatureParseContext* context)
{
    DictionaryHelper* dh = json();
    const int type = dh->getIntValue_json(value, "displayType", DISPLAY_SPRITE);
    switch (type) {
    case DISPLAY_SPRITE: {
        SpriteDisplayData* display = new SpriteDisplayData();
        queryString(value, "name", display->displayName);
        // Only element 0 of the list is used. When the list or that element is null, skinData
        // stays as constructed, so the defaults below apply only to members missing from a skin
        // that exists.
        const rapidjson::Value& skins = dh->getSubDictionary_json(value, "skin_data");
        if (!skins.IsNull()) {
            const rapidjson::Value& skin = dh->getSubDictionary_json(skins, 0);
            if (!skin.IsNull()) {
                BaseData& s = display->skinData;
                // Only the position takes the content scale; scales and skews are ratios and
                // angles and stay as written. With a content scale of 0.5, an x of 40 is stored as
                // 20.
                s.x = dh->getFloatValue_json(skin, "x", 0) * context->contentScale;
                s.y = dh->getFloatValue_json(skin, "y", 0) * context->contentScale;
                s.scaleX = dh->getFloatValue_json(skin, "cX", 1);
                s.scaleY = dh->getFloatValue_json(skin, "cY", 1);
                // The skews default to 1 in this form.
                s.skewX = dh->getFloatValue_json(skin, "kX", 1);
                s.skewY = dh->getFloatValue_json(skin, "kY", 1);
            }
        }
        return display;
    }
    case DISPLAY_ARMATURE: {
        ArmatureDisplayData* display = new ArmatureDisplayData();
        queryString(value, "name", display->displayName);
        return display;
    }
    case DISPLAY_PARTICLE: {
        ParticleDisplayData* display = new ParticleDisplayData();
        // The particle file is stored with the context's base path in front, whereas sprites and
        // armatures keep the bare name from the file.
        display->displayName = context->baseFilePath + stringOf(value, "plist");
        return display;
    }
    default: {
        // An unknown type still produces a display that carries the file's number but no name. The
        // bone thus gets one display for each list entry, and the entries after it keep their
        // positions.
        SpriteDisplayData* display = new SpriteDisplayData();
        display->displayType = type;
        return display;
    }
    }
}

AnimationData* DataReaderHelper::decodeAnimation(const rapidjson::Value& value, ArmatureParseContext* context)
{
    DictionaryHelper* dh = json();
    AnimationData* animation = new AnimationData();
    queryString(value, "name", animation->name);
    const int movements = dh->getArrayCount_json(value, "mov_data", 0);
    for (int i = 0; i < movements; ++i) {
        MovementData* movement = decodeMovement(dh->getSubDictionary_json(value, "mov_data", i), context);
        animation->addMovement(movement);
        movement->release();
    }
    return animation;
}

MovementData* DataReaderHelper::decodeMovement(const rapidjson::Value& value, ArmatureParseContext* context)
{
    DictionaryHelper* dh = json();
    MovementData* movement = new MovementData();
    // A movement that does not say otherwise loops.
    movement->loop = dh->getBooleanValue_json(value, "lp", true);
    movement->durationTween = dh->getIntValue_json(value, "drTW", 0);
    movement->durationTo = dh->getIntValue_json(value, "to", 0);
    movement->duration = dh->getIntValue_json(value, "dr", 0);
    // The scale counts only when a duration is written as well: {"dr": 10, "sc": 0.5} gives 0.5,
    // while {"sc": 0.5} alone gives 1.
    movement->scale = dh->checkObjectExist_json(value, "dr") ? dh->getFloatValue_json(value, "sc", 1) : 1.0f;
    movement->tweenEasing = dh->getIntValue_json(value, "twE", 0);
    queryString(value, "name", movement->name);
    const int bones = dh->getArrayCount_json(value, "mov_bone_data", 0);
    for (int i = 0; i < bones; ++i) {
        MovementBoneData* movementBone =
            decodeMovementBone(dh->getSubDictionary_json(value, "mov_bone_data", i), context);
        movement->addMovementBoneData(movementBone);
        movementBone->release();
    }
    return movement;
}

// Handles two time layouts. Before DATA_VERSION_COMBINED keyframes carry durations, and their
// indexes are summed up here; from that version on decodeFrame reads each index directly, and this
// method neither adds to the bone's duration nor appends a closing keyframe.
MovementBoneData* DataReaderHelper::decodeMovementBone(const rapidjson::Value& value, ArmatureParseContext* context)
{
    DictionaryHelper* dh = json();
    MovementBoneData* movementBone = new MovementBoneData();
    movementBone->init();
    movementBone->delay = dh->getFloatValue_json(value, "dl", 0);
    queryString(value, "name", movementBone->name);
    const bool durations = context->currentDataVersion < DATA_VERSION_COMBINED;
    const int frames = dh->getArrayCount_json(value, "frame_data", 0);
    for (int i = 0; i < frames; ++i) {
        FrameData* frame = decodeFrame(dh->getSubDictionary_json(value, "frame_data", i), context);
        if (durations) {
            // The index is the sum of the durations before this keyframe, so it must be taken
            // before the addition below. Starting from 0, durations 5, 3 and 4 give indexes 0, 5
            // and 8 and a total of 12, where the closing keyframe goes.
            frame->frameIndex = reader::clampToInt(movementBone->duration);
            movementBone->duration += frame->duration;
        }
        movementBone->addFrameData(frame);
        frame->release();
    }
    // Has its own version limit, separate from the duration layout, and needs all keyframes in
    // place because each is compared with its successor. It runs before the closing keyframe is
    // copied from the last one.
    if (context->currentDataVersion < DATA_VERSION_ROTATION_RANGE)
        reader::unwrapSkews(movementBone);
    if (durations)
        reader::appendClosingFrame(movementBone);
    return movementBone;
}

FrameData* DataReaderHelper::decodeFrame(const rapidjson::Value& value, ArmatureParseContext* context)
{
    DictionaryHelper* dh = json();
    FrameData* frame = new FrameData();
    decodeNode(frame, value, context);
    frame->tweenEasing = dh->getIntValue_json(value, "twE", 0);
    frame->displayIndex = dh->getIntValue_json(value, "dI", 0);
    // The default pair 1 and 771 equals what blendOf in the XML form gives for a mode it does not
    // list.
    frame->blendFunc.src = uint32_t(dh->getIntValue_json(value, "bd_src", 1));
    frame->blendFunc.dst = uint32_t(dh->getIntValue_json(value, "bd_dst", 771));
    frame->tweened = dh->getBooleanValue_json(value, "tweenFrame", true);
    queryString(value, "evt", frame->event);
    // Must use the same limit as the durations flag in decodeMovementBone. In the older layout the
    // index is left for that method to fill in, and a missing duration counts as 1, so the
    // keyframe still takes up time.
    if (context->currentDataVersion < DATA_VERSION_COMBINED)
        frame->duration = dh->getIntValue_json(value, "dr", 1);
    else
        frame->frameIndex = dh->getIntValue_json(value, "fi", 0);

    const int count = dh->getArrayCount_json(value, "twEP", 0);
    if (count > 0) {
        // Sized by the file's own count, with 0 for an element that has no value. Whether that is
        // enough depends on the curve, so tweenEasing has to be set before setEasingParams is
        // called.
        std::vector<float> params(size_t(count), 0.0f);
        for (int i = 0; i < count; ++i)
            params[size_t(i)] = dh->getFloatValueFromArray_json(value, "twEP", i, 0);
        reader::setEasingParams(frame, std::move(params));
    }
    return frame;
}

TextureData* DataReaderHelper::decodeTexture(const rapidjson::Value& value)
{
    DictionaryHelper* dh = json();
    TextureData* texture = new TextureData();
    texture->init();
    queryString(value, "name", texture->name);
    // Sizes and pivot are stored as written, without the content scale. The pivot is not divided
    // by the size here, as it is in the XML form.
    texture->width = dh->getFloatValue_json(value, "width", 0);
    texture->height = dh->getFloatValue_json(value, "height", 0);
    // A missing pivot is 0 in this form.
    texture->pivotX = dh->getFloatValue_json(value, "pX", 0);
    texture->pivotY = dh->getFloatValue_json(value, "pY", 0);
    const int contours = dh->getArrayCount_json(value, "contour_data", 0);
    for (int i = 0; i < contours; ++i) {
        ContourData* contour = decodeContour(dh->getSubDictionary_json(value, "contour_data", i));
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

ContourData* DataReaderHelper::decodeContour(const rapidjson::Value& value)
{
    DictionaryHelper* dh = json();
    ContourData* contour = new ContourData();
    contour->init();
    // Read from the last vertex to the first.
    const int vertices = dh->getArrayCount_json(value, "vertex", 0);
    // Vertices A, B, C are therefore added as C, B, A. With no vertices i starts at -1 and the
    // contour stays empty. Coordinates keep their sign, unlike in the XML form.
    for (int i = vertices - 1; i >= 0; --i) {
        const rapidjson::Value& vertex = dh->getSubDictionary_json(value, "vertex", i);
        contour->addVertex(cc::Vec2(dh->getFloatValue_json(vertex, "x", 0), dh->getFloatValue_json(vertex, "y", 0)));
    }
    return contour;
}

// Fills the pose shared by bones and keyframes. It relies on contentScale and currentDataVersion
// being set in the context already, which addDataFromJson and decodeArmature do.
void DataReaderHelper::decodeNode(BaseData* node, const rapidjson::Value& value, ArmatureParseContext* context)
{
    DictionaryHelper* dh = json();
    node->x = dh->getFloatValue_json(value, "x", 0) * context->contentScale;
    node->y = dh->getFloatValue_json(value, "y", 0) * context->contentScale;
    node->zOrder = dh->getIntValue_json(value, "z", 0);
    node->skewX = dh->getFloatValue_json(value, "kX", 0);
    node->skewY = dh->getFloatValue_json(value, "kY", 0);
    node->scaleX = dh->getFloatValue_json(value, "cX", 1);
    node->scaleY = dh->getFloatValue_json(value, "cY", 1);

    // From data version 1.1 the colour is the member "color" (even one
    // holding null); before, element 0 of a node that is an array.
    const rapidjson::Value* color = nullptr;
    // Only the layout that matches the version is looked for; a colour written in the other layout
    // is not picked up.
    if (context->currentDataVersion >= DATA_VERSION_COLOR_OBJECT) {
        if (dh->checkObjectExist_json(value, "color"))
            color = &dh->getSubDictionary_json(value, "color");
    } else if (dh->checkObjectExist_json(value, 0)) {
        color = &dh->getSubDictionary_json(value, 0);
    }
    // Without a colour node the channels and useColor keep their constructed values. With one, a
    // missing channel counts as 255 and useColor is set even if all four come out as 255.
    if (color) {
        node->a = dh->getIntValue_json(*color, "a", 255);
        node->r = dh->getIntValue_json(*color, "r", 255);
        node->g = dh->getIntValue_json(*color, "g", 255);
        node->b = dh->getIntValue_json(*color, "b", 255);
        node->useColor = true;
    }
}

} // namespace ccs
