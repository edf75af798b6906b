/*
 * Draws several particle systems with one command by keeping their quads in a shared atlas.
 * Children are sorted by z order, and each owns a contiguous block of as many quads as its total
 * particles, in child order, so a block starts where the previous one ends. Adding, removing,
 * reordering and resizing a child first move quads in the atlas and then recount the block
 * indexes, and these steps must stay in agreement. The systems write their quads into their
 * blocks, and the node itself submits the atlas without visiting the children.
 */
#include "2d/particles/ParticleBatchNode.h"

#include "2d/particles/ParticleSystem.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

#include <cstdio>
#include <new>

namespace cc {

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* tex, int capacity)
{
    return createWith<ParticleBatchNode>([&](ParticleBatchNode* b) { return b->initWithTexture(tex, capacity); });
}

ParticleBatchNode* ParticleBatchNode::create(const std::string& fileImage, int capacity)
{
    return createWith<ParticleBatchNode>([&](ParticleBatchNode* b) { return b->initWithFile(fileImage, capacity); });
}

ParticleBatchNode::~ParticleBatchNode()
{
    // Children that outlive the batch (held elsewhere) go back to drawing
    // themselves instead of keeping a pointer to this node.
    for (Node* child : _children) {
        auto* system = static_cast<ParticleSystem*>(child);
        // A count of 1 means that only this node's child list holds the system, so it goes away
        // with the list and needs no update.
        if (system->getReferenceCount() > 1)
            system->setBatchNode(nullptr);
    }
    if (_textureAtlas)
        _textureAtlas->release();
}

bool ParticleBatchNode::initWithTexture(Texture2D* tex, int capacity)
{
    // The new atlas is complete before the old one is released, so a failure leaves the node with
    // the atlas it had.
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(tex, capacity)) {
        log("ParticleBatchNode: cannot make an atlas of %d quads", capacity);
        if (atlas)
            atlas->release();
        return false;
    }
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = atlas;
    _children.reserve(capacity);
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool ParticleBatchNode::initWithFile(const std::string& fileImage, int capacity)
{
    Texture2D* tex = SceneContext::getInstance()->getTextureCache()->addImage(fileImage);
    return initWithTexture(tex, capacity);
}

std::string ParticleBatchNode::getDescription() const
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "<ParticleBatchNode | Tag = %d>", _tag);
    return buf;
}

// ---- children ----

void ParticleBatchNode::addChild(Node* child, int zOrder, int tag)
{
    auto* system = dynamic_cast<ParticleSystem*>(child);
    // A null child passes this test and is left to checkNewChild; only nodes of another type are
    // reported here.
    if (child && !system) {
        log("ParticleBatchNode: only particle systems can be children");
        return;
    }
    addChildCommon(system, zOrder, tag, "", true);
}

void ParticleBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    auto* system = dynamic_cast<ParticleSystem*>(child);
    if (child && !system) {
        log("ParticleBatchNode: only particle systems can be children");
        return;
    }
    // The 0 is not applied: with setTag false the child keeps its own tag and only its name is
    // set.
    addChildCommon(system, zOrder, 0, name, false);
}

// Links the child into the sorted list first and then opens its block in the atlas. The list must
// already contain the child when insertChild recounts the indexes.
void ParticleBatchNode::addChildCommon(ParticleSystem* child, int zOrder, int tag, const std::string& name,
                                       bool setTag)
{
    if (!checkNewChild(child, "ParticleBatchNode::addChild") || !_textureAtlas)
        return;
    if (child->getBatchNode()) {
        log("ParticleBatchNode: the system already belongs to a batch node");
        return;
    }
    // Room first, so a refused child leaves everything as it was.
    if (!ensureCapacity(_textureAtlas->getTotalQuads() + child->getTotalParticles()))
        return;

    // The first child decides the blend function, since one draw command has only one. This is
    // tested before the child joins the list.
    if (_children.empty())
        setBlendFunc(child->getBlendFunc());

    if (_children.capacity() < 4)
        _children.reserve(4);
    // Finds the place after children of equal z order, so that these keep their order of arrival.
    // With z orders 0, 1, 1, 2 a new child at 1 goes to position 3.
    ssize_t pos = 0;
    while (pos < _children.size() && _children.at(pos)->getLocalZOrder() <= zOrder)
        ++pos;
    _children.insert(pos, child);
    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);
    child->_setLocalZOrder(zOrder);
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }

    // The block starts where the previous child's ends: a previous block at 10 with 20 particles
    // gives 30, and a first child gets 0.
    int atlasIndex = 0;
    if (pos > 0) {
        auto* previous = static_cast<ParticleSystem*>(_children.at(pos - 1));
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    insertChild(child, atlasIndex);
    // Told last, when its atlas index is set and its block has been emptied.
    child->setBatchNode(this);
}

// Grows the atlas to exactly the quads needed, or returns true at once when they fit. The quads in
// use do not change in number on success; callers raise the total themselves.
bool ParticleBatchNode::ensureCapacity(ssize_t needed)
{
    const ssize_t capacity = _textureAtlas->getCapacity();
    if (needed <= capacity)
        return true;
    if (needed > TextureAtlas::MAX_QUADS) {
        log("ParticleBatchNode: %ld quads do not fit in one atlas (at most %ld)", static_cast<long>(needed),
            static_cast<long>(TextureAtlas::MAX_QUADS));
        return false;
    }
    const ssize_t total = _textureAtlas->getTotalQuads();
    if (_textureAtlas->resizeCapacity(needed)) {
        // Clears everything past the quads in use, old spare room included. With 100 in use and
        // 150 needed, quads 100 to 149 are emptied.
        _textureAtlas->fillWithEmptyQuadsFromIndex(total, needed - total);
        return true;
    }
    // When even the old capacity cannot be restored and the blocks no longer fit, the children are
    // removed, because their indexes would point past the end of the atlas.
    log("ParticleBatchNode: cannot grow the atlas to %ld quads", static_cast<long>(needed));
    // An atlas that ran out of memory comes back empty: restore the blocks
    // (zeroed; the children rewrite their live quads on their next update).
    if (_textureAtlas->getCapacity() < capacity && _textureAtlas->resizeCapacity(capacity))
        _textureAtlas->increaseTotalQuadsWith(total);
    else if (_textureAtlas->getCapacity() < total)
        removeAllChildrenWithCleanup(true);
    // Callers cannot assume after a failure that the children are still there; they must stop
    // without using the block positions they read before.
    return false;
}

// Opens an empty block at the index by moving later blocks up. With 30 quads in use, 10 new ones
// at 20 send quads 20 to 29 to 30 to 39, empty 20 to 29 and raise the total to 40. An index equal
// to the total appends and moves nothing.
bool ParticleBatchNode::insertChild(ParticleSystem* system, int index)
{
    if (!system || !_textureAtlas)
        return false;
    const ssize_t total = _textureAtlas->getTotalQuads();
    const int amount = system->getTotalParticles();
    if (index < 0 || index > total) {
        log("ParticleBatchNode: insertChild at %d is outside 0..%ld", index, static_cast<long>(total));
        return false;
    }
    if (!ensureCapacity(total + amount))
        return false;
    system->setAtlasIndex(index);
    // The usual test skips the move whenever the new block would end at the
    // quads in use, which lets it overwrite a later block; any insertion
    // before the end moves the later quads up.
    if (index < total)
        _textureAtlas->moveQuadsFromIndex(index, index + amount);
    _textureAtlas->fillWithEmptyQuadsFromIndex(index, amount);
    // Raised only after the move, which works on the quads in use before the insertion.
    _textureAtlas->increaseTotalQuadsWith(amount);
    // The blocks behind the new one have moved, so their systems need new indexes before they
    // write quads again.
    updateAllAtlasIndexes();
    return true;
}

void ParticleBatchNode::removeChild(Node* child, bool cleanup)
{
    if (!child || child->getParent() != this || !_textureAtlas)
        return;
    auto* system = static_cast<ParticleSystem*>(child);
    const ssize_t total = _textureAtlas->getTotalQuads();
    const ssize_t at = system->getAtlasIndex();
    const ssize_t amount = system->getTotalParticles();
    // A block that does not lie within the quads in use is not cut out, but the child still leaves
    // the node.
    if (at >= 0 && amount > 0 && at + amount <= total) {
        _textureAtlas->removeQuadsAtIndex(at, amount);
        // Closing the gap leaves old quads past the new end. With 60 in use, removing 10 at 20
        // moves the last 30 down to 20 to 49, and 50 to 59 are then emptied.
        _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), amount);
    }
    // Keep it alive while it leaves: the batch may hold the last reference.
    system->retain();
    system->setBatchNode(nullptr);
    Node::removeChild(system, cleanup);
    system->release();
    // Counted after the child has left the list, or its former block would still push the later
    // ones back.
    updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup)
{
    if (index < 0 || index >= _children.size()) {
        log("ParticleBatchNode: no child at index %d", index);
        return;
    }
    removeChild(_children.at(index), doCleanup);
}

// The systems are detached from the batch while the list can still be walked; then the children go
// and the atlas is emptied in one step, with no block-by-block moves.
void ParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup)
{
    for (Node* child : _children)
        static_cast<ParticleSystem*>(child)->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(doCleanup);
    if (_textureAtlas)
        _textureAtlas->removeAllQuads();
}

// Moves the child in the list and its block in the atlas so that both keep the same order. When
// the place does not change, only the z order is stored.
void ParticleBatchNode::reorderChild(Node* child, int zOrder)
{
    if (!child || child->getParent() != this) {
        log("ParticleBatchNode: reorderChild of a node that is not a child");
        return;
    }
    if (zOrder == child->getLocalZOrder())
        return;
    auto* system = static_cast<ParticleSystem*>(child);

    ssize_t oldIndex = -1;
    ssize_t newIndex = -1;
    bool foundNew = false;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        Node* node = _children.at(i);
        if (node == child)
            oldIndex = i;
        // The first child with a greater z order marks the new place, so the moved child lands
        // behind its equals.
        if (!foundNew && node->getLocalZOrder() > zOrder) {
            newIndex = i;
            foundNew = true;
        }
    }
    if (!foundNew)
        newIndex = _children.size();
    // The place was counted with the child still in the list, so taking it out from before that
    // place shifts it by one. In z orders 0, 1, 2, moving the first to 1 finds index 2 and ends at
    // 1.
    if (oldIndex < newIndex)
        --newIndex;

    if (oldIndex != newIndex && oldIndex >= 0) {
        // The list may hold the last reference, and erase would then free the system before it is
        // inserted again.
        system->retain();
        _children.erase(oldIndex);
        _children.insert(newIndex, system);
        system->release();

        // The recount overwrites this index, and the move below needs to know where the quads
        // still are.
        const ssize_t oldAtlasIndex = system->getAtlasIndex();
        updateAllAtlasIndexes();
        const ssize_t amount = system->getTotalParticles();
        const ssize_t total = _textureAtlas ? _textureAtlas->getTotalQuads() : 0;
        // Both the old and the new block must lie within the quads in use. For blocks of 10 and 20
        // quads, moving the first one last takes its quads from 0 to 20, and the other block then
        // starts at 0.
        if (_textureAtlas && amount > 0 && oldAtlasIndex + amount <= total &&
            system->getAtlasIndex() + amount <= total)
            _textureAtlas->moveQuadsFromIndex(oldAtlasIndex, amount, system->getAtlasIndex());
        // Rewrites its quads in the new block. The update may remove a
        // finished system from this node: keep it alive until the end.
        system->retain();
        system->updateWithNoTime();
        system->_setLocalZOrder(zOrder);
        system->release();
        return;
    }
    child->_setLocalZOrder(zOrder);
}

// Each index is the sum of the totals before it: totals 10, 20 and 5 give 0, 10 and 30. During a
// resize the system still reports its old total, so the new one is passed in; 25 for the second
// child moves the third to 35.
void ParticleBatchNode::updateAllAtlasIndexes(const ParticleSystem* resized, int resizedTotal)
{
    int index = 0;
    for (Node* child : _children) {
        auto* system = static_cast<ParticleSystem*>(child);
        system->setAtlasIndex(index);
        index += system == resized ? resizedTotal : system->getTotalParticles();
    }
}

// Must run while the system still reports its old total, from which the end of its block is found.
// An equal size moves no quads and returns true. On false the system must keep its old total.
bool ParticleBatchNode::resizeChildBlock(ParticleSystem* system, int n)
{
    if (!system || system->getParent() != this || !_textureAtlas || n < 0)
        return false;
    const ssize_t total = _textureAtlas->getTotalQuads();
    const ssize_t at = system->getAtlasIndex();
    const ssize_t old = system->getTotalParticles();
    const ssize_t end = at + old;
    if (at < 0 || end > total)
        return false;
    const ssize_t delta = n - old;
    if (delta > 0) {
        if (!ensureCapacity(total + delta))
            return false;
        // Makes room behind the block. For a block of 20 at 10 with 50 quads in use, growing to 25
        // moves quads 30 to 49 up by 5, empties 30 to 34 and makes the total 55.
        if (end < total)
            _textureAtlas->moveQuadsFromIndex(end, end + delta);
        _textureAtlas->fillWithEmptyQuadsFromIndex(end, delta);
        _textureAtlas->increaseTotalQuadsWith(delta);
    } else if (delta < 0) {
        // Cuts the surplus from the end of the block, so the first n particles keep their quads.
        // The same block shrunk to 15 loses quads 25 to 29, and quads 45 to 49 are emptied after
        // the later ones move down.
        _textureAtlas->removeQuadsAtIndex(at + n, -delta);
        _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), -delta);
    }
    updateAllAtlasIndexes(system, n);
    return true;
}

// ---- quads ----

V3F_C4B_T2F_Quad* ParticleBatchNode::blockQuads(const ParticleSystem* system)
{
    if (!_textureAtlas || !system)
        return nullptr;
    const ssize_t at = system->getAtlasIndex();
    // The whole block must fit in the allocated quads, so the caller can write as many quads as
    // the system has particles. The pointer should not be kept across a change of capacity, which
    // may move the array.
    if (at < 0 || at + system->getTotalParticles() > _textureAtlas->getCapacity())
        return nullptr;
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    return quads ? quads + at : nullptr;
}

// Turns a particle number within the system into an atlas position: particle 4 of a system at
// index 30 uses quad 34. The system must not be null.
V3F_C4B_T2F_Quad* ParticleBatchNode::quadForParticle(const ParticleSystem* system, uint32_t particleIndex)
{
    if (!_textureAtlas || particleIndex >= static_cast<uint32_t>(system->getTotalParticles()))
        return nullptr;
    const ssize_t index = system->getAtlasIndex() + static_cast<ssize_t>(particleIndex);
    if (system->getAtlasIndex() < 0 || index >= _textureAtlas->getCapacity())
        return nullptr;
    return _textureAtlas->getQuads() + index;
}

// The index counts from the start of the atlas, not from a system's block. Putting the four
// corners on one point leaves the quad no area, so it draws nothing while its place in the atlas
// stays taken.
void ParticleBatchNode::disableParticle(int particleIndex)
{
    if (!_textureAtlas || particleIndex < 0 || particleIndex >= _textureAtlas->getCapacity())
        return;
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[particleIndex];
    quad.br.vertices.x = quad.br.vertices.y = 0.0f;
    quad.tr.vertices.x = quad.tr.vertices.y = 0.0f;
    quad.tl.vertices.x = quad.tl.vertices.y = 0.0f;
    quad.bl.vertices.x = quad.bl.vertices.y = 0.0f;
}

// ---- texture ----

Texture2D* ParticleBatchNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    // Premultiplied blending would draw straight-alpha colours too bright, so that setting is
    // replaced. Another blend function is kept as chosen.
    if (texture && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED)
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas)
{
    if (atlas == _textureAtlas)
        return;
    // The new atlas is retained before the old one is released. No quads are copied, so the
    // children's indexes refer to positions in the new atlas from here on; null leaves the node
    // without an atlas, and drawing stops.
    if (atlas)
        atlas->retain();
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = atlas;
}

// ---- drawing ----

void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Overrides the usual walk over the children, since their quads are drawn from the shared
    // atlas and a visit to each would draw them apart.
    if (!_visible || !isVisitableByVisitingCamera())
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    SceneContext* director = SceneContext::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // The matrix on the stack is replaced, not multiplied, because _modelViewTransform already
    // includes the parent's transform; the pop below restores the caller's matrix.
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    // Without a texture there is nothing to show.
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0 || !_textureAtlas->getTexture())
        return;
    // The command is a member because the renderer keeps its address and runs it after this call
    // has returned.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform);
    renderer->addCommand(&_batchCommand);
}

} // namespace cc
