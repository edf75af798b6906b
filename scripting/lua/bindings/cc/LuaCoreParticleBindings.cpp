// Lua classes of the particle systems, their examples and the particle batch.

#include "lua/bindings/cc/LuaCoreParticleRows.h"

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "2d/particles/ParticleBatchNode.h"
#include "2d/particles/ParticleExamples.h"
#include "2d/particles/ParticleSystem.h"
#include "2d/particles/ParticleSystemQuad.h"
#include "2d/SpriteFrame.h"
#include "base/EventCustom.h"
#include "base/Log.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace cc {

using namespace lua;

namespace {

// setBlendFunc(src, dst) of the systems and the batch, with the texts of
// the other classes' blend setters: arguments that are not numbers change
// nothing and raise nothing.
template <class T>
void particleSetBlendFunc(T* self, int src, int dst)
{
    // Both numbers arrive as signed ints, and brace initialisation refuses an implicit int to
    // uint32_t narrowing, so each is converted by hand. A negative number wraps instead of
    // failing: -1 is passed on as 4294967295.
    self->setBlendFunc(BlendFunc{uint32_t(src), uint32_t(dst)});
}

// Builds the setBlendFunc row for one receiver class. F wraps a free function whose first
// parameter is the receiver, and the chained calls then replace the row's texts one at a time. T
// needs only a setBlendFunc that takes a BlendFunc; systemHandRows and batchHandRows use it for
// the particle system and for the batch.
template <class T>
MethodRow particleBlendFuncRow()
{
    // The count text has two %d places, the number of arguments given and then the number
    // expected, so a changed text must keep both and in that order.
    return row<SINGLE>("setBlendFunc", F<particleSetBlendFunc<T>>{})
        .withCount(customText("'setBlendFunc' has wrong number of arguments: %d, was expecting %d\n"))
        .withArgs(text::SILENT)
        .withSelf(text::INVALID_SELF)
        .named(nullptr, "setBlendFunc");
}

// ---- cc.ParticleSystem ----

constexpr ParticleSystem* (*systemCreate)(const std::string&) = &ParticleSystem::create;
// The spelled-out pointer type fixes the signature that the row binds. The pointer is constexpr
// because S takes it as a template argument, which has to be a constant expression.
constexpr ParticleSystem* (*systemCreateWithTotal)(int) = &ParticleSystem::createWithTotalParticles;

// The node setters the particle system answers for (the rows check the
// receiver against the particle system's class, not the node's).
void systemSetRotation(ParticleSystem* self, float v) { self->setRotation(v); }
// Has ParticleSystem* as its first parameter, which makes the particle system the row's receiver.
// A member pointer to an inherited setter would carry the type of the class that declares it, and
// so the wrong receiver. The single float argument also settles which setScale is called.
void systemSetScale(ParticleSystem* self, float v) { self->setScale(v); }
// Sets the horizontal factor alone and leaves the vertical one to systemSetScaleY; a script that
// wants both the same can call setScale once.
void systemSetScaleX(ParticleSystem* self, float v) { self->setScaleX(v); }
// Counterpart of systemSetScaleX, wrapped for the same reason: the receiver has to be typed as the
// particle system.
void systemSetScaleY(ParticleSystem* self, float v) { self->setScaleY(v); }

// nil (or a destroyed texture) takes the texture away: the system then
// draws nothing.
void systemSetTexture(ParticleSystem* self, Opt<Texture2D*> texture) { self->setTexture(texture); }

// The batch node does not retain its systems' pointer back to it, and the
// batch sets and clears it as the system joins and leaves: a script may only
// clear it, or give back the batch the system is a child of. Any other batch
// would outlive nothing and be written through after its death.
void systemSetBatchNode(ParticleSystem* self, Opt<ParticleBatchNode*> batch)
{
    // Nil skips the test, so clearing works whatever the parent is. For a system under batch A,
    // giving A passes and giving B is refused. A system without a parent has a null getParent(),
    // which equals no live batch, so each one is refused until the system has been added. The
    // parent is cast to Node* so that both sides are compared as the same base type.
    if (batch && batch.p != static_cast<Node*>(self->getParent())) {
        log("ParticleSystem: setBatchNode: the system is not a child of that batch node");
        // Leaves the stored batch as it was. The script gets a log line and no Lua error, so the
        // call looks like one that worked.
        return;
    }
    // Reached with nil, which clears the pointer, or with the batch that is already the parent,
    // which puts back what joining the batch had set.
    self->setBatchNode(batch);
}

// M binds a member function, F a free function that takes the receiver first, and S a static one.
// The F rows are there for a reason: setRotation and the scale setters need the particle system as
// receiver, setTexture has to accept nil, and setBatchNode must pass the parent check in
// systemSetBatchNode. Binding setBatchNode through M would let a script store a foreign batch.
// setBlendFunc is absent because it joins through systemHandRows.
const MethodRow kParticleSystemRows[] = {
    row<SINGLE>("getStartSizeVar", M<&ParticleSystem::getStartSizeVar>{}),
    row<SINGLE>("getTexture", M<&ParticleSystem::getTexture>{}),
    row<SINGLE>("isFull", M<&ParticleSystem::isFull>{}),
    row<SINGLE>("getBatchNode", M<&ParticleSystem::getBatchNode>{}),
    row<SINGLE>("getStartColor", M<&ParticleSystem::getStartColor>{}),
    row<SINGLE>("getPositionType", M<&ParticleSystem::getPositionType>{}),
    row<SINGLE>("setPosVar", M<&ParticleSystem::setPosVar>{}),
    row<SINGLE>("getEndSpin", M<&ParticleSystem::getEndSpin>{}),
    row<SINGLE>("setRotatePerSecondVar", M<&ParticleSystem::setRotatePerSecondVar>{}),
    row<SINGLE>("getStartSpinVar", M<&ParticleSystem::getStartSpinVar>{}),
    row<SINGLE>("getRadialAccelVar", M<&ParticleSystem::getRadialAccelVar>{}),
    row<SINGLE>("getEndSizeVar", M<&ParticleSystem::getEndSizeVar>{}),
    row<SINGLE>("setRotation", F<systemSetRotation>{}),
    row<SINGLE>("setTangentialAccel", M<&ParticleSystem::setTangentialAccel>{}),
    row<SINGLE>("setScaleY", F<systemSetScaleY>{}),
    row<SINGLE>("setScaleX", F<systemSetScaleX>{}),
    row<SINGLE>("getRadialAccel", M<&ParticleSystem::getRadialAccel>{}),
    row<SINGLE>("setStartRadius", M<&ParticleSystem::setStartRadius>{}),
    row<SINGLE>("setRotatePerSecond", M<&ParticleSystem::setRotatePerSecond>{}),
    row<SINGLE>("setEndSize", M<&ParticleSystem::setEndSize>{}),
    row<SINGLE>("getGravity", M<&ParticleSystem::getGravity>{}),
    row<SINGLE>("getTangentialAccel", M<&ParticleSystem::getTangentialAccel>{}),
    row<SINGLE>("setEndRadius", M<&ParticleSystem::setEndRadius>{}),
    row<SINGLE>("getSpeed", M<&ParticleSystem::getSpeed>{}),
    row<SINGLE>("getAngle", M<&ParticleSystem::getAngle>{}),
    row<SINGLE>("setEndColor", M<&ParticleSystem::setEndColor>{}),
    row<SINGLE>("setStartSpin", M<&ParticleSystem::setStartSpin>{}),
    row<SINGLE>("setDuration", M<&ParticleSystem::setDuration>{}),
    row<SINGLE>("setTexture", F<systemSetTexture>{}),
    row<SINGLE>("getPosVar", M<&ParticleSystem::getPosVar>{}),
    row<SINGLE>("updateWithNoTime", M<&ParticleSystem::updateWithNoTime>{}),
    row<SINGLE>("isBlendAdditive", M<&ParticleSystem::isBlendAdditive>{}),
    row<SINGLE>("getSpeedVar", M<&ParticleSystem::getSpeedVar>{}),
    row<SINGLE>("setPositionType", M<&ParticleSystem::setPositionType>{}),
    row<SINGLE>("stopSystem", M<&ParticleSystem::stopSystem>{}),
    row<SINGLE>("getSourcePosition", M<&ParticleSystem::getSourcePosition>{}),
    row<SINGLE>("setLifeVar", M<&ParticleSystem::setLifeVar>{}),
    row<SINGLE>("setTotalParticles", M<&ParticleSystem::setTotalParticles>{}),
    row<SINGLE>("setEndColorVar", M<&ParticleSystem::setEndColorVar>{}),
    row<SINGLE>("getAtlasIndex", M<&ParticleSystem::getAtlasIndex>{}),
    row<SINGLE>("getStartSize", M<&ParticleSystem::getStartSize>{}),
    row<SINGLE>("setStartSpinVar", M<&ParticleSystem::setStartSpinVar>{}),
    row<SINGLE>("resetSystem", M<&ParticleSystem::resetSystem>{}),
    row<SINGLE>("setAtlasIndex", M<&ParticleSystem::setAtlasIndex>{}),
    row<SINGLE>("setTangentialAccelVar", M<&ParticleSystem::setTangentialAccelVar>{}),
    row<SINGLE>("setEndRadiusVar", M<&ParticleSystem::setEndRadiusVar>{}),
    row<SINGLE>("getEndRadius", M<&ParticleSystem::getEndRadius>{}),
    row<SINGLE>("isOpacityModifyRGB", M<&ParticleSystem::isOpacityModifyRGB>{}),
    row<SINGLE>("isActive", M<&ParticleSystem::isActive>{}),
    row<SINGLE>("setRadialAccelVar", M<&ParticleSystem::setRadialAccelVar>{}),
    row<SINGLE>("setStartSize", M<&ParticleSystem::setStartSize>{}),
    row<SINGLE>("setSpeed", M<&ParticleSystem::setSpeed>{}),
    row<SINGLE>("getStartSpin", M<&ParticleSystem::getStartSpin>{}),
    row<SINGLE>("getRotatePerSecond", M<&ParticleSystem::getRotatePerSecond>{}),
    row<SINGLE>("setEmitterMode", M<&ParticleSystem::setEmitterMode>{}),
    row<SINGLE>("getDuration", M<&ParticleSystem::getDuration>{}),
    row<SINGLE>("setSourcePosition", M<&ParticleSystem::setSourcePosition>{}),
    row<SINGLE>("getEndSpinVar", M<&ParticleSystem::getEndSpinVar>{}),
    row<SINGLE>("setBlendAdditive", M<&ParticleSystem::setBlendAdditive>{}),
    row<SINGLE>("setLife", M<&ParticleSystem::setLife>{}),
    row<SINGLE>("setAngleVar", M<&ParticleSystem::setAngleVar>{}),
    row<SINGLE>("setRotationIsDir", M<&ParticleSystem::setRotationIsDir>{}),
    row<SINGLE>("setEndSizeVar", M<&ParticleSystem::setEndSizeVar>{}),
    row<SINGLE>("setAngle", M<&ParticleSystem::setAngle>{}),
    row<SINGLE>("setBatchNode", F<systemSetBatchNode>{}),
    row<SINGLE>("getTangentialAccelVar", M<&ParticleSystem::getTangentialAccelVar>{}),
    row<SINGLE>("getEmitterMode", M<&ParticleSystem::getEmitterMode>{}),
    row<SINGLE>("setEndSpinVar", M<&ParticleSystem::setEndSpinVar>{}),
    row<SINGLE>("getAngleVar", M<&ParticleSystem::getAngleVar>{}),
    row<SINGLE>("setStartColor", M<&ParticleSystem::setStartColor>{}),
    row<SINGLE>("getRotatePerSecondVar", M<&ParticleSystem::getRotatePerSecondVar>{}),
    row<SINGLE>("getEndSize", M<&ParticleSystem::getEndSize>{}),
    row<SINGLE>("getLife", M<&ParticleSystem::getLife>{}),
    row<SINGLE>("setSpeedVar", M<&ParticleSystem::setSpeedVar>{}),
    row<SINGLE>("setAutoRemoveOnFinish", M<&ParticleSystem::setAutoRemoveOnFinish>{}),
    row<SINGLE>("setGravity", M<&ParticleSystem::setGravity>{}),
    row<SINGLE>("postStep", M<&ParticleSystem::postStep>{}),
    row<SINGLE>("setEmissionRate", M<&ParticleSystem::setEmissionRate>{}),
    row<SINGLE>("getEndColorVar", M<&ParticleSystem::getEndColorVar>{}),
    row<SINGLE>("getRotationIsDir", M<&ParticleSystem::getRotationIsDir>{}),
    row<SINGLE>("setScale", F<systemSetScale>{}),
    row<SINGLE>("getEmissionRate", M<&ParticleSystem::getEmissionRate>{}),
    row<SINGLE>("getEndColor", M<&ParticleSystem::getEndColor>{}),
    row<SINGLE>("getLifeVar", M<&ParticleSystem::getLifeVar>{}),
    row<SINGLE>("setStartSizeVar", M<&ParticleSystem::setStartSizeVar>{}),
    row<SINGLE>("setOpacityModifyRGB", M<&ParticleSystem::setOpacityModifyRGB>{}),
    row<SINGLE>("addParticle", M<&ParticleSystem::addParticle>{}),
    row<SINGLE>("getStartRadius", M<&ParticleSystem::getStartRadius>{}),
    row<SINGLE>("getParticleCount", M<&ParticleSystem::getParticleCount>{}),
    row<SINGLE>("getStartRadiusVar", M<&ParticleSystem::getStartRadiusVar>{}),
    row<SINGLE>("setStartColorVar", M<&ParticleSystem::setStartColorVar>{}),
    row<SINGLE>("setEndSpin", M<&ParticleSystem::setEndSpin>{}),
    row<SINGLE>("setRadialAccel", M<&ParticleSystem::setRadialAccel>{}),
    row<SINGLE>("isAutoRemoveOnFinish", M<&ParticleSystem::isAutoRemoveOnFinish>{}),
    row<SINGLE>("getTotalParticles", M<&ParticleSystem::getTotalParticles>{}),
    row<SINGLE>("setStartRadiusVar", M<&ParticleSystem::setStartRadiusVar>{}),
    row<SINGLE>("getEndRadiusVar", M<&ParticleSystem::getEndRadiusVar>{}),
    row<SINGLE>("getStartColorVar", M<&ParticleSystem::getStartColorVar>{}),
    row<SINGLE>("create", S<systemCreate>{}),
    row<SINGLE>("createWithTotalParticles", S<systemCreateWithTotal>{}),
};

// ---- cc.ParticleSystemQuad ----

constexpr ParticleSystemQuad* (*quadCreate0)() = &ParticleSystemQuad::create;
// ParticleSystemQuad::create is overloaded, so its bare name is ambiguous as a template argument.
// The parameter type in the pointer picks the file name form here.
constexpr ParticleSystemQuad* (*quadCreateFile)(const std::string&) = &ParticleSystemQuad::create;
// Picks the form that reads the system's settings from a ValueMap, which is what a Lua table
// argument is turned into.
constexpr ParticleSystemQuad* (*quadCreateDictionary)(const ValueMap&) = &ParticleSystemQuad::create;
// The total has a function name of its own and is not one more create overload; a number given to
// create is taken as a file name.
constexpr ParticleSystemQuad* (*quadCreateWithTotal)(int) = &ParticleSystemQuad::createWithTotalParticles;

// The system ignores a missing frame, texture or event.
void quadSetDisplayFrame(ParticleSystemQuad* self, Opt<SpriteFrame*> frame) { self->setDisplayFrame(frame); }
// Only the texture may be nil. The rect is a plain reference, so the script has to supply one even
// when the texture is missing.
void quadSetTextureWithRect(ParticleSystemQuad* self, Opt<Texture2D*> texture, const Rect& rect)
{
    self->setTextureWithRect(texture, rect);
}
// The Opt lets a script call this without an event object; the pointer goes on as null and the
// system makes nothing of it.
void quadListenRendererRecreated(ParticleSystemQuad* self, Opt<EventCustom*> event) { self->listenRendererRecreated(event); }

// The order of the create candidates matters for a single argument. create() reaches quadCreate0,
// create("fire.plist") reaches quadCreateFile, and create({...}) fails as text and falls to
// quadCreateDictionary. create(50) is read as the file name "50"; a system of 50 particles needs
// createWithTotalParticles(50).
const MethodRow kParticleSystemQuadRows[] = {
    row<SINGLE>("setDisplayFrame", F<quadSetDisplayFrame>{}),
    row<SINGLE>("setTextureWithRect", F<quadSetTextureWithRect>{}),
    row<SINGLE>("listenRendererRecreated", F<quadListenRendererRecreated>{}),
    // One argument: a file name (or a number's text) first, then a table.
    row<OVERLOADED_BARE, 1>("create", S<quadCreate0>{}, S<quadCreateFile>{}, S<quadCreateDictionary>{}),
    row<SINGLE>("createWithTotalParticles", S<quadCreateWithTotal>{}),
};

// ---- cc.ParticleBatchNode ----

ParticleBatchNode* batchCreate1(const std::string& file) { return ParticleBatchNode::create(file); }
// Passes the script's capacity on. batchCreate1 leaves the argument out instead of repeating a
// number, so the default declared by ParticleBatchNode stays the only one to maintain.
ParticleBatchNode* batchCreate2(const std::string& file, int capacity) { return ParticleBatchNode::create(file, capacity); }
// A batch without a texture draws nothing, but holds its systems.
ParticleBatchNode* batchCreateWithTexture1(Opt<Texture2D*> texture) { return ParticleBatchNode::createWithTexture(texture); }
// Same split as batchCreate1 and batchCreate2, with a texture object in place of the file name.
// Nil for the texture still counts as the first argument, so createWithTexture(nil, 20) makes a
// batch of capacity 20 without a texture.
ParticleBatchNode* batchCreateWithTexture2(Opt<Texture2D*> texture, int capacity)
{
    return ParticleBatchNode::createWithTexture(texture, capacity);
}

// The batch checks indices and takes a missing texture or atlas (it then
// draws nothing); the system to insert must be a live one.
void batchSetTexture(ParticleBatchNode* self, Opt<Texture2D*> texture) { self->setTexture(texture); }
// Replaces the whole atlas, where batchSetTexture hands over just a texture. Nil is let through by
// the Opt.
void batchSetTextureAtlas(ParticleBatchNode* self, Opt<TextureAtlas*> atlas) { self->setTextureAtlas(atlas); }
// The system is a plain pointer and not an Opt, and that is what makes the row refuse nil. The
// index goes on unchanged, since the batch does the range check.
void batchInsertChild(ParticleBatchNode* self, ParticleSystem* system, int index) { self->insertChild(system, index); }
// Wrapped so that the receiver is the batch node whichever class declares the method; the script
// states the cleanup flag itself, as no shorter form is offered.
void batchRemoveAllChildrenWithCleanup(ParticleBatchNode* self, bool cleanup) { self->removeAllChildrenWithCleanup(cleanup); }

// A DEFAULTS row lists one function for each accepted argument count, the shorter first.
// create("a.png") runs batchCreate1 and create("a.png", 50) runs batchCreate2. A new optional
// argument therefore needs another wrapper here and not just a C++ default, because a function
// pointer carries no default arguments.
const MethodRow kParticleBatchNodeRows[] = {
    row<SINGLE>("setTexture", F<batchSetTexture>{}),
    row<SINGLE>("disableParticle", M<&ParticleBatchNode::disableParticle>{}),
    row<SINGLE>("getTexture", M<&ParticleBatchNode::getTexture>{}),
    row<SINGLE>("setTextureAtlas", F<batchSetTextureAtlas>{}),
    row<SINGLE>("removeAllChildrenWithCleanup", F<batchRemoveAllChildrenWithCleanup>{}),
    row<SINGLE>("getTextureAtlas", M<&ParticleBatchNode::getTextureAtlas>{}),
    row<SINGLE>("insertChild", F<batchInsertChild>{}),
    row<SINGLE>("removeChildAtIndex", M<&ParticleBatchNode::removeChildAtIndex>{}),
    row<DEFAULTS>("create", S<batchCreate1>{}, S<batchCreate2>{}),
    row<DEFAULTS>("createWithTexture", S<batchCreateWithTexture1>{}, S<batchCreateWithTexture2>{}),
};

// ---- the examples ----

template <class T>
T* exampleCreate()
{
    // T must declare its own create. If it merely inherited one, the call would return a base
    // pointer, which does not convert to T* implicitly, and the template would not compile. A
    // script thus cannot get a plain quad system under an example's name.
    return T::create();
}
// The same rule holds here: the return type T* makes the compiler insist on a
// createWithTotalParticles declared by the example itself.
template <class T>
T* exampleCreateWithTotal(int count)
{
    return T::createWithTotalParticles(count);
}

// Gives each example class its own pair of rows. They sit in a static member because a row is
// bound to one T, and because the array then lasts as long as the program.
template <class T>
struct ExampleRows {
    // The size is written here and again in the definition. Both must change together when a row
    // is added: too many rows do not compile, and too few leave a default-built one at the end.
    static const MethodRow rows[2];
};
// Static members of a template are initialised in no set order if they need run-time construction,
// so these rows should be read only after start-up initialisation, as a call to exampleClass from
// running code does.
template <class T>
const MethodRow ExampleRows<T>::rows[2] = {
    row<SINGLE>("create", S<exampleCreate<T>>{}),
    row<SINGLE>("createWithTotalParticles", S<exampleCreateWithTotal<T>>{}),
};

// Declares one example below cc.ParticleSystemQuad, so only its two factories need rows. The Lua
// name is not passed: declareClass gets just T, the base name and the rows, so T needs its
// CORVID_LUA_TYPE entry.
template <class T>
ClassDecl exampleClass()
{
    return declareClass<T>("cc.ParticleSystemQuad", ExampleRows<T>::rows);
}

// The blend setters join after the generated rows, as the other classes'
// hand-written ones do.
const MethodRow (&systemHandRows())[1]
{
    // A local static is built on the first call and kept, so the returned reference stays valid
    // and later calls get the same row.
    static const MethodRow rows[1] = {particleBlendFuncRow<ParticleSystem>()};
    return rows;
}
// Returns a reference to an array and not a pointer, which keeps the length 1 in the type for
// withHandRows. The row differs from the one in systemHandRows by its receiver, the batch node.
const MethodRow (&batchHandRows())[1]
{
    static const MethodRow rows[1] = {particleBlendFuncRow<ParticleBatchNode>()};
    return rows;
}

} // namespace

namespace lua {

// Appends fourteen classes and keeps what the vector already holds: the system, the quad system,
// the batch and eleven examples. A class declared here comes after the class it names as its base,
// as with the quad system before the examples; keep that order when adding one.
void declareParticleClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<ParticleSystem>("cc.Node", kParticleSystemRows).withHandRows(systemHandRows()));
    // Needs no blend row of its own: its base is cc.ParticleSystem, whose setBlendFunc accepts
    // particle systems as receivers.
    out.push_back(declareClass<ParticleSystemQuad>("cc.ParticleSystem", kParticleSystemQuadRows));
    out.push_back(declareClass<ParticleBatchNode>("cc.Node", kParticleBatchNodeRows).withHandRows(batchHandRows()));
    // From here on the classes differ only in T. A new effect needs a line here, a forward
    // declaration and a CORVID_LUA_TYPE entry.
    out.push_back(exampleClass<ParticleFire>());
    out.push_back(exampleClass<ParticleFireworks>());
    out.push_back(exampleClass<ParticleSun>());
    out.push_back(exampleClass<ParticleGalaxy>());
    out.push_back(exampleClass<ParticleFlower>());
    out.push_back(exampleClass<ParticleMeteor>());
    out.push_back(exampleClass<ParticleSpiral>());
    out.push_back(exampleClass<ParticleExplosion>());
    out.push_back(exampleClass<ParticleSmoke>());
    out.push_back(exampleClass<ParticleSnow>());
    out.push_back(exampleClass<ParticleRain>());
}

} // namespace lua
} // namespace cc
