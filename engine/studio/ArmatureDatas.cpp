/*
 * Implements the plain data records that describe an armature: bones with their displays,
 * movements with keyframes per bone, and textures with contours. Records are built from the bottom
 * up, each add method putting a child into its parent's list or name-keyed map and ignoring null.
 * Lists are read back by index through a bounds check, maps by the child's name. BaseData also
 * carries the transform arithmetic used between two keyframes, and FrameData extends its copy with
 * an easing array that each frame owns.
 */
#include "studio/ArmatureDatas.h"

#include <cstring>

namespace ccs {

namespace {

// For types without an init step: the initialiser handed to createWith reports success
// unconditionally.
template <class T>
T* createRecord()
{
    return cc::createWith<T>([](T*) { return true; });
}

// Callers are expected to pass an index below the list's size; an index outside it gives null rather than reading past the list.
template <class T>
T* recordAt(const cc::Vector<T*>& list, int index)
{
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

} // namespace

// BaseData

BaseData* BaseData::create()
{
    return createRecord<BaseData>();
}

// A null source leaves the record unchanged.
void BaseData::copy(const BaseData* other)
{
    if (!other)
        return;
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    tweenRotation = other->tweenRotation;
    useColor = other->useColor;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

// Stores the step that leads from one pose to the other, to minus from, in this record. If either
// pose is null nothing changes, and zOrder is not touched in any case.
void BaseData::subtract(BaseData* from, BaseData* to, bool limit)
{
    if (!from || !to)
        return;
    x = to->x - from->x;
    y = to->y - from->y;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;

    // This record's own flag takes part in the test, so once a subtract has set useColor, later
    // ones on the same record keep computing colour until something else clears it.
    if (useColor || from->useColor || to->useColor) {
        a = to->a - from->a;
        r = to->r - from->r;
        g = to->g - from->g;
        b = to->b - from->b;
        useColor = true;
    } else {
        a = r = g = b = 0;
        useColor = false;
    }

    // Picks the shorter way round for each skew. From -3.0 to 3.0 the difference is 6.0, above pi,
    // so it becomes about -0.283. Only one turn is corrected in each direction, so a difference of
    // several turns stays outside the range.
    if (limit) {
        // Compared in double against pi, corrected by the float 2 pi.
        const double pi = 3.14159265358979323846;
        const float twoPi = 6.2831855f;
        if (skewX > pi)
            skewX -= twoPi;
        if (skewX < -pi)
            skewX += twoPi;
        if (skewY > pi)
            skewY -= twoPi;
        if (skewY < -pi)
            skewY += twoPi;
    }

    // Extra whole turns are added after the limiting step, which would otherwise take a turn off
    // again. A tweenRotation of 1 adds about 6.283 to skewX and takes the same from skewY.
    if (to->tweenRotation != 0.0f) {
        double turns = double(to->tweenRotation) * 3.14159265358979323846 * 2;
        skewX = float(skewX + turns);
        skewY = float(skewY - turns);
    }
}

// Sets the channels only; useColor keeps its value.
void BaseData::setColor(const cc::Color4B& color)
{
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

cc::Color4B BaseData::getColor()
{
    // Each channel is narrowed to eight bits without clamping, so values are expected to lie
    // within 0 to 255 already. Differences left by subtract can be negative and are not colours in
    // this sense.
    return cc::Color4B(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
}

// Displays

DisplayData* DisplayData::create()
{
    return createRecord<DisplayData>();
}

// Cuts from the last dot on: "arm.left.png" gives "arm.left", and a name without a dot comes back
// whole.
std::string DisplayData::changeDisplayToTexture(const std::string& displayName)
{
    size_t dot = displayName.find_last_of('.');
    return dot == std::string::npos ? displayName : displayName.substr(0, dot);
}

void DisplayData::copy(DisplayData* other)
{
    if (!other)
        return;
    displayName = other->displayName;
    displayType = other->displayType;
}

SpriteDisplayData* SpriteDisplayData::create()
{
    return createRecord<SpriteDisplayData>();
}

void SpriteDisplayData::copy(DisplayData* other)
{
    DisplayData::copy(other);
    // The cast fails for null and for other display kinds; then the skin transform stays as it
    // was, and for another kind only the name and type are taken over.
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(other))
        skinData.copy(&sprite->skinData);
}

ArmatureDisplayData* ArmatureDisplayData::create()
{
    return createRecord<ArmatureDisplayData>();
}

ParticleDisplayData* ParticleDisplayData::create()
{
    return createRecord<ParticleDisplayData>();
}

// Bones and armatures

BoneData* BoneData::create()
{
    return cc::createWith<BoneData>([](BoneData* bone) { return bone->init(); });
}

bool BoneData::init()
{
    return true;
}

void BoneData::addDisplayData(DisplayData* displayData)
{
    if (displayData)
        displays.pushBack(displayData);
}

DisplayData* BoneData::getDisplayData(int index)
{
    return recordAt(displays, index);
}

ArmatureData* ArmatureData::create()
{
    return cc::createWith<ArmatureData>([](ArmatureData* armature) { return armature->init(); });
}

bool ArmatureData::init()
{
    return true;
}

void ArmatureData::addBoneData(BoneData* boneData)
{
    if (boneData)
        bones.insert(boneData->name, boneData);
}

// Finds the bone under the name it had when addBoneData stored it, so a name must be set before
// adding and renaming the record later does not move its entry.
BoneData* ArmatureData::getBoneData(const std::string& boneName)
{
    return bones.at(boneName);
}

// Keyframes and movements

FrameData* FrameData::create()
{
    return createRecord<FrameData>();
}

FrameData::~FrameData()
{
    // The array belongs to this frame alone, which is why copy duplicates it; sharing the pointer
    // would free it twice.
    delete[] easingParams;
}

void FrameData::copy(const BaseData* other)
{
    BaseData::copy(other);
    auto* frame = dynamic_cast<const FrameData*>(other);
    // A source that is only a BaseData supplies the transform and colour, and the keyframe fields
    // keep their values. The self test matters because the code below frees easingParams before
    // reading the source's array.
    if (!frame || frame == this)
        return;
    duration = frame->duration;
    displayIndex = frame->displayIndex;
    tweenEasing = frame->tweenEasing;
    easingParamCount = frame->easingParamCount;

    // The old array is freed and the pointer cleared first, so a source without parameters leaves
    // null here and not a stale pointer.
    delete[] easingParams;
    easingParams = nullptr;
    if (easingParamCount > 0 && frame->easingParams) {
        easingParams = new float[size_t(easingParamCount)];
        std::memcpy(easingParams, frame->easingParams, sizeof(float) * size_t(easingParamCount));
    }

    blendFunc = frame->blendFunc;
    tweened = frame->tweened;
}

MovementBoneData* MovementBoneData::create()
{
    return cc::createWith<MovementBoneData>([](MovementBoneData* data) { return data->init(); });
}

bool MovementBoneData::init()
{
    return true;
}

// Frames keep the order in which they are added, and that position is the index getFrameData
// takes.
void MovementBoneData::addFrameData(FrameData* frameData)
{
    if (frameData)
        frames.pushBack(frameData);
}

FrameData* MovementBoneData::getFrameData(int index)
{
    return recordAt(frames, index);
}

MovementData* MovementData::create()
{
    return createRecord<MovementData>();
}

// Keyed by the bone's name at the time of the call, so the name must be filled in first.
void MovementData::addMovementBoneData(MovementBoneData* movBoneData)
{
    if (movBoneData)
        boneMovements.insert(movBoneData->name, movBoneData);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName)
{
    return boneMovements.at(boneName);
}

AnimationData* AnimationData::create()
{
    return createRecord<AnimationData>();
}

void AnimationData::addMovement(MovementData* movData)
{
    if (!movData)
        return;
    movements.insert(movData->name, movData);
    // The names keep the order of adding, which the map need not do, so a movement can be chosen
    // by position. Adding a name twice lists it twice here, while getMovementCount counts the
    // map's entries.
    movementNames.push_back(movData->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName)
{
    return movements.at(movementName);
}

ssize_t AnimationData::getMovementCount() const
{
    return movements.size();
}

// Textures and contours

ContourData* ContourData::create()
{
    return cc::createWith<ContourData>([](ContourData* contour) { return contour->init(); });
}

bool ContourData::init()
{
    return true;
}

void ContourData::addVertex(const cc::Vec2& vertex)
{
    vertices.push_back(vertex);
}

TextureData* TextureData::create()
{
    return cc::createWith<TextureData>([](TextureData* texture) { return texture->init(); });
}

bool TextureData::init()
{
    return true;
}

void TextureData::addContourData(ContourData* contourData)
{
    if (contourData)
        contours.pushBack(contourData);
}

// Returns null for an index outside the list, so callers can probe a texture that has no contours.
ContourData* TextureData::getContourData(int index)
{
    return recordAt(contours, index);
}

} // namespace ccs
