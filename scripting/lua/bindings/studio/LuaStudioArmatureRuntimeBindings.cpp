// The module `ccs`: the armature runtime: tween, data manager, batch node,
// display manager, animation and bone.

#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/studio/LuaStudioTypes.h"

#include "lua/LuaBinderRecords.h"

#include "base/Log.h"
#include "studio/DecorativeDisplay.h"

namespace cc {
namespace lua {

// A result that is always nil (one value).
struct ArmatureRuntimeNil { };
// The return type of a bound function picks the Push specialization, so a wrapper that returns
// this empty tag hands Lua a nil without needing a special kind of row.
template <> struct Push<ArmatureRuntimeNil> {
    // One nil is pushed, not zero values, and Lua tells the two apart: select('#', f()) gives 1
    // here and would give 0 for a function that returns nothing.
    static void push(lua_State* L, const ArmatureRuntimeNil&) { lua_pushnil(L); }
};

// A string-keyed map of data records as a table from id to record: entries
// whose record is null or of a class without a Lua type are left out.
template <class T> struct ArmatureRuntimeDataMap {
    // Borrowed, not owned: the map must outlive this wrapper and must not be null, since the push
    // dereferences it without a check.
    const cc::Map<std::string, T*>* map;
};
// The table is built afresh on each push, so a script that adds or removes keys in it leaves the
// C++ map as it was. The values are pushed from the map's own record pointers, not from copies of
// the records.
template <class T> struct Push<ArmatureRuntimeDataMap<T>> {
    // Leaves one value, the table, above what was on the stack. Each turn of the loop adds a value
    // and a key and takes both off again, so the stack height does not grow with the size of the
    // map.
    static void push(lua_State* L, const ArmatureRuntimeDataMap<T>& v)
    {
        // Created before the loop so that an empty map gives an empty table rather than nil.
        lua_newtable(L);
        for (const auto& entry : *v.map) {
            // The value goes first because it may be refused. On false the loop moves on without a
            // pop, which relies on pushRegisteredObject leaving the stack untouched in that case.
            // With a record under "hero" and null under "ghost", the table ends up with the key
            // hero alone.
            if (!pushRegisteredObject(L, entry.second))
                continue;
            // Passing the length keeps an id whole even if it holds a zero byte; lua_pushstring
            // would stop there.
            lua_pushlstring(L, entry.first.data(), entry.first.size());
            // The stack is now table, value, key, but lua_rawset wants the key below the value.
            // The insert moves the key down one place, giving table, key, value.
            lua_insert(L, -2);
            // Index -3 is the table beneath the pair. The call pops key and value, which puts the
            // table back on top for the next entry. A raw set is enough, as the new table has no
            // metatable.
            lua_rawset(L, -3);
        }
    }
};

} // namespace lua

namespace studio_lua {

using namespace lua;
using ccs::ArmatureAnimation;
using ccs::ArmatureDataManager;
using ccs::BatchNode;
using ccs::Bone;
using ccs::DisplayManager;
using ccs::Tween;

namespace {

// ---- ccs.Tween ----

void tweenPlay(Tween* self, Opt<ccs::MovementBoneData*> data, int durationTo, int durationTween, int loop,
               int tweenEasing)
{
    // The Opt parameter lets a script pass nil for the movement data. The four integers have no
    // short form here, so a script gives them all.
    self->play(data, durationTo, durationTween, loop, tweenEasing);
}
// The wrapper exists for its parameter type: Opt admits nil, where a direct binding would take the
// parameter type from the member itself.
void tweenSetAnimation(Tween* self, Opt<ArmatureAnimation*> animation)
{
    self->setAnimation(animation);
}
// A factory has no object to work on, so it is bound with S and its first parameter is already the
// first Lua argument.
Tween* tweenCreate(Opt<Bone*> bone)
{
    return Tween::create(bone);
}

// The adapter in a row tells how the function is reached: M binds a member function directly, F a
// free function whose first parameter is the object, S a function called without an object. The
// parameter types of an F or S function are therefore part of the Lua interface, and changing one
// changes what scripts may pass.
const MethodRow kTweenRows[] = {
    row<SINGLE>("new", New<Tween> {}),
    row<SINGLE>("getAnimation", M<&Tween::getAnimation> {}),
    row<SINGLE>("gotoAndPause", M<&Tween::gotoAndPause> {}),
    row<SINGLE>("play", F<tweenPlay> {}),
    row<SINGLE>("gotoAndPlay", M<&Tween::gotoAndPlay> {}),
    row<SINGLE>("init", M<&Tween::init> {}),
    row<SINGLE>("setAnimation", F<tweenSetAnimation> {}),
    row<SINGLE>("create", S<tweenCreate> {}),
};

// ---- ccs.DisplayManager ----

void managerAddNode(DisplayManager* self, Opt<Node*> node, int index)
{
    // The declared type of node selects the Node overload of addDisplay, even when its value is
    // nil; a bare null pointer in C++ could not choose between the two pointer overloads.
    self->addDisplay(node, index);
}
// Unlike the node form, the data parameter is a plain pointer without Opt, so nil belongs to the
// node form.
void managerAddData(DisplayManager* self, ccs::DisplayData* data, int index)
{
    self->addDisplay(data, index);
}
// addDisplay and containPoint are overloaded, so their bare names do not give one member pointer
// to bind. A wrapper with fixed parameter types settles which overload is meant.
bool managerContainsPoint(DisplayManager* self, const Vec2& point)
{
    return self->containPoint(point);
}
// The same test with the point given as two numbers: containPoint(10, 20) comes here, while a call
// with one point value goes to managerContainsPoint.
bool managerContainsXY(DisplayManager* self, float x, float y)
{
    return self->containPoint(x, y);
}
// Returns a reference to the manager's own list, so the wrapper makes no copy. The manager has to
// stay alive until the list has been turned into a Lua value.
const Vector<ccs::DecorativeDisplay*>& managerDisplayList(DisplayManager* self)
{
    return self->getDecorativeDisplayList();
}

// The two overloaded rows are told apart in different ways. Both forms of addDisplay take two
// arguments, so the type of the first one decides; the forms of containPoint differ in their
// argument count, one against two.
const MethodRow kDisplayManagerRows[] = {
    row<SINGLE>("new", New<DisplayManager> {}),
    row<SINGLE>("getDisplayRenderNode", M<&DisplayManager::getDisplayRenderNode> {}),
    row<SINGLE>("getAnchorPointInPoints", M<&DisplayManager::getAnchorPointInPoints> {}),
    row<SINGLE>("getDisplayRenderNodeType", M<&DisplayManager::getDisplayRenderNodeType> {}),
    row<SINGLE>("removeDisplay", M<&DisplayManager::removeDisplay> {}),
    row<SINGLE>("setForceChangeDisplay", M<&DisplayManager::setForceChangeDisplay> {}),
    row<SINGLE>("init", M<&DisplayManager::init> {}),
    row<SINGLE>("getContentSize", M<&DisplayManager::getContentSize> {}),
    row<SINGLE>("getBoundingBox", M<&DisplayManager::getBoundingBox> {}),
    row<OVERLOADED, 2>("addDisplay", F<managerAddNode> {}, F<managerAddData> {}),
    row<OVERLOADED, 1>("containPoint", F<managerContainsPoint> {}, F<managerContainsXY> {}),
    row<SINGLE>("changeDisplayWithIndex", M<&DisplayManager::changeDisplayWithIndex> {}),
    row<SINGLE>("changeDisplayWithName", M<&DisplayManager::changeDisplayWithName> {}),
    row<SINGLE>("isForceChangeDisplay", M<&DisplayManager::isForceChangeDisplay> {}),
    row<SINGLE>("getCurrentDisplayIndex", M<&DisplayManager::getCurrentDisplayIndex> {}),
    row<SINGLE>("getAnchorPoint", M<&DisplayManager::getAnchorPoint> {}),
    row<SINGLE>("getDecorativeDisplayList", F<managerDisplayList> {}),
    row<SINGLE>("isVisible", M<&DisplayManager::isVisible> {}),
    row<SINGLE>("setVisible", M<&DisplayManager::setVisible> {}),
    row<SINGLE>("create", S<&DisplayManager::create> {}),
};

// ---- ccs.Bone ----

bool boneInit(Bone* self)
{
    return self->init();
}
// The name given here is also what boneSetArmature later uses to look the bone up in an armature.
bool boneInitNamed(Bone* self, const std::string& name)
{
    return self->init(name);
}
// Same split as for the display manager: nil is accepted for a node, while display data is
// declared without Opt.
void boneAddNode(Bone* self, Opt<Node*> node, int index)
{
    self->addDisplay(node, index);
}
void boneAddData(Bone* self, ccs::DisplayData* data, int index)
{
    self->addDisplay(data, index);
}
// A bone's removeFromParent takes a recursion flag, unlike the function of the same name on a
// plain node, which has no parameter. The C++ member hides the one from Node, so the flag has to
// be passed.
void boneRemoveFromParent(Bone* self, bool recursion)
{
    self->removeFromParent(recursion);
}
// The bone's armature is the one that holds it: another armature does not
// know the bone and would leave it pointing at it once gone.
void boneSetArmature(Bone* self, ccs::Armature* armature)
{
    // The lookup goes by name but the test compares pointers. Two armatures may both have a bone
    // called "arm"; asking the wrong one returns its own "arm", which is not self, and the call is
    // refused. An armature without such a name fails the test too. The armature is dereferenced at
    // once, so it must not be null.
    if (armature->getBone(self->getName()) != self) {
        // The refusal is reported in the log alone. No Lua error is raised, so the calling script
        // carries on.
        log("Bone::setArmature: bone \"%s\" is not a bone of armature %s", self->getName().c_str(),
            armature->getName().c_str());
        // Leaving here keeps whatever armature the bone had before; a refused call does not clear
        // it.
        return;
    }
    // Reached just when the armature's own lookup yields this very bone, so the bone has to be
    // added to an armature before a script can set it.
    self->setArmature(armature);
}
// No Lua class is declared for collider detectors.
ArmatureRuntimeNil boneColliderDetector(Bone*)
{
    // The tag has no fields, so empty braces are the whole result; its Push specialization turns
    // it into nil. The bone is not read, so the answer is the same for a bone that has a detector.
    return {};
}
Bone* boneCreate()
{
    return Bone::create();
}
// The counterpart of boneInitNamed for scripts that want a ready object: create("arm") comes here,
// create() goes to boneCreate.
Bone* boneCreateNamed(const std::string& name)
{
    return Bone::create(name);
}

// Rows bound with F replace the direct member where an overload must be chosen, an argument
// checked or a result altered; setArmature and getColliderDetector must stay on their wrappers for
// that reason. The overloaded create row uses OVERLOADED_BARE, as its functions take no object,
// while the overloaded rows on a bone object use OVERLOADED.
const MethodRow kBoneRows[] = {
    row<SINGLE>("new", New<Bone> {}),
    row<SINGLE>("isTransformDirty", M<&Bone::isTransformDirty> {}),
    row<SINGLE>("isIgnoreMovementBoneData", M<&Bone::isIgnoreMovementBoneData> {}),
    row<SINGLE>("updateZOrder", M<&Bone::updateZOrder> {}),
    row<SINGLE>("getDisplayRenderNode", M<&Bone::getDisplayRenderNode> {}),
    row<SINGLE>("isBlendDirty", M<&Bone::isBlendDirty> {}),
    row<SINGLE>("addChildBone", M<&Bone::addChildBone> {}),
    row<SINGLE>("getWorldInfo", M<&Bone::getWorldInfo> {}),
    row<SINGLE>("getTween", M<&Bone::getTween> {}),
    row<SINGLE>("getParentBone", M<&Bone::getParentBone> {}),
    row<SINGLE>("updateColor", M<&Bone::updateColor> {}),
    row<SINGLE>("setTransformDirty", M<&Bone::setTransformDirty> {}),
    row<SINGLE>("getDisplayRenderNodeType", M<&Bone::getDisplayRenderNodeType> {}),
    row<SINGLE>("removeDisplay", M<&Bone::removeDisplay> {}),
    row<SINGLE>("setBoneData", M<&Bone::setBoneData> {}),
    row<OVERLOADED, 0>("init", F<boneInit> {}, F<boneInitNamed> {}),
    row<SINGLE>("setParentBone", M<&Bone::setParentBone> {}),
    row<OVERLOADED, 2>("addDisplay", F<boneAddNode> {}, F<boneAddData> {}),
    row<SINGLE>("removeFromParent", F<boneRemoveFromParent> {}),
    row<SINGLE>("getColliderDetector", F<boneColliderDetector> {}),
    row<SINGLE>("getChildArmature", M<&Bone::getChildArmature> {}),
    row<SINGLE>("getTweenData", M<&Bone::getTweenData> {}),
    row<SINGLE>("changeDisplayWithIndex", M<&Bone::changeDisplayWithIndex> {}),
    row<SINGLE>("changeDisplayWithName", M<&Bone::changeDisplayWithName> {}),
    row<SINGLE>("setArmature", F<boneSetArmature> {}),
    row<SINGLE>("setBlendDirty", M<&Bone::setBlendDirty> {}),
    row<SINGLE>("removeChildBone", M<&Bone::removeChildBone> {}),
    row<SINGLE>("setChildArmature", M<&Bone::setChildArmature> {}),
    row<SINGLE>("getNodeToArmatureTransform", M<&Bone::getNodeToArmatureTransform> {}),
    row<SINGLE>("getDisplayManager", M<&Bone::getDisplayManager> {}),
    row<SINGLE>("getArmature", M<&Bone::getArmature> {}),
    row<SINGLE>("getBoneData", M<&Bone::getBoneData> {}),
    row<OVERLOADED_BARE, 0>("create", S<boneCreate> {}, S<boneCreateNamed> {}),
};

// ---- ccs.BatchNode ----

bool batchNodeInit(BatchNode* self)
{
    return self->init();
}

// The table has no "new" row of its own; create is the factory it offers.
const MethodRow kBatchNodeRows[] = {
    row<SINGLE>("init", F<batchNodeInit> {}),
    row<SINGLE>("create", S<&BatchNode::create> {}),
};

// ---- ccs.ArmatureAnimation ----

bool animationInit(ArmatureAnimation* self, Opt<ccs::Armature*> armature)
{
    return self->init(armature);
}
// The three play wrappers mirror the C++ call with one, two or three arguments. Values a script
// omits are left for ArmatureAnimation to fill in, so its defaults need not be repeated here.
// play("run") ends in this wrapper, play("run", 5) in the next and play("run", 5, 1) in the third.
void animationPlay(ArmatureAnimation* self, const std::string& name)
{
    self->play(name);
}
void animationPlayBlend(ArmatureAnimation* self, const std::string& name, int durationTo)
{
    self->play(name, durationTo);
}
// Here loop is an integer, as it is for playWithIndex. The list forms, playWithNames and
// playWithIndexes, take a boolean instead, so the argument cannot be carried over from one family
// to the other.
void animationPlayLoop(ArmatureAnimation* self, const std::string& name, int durationTo, int loop)
{
    self->play(name, durationTo, loop);
}
void animationPlayIndex(ArmatureAnimation* self, int index)
{
    self->playWithIndex(index);
}
void animationPlayIndexBlend(ArmatureAnimation* self, int index, int durationTo)
{
    self->playWithIndex(index, durationTo);
}
void animationPlayIndexLoop(ArmatureAnimation* self, int index, int durationTo, int loop)
{
    self->playWithIndex(index, durationTo, loop);
}
// The whole list is one argument, so the duration comes second however many names there are:
// playWithNames({"walk", "run"}, 5).
void animationPlayNames(ArmatureAnimation* self, const std::vector<std::string>& names)
{
    self->playWithNames(names);
}
void animationPlayNamesBlend(ArmatureAnimation* self, const std::vector<std::string>& names, int durationTo)
{
    self->playWithNames(names, durationTo);
}
void animationPlayNamesLoop(ArmatureAnimation* self, const std::vector<std::string>& names, int durationTo, bool loop)
{
    self->playWithNames(names, durationTo, loop);
}
void animationPlayIndexes(ArmatureAnimation* self, const std::vector<int>& indexes)
{
    self->playWithIndexes(indexes);
}
void animationPlayIndexesBlend(ArmatureAnimation* self, const std::vector<int>& indexes, int durationTo)
{
    self->playWithIndexes(indexes, durationTo);
}
// The boolean loop belongs to the list as a whole, not to a single index in it.
void animationPlayIndexesLoop(ArmatureAnimation* self, const std::vector<int>& indexes, int durationTo, bool loop)
{
    self->playWithIndexes(indexes, durationTo, loop);
}
// nil is accepted for the armature, in line with init, so an animation can be made before its
// armature is known.
ArmatureAnimation* animationCreate(Opt<ccs::Armature*> armature)
{
    return ArmatureAnimation::create(armature);
}

// In a DEFAULTS row the functions go from the shortest form to the longest, and each adds one
// parameter at the end of the one before. A new form should keep to that pattern; forms that
// differ in type or meaning belong in an OVERLOADED row.
const MethodRow kArmatureAnimationRows[] = {
    row<SINGLE>("new", New<ArmatureAnimation> {}),
    row<SINGLE>("getSpeedScale", M<&ArmatureAnimation::getSpeedScale> {}),
    row<SINGLE>("pause", M<&ArmatureAnimation::pause> {}),
    row<SINGLE>("setSpeedScale", M<&ArmatureAnimation::setSpeedScale> {}),
    row<SINGLE>("init", F<animationInit> {}),
    row<DEFAULTS>("playWithIndexes", F<animationPlayIndexes> {}, F<animationPlayIndexesBlend> {},
                  F<animationPlayIndexesLoop> {}),
    row<DEFAULTS>("play", F<animationPlay> {}, F<animationPlayBlend> {}, F<animationPlayLoop> {}),
    row<SINGLE>("gotoAndPause", M<&ArmatureAnimation::gotoAndPause> {}),
    row<SINGLE>("resume", M<&ArmatureAnimation::resume> {}),
    row<SINGLE>("stop", M<&ArmatureAnimation::stop> {}),
    row<SINGLE>("update", M<&ArmatureAnimation::update> {}),
    row<SINGLE>("getAnimationData", M<&ArmatureAnimation::getAnimationData> {}),
    row<DEFAULTS>("playWithIndex", F<animationPlayIndex> {}, F<animationPlayIndexBlend> {},
                  F<animationPlayIndexLoop> {}),
    row<SINGLE>("getCurrentMovementID", M<&ArmatureAnimation::getCurrentMovementID> {}),
    row<SINGLE>("setAnimationData", M<&ArmatureAnimation::setAnimationData> {}),
    row<SINGLE>("gotoAndPlay", M<&ArmatureAnimation::gotoAndPlay> {}),
    row<DEFAULTS>("playWithNames", F<animationPlayNames> {}, F<animationPlayNamesBlend> {},
                  F<animationPlayNamesLoop> {}),
    row<SINGLE>("getMovementCount", M<&ArmatureAnimation::getMovementCount> {}),
    row<SINGLE>("create", S<animationCreate> {}),
};

// ---- ccs.ArmatureDataManager ----

void managerAddFile(ArmatureDataManager* self, const std::string& config)
{
    self->addArmatureFileInfo(config);
}
// The image comes before the plist here, while addSpriteFrameFromFile takes the plist first. Both
// are strings, so no type check catches a swap.
void managerAddFileWithSheet(ArmatureDataManager* self, const std::string& image, const std::string& plist,
                             const std::string& config)
{
    self->addArmatureFileInfo(image, plist, config);
}
void managerAddArmature(ArmatureDataManager* self, const std::string& id, ccs::ArmatureData* data)
{
    self->addArmatureData(id, data);
}
// The config string extends the short form at the end, so existing two-argument calls keep their
// meaning. The animation and texture pairs below follow the same shape.
void managerAddArmatureFrom(ArmatureDataManager* self, const std::string& id, ccs::ArmatureData* data,
                            const std::string& config)
{
    self->addArmatureData(id, data, config);
}
void managerAddAnimation(ArmatureDataManager* self, const std::string& id, ccs::AnimationData* data)
{
    self->addAnimationData(id, data);
}
void managerAddAnimationFrom(ArmatureDataManager* self, const std::string& id, ccs::AnimationData* data,
                             const std::string& config)
{
    self->addAnimationData(id, data, config);
}
void managerAddTexture(ArmatureDataManager* self, const std::string& id, ccs::TextureData* data)
{
    self->addTextureData(id, data);
}
void managerAddTextureFrom(ArmatureDataManager* self, const std::string& id, ccs::TextureData* data,
                           const std::string& config)
{
    self->addTextureData(id, data, config);
}
// Order is plist, then image, the reverse of addArmatureFileInfo.
void managerAddSheet(ArmatureDataManager* self, const std::string& plist, const std::string& image)
{
    self->addSpriteFrameFromFile(plist, image);
}
void managerAddSheetFrom(ArmatureDataManager* self, const std::string& plist, const std::string& image,
                         const std::string& config)
{
    self->addSpriteFrameFromFile(plist, image, config);
}
// Taking the address works because the getter returns a reference to the manager's map; a getter
// that returned a copy would not compile here. The pointer is used when the result is pushed, so
// the manager must still exist then.
ArmatureRuntimeDataMap<ccs::ArmatureData> managerArmatures(ArmatureDataManager* self)
{
    return {&self->getArmatureDatas()};
}
ArmatureRuntimeDataMap<ccs::AnimationData> managerAnimations(ArmatureDataManager* self)
{
    return {&self->getAnimationDatas()};
}
ArmatureRuntimeDataMap<ccs::TextureData> managerTextures(ArmatureDataManager* self)
{
    return {&self->getTextureDatas()};
}

// The plural getters go through the map wrappers and build a table of records by id, whereas
// getArmatureData, getAnimationData and getTextureData are bound directly. getInstance and
// destroyInstance are bound with S, so they are called without a manager object.
const MethodRow kArmatureDataManagerRows[] = {
    row<SINGLE>("removeAnimationData", M<&ArmatureDataManager::removeAnimationData> {}),
    row<DEFAULTS>("addArmatureData", F<managerAddArmature> {}, F<managerAddArmatureFrom> {}),
    row<OVERLOADED, 1>("addArmatureFileInfo", F<managerAddFile> {}, F<managerAddFileWithSheet> {}),
    row<SINGLE>("removeArmatureFileInfo", M<&ArmatureDataManager::removeArmatureFileInfo> {}),
    row<SINGLE>("getTextureDatas", F<managerTextures> {}),
    row<SINGLE>("getTextureData", M<&ArmatureDataManager::getTextureData> {}),
    row<SINGLE>("getArmatureData", M<&ArmatureDataManager::getArmatureData> {}),
    row<SINGLE>("getAnimationData", M<&ArmatureDataManager::getAnimationData> {}),
    row<DEFAULTS>("addAnimationData", F<managerAddAnimation> {}, F<managerAddAnimationFrom> {}),
    row<SINGLE>("init", M<&ArmatureDataManager::init> {}),
    row<SINGLE>("removeArmatureData", M<&ArmatureDataManager::removeArmatureData> {}),
    row<SINGLE>("getArmatureDatas", F<managerArmatures> {}),
    row<SINGLE>("removeTextureData", M<&ArmatureDataManager::removeTextureData> {}),
    row<DEFAULTS>("addTextureData", F<managerAddTexture> {}, F<managerAddTextureFrom> {}),
    row<SINGLE>("getAnimationDatas", F<managerAnimations> {}),
    row<SINGLE>("isAutoLoadSpriteFile", M<&ArmatureDataManager::isAutoLoadSpriteFile> {}),
    row<DEFAULTS>("addSpriteFrameFromFile", F<managerAddSheet> {}, F<managerAddSheetFrom> {}),
    row<SINGLE>("destroyInstance", S<&ArmatureDataManager::destroyInstance> {}),
    row<SINGLE>("getInstance", S<&ArmatureDataManager::getInstance> {}),
};

} // namespace

// Pairs each C++ type with its row table and the Lua name of its base. The tables have internal
// linkage and are used just here, so a table left out of this list would not reach Lua. Base names
// are plain strings, and the compiler does not notice a misspelt one.
std::vector<ClassDecl> armatureRuntimeClasses()
{
    // Tween and ArmatureAnimation name ccs.ProcessBase, which is not among the classes of this
    // list, and so carry withUndeclaredBase. The other four name cc.Ref or cc.Node and go without
    // it.
    return {
        declareClass<Tween>("ccs.ProcessBase", kTweenRows).withUndeclaredBase(),
        declareClass<ArmatureDataManager>("cc.Ref", kArmatureDataManagerRows),
        declareClass<BatchNode>("cc.Node", kBatchNodeRows),
        declareClass<DisplayManager>("cc.Ref", kDisplayManagerRows),
        declareClass<ArmatureAnimation>("ccs.ProcessBase", kArmatureAnimationRows).withUndeclaredBase(),
        declareClass<Bone>("cc.Node", kBoneRows),
    };
}

} // namespace studio_lua
} // namespace cc
