// The drawing classes of the core module: the protected node, the shader
// program state, the draw node and the sprite batch.

#include "lua/bindings/cc/LuaCoreDrawRows.h"

#include "lua/LuaBinderRecords.h"
#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "2d/drawnodes/DrawNode.h"
#include "2d/ProtectedNode.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace cc {

using namespace lua;

namespace {

// ---- cc.ProtectedNode ----

// The node arguments take nil as well (the engine logs a null child and
// ignores it).
void protectedAdd1(ProtectedNode* self, Opt<Node*> child) { self->addProtectedChild(child); }
void protectedAdd2(ProtectedNode* self, Opt<Node*> child, int z) { self->addProtectedChild(child, z); }
void protectedAdd3(ProtectedNode* self, Opt<Node*> child, int z, int tag) { self->addProtectedChild(child, z, tag); }
void protectedRemoveByTag1(ProtectedNode* self, int tag) { self->removeProtectedChildByTag(tag); }
void protectedRemoveByTag2(ProtectedNode* self, int tag, bool cleanup) { self->removeProtectedChildByTag(tag, cleanup); }
void protectedRemove1(ProtectedNode* self, Opt<Node*> child) { self->removeProtectedChild(child); }
void protectedRemove2(ProtectedNode* self, Opt<Node*> child, bool cleanup) { self->removeProtectedChild(child, cleanup); }
void protectedReorder(ProtectedNode* self, Opt<Node*> child, int z) { self->reorderProtectedChild(child, z); }

const MethodRow kProtectedNodeRows[] = {
    row<OVERLOADED, 3>("addProtectedChild", F<protectedAdd1>{}, F<protectedAdd2>{}, F<protectedAdd3>{}),
    row<SINGLE>("disableCascadeColor", M<&ProtectedNode::disableCascadeColor>{}),
    row<DEFAULTS>("removeProtectedChildByTag", F<protectedRemoveByTag1>{}, F<protectedRemoveByTag2>{}),
    row<SINGLE>("reorderProtectedChild", F<protectedReorder>{}),
    row<SINGLE>("removeAllProtectedChildrenWithCleanup", M<&ProtectedNode::removeAllProtectedChildrenWithCleanup>{}),
    row<SINGLE>("disableCascadeOpacity", M<&ProtectedNode::disableCascadeOpacity>{}),
    row<SINGLE>("sortAllProtectedChildren", M<&ProtectedNode::sortAllProtectedChildren>{}),
    row<SINGLE>("getProtectedChildByTag", M<&ProtectedNode::getProtectedChildByTag>{}),
    row<DEFAULTS>("removeProtectedChild", F<protectedRemove1>{}, F<protectedRemove2>{}),
    row<SINGLE>("removeAllProtectedChildren", M<&ProtectedNode::removeAllProtectedChildren>{}),
    row<SINGLE>("create", S<&ProtectedNode::create>{}),
};

// ---- cc.GLProgramState ----

using State = GLProgramState;
constexpr void (State::*stateFloatAt)(GLint, float) = &State::setUniformFloat;
constexpr void (State::*stateFloatNamed)(const std::string&, float) = &State::setUniformFloat;
constexpr void (State::*stateIntAt)(GLint, int) = &State::setUniformInt;
constexpr void (State::*stateIntNamed)(const std::string&, int) = &State::setUniformInt;
constexpr void (State::*stateVec2At)(GLint, const Vec2&) = &State::setUniformVec2;
constexpr void (State::*stateVec2Named)(const std::string&, const Vec2&) = &State::setUniformVec2;
constexpr void (State::*stateVec3At)(GLint, const Vec3&) = &State::setUniformVec3;
constexpr void (State::*stateVec3Named)(const std::string&, const Vec3&) = &State::setUniformVec3;
constexpr void (State::*stateVec4At)(GLint, const Vec4&) = &State::setUniformVec4;
constexpr void (State::*stateVec4Named)(const std::string&, const Vec4&) = &State::setUniformVec4;
constexpr void (State::*stateMat4At)(GLint, const Mat4&) = &State::setUniformMat4;
constexpr void (State::*stateMat4Named)(const std::string&, const Mat4&) = &State::setUniformMat4;
constexpr void (State::*stateTextureName)(const std::string&, GLuint) = &State::setUniformTexture;
constexpr void (State::*stateTextureObject)(const std::string&, Texture2D*) = &State::setUniformTexture;

void stateApplyAttributes0(State* self) { self->applyAttributes(); }
void stateApplyAttributes1(State* self, bool applyFlags) { self->applyAttributes(applyFlags); }

// The program arguments must be live programs: a state without one draws
// nothing, and the engine would only ignore a null.
const MethodRow kGLProgramStateRows[] = {
    row<OVERLOADED, 2>("setUniformTexture", M<stateTextureName>{}, M<stateTextureObject>{}),
    row<OVERLOADED, 2>("setUniformMat4", M<stateMat4At>{}, M<stateMat4Named>{}),
    row<SINGLE>("applyUniforms", M<&State::applyUniforms>{}),
    row<SINGLE>("applyGLProgram", M<&State::applyGLProgram>{}),
    row<SINGLE>("getUniformCount", M<&State::getUniformCount>{}),
    row<DEFAULTS>("applyAttributes", F<stateApplyAttributes0>{}, F<stateApplyAttributes1>{}),
    row<OVERLOADED, 2>("setUniformFloat", M<stateFloatAt>{}, M<stateFloatNamed>{}),
    row<OVERLOADED, 2>("setUniformVec3", M<stateVec3At>{}, M<stateVec3Named>{}),
    row<OVERLOADED, 2>("setUniformInt", M<stateIntAt>{}, M<stateIntNamed>{}),
    row<SINGLE>("getVertexAttribCount", M<&State::getVertexAttribCount>{}),
    row<OVERLOADED, 2>("setUniformVec4", M<stateVec4At>{}, M<stateVec4Named>{}),
    row<SINGLE>("setGLProgram", M<&State::setGLProgram>{}),
    row<OVERLOADED, 2>("setUniformVec2", M<stateVec2At>{}, M<stateVec2Named>{}),
    row<SINGLE>("getVertexAttribsFlags", M<&State::getVertexAttribsFlags>{}),
    row<SINGLE>("apply", M<&State::apply>{}),
    row<SINGLE>("getGLProgram", M<&State::getGLProgram>{}),
    row<SINGLE>("create", S<&State::create>{}),
    row<SINGLE>("getOrCreateWithGLProgramName", S<&State::getOrCreateWithGLProgramName>{}),
    row<SINGLE>("getOrCreateWithGLProgram", S<&State::getOrCreateWithGLProgram>{}),
};

// ---- cc.DrawNode ----

constexpr void (DrawNode::*drawRect4)(const Vec2&, const Vec2&, const Vec2&, const Vec2&, const Color4F&) = &DrawNode::drawRect;
constexpr void (DrawNode::*drawRect2)(const Vec2&, const Vec2&, const Color4F&) = &DrawNode::drawRect;
constexpr void (DrawNode::*drawSolidCircle5)(const Vec2&, float, float, unsigned int, const Color4F&) = &DrawNode::drawSolidCircle;
constexpr void (DrawNode::*drawSolidCircle7)(const Vec2&, float, float, unsigned int, float, float, const Color4F&) =
    &DrawNode::drawSolidCircle;
constexpr void (DrawNode::*drawCircle6)(const Vec2&, float, float, unsigned int, bool, const Color4F&) = &DrawNode::drawCircle;
constexpr void (DrawNode::*drawCircle8)(const Vec2&, float, float, unsigned int, bool, float, float, const Color4F&) =
    &DrawNode::drawCircle;

const MethodRow kDrawNodeRows[] = {
    row<SINGLE>("drawLine", M<&DrawNode::drawLine>{}),
    row<OVERLOADED, 3>("drawRect", M<drawRect4>{}, M<drawRect2>{}),
    row<OVERLOADED, 7>("drawSolidCircle", M<drawSolidCircle5>{}, M<drawSolidCircle7>{}),
    row<SINGLE>("onDrawGLPoint", M<&DrawNode::onDrawGLPoint>{}),
    row<SINGLE>("drawDot", M<&DrawNode::drawDot>{}),
    row<SINGLE>("drawSegment", M<&DrawNode::drawSegment>{}),
    row<SINGLE>("onDraw", M<&DrawNode::onDraw>{}),
    row<OVERLOADED, 8>("drawCircle", M<drawCircle6>{}, M<drawCircle8>{}),
    row<SINGLE>("drawQuadBezier", M<&DrawNode::drawQuadBezier>{}),
    row<SINGLE>("onDrawGLLine", M<&DrawNode::onDrawGLLine>{}),
    row<SINGLE>("drawTriangle", M<&DrawNode::drawTriangle>{}),
    row<SINGLE>("clear", M<&DrawNode::clear>{}),
    row<SINGLE>("drawSolidRect", M<&DrawNode::drawSolidRect>{}),
    row<SINGLE>("drawPoint", M<&DrawNode::drawPoint>{}),
    row<SINGLE>("drawCubicBezier", M<&DrawNode::drawCubicBezier>{}),
    row<SINGLE>("create", S<&DrawNode::create>{}),
};

// ---- cc.SpriteBatchNode ----

// The quad bookkeeping reached from scripts keeps the batch's rule: its
// descendants hold the atlas quads 0 to n - 1, descendant i at index i,
// and every sprite drawn through the batch is owned by its tree. A call
// that would break the rule (an index outside the quads it may touch, a
// sprite of another batch or of no tree) is logged and does nothing. A
// label or tile layer lays its quads out itself: on those the calls that
// move quads do nothing.

bool plainBatch(SpriteBatchNode* batch, const char* operation)
{
    if (typeid(*batch) == typeid(SpriteBatchNode) && batch->getTextureAtlas())
        return true;
    log("SpriteBatchNode:%s: the node lays out its own quads; nothing done", operation);
    return false;
}

bool isDescendant(SpriteBatchNode* batch, Sprite* sprite)
{
    const std::vector<Sprite*>& d = batch->getDescendants();
    return std::find(d.begin(), d.end(), sprite) != d.end();
}

// No sprite of the subtree draws through a batch.
bool unbatched(Node* node)
{
    if (auto* sprite = dynamic_cast<Sprite*>(node); sprite && sprite->getBatchNode())
        return false;
    for (Node* child : node->getChildren())
        if (!unbatched(child))
            return false;
    return true;
}

ssize_t descendantCount(SpriteBatchNode* batch) { return ssize_t(batch->getDescendants().size()); }

// The quads of an atlas beyond the descendants' belong to no sprite.
bool noForeignQuads(SpriteBatchNode* batch) { return batch->getTextureAtlas()->getTotalQuads() == descendantCount(batch); }

// A sprite of the batch's tree that lost its quad (removeSpriteFromAtlas)
// gets one again at the end.
void batchAppendChild(SpriteBatchNode* self, Sprite* sprite)
{
    if (!plainBatch(self, "appendChild"))
        return;
    Node* parent = sprite->getParent();
    auto* parentSprite = dynamic_cast<Sprite*>(parent);
    const bool owned = parent == self || (parentSprite && parentSprite->getBatchNode() == self && isDescendant(self, parentSprite));
    if (!owned || !unbatched(sprite) || !noForeignQuads(self)) {
        log("SpriteBatchNode:appendChild: the sprite is not an unbatched sprite of the batch's tree; nothing done");
        return;
    }
    self->appendChild(sprite);
}

// A free sprite takes the quad at the first index after the descendants,
// which insertQuadFromSprite filled.
SpriteBatchNode* batchAddSpriteWithoutQuad(SpriteBatchNode* self, Sprite* child, int z, int tag)
{
    if (!plainBatch(self, "addSpriteWithoutQuad"))
        return self;
    const ssize_t n = descendantCount(self);
    if (child->getParent() || !unbatched(child) || z != n || n >= self->getTextureAtlas()->getTotalQuads()) {
        log("SpriteBatchNode:addSpriteWithoutQuad: a free sprite takes the quad at index %ld only; nothing done", long(n));
        return self;
    }
    return self->addSpriteWithoutQuad(child, z, tag);
}

// The quad goes after the descendants' (index n to the quads in use) and is
// a copy: the sprite is not bound to the batch, which could not let go of
// it when it goes.
void batchInsertQuadFromSprite(SpriteBatchNode* self, Sprite* sprite, ssize_t index)
{
    if (!plainBatch(self, "insertQuadFromSprite"))
        return;
    const ssize_t n = descendantCount(self);
    const ssize_t total = self->getTextureAtlas()->getTotalQuads();
    if (sprite->getBatchNode() || index < n || index > total) {
        log("SpriteBatchNode:insertQuadFromSprite: index %ld is outside %ld..%ld or the sprite is batched; nothing done",
            long(index), long(n), long(total));
        return;
    }
    self->insertQuadFromSprite(sprite, index);
    if (!isDescendant(self, sprite))
        sprite->setBatchNode(nullptr);
}

void batchRemoveSpriteFromAtlas(SpriteBatchNode* self, Sprite* sprite)
{
    if (plainBatch(self, "removeSpriteFromAtlas"))
        self->removeSpriteFromAtlas(sprite);
}

void collectSprites(Node* node, std::vector<std::pair<Sprite*, ssize_t>>* out)
{
    if (auto* sprite = dynamic_cast<Sprite*>(node))
        out->emplace_back(sprite, sprite->getAtlasIndex());
    for (Node* child : node->getChildren())
        collectSprites(child, out);
}

// Indexes are given to the descendant's subtree only as they stand in the
// atlas: a rebuild that would move any descendant off its quad is undone.
ssize_t batchRebuildIndexInOrder(SpriteBatchNode* self, Sprite* parent, ssize_t index)
{
    if (!plainBatch(self, "rebuildIndexInOrder"))
        return index;
    if (!isDescendant(self, parent) || index < 0 || index > descendantCount(self)) {
        log("SpriteBatchNode:rebuildIndexInOrder: the sprite is not the batch's or index %ld is outside its quads; nothing done",
            long(index));
        return index;
    }
    std::vector<std::pair<Sprite*, ssize_t>> before;
    collectSprites(parent, &before);
    const ssize_t next = self->rebuildIndexInOrder(parent, index);
    const std::vector<Sprite*>& d = self->getDescendants();
    for (size_t i = 0; i < d.size(); ++i) {
        if (d[i]->getAtlasIndex() != ssize_t(i)) {
            for (const auto& saved : before)
                saved.first->setAtlasIndex(saved.second);
            log("SpriteBatchNode:rebuildIndexInOrder: index %ld moves sprites off their quads; undone", long(index));
            return index;
        }
    }
    return next;
}

void batchSetTextureAtlas(SpriteBatchNode* self, TextureAtlas* atlas) { self->setTextureAtlas(atlas); }

SpriteBatchNode* batchCreate1(const std::string& file) { return SpriteBatchNode::create(file); }
SpriteBatchNode* batchCreate2(const std::string& file, ssize_t capacity) { return SpriteBatchNode::create(file, capacity); }
SpriteBatchNode* batchCreateWithTexture1(Texture2D* texture) { return SpriteBatchNode::createWithTexture(texture); }
SpriteBatchNode* batchCreateWithTexture2(Texture2D* texture, ssize_t capacity)
{
    return SpriteBatchNode::createWithTexture(texture, capacity);
}

// Object arguments must be live objects: no operation here means anything
// by a null sprite, texture or atlas.
const MethodRow kSpriteBatchNodeRows[] = {
    row<SINGLE>("appendChild", F<batchAppendChild>{}),
    row<SINGLE>("addSpriteWithoutQuad", F<batchAddSpriteWithoutQuad>{}),
    row<SINGLE>("reorderBatch", M<&SpriteBatchNode::reorderBatch>{}),
    row<SINGLE>("removeAllChildrenWithCleanup", M<&SpriteBatchNode::removeAllChildrenWithCleanup>{}),
    row<SINGLE>("lowestAtlasIndexInChild", M<&SpriteBatchNode::lowestAtlasIndexInChild>{}),
    row<SINGLE>("atlasIndexForChild", M<&SpriteBatchNode::atlasIndexForChild>{}),
    row<SINGLE>("setTextureAtlas", F<batchSetTextureAtlas>{}),
    row<SINGLE>("getTexture", M<&SpriteBatchNode::getTexture>{}),
    row<SINGLE>("increaseAtlasCapacity", M<&SpriteBatchNode::increaseAtlasCapacity>{}),
    row<SINGLE>("getTextureAtlas", M<&SpriteBatchNode::getTextureAtlas>{}),
    row<SINGLE>("insertQuadFromSprite", F<batchInsertQuadFromSprite>{}),
    row<SINGLE>("setTexture", M<&SpriteBatchNode::setTexture>{}),
    row<SINGLE>("rebuildIndexInOrder", F<batchRebuildIndexInOrder>{}),
    row<SINGLE>("highestAtlasIndexInChild", M<&SpriteBatchNode::highestAtlasIndexInChild>{}),
    row<SINGLE>("removeChildAtIndex", M<&SpriteBatchNode::removeChildAtIndex>{}),
    row<SINGLE>("removeSpriteFromAtlas", F<batchRemoveSpriteFromAtlas>{}),
    row<DEFAULTS>("create", S<batchCreate1>{}, S<batchCreate2>{}),
    row<DEFAULTS>("createWithTexture", S<batchCreateWithTexture1>{}, S<batchCreateWithTexture2>{}),
};

// The rows written by hand elsewhere, gathered when the classes are
// declared (never at static initialisation, which would read another
// file's rows before they exist).
const MethodRow (&spriteBatchNodeHandRows())[2]
{
    static const MethodRow rows[2] = {spriteBatchNodeBlendRow(), spriteBatchNodeGetDescendantsRow()};
    return rows;
}

const MethodRow (&drawNodeHandRows())[7]
{
    static const MethodRow rows[7] = {
        kDrawNodeHandRows[0],  kDrawNodeHandRows[1],  kDrawNodePointRows[0], kDrawNodePointRows[1],
        kDrawNodePointRows[2], kDrawNodePointRows[3], kDrawNodePointRows[4],
    };
    return rows;
}

} // namespace

namespace lua {

void declareDrawClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<SpriteBatchNode>("cc.Node", kSpriteBatchNodeRows).withHandRows(spriteBatchNodeHandRows()));
    out.push_back(declareClass<DrawNode>("cc.Node", kDrawNodeRows).withHandRows(drawNodeHandRows()));
    out.push_back(declareClass<GLProgramState>("cc.Ref", kGLProgramStateRows).withHandRows(kGLProgramStateHandRows));
    out.push_back(declareClass<ProtectedNode>("cc.Node", kProtectedNodeRows));
}

} // namespace lua

} // namespace cc
