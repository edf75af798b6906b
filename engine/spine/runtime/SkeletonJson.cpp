/*
 * Turns a skeleton's JSON text into a SkeletonData, or into null and an error message.
 * readSkeletonData measures the nesting, parses the text and hands the document to a Reader, which
 * fills one SkeletonData step by step. Names become indices or pointers as they are met, so
 * whatever a step refers to must have been read before it. Small helpers check the type and range
 * of values and throw JsonError through fail; readSkeletonData catches it, so a bad file never
 * yields a half-filled result. Positions and sizes of bones and attachments are scaled while
 * reading; angles, ratios and weights are not.
 */
#include "spine/runtime/SkeletonJson.h"

#include "spine/runtime/Animation.h"
#include "spine/runtime/Atlas.h"
#include "spine/runtime/Attachment.h"
#include "spine/runtime/RuntimeHooks.h"
#include "spine/runtime/SkeletonData.h"
#include "spine/runtime/Skin.h"

#include "base/Log.h"
#include "base/RapidJson.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>

namespace spine {

namespace {

using rapidjson::Value;

// Mesh indices are 16-bit.
constexpr int kMaxMeshPoints = 65535;

// Not derived from std::exception, so only the handler for this very type in readSkeletonData
// stops it. Code that uses the helpers below has to run inside that try block.
struct JsonError {
    std::string message;
};

// Abandons the whole read. Because it is noreturn, callers carry on as if the check had passed:
// color leaves digit unset on its failing branch, and readAttachment ends without a return.
[[noreturn]] void fail(const std::string& message)
{
    throw JsonError{message};
}

// Deepest nesting of arrays and objects, counted outside strings.
int nestingDepth(const char* json, size_t length)
{
    // Runs before the parser, so brackets need not match here; malformed text is left for the
    // parser to report. For [{"k":[1]},{}] the depth goes 1, 2, 3, back to 1, up to 2 again, and
    // the result is 3.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < length; ++i) {
        const char c = json[i];
        if (inString) {
            // Whatever follows a backslash is passed over, so an escaped quote does not end the
            // string and the second of two backslashes does not escape the next character.
            // Otherwise brackets inside strings would be counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Null means the key is absent. A key whose value is JSON null still gives a pointer, so callers
// that accept null test IsNull themselves. The object must already be known to be one, since
// FindMember may only be called on objects; with a repeated key the first is found.
const Value* member(const Value& object, const char* key)
{
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

float toFloat(const Value& v, const char* what)
{
    // The type is checked first because GetDouble may only be called on a number.
    if (!v.IsNumber())
        fail(std::string(what) + " must be a number");
    const double d = v.GetDouble();
    if (!std::isfinite(d))
        fail(std::string(what) + " must be finite");
    // A finite double can still be too large for a float, and converting it would be undefined. It
    // is clamped instead: 1e39 becomes FLT_MAX.
    return float(std::max(-double(FLT_MAX), std::min(double(FLT_MAX), d)));
}

// The fallback serves only an absent key; a present value of the wrong type, null included, fails.
// Callers scale the result afterwards, so the fallback is in file units too.
float number(const Value& object, const char* key, float fallback)
{
    const Value* v = member(object, key);
    return v ? toFloat(*v, key) : fallback;
}

long toInt(const Value& v, const char* what, long low, long high)
{
    if (!v.IsNumber())
        fail(std::string(what) + " must be a number");
    const double d = v.GetDouble();
    // Written as a negated range test so that a NaN, which fails every comparison, is refused as
    // well. The value may be spelled as a fraction as long as it is whole: 3.0 passes, 3.5 fails.
    // Only after this check does the cast to long keep the value.
    if (!(d >= double(low) && d <= double(high)) || d != std::floor(d))
        fail(std::string(what) + " is out of range");
    return long(d);
}

// low and high must lie within int, because the checked value is narrowed to it. The fallback is
// returned without a range check.
int integer(const Value& object, const char* key, int fallback, long low, long high)
{
    const Value* v = member(object, key);
    return v ? int(toInt(*v, key, low, high)) : fallback;
}

bool boolean(const Value& object, const char* key, bool fallback)
{
    const Value* v = member(object, key);
    if (!v)
        return fallback;
    // Numbers are not taken as truth values: 0 or 1 fails here instead of falling back.
    if (!v->IsBool())
        fail(std::string(key) + " must be true or false");
    return v->GetBool();
}

std::string toString(const Value& v, const char* what)
{
    if (!v.IsString())
        fail(std::string(what) + " must be a string");
    // The length is passed along so that a string with an embedded zero character is copied whole.
    // The copy also lets the result outlive the document.
    return std::string(v.GetString(), v.GetStringLength());
}

// Null when absent.
const Value* optionalString(const Value& object, const char* key)
{
    const Value* v = member(object, key);
    // A JSON null counts as present and is refused here. The slot's attachment and the attachment
    // timeline's name, where null has a meaning, therefore use member directly.
    if (v && !v->IsString())
        fail(std::string(key) + " must be a string");
    return v;
}

std::string requiredString(const Value& object, const char* key)
{
    const Value* v = member(object, key);
    if (!v)
        fail(std::string("missing ") + key);
    return toString(*v, key);
}

// Has to come before member or GetObject is used on a value, as both rely on it being an object.
const Value& requireObject(const Value& v, const char* what)
{
    if (!v.IsObject())
        fail(std::string(what) + " must be an object");
    return v;
}

// Returns its argument so that a check and the loop over the elements fit in one expression, as
// the timeline readers do with their frames.
const Value& requireArray(const Value& v, const char* what)
{
    if (!v.IsArray())
        fail(std::string(what) + " must be an array");
    return v;
}

// The key is required here; a caller for whom it is optional must test for it first, as the deform
// frames do. Each number is multiplied by scale, so lists that are not lengths, such as uvs, pass
// 1.
std::vector<float> floats(const Value& object, const char* key, float scale)
{
    const Value* v = member(object, key);
    if (!v)
        fail(std::string("missing ") + key);
    requireArray(*v, key);
    std::vector<float> out;
    out.reserve(v->Size());
    for (const Value& item : v->GetArray())
        out.push_back(toFloat(item, key) * scale);
    return out;
}

// "RRGGBBAA" (or "RRGGBB") into 0..1 components.
void color(const Value& v, float* rgba)
{
    const std::string text = toString(v, "color");
    if (text.size() != 8 && text.size() != 6)
        fail("color must have 6 or 8 hex digits");
    // Six digits fill only the first three components, so alpha is preset to opaque; with eight
    // digits the last pass of the loop overwrites it. "FF8000" gives 1, 128/255 (about 0.502), 0
    // and 1.
    rgba[3] = 1;
    for (size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (size_t k = i; k < i + 2; ++k) {
            const char c = text[k];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                fail("color must have 6 or 8 hex digits");
            // The first digit of a pair is the high one: "80" gives 8, then 8 * 16 + 0 = 128.
            value = value * 16 + digit;
        }
        rgba[i / 2] = float(value) / 255.0f;
    }
}

// Appends exactly one shape per call, so calling it once for each frame keeps curves in step with
// times. An absent curve and "linear" both leave the shape at its default.
void readCurve(const Value& frame, CurveTimeline& timeline)
{
    CurveTimeline::Shape shape;
    if (const Value* curve = member(frame, "curve")) {
        if (curve->IsString()) {
            const std::string name = toString(*curve, "curve");
            if (name == "stepped")
                shape.curve = CurveTimeline::Curve::Stepped;
            else if (name != "linear")
                fail("unknown curve " + name);
        } else if (curve->IsArray()) {
            if (curve->Size() != 4)
                fail("a Bezier curve has four numbers");
            shape.curve = CurveTimeline::Curve::Bezier;
            // Control x outside 0..1 would make x(t) turn back.
            shape.cx1 = std::min(1.0f, std::max(0.0f, toFloat((*curve)[0], "curve")));
            // The y values are not clamped, so a curve may overshoot the values of its two frames.
            shape.cy1 = toFloat((*curve)[1], "curve");
            shape.cx2 = std::min(1.0f, std::max(0.0f, toFloat((*curve)[2], "curve")));
            shape.cy2 = toFloat((*curve)[3], "curve");
        } else {
            fail("curve must be a name or four numbers");
        }
    }
    timeline.curves.push_back(shape);
}

// A frame's time: present, finite, not negative and not before the last.
float frameTime(const Value& frame, const Timeline& timeline)
{
    requireObject(frame, "frame");
    const Value* t = member(frame, "time");
    const float time = t ? toFloat(*t, "time") : 0.0f;
    // Equal times are accepted; only a step backwards fails. The new time is compared with the
    // last one stored, so a caller must push each time before asking for the next. keep relies on
    // this order when it takes the last time as the longest.
    if (time < 0 || (!timeline.times.empty() && time < timeline.times.back()))
        fail("frame times must ascend from 0");
    return time;
}

// With 4 points the indices must be 0 to 3. The mesh readers cap points at 65535, so the largest
// index, 65534, fits the 16-bit type. With no points the upper bound is -1 and only an empty list
// passes.
std::vector<unsigned short> triangles(const Value& map, int points)
{
    const Value* v = member(map, "triangles");
    if (!v)
        fail("missing triangles");
    requireArray(*v, "triangles");
    if (v->Size() % 3 != 0)
        fail("triangles must come in threes");
    std::vector<unsigned short> out;
    out.reserve(v->Size());
    for (const Value& item : v->GetArray())
        out.push_back((unsigned short)toInt(item, "triangle index", 0, points - 1));
    return out;
}

// Optional, unlike the triangles: a map without edges gives an empty list.
std::vector<int> edges(const Value& map, int points)
{
    std::vector<int> out;
    if (const Value* v = member(map, "edges")) {
        requireArray(*v, "edges");
        for (const Value& item : v->GetArray())
            out.push_back(int(toInt(item, "edge", 0, 2L * points)));
    }
    return out;
}

// Holds the SkeletonData while it is being built, so that each step can look up what earlier steps
// stored. When a step throws, the partial data is destroyed together with the Reader. The atlas is
// only borrowed and may be null, in which case attachments are read without regions.
class Reader {
public:
    Reader(const Atlas* atlas, float scale) : _atlas(atlas), _scale(scale) {}

    std::unique_ptr<SkeletonData> read(const Value& root)
    {
        requireObject(root, "the skeleton file");
        _data = std::make_unique<SkeletonData>();
        if (const Value* skeleton = member(root, "skeleton")) {
            requireObject(*skeleton, "skeleton");
            _data->width = number(*skeleton, "width", 0);
            _data->height = number(*skeleton, "height", 0);
        }
        // These constraints do not make the file fail. It loads without them, and a log line is
        // written for each kind that is present and not empty.
        for (const char* key : {"transform", "path"}) {
            const Value* constraints = member(root, key);
            if (constraints && constraints->IsArray() && !constraints->Empty())
                cc::log("Spine: The skeleton's %s constraints are not applied", key);
        }
        // The order matters: IK constraints and slots look up bones, skins look up slots and check
        // bone indices against the bone count, and animations refer to all of these and to the
        // events. The file may list its sections in any order.
        readBones(root);
        readIkConstraints(root);
        readSlots(root);
        readSkins(root);
        readEvents(root);
        readAnimations(root);
        // The move has to be spelled out because _data is a member and not a local variable.
        return std::move(_data);
    }

private:
    void readBones(const Value& root)
    {
        const Value* bones = member(root, "bones");
        if (!bones)
            return;
        requireArray(*bones, "bones");
        for (const Value& map : bones->GetArray()) {
            requireObject(map, "bone");
            BoneData bone;
            bone.name = requiredString(map, "name");
            // Names are the only way the rest of the file refers to a bone, so a second bone of
            // the same name would never be found.
            if (_data->findBoneIndex(bone.name) >= 0)
                fail("duplicate bone " + bone.name);
            if (const Value* parent = optionalString(map, "parent")) {
                // Only bones already stored can be found, and this one is not stored yet. That
                // enforces parents before children and rules out a bone that is its own ancestor.
                // A bone without a parent keeps the index -1.
                bone.parentIndex = _data->findBoneIndex(toString(*parent, "parent"));
                if (bone.parentIndex < 0)
                    fail("parent bone not found: " + toString(*parent, "parent"));
            }
            // Length and position are in file units and take the scale; rotation and the scale
            // factors below do not depend on it.
            bone.length = number(map, "length", 0) * _scale;
            bone.x = number(map, "x", 0) * _scale;
            bone.y = number(map, "y", 0) * _scale;
            bone.rotation = number(map, "rotation", 0);
            bone.scaleX = number(map, "scaleX", 1);
            bone.scaleY = number(map, "scaleY", 1);
            bone.inheritScale = boolean(map, "inheritScale", true);
            bone.inheritRotation = boolean(map, "inheritRotation", true);
            bone.flipX = boolean(map, "flipX", false);
            bone.flipY = boolean(map, "flipY", false);
            _data->bones.push_back(std::move(bone));
        }
    }

    // The text in what serves both messages, for a value that is not a string and for a bone that
    // does not exist.
    int boneNamed(const Value& name, const char* what)
    {
        const std::string text = toString(name, what);
        const int index = _data->findBoneIndex(text);
        if (index < 0)
            fail(std::string(what) + " not found: " + text);
        return index;
    }

    void readIkConstraints(const Value& root)
    {
        const Value* constraints = member(root, "ik");
        if (!constraints)
            return;
        requireArray(*constraints, "ik");
        // The constraints are stored in file order, which is also the order they are applied in,
        // so they must not be sorted or regrouped here.
        for (const Value& map : constraints->GetArray()) {
            requireObject(map, "ik constraint");
            IkConstraintData constraint;
            constraint.name = requiredString(map, "name");
            if (_data->findIkConstraintIndex(constraint.name) >= 0)
                fail("duplicate ik constraint " + constraint.name);
            const Value* bones = member(map, "bones");
            if (!bones)
                fail("missing bones");
            requireArray(*bones, "ik bones");
            for (const Value& name : bones->GetArray())
                constraint.boneIndices.push_back(boneNamed(name, "ik bone"));
            if (constraint.boneIndices.empty() || constraint.boneIndices.size() > 2)
                fail("an ik constraint has one or two bones");
            // Only a direct child will do; a grandchild fails. The order counts as well: the
            // parent has to be named first.
            if (constraint.boneIndices.size() == 2 &&
                _data->bones[size_t(constraint.boneIndices[1])].parentIndex != constraint.boneIndices[0])
                fail("an ik constraint's second bone must be a child of its first");
            const Value* target = member(map, "target");
            if (!target)
                fail("missing target");
            constraint.targetIndex = boneNamed(*target, "ik target");
            constraint.mix = number(map, "mix", 1);
            // The flag becomes a sign: true or absent gives 1, false gives -1.
            constraint.bendDirection = boolean(map, "bendPositive", true) ? 1 : -1;
            _data->ikConstraints.push_back(std::move(constraint));
        }
    }

    void readSlots(const Value& root)
    {
        const Value* slots = member(root, "slots");
        if (!slots)
            return;
        requireArray(*slots, "slots");
        // File order becomes the setup draw order and defines the slot indices that skins,
        // timelines and draw order offsets refer to.
        for (const Value& map : slots->GetArray()) {
            requireObject(map, "slot");
            SlotData slot;
            slot.name = requiredString(map, "name");
            if (_data->findSlotIndex(slot.name) >= 0)
                fail("duplicate slot " + slot.name);
            const std::string boneName = requiredString(map, "bone");
            slot.boneIndex = _data->findBoneIndex(boneName);
            if (slot.boneIndex < 0)
                fail("slot bone not found: " + boneName);
            if (const Value* c = member(map, "color")) {
                float rgba[4];
                color(*c, rgba);
                slot.r = rgba[0];
                slot.g = rgba[1];
                slot.b = rgba[2];
                slot.a = rgba[3];
            }
            if (const Value* attachment = member(map, "attachment")) {
                // An explicit null means the same as no attachment at all: the slot starts empty.
                // The name is only stored here and not looked up, since the skins have not been
                // read yet.
                if (!attachment->IsNull()) {
                    slot.attachmentName = toString(*attachment, "attachment");
                    slot.hasAttachment = true;
                }
            }
            if (const Value* blend = optionalString(map, "blend")) {
                const std::string mode = toString(*blend, "blend");
                if (mode == "normal")
                    slot.blendMode = BlendMode::Normal;
                else if (mode == "additive")
                    slot.blendMode = BlendMode::Additive;
                else if (mode == "multiply")
                    slot.blendMode = BlendMode::Multiply;
                else if (mode == "screen")
                    slot.blendMode = BlendMode::Screen;
                else
                    fail("unknown blend mode " + mode);
            } else if (boolean(map, "additive", false)) {
                // The boolean form of the blend mode counts only when there is no "blend" key;
                // with both present it is not even looked at.
                slot.blendMode = BlendMode::Additive;
            }
            _data->slots.push_back(std::move(slot));
        }
    }

    void readSkins(const Value& root)
    {
        const Value* skins = member(root, "skins");
        if (!skins)
            return;
        requireObject(*skins, "skins");
        // Skins nest three levels deep: skin name, then slot name, then attachment key.
        for (const auto& skinEntry : skins->GetObject()) {
            auto skin = std::make_unique<Skin>(toString(skinEntry.name, "skin name"));
            if (_data->findSkin(skin->name))
                fail("duplicate skin " + skin->name);
            requireObject(skinEntry.value, "skin");
            for (const auto& slotEntry : skinEntry.value.GetObject()) {
                const std::string slotName = toString(slotEntry.name, "slot name");
                const int slotIndex = _data->findSlotIndex(slotName);
                if (slotIndex < 0)
                    fail("skin slot not found: " + slotName);
                requireObject(slotEntry.value, "skin slot");
                for (const auto& attachmentEntry : slotEntry.value.GetObject()) {
                    const std::string key = toString(attachmentEntry.name, "attachment name");
                    // Stored under the key from the file, not under the attachment's own name,
                    // which may differ. Deform timelines look it up by the same key later.
                    skin->addAttachment(slotIndex, key, readAttachment(attachmentEntry.value, key));
                }
            }
            // The raw pointer stays valid after the move below: moving the unique_ptr into the
            // vector hands over ownership and leaves the Skin where it is. A file without a skin
            // of this name leaves defaultSkin null.
            if (skin->name == "default")
                _data->defaultSkin = skin.get();
            _data->skins.push_back(std::move(skin));
        }
    }

    // Null is returned only when there is no atlas at all. With an atlas, a path it does not
    // contain fails the whole file.
    const AtlasRegion* findRegion(const std::string& path)
    {
        if (!_atlas)
            return nullptr;
        const AtlasRegion* region = _atlas->findRegion(path);
        if (!region)
            fail("region not found in atlas: " + path);
        return region;
    }

    std::unique_ptr<Attachment> readAttachment(const Value& map, const std::string& key)
    {
        requireObject(map, "attachment");
        const Value* nameValue = optionalString(map, "name");
        // The fallbacks chain: the name defaults to the key, the path to the name and the type to
        // "region". Key "hand" with name "hand-open" and no path is looked up in the atlas as
        // "hand-open".
        const std::string name = nameValue ? toString(*nameValue, "name") : key;
        const Value* pathValue = optionalString(map, "path");
        const std::string path = pathValue ? toString(*pathValue, "path") : name;
        const Value* typeValue = optionalString(map, "type");
        const std::string type = typeValue ? toString(*typeValue, "type") : "region";
        float rgba[4] = {1, 1, 1, 1};
        if (const Value* c = member(map, "color"))
            color(*c, rgba);

        if (type == "region") {
            auto region = std::make_unique<RegionAttachment>(name);
            region->path = path;
            region->x = number(map, "x", 0) * _scale;
            region->y = number(map, "y", 0) * _scale;
            region->scaleX = number(map, "scaleX", 1);
            region->scaleY = number(map, "scaleY", 1);
            region->rotation = number(map, "rotation", 0);
            // The default of 32 is in file units and is scaled like a given value: at scale 0.5 a
            // region without a width gets 16.
            region->width = number(map, "width", 32) * _scale;
            region->height = number(map, "height", 32) * _scale;
            region->r = rgba[0];
            region->g = rgba[1];
            region->b = rgba[2];
            region->a = rgba[3];
            region->setRegion(findRegion(path));
            // Comes last, when the placement, the size and the region have all been set.
            region->updateOffset();
            return region;
        }
        if (type == "boundingbox") {
            auto box = std::make_unique<BoundingBoxAttachment>(name);
            box->vertices = floats(map, "vertices", _scale);
            // The list holds x and y in turn, so an odd count would leave a point without its y.
            if (box->vertices.size() % 2 != 0)
                fail("bounding box vertices come in pairs");
            return box;
        }
        if (type == "mesh") {
            auto mesh = std::make_unique<MeshAttachment>(name);
            mesh->path = path;
            // Texture coordinates are not lengths, so they are read with a scale of 1. Their
            // number sets the point count that the vertices, triangles, hull and edges are checked
            // against.
            mesh->regionUVs = floats(map, "uvs", 1);
            const size_t floatCount = mesh->regionUVs.size();
            if (floatCount % 2 != 0 || floatCount / 2 > size_t(kMaxMeshPoints))
                fail("mesh uvs must be pairs for at most 65535 points");
            const int points = int(floatCount / 2);
            mesh->vertices = floats(map, "vertices", _scale);
            // Both lists hold two floats per point, so equal sizes mean that every point has a
            // position and a texture coordinate.
            if (mesh->vertices.size() != floatCount)
                fail("mesh vertices and uvs differ in count");
            mesh->verticesCount = int(floatCount);
            mesh->triangles = triangles(map, points);
            mesh->trianglesCount = int(mesh->triangles.size());
            mesh->hullLength = integer(map, "hull", 0, 0, 2L * points);
            mesh->edges = edges(map, points);
            mesh->width = number(map, "width", 0) * _scale;
            mesh->height = number(map, "height", 0) * _scale;
            mesh->r = rgba[0];
            mesh->g = rgba[1];
            mesh->b = rgba[2];
            mesh->a = rgba[3];
            mesh->setRegion(findRegion(path));
            return mesh;
        }
        if (type == "skinnedmesh") {
            auto mesh = std::make_unique<SkinnedMeshAttachment>(name);
            mesh->path = path;
            mesh->regionUVs = floats(map, "uvs", 1);
            const size_t floatCount = mesh->regionUVs.size();
            if (floatCount % 2 != 0 || floatCount / 2 > size_t(kMaxMeshPoints))
                fail("mesh uvs must be pairs for at most 65535 points");
            const int points = int(floatCount / 2);
            mesh->uvsCount = int(floatCount);
            // Per point: bone count, then (bone index, x, y, weight) per bone.
            const std::vector<float> vertices = floats(map, "vertices", 1);
            const long boneCount = long(_data->bones.size());
            size_t i = 0;
            // Example: one point with 2, 0, 10, 5, 0.75, 3, -2, 4, 0.25 hangs on bones 0 and 3. At
            // scale 0.5 it adds 2, 0, 3 to bones and 5, 2.5, 0.75, -1, 2, 0.25 to weights, and i
            // ends at 9.
            for (int p = 0; p < points; ++p) {
                if (i >= vertices.size())
                    fail("skinned mesh vertices end early");
                const float n = vertices[i++];
                // Counts and indices arrive as floats in the same list as the coordinates, so they
                // are checked to be whole and in range before the cast to int. A count of 0 is
                // accepted and adds no weights.
                if (n < 0 || n > float(boneCount) || n != std::floor(n))
                    fail("skinned mesh bone count out of range");
                const int count = int(n);
                // i is at most vertices.size() here, so the unsigned subtraction cannot wrap. This
                // one check covers all the reads of the inner loop.
                if (vertices.size() - i < size_t(count) * 4)
                    fail("skinned mesh vertices end early");
                mesh->bones.push_back(count);
                for (int k = 0; k < count; ++k) {
                    const float bone = vertices[i];
                    if (bone < 0 || bone >= float(boneCount) || bone != std::floor(bone))
                        fail("skinned mesh bone index out of range");
                    mesh->bones.push_back(int(bone));
                    // Only x and y are scaled, and that is why the list was read with a scale of
                    // 1: a scaled count, bone index or weight would be wrong.
                    mesh->weights.push_back(vertices[i + 1] * _scale);
                    mesh->weights.push_back(vertices[i + 2] * _scale);
                    mesh->weights.push_back(vertices[i + 3]);
                    i += 4;
                }
            }
            // Numbers left over mean that the list was written for a different number of points,
            // so the file is refused rather than the rest ignored.
            if (i != vertices.size())
                fail("skinned mesh vertices do not match its uvs");
            mesh->triangles = triangles(map, points);
            mesh->trianglesCount = int(mesh->triangles.size());
            mesh->hullLength = integer(map, "hull", 0, 0, 2L * points);
            mesh->edges = edges(map, points);
            mesh->width = number(map, "width", 0) * _scale;
            mesh->height = number(map, "height", 0) * _scale;
            mesh->r = rgba[0];
            mesh->g = rgba[1];
            mesh->b = rgba[2];
            mesh->a = rgba[3];
            mesh->setRegion(findRegion(path));
            return mesh;
        }
        fail("unknown attachment type " + type);
    }

    // Reads the definitions. Their values become the defaults for the event keys of the
    // animations, which may override each of them.
    void readEvents(const Value& root)
    {
        const Value* events = member(root, "events");
        if (!events)
            return;
        requireObject(*events, "events");
        for (const auto& entry : events->GetObject()) {
            requireObject(entry.value, "event");
            auto event = std::make_unique<EventData>();
            event->name = toString(entry.name, "event name");
            // The whole 32-bit range is allowed; anything beyond it or with a fraction fails.
            event->intValue = integer(entry.value, "int", 0, INT32_MIN, INT32_MAX);
            event->floatValue = number(entry.value, "float", 0);
            if (const Value* s = optionalString(entry.value, "string")) {
                event->stringValue = toString(*s, "string");
                event->hasStringValue = true;
            }
            _data->events.push_back(std::move(event));
        }
    }

    void readAnimations(const Value& root)
    {
        const Value* animations = member(root, "animations");
        if (!animations)
            return;
        requireObject(*animations, "animations");
        for (const auto& entry : animations->GetObject()) {
            const std::string name = toString(entry.name, "animation name");
            if (_data->findAnimation(name))
                fail("duplicate animation " + name);
            requireObject(entry.value, "animation");
            // The animation is added to _data at the end of readAnimation, so the duplicate check
            // above sees every animation read so far.
            readAnimation(entry.value, name);
        }
    }

    // Takes ownership of a finished timeline of any type. One without frames is dropped, so every
    // stored timeline has at least one time and back() below is valid. The caller's pointer is
    // null after the call.
    template <class T>
    static void keep(std::vector<std::unique_ptr<Timeline>>& timelines, std::unique_ptr<T> timeline,
                     float& duration)
    {
        if (timeline->times.empty())
            return;
        // Frame times never go down, so the last one is the latest. The animation lasts as long as
        // its longest timeline: ends at 0.5 and 1.25 give 1.25.
        duration = std::max(duration, timeline->times.back());
        timelines.push_back(std::move(timeline));
    }

    // Collects timelines in a local list and stores the animation only at the end. Each reader
    // below follows one pattern: create the timeline, append one entry per frame to each of its
    // lists, then pass it to keep. The lists are parallel, so a frame must add to all of them or
    // to none.
    void readAnimation(const Value& map, const std::string& name)
    {
        std::vector<std::unique_ptr<Timeline>> timelines;
        float duration = 0;

        if (const Value* bones = member(map, "bones")) {
            requireObject(*bones, "animation bones");
            for (const auto& boneEntry : bones->GetObject()) {
                const std::string boneName = toString(boneEntry.name, "bone name");
                const int boneIndex = _data->findBoneIndex(boneName);
                if (boneIndex < 0)
                    fail("animated bone not found: " + boneName);
                requireObject(boneEntry.value, "bone timelines");
                for (const auto& timelineEntry : boneEntry.value.GetObject()) {
                    const std::string kind = toString(timelineEntry.name, "timeline name");
                    const Value& frames = requireArray(timelineEntry.value, "frames");
                    if (kind == "rotate") {
                        auto t = std::make_unique<RotateTimeline>();
                        t->boneIndex = boneIndex;
                        for (const Value& frame : frames.GetArray()) {
                            // frameTime has to come first: it also checks that the frame is an
                            // object, which the reads below depend on.
                            t->times.push_back(frameTime(frame, *t));
                            t->angles.push_back(number(frame, "angle", 0));
                            readCurve(frame, *t);
                        }
                        keep(timelines, std::move(t), duration);
                    } else if (kind == "translate" || kind == "scale") {
                        const bool isScale = kind == "scale";
                        // One loop serves both kinds, as a ScaleTimeline can be held as a
                        // TranslateTimeline. They differ in two numbers: a translation is a
                        // length, so it takes the scale and defaults to 0, while a scale is a
                        // ratio, left unscaled and defaulting to 1.
                        std::unique_ptr<TranslateTimeline> t(isScale ? new ScaleTimeline() : new TranslateTimeline());
                        t->boneIndex = boneIndex;
                        const float factor = isScale ? 1.0f : _scale;
                        const float fallback = isScale ? 1.0f : 0.0f;
                        for (const Value& frame : frames.GetArray()) {
                            t->times.push_back(frameTime(frame, *t));
                            t->xs.push_back(number(frame, "x", fallback) * factor);
                            t->ys.push_back(number(frame, "y", fallback) * factor);
                            readCurve(frame, *t);
                        }
                        keep(timelines, std::move(t), duration);
                    } else if (kind == "flipX" || kind == "flipY") {
                        auto t = std::make_unique<FlipTimeline>();
                        t->boneIndex = boneIndex;
                        t->vertical = kind == "flipY";
                        for (const Value& frame : frames.GetArray()) {
                            t->times.push_back(frameTime(frame, *t));
                            // The value sits under "x" or "y" according to the kind of timeline,
                            // and an absent one means not flipped. No curve is read, as a flip is
                            // either on or off.
                            t->flips.push_back(boolean(frame, t->vertical ? "y" : "x", false));
                        }
                        keep(timelines, std::move(t), duration);
                    } else {
                        fail("unknown bone timeline " + kind);
                    }
                }
            }
        }

        if (const Value* constraints = member(map, "ik")) {
            requireObject(*constraints, "animation ik");
            for (const auto& entry : constraints->GetObject()) {
                const std::string constraintName = toString(entry.name, "ik constraint name");
                const int constraintIndex = _data->findIkConstraintIndex(constraintName);
                if (constraintIndex < 0)
                    fail("animated ik constraint not found: " + constraintName);
                auto t = std::make_unique<IkConstraintTimeline>();
                t->constraintIndex = constraintIndex;
                for (const Value& frame : requireArray(entry.value, "frames").GetArray()) {
                    t->times.push_back(frameTime(frame, *t));
                    // The defaults are those of the constraint definition's own reader, full mix
                    // and positive bend. The values the constraint was actually given there are
                    // not consulted.
                    t->mixes.push_back(number(frame, "mix", 1));
                    t->bendDirections.push_back(boolean(frame, "bendPositive", true) ? 1 : -1);
                    readCurve(frame, *t);
                }
                keep(timelines, std::move(t), duration);
            }
        }

        if (const Value* slots = member(map, "slots")) {
            requireObject(*slots, "animation slots");
            for (const auto& slotEntry : slots->GetObject()) {
                const std::string slotName = toString(slotEntry.name, "slot name");
                const int slotIndex = _data->findSlotIndex(slotName);
                if (slotIndex < 0)
                    fail("animated slot not found: " + slotName);
                requireObject(slotEntry.value, "slot timelines");
                for (const auto& timelineEntry : slotEntry.value.GetObject()) {
                    const std::string kind = toString(timelineEntry.name, "timeline name");
                    const Value& frames = requireArray(timelineEntry.value, "frames");
                    if (kind == "color") {
                        auto t = std::make_unique<ColorTimeline>();
                        t->slotIndex = slotIndex;
                        for (const Value& frame : frames.GetArray()) {
                            t->times.push_back(frameTime(frame, *t));
                            // Set anew for each frame, so a frame without a colour is opaque white
                            // and does not repeat the frame before it.
                            float rgba[4] = {1, 1, 1, 1};
                            if (const Value* c = member(frame, "color"))
                                color(*c, rgba);
                            // Four floats per frame in one flat list: the colour of frame i starts
                            // at index 4 * i.
                            t->rgba.insert(t->rgba.end(), rgba, rgba + 4);
                            readCurve(frame, *t);
                        }
                        keep(timelines, std::move(t), duration);
                    } else if (kind == "attachment") {
                        auto t = std::make_unique<AttachmentTimeline>();
                        t->slotIndex = slotIndex;
                        for (const Value& frame : frames.GetArray()) {
                            t->times.push_back(frameTime(frame, *t));
                            const Value* n = member(frame, "name");
                            // A missing name and a null name are both recorded as having none. The
                            // empty string pushed for them only keeps names as long as times;
                            // hasName tells the cases apart.
                            const bool has = n && !n->IsNull();
                            t->hasName.push_back(has);
                            t->names.push_back(has ? toString(*n, "name") : std::string());
                        }
                        keep(timelines, std::move(t), duration);
                    } else {
                        fail("unknown slot timeline " + kind);
                    }
                }
            }
        }

        if (const Value* events = member(map, "events")) {
            requireArray(*events, "animation events");
            auto t = std::make_unique<EventTimeline>();
            for (const Value& frame : events->GetArray()) {
                // Kept in a variable because the Event needs it too. It is pushed only after the
                // event has been built, together with the event itself.
                const float time = frameTime(frame, *t);
                const std::string eventName = requiredString(frame, "name");
                const EventData* data = _data->findEvent(eventName);
                if (!data)
                    fail("event not found: " + eventName);
                auto event = std::make_unique<Event>(*data, time);
                // Each value falls back to that of the event's definition on its own: a key that
                // gives only "int" keeps the defined float and string.
                event->intValue = integer(frame, "int", data->intValue, INT32_MIN, INT32_MAX);
                event->floatValue = number(frame, "float", data->floatValue);
                if (const Value* s = optionalString(frame, "string")) {
                    event->stringValue = toString(*s, "string");
                    event->hasStringValue = true;
                } else {
                    event->stringValue = data->stringValue;
                    event->hasStringValue = data->hasStringValue;
                }
                t->times.push_back(time);
                t->events.push_back(std::move(event));
            }
            keep(timelines, std::move(t), duration);
        }

        const Value* drawOrder = member(map, "drawOrder");
        // Both spellings of the key are accepted; when a file has both, the first one is used.
        if (!drawOrder)
            drawOrder = member(map, "draworder");
        if (drawOrder) {
            requireArray(*drawOrder, "draw order");
            auto t = std::make_unique<DrawOrderTimeline>();
            const int slotCount = int(_data->slots.size());
            for (const Value& frame : drawOrder->GetArray()) {
                t->times.push_back(frameTime(frame, *t));
                // Element i is the index of the slot drawn at position i. A frame without
                // "offsets" stores an empty vector, while an empty list of offsets gives the setup
                // order written out in full.
                std::vector<int> order;
                if (const Value* offsets = member(frame, "offsets")) {
                    requireArray(*offsets, "offsets");
                    // Here -1 marks a position not yet taken. Moved slots are placed first, and
                    // the unmoved ones then fill the gaps in their setup order. With 4 slots and
                    // slot 0 moved by 2, the moved slot takes position 2, unchanged is 1, 2, 3,
                    // and the result is 1, 2, 0, 3.
                    order.assign(size_t(slotCount), -1);
                    std::vector<int> unchanged;
                    int original = 0;
                    for (const Value& offsetMap : offsets->GetArray()) {
                        requireObject(offsetMap, "offset");
                        const std::string slotName = requiredString(offsetMap, "slot");
                        const int slotIndex = _data->findSlotIndex(slotName);
                        if (slotIndex < 0)
                            fail("draw order slot not found: " + slotName);
                        // original only moves forward, so the entries must be sorted by slot
                        // index. The test also catches a slot listed twice, because original is
                        // already past it.
                        if (slotIndex < original)
                            fail("draw order offsets must follow slot order");
                        // The slots skipped on the way to this one are not moved. When the loop
                        // ends, original equals slotIndex.
                        while (original != slotIndex)
                            unchanged.push_back(original++);
                        const long target = long(original) + integer(offsetMap, "offset", 0, -slotCount, slotCount);
                        // The range is tested before order is indexed. Two slots sent to the same
                        // position fail too, since the second would overwrite the first and leave
                        // a gap with no slot to fill it.
                        if (target < 0 || target >= slotCount || order[size_t(target)] != -1)
                            fail("draw order offset out of range");
                        order[size_t(target)] = original++;
                    }
                    while (original < slotCount)
                        unchanged.push_back(original++);
                    // Filled from the back so that the last unmoved slot can be popped each time.
                    // Every slot is either placed or in unchanged, so the free positions and the
                    // entries in unchanged are equal in number and back() is never called on an
                    // empty list.
                    for (int i = slotCount - 1; i >= 0; --i)
                        if (order[size_t(i)] == -1) {
                            order[size_t(i)] = unchanged.back();
                            unchanged.pop_back();
                        }
                }
                t->drawOrders.push_back(std::move(order));
            }
            keep(timelines, std::move(t), duration);
        }

        const Value* deform = member(map, "ffd");
        // Two names for the same section; "deform" is looked at only when "ffd" is absent.
        if (!deform)
            deform = member(map, "deform");
        if (deform) {
            requireObject(*deform, "deform");
            for (const auto& skinEntry : deform->GetObject()) {
                const std::string skinName = toString(skinEntry.name, "skin name");
                const Skin* skin = _data->findSkin(skinName);
                if (!skin)
                    fail("deformed skin not found: " + skinName);
                requireObject(skinEntry.value, "deform skin");
                for (const auto& slotEntry : skinEntry.value.GetObject()) {
                    const std::string slotName = toString(slotEntry.name, "slot name");
                    const int slotIndex = _data->findSlotIndex(slotName);
                    if (slotIndex < 0)
                        fail("deformed slot not found: " + slotName);
                    requireObject(slotEntry.value, "deform slot");
                    for (const auto& meshEntry : slotEntry.value.GetObject()) {
                        const std::string meshName = toString(meshEntry.name, "attachment name");
                        // Found by the key the skin stored it under. The timeline keeps the raw
                        // pointer, which stays valid as long as the skin, owned by the same
                        // SkeletonData, does.
                        const Attachment* attachment = skin->getAttachment(slotIndex, meshName);
                        if (!attachment)
                            fail("deformed attachment not found: " + meshName);
                        auto t = std::make_unique<DeformTimeline>();
                        t->slotIndex = slotIndex;
                        t->attachment = attachment;
                        if (attachment->type == AttachmentType::Mesh) {
                            t->setupVertices = static_cast<const MeshAttachment*>(attachment)->vertices;
                        } else if (attachment->type == AttachmentType::SkinnedMesh) {
                            const auto& weights = static_cast<const SkinnedMeshAttachment*>(attachment)->weights;
                            // Weights hold x, y and weight in turn, and only the positions can be
                            // deformed. 5, 2.5, 0.75, -1, 2, 0.25 becomes 5, 2.5, -1, 2, so a
                            // deform offset counts two floats per bone weight, not three.
                            for (size_t w = 0; w + 2 < weights.size(); w += 3) {
                                t->setupVertices.push_back(weights[w]);
                                t->setupVertices.push_back(weights[w + 1]);
                            }
                        } else {
                            fail("only meshes deform: " + meshName);
                        }
                        const size_t count = t->setupVertices.size();
                        for (const Value& frame : requireArray(meshEntry.value, "frames").GetArray()) {
                            t->times.push_back(frameTime(frame, *t));
                            // Each frame starts from the setup vertices and adds its own
                            // differences, so frames do not build on one another. A frame without
                            // "vertices" is the setup shape itself.
                            std::vector<float> vertices = t->setupVertices;
                            if (member(frame, "vertices")) {
                                // Setup vertices were scaled when the attachment was read, so the
                                // differences have to take the same scale before they are added.
                                const std::vector<float> values = floats(frame, "vertices", _scale);
                                // The offset is an index into the flat float list, not a point
                                // number. With 8 floats, an offset of 2 and four values change
                                // elements 2 to 5. Limiting it to count also keeps the subtraction
                                // below from wrapping.
                                const long start = integer(frame, "offset", 0, 0, long(count));
                                if (values.size() > count - size_t(start))
                                    fail("deform vertices run past the mesh");
                                for (size_t i = 0; i < values.size(); ++i)
                                    vertices[size_t(start) + i] += values[i];
                            }
                            t->frameVertices.push_back(std::move(vertices));
                            readCurve(frame, *t);
                        }
                        keep(timelines, std::move(t), duration);
                    }
                }
            }
        }

        // An animation with no frames at all is stored too, with a duration of 0 and no timelines,
        // so that its name can still be found.
        auto animation = std::make_unique<Animation>(name, duration);
        animation->timelines = std::move(timelines);
        _data->animations.push_back(std::move(animation));
    }

    const Atlas* _atlas;
    float _scale;
    std::unique_ptr<SkeletonData> _data;
};

} // namespace

// Keeps only the pointer, so the atlas has to live at least until the last read.
SkeletonJson::SkeletonJson(const Atlas* atlas) : _atlas(atlas) {}

// Null means failure, with the reason in _error and in the log. The text is needed only during the
// call: every string that is kept has been copied into a std::string.
std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonData(const char* json, size_t length)
{
    _error.clear();
    std::unique_ptr<SkeletonData> data;
    // Measured on the raw text, so that an overly deep document is turned away before anything is
    // built from it.
    if (nestingDepth(json, length) > kMaxDepth) {
        _error = "nested too deeply";
    } else {
        rapidjson::Document document;
        // The iterative parser keeps its state on a stack of its own and does not recurse on
        // nested values, so nesting does not use up the call stack.
        document.Parse<rapidjson::kParseIterativeFlag>(json, length);
        if (document.HasParseError()) {
            _error = std::string("invalid JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                     " at offset " + std::to_string(document.GetErrorOffset());
        } else {
            try {
                // scale is taken at this moment, so it must be set before the call; changing it
                // later has no effect on data already read. When read throws, the assignment does
                // not happen and data stays null.
                data = Reader(_atlas, scale).read(document);
            } catch (const JsonError& e) {
                _error = e.message;
            } catch (const std::bad_alloc&) {
                _error = "out of memory";
            }
        }
    }
    // Each path that leaves data null has set _error first, so one log call here serves them all.
    if (!data)
        cc::log("Spine: Error reading skeleton data: %s", _error.c_str());
    return data;
}

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonDataFile(const std::string& path)
{
    int length = 0;
    // The buffer is released with free, not delete, on every way out of this function, including
    // an exception.
    std::unique_ptr<char, decltype(&std::free)> json(readRuntimeFile(path.c_str(), &length), &std::free);
    if (!json) {
        _error = "unable to read skeleton file: " + path;
        cc::log("Spine: %s", _error.c_str());
        return nullptr;
    }
    // A negative length is treated as empty text, as converting it to size_t would give a huge
    // count. Empty text then fails in the parser like any other invalid document.
    return readSkeletonData(json.get(), size_t(length < 0 ? 0 : length));
}

} // namespace spine
