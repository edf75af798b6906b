/*
 * Keeps a flat list, _descendants, in step with the quads of one texture atlas, so that a tree of
 * sprites reaches the renderer as a single command. Adding a child reserves atlas room, links the
 * node, then appends one quad per sprite at the end and marks the order dirty. On the next visit
 * the tree is sorted and quads are swapped into drawing order before draw queues the command.
 * Appending, removing and sorting treat a sprite's atlas index, its place in _descendants and its
 * quad's slot as one number and change them together. The list holds plain pointers, so a sprite
 * has to leave it before it is destroyed.
 */
#include "2d/SpriteBatchNode.h"

#include "2d/Sprite.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

#include <algorithm>
#include <cstdio>

namespace cc {

namespace {

// Equal z falls back to order of arrival because std::sort is not stable; without the second test,
// siblings with the same z could trade places from one sort to the next.
bool childLess(Node* a, Node* b)
{
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}

// The sprite and every sprite below it through sprite children.
ssize_t countSprites(Sprite* sprite)
{
    ssize_t count = 1;
    for (Node* child : sprite->getChildren()) {
        // A child that is not a sprite ends the count on its branch, just as appendSubtree stops
        // there, so the room reserved matches the quads inserted. A sprite with two sprite
        // children, one of which has a sprite child of its own, counts 4.
        if (Sprite* s = dynamic_cast<Sprite*>(child))
            count += countSprites(s);
    }
    return count;
}

} // namespace

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* tex, ssize_t capacity)
{
    return createWith<SpriteBatchNode>([&](SpriteBatchNode* b) { return b->initWithTexture(tex, capacity); });
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity)
{
    return createWith<SpriteBatchNode>([&](SpriteBatchNode* b) { return b->initWithFile(fileImage, capacity); });
}

SpriteBatchNode::~SpriteBatchNode()
{
    // Sprites that outlive the batch (held elsewhere) must not keep pointers
    // to its atlas.
    for (Sprite* sprite : _descendants)
        sprite->setBatchNode(nullptr);
    // Still null when no init call has succeeded.
    if (_textureAtlas)
        _textureAtlas->release();
}

bool SpriteBatchNode::initWithTexture(Texture2D* tex, ssize_t capacity)
{
    if (!tex) {
        log("SpriteBatchNode: no texture");
        return false;
    }
    _blendFunc = tex->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;

    if (capacity == 0)
        capacity = DEFAULT_CAPACITY;
    // The new atlas is completed before the old one is released, so a failure here leaves the node
    // with the atlas it had.
    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(tex, capacity)) {
        log("SpriteBatchNode: cannot make an atlas of %ld quads", static_cast<long>(capacity));
        if (atlas)
            atlas->release();
        return false;
    }
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = atlas;

    // Sets the blend function again from the atlas's texture, and with it the opacity flag that
    // the assignment above does not touch.
    updateBlendFunc();

    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity)
{
    Texture2D* texture = SceneContext::getInstance()->getTextureCache()->addImage(fileImage);
    if (!texture) {
        log("SpriteBatchNode: cannot load \"%s\"", fileImage.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool SpriteBatchNode::init()
{
    // Starts from a blank texture so that the node has an atlas from the beginning; setTexture
    // needs one and does nothing without it.
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return false;
    texture->autorelease();
    return initWithTexture(texture, 0);
}

std::string SpriteBatchNode::getDescription() const
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "<SpriteBatchNode | tag = %d>", _tag);
    return buf;
}

// ---- texture ----

Texture2D* SpriteBatchNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

// Swaps the texture under the existing atlas; quads and indexes stay as they are. The blend
// function is derived anew, so one chosen earlier through setBlendFunc has to be set again
// afterwards.
void SpriteBatchNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

namespace {

// Points every sprite below `node` that draws through `batch` at `atlas`.
void repointSprites(Node* node, SpriteBatchNode* batch, TextureAtlas* atlas)
{
    for (Node* child : node->getChildren()) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(child)) {
            if (sprite->getBatchNode() == batch) {
                sprite->setTextureAtlas(atlas);
                sprite->setDirty(true);
            }
        }
        // The walk also goes below plain nodes and sprites of other batches, since a sprite
        // drawing through this batch may sit under either.
        repointSprites(child, batch, atlas);
    }
}

} // namespace

void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    if (textureAtlas == _textureAtlas)
        return;
    if (textureAtlas) {
        // The new atlas takes the quads of the sprites drawn through it, at
        // their indexes; one too small for them is grown, or refused.
        ssize_t needed = 0;
        // The highest index decides, not the number of sprites: a sprite at index 6 needs a
        // capacity of 7. An index of -1 asks for nothing.
        for (Sprite* sprite : _descendants)
            needed = std::max(needed, sprite->getAtlasIndex() + 1);
        if (needed > textureAtlas->getCapacity() && !textureAtlas->resizeCapacity(needed)) {
            log("SpriteBatchNode: an atlas of %ld quads cannot hold the batch's sprites; atlas not replaced",
                static_cast<long>(textureAtlas->getCapacity()));
            return;
        }
        // Retained before the old atlas is released further down, and only after the capacity
        // check, so a refusal leaves both reference counts alone.
        textureAtlas->retain();
    }
    TextureAtlas* old = _textureAtlas;
    _textureAtlas = textureAtlas;
    // The sprites write their quads through the atlas pointer they were
    // given: none may keep the old one, which the release below may free.
    for (Sprite* sprite : _descendants) {
        sprite->setTextureAtlas(textureAtlas);
        sprite->setDirty(true);
        if (textureAtlas && sprite->getAtlasIndex() >= 0)
            textureAtlas->updateQuad(&sprite->getQuad(), sprite->getAtlasIndex());
    }
    // Catches sprites in the node tree that draw through this batch without being listed in
    // _descendants.
    repointSprites(this, this, textureAtlas);
    if (old)
        old->release();
}

// Keeps the blend function and the opacity flag in agreement: with premultiplied alpha the colour
// has to be scaled by opacity too, otherwise only alpha carries it. No texture counts as not
// premultiplied.
void SpriteBatchNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    if (!texture || !texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
}

// ---- atlas growth ----

void SpriteBatchNode::increaseAtlasCapacity()
{
    growAtlas();
}

bool SpriteBatchNode::growAtlas()
{
    if (!_textureAtlas)
        return false;
    const ssize_t capacity = _textureAtlas->getCapacity();
    // A third more each time (29, 40, 54, 73, ...), up to what an atlas can
    // address.
    ssize_t quantity = (capacity * 4 + 4) / 3;
    if (quantity > TextureAtlas::MAX_QUADS)
        quantity = TextureAtlas::MAX_QUADS;
    // Only the limit can stop growth here, because the rounding adds at least one quad even to
    // tiny atlases: 0 gives 4 / 3 = 1, and 1 gives 8 / 3 = 2.
    if (quantity <= capacity) {
        log("SpriteBatchNode: the atlas is full at %ld quads", static_cast<long>(capacity));
        return false;
    }
    if (_textureAtlas->resizeCapacity(quantity))
        return true;

    log("SpriteBatchNode: cannot grow the atlas from %ld to %ld quads", static_cast<long>(capacity),
        static_cast<long>(quantity));
    // An atlas that ran out of memory comes back empty: give the sprites
    // their quads back at the old capacity if at all possible.
    if (_textureAtlas->getCapacity() < capacity && _textureAtlas->resizeCapacity(capacity)) {
        // The list position serves as the quad index, which relies on _descendants being ordered
        // by atlas index without gaps.
        for (size_t i = 0; i < _descendants.size(); ++i) {
            _textureAtlas->updateQuad(&_descendants[i]->getQuad(), static_cast<ssize_t>(i));
            _descendants[i]->setDirty(true);
        }
    }
    return false;
}

// The two conditions are separate: the first asks for room for more quads, the second for a slot
// that a sparse index can reach. With 3 quads in an atlas of 29, index 35 still grows it to 40.
// The default index of -1 never triggers the second. The loop ends because growAtlas either raises
// the capacity or returns false.
bool SpriteBatchNode::reserveQuads(ssize_t needed, ssize_t index)
{
    if (!_textureAtlas)
        return false;
    while (_textureAtlas->getTotalQuads() + needed > _textureAtlas->getCapacity() ||
           index >= _textureAtlas->getCapacity()) {
        if (!growAtlas())
            return false;
    }
    return true;
}

// ---- children ----

namespace {

// The sprite's enter runs scripts that may remove and release it, or add it
// again: it lives through the add, and joins the batch's list only if it is
// still the batch's child and not in the list already.
template <class Add>
void addSpriteAndAppend(SpriteBatchNode* batch, Sprite* sprite, Add&& add)
{
    RefHold hold(sprite);
    add();
    // A batch pointer already equal to this batch means the sprite got its quad during the add;
    // appending again would list it twice.
    if (sprite->getParent() == batch && sprite->getBatchNode() != batch)
        batch->appendChild(sprite);
}

} // namespace

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag)
{
    if (!checkNewChild(child, "SpriteBatchNode::addChild"))
        return;
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode: only sprites can be children; child not added");
        return;
    }
    // Room is secured before the node is linked, so a refused sprite is left without a parent and
    // the tree is unchanged.
    if (!reserveQuads(countSprites(sprite))) {
        log("SpriteBatchNode: no room for the sprite's quads; sprite not added");
        return;
    }
    addSpriteAndAppend(this, sprite, [&] { Node::addChild(child, zOrder, tag); });
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    if (!checkNewChild(child, "SpriteBatchNode::addChild"))
        return;
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode: only sprites can be children; child not added");
        return;
    }
    // Same order as in the overload with a tag: reserve, link, then append.
    if (!reserveQuads(countSprites(sprite))) {
        log("SpriteBatchNode: no room for the sprite's quads; sprite not added");
        return;
    }
    addSpriteAndAppend(this, sprite, [&] { Node::addChild(child, zOrder, name); });
}

bool SpriteBatchNode::appendChild(Sprite* sprite)
{
    if (!sprite)
        return false;
    // addChild has reserved already, but scripts run by the sprite's enter may have used that room
    // or given the sprite more children, so the count is taken afresh.
    if (!reserveQuads(countSprites(sprite))) {
        log("SpriteBatchNode: no room for the sprite's quads; sprite not added");
        return false;
    }
    appendSubtree(sprite);
    return true;
}

// Expects appendChild to have reserved room for the whole subtree, as nothing here checks
// capacity. Sprites are taken parent first, whatever their z; the dirty flag makes the next
// sortAllChildren put them in drawing order.
void SpriteBatchNode::appendSubtree(Sprite* sprite)
{
    _reorderChildDirty = true;
    Texture2D* own = sprite->getTexture();
    Texture2D* atlasTexture = getTexture();
    if (own && atlasTexture && own->getName() != atlasTexture->getName())
        log("SpriteBatchNode: a sprite with another texture draws from the batch's texture");

    sprite->setBatchNode(this);
    sprite->setDirty(true);

    _descendants.push_back(sprite);
    // With three sprites listed before, the new one becomes the fourth and gets index 3, for both
    // the list and the atlas.
    const ssize_t index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    V3F_C4B_T2F_Quad quad = sprite->getQuad();
    _textureAtlas->insertQuad(&quad, index);

    for (Node* child : sprite->getChildren()) {
        if (Sprite* childSprite = dynamic_cast<Sprite*>(child))
            appendSubtree(childSprite);
    }
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    if (!child || !_children.contains(child))
        return;
    // The quad goes first, while the child is certainly alive: Node::removeChild may drop the last
    // reference to it.
    if (Sprite* sprite = dynamic_cast<Sprite*>(child))
        removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool doCleanup)
{
    if (index < 0 || index >= _children.size()) {
        log("SpriteBatchNode: no child at index %ld", static_cast<long>(index));
        return;
    }
    removeChild(_children.at(index), doCleanup);
}

// Takes out the sprite, closes the gap in list and atlas, then does the same for each sprite
// child. Calling it for a sprite that has already left does nothing.
void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite)
{
    // Only a sprite of this batch owns one of its quads.
    if (!sprite || sprite->getBatchNode() != this ||
        std::find(_descendants.begin(), _descendants.end(), sprite) == _descendants.end())
        return;
    const ssize_t index = sprite->getAtlasIndex();
    if (_textureAtlas && index >= 0 && index < _textureAtlas->getTotalQuads())
        _textureAtlas->removeQuadAtIndex(index);

    sprite->setBatchNode(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        // The later sprites move down one place with their quads. Removing index 2 out of 0 to 4
        // turns 3 and 4 into 2 and 3, so the children handled below already carry corrected
        // indexes.
        for (auto next = it + 1; next != _descendants.end(); ++next)
            (*next)->setAtlasIndex((*next)->getAtlasIndex() - 1);
        _descendants.erase(it);
    }

    for (Node* child : sprite->getChildren()) {
        if (Sprite* childSprite = dynamic_cast<Sprite*>(child)) {
            // Each child is removed through the batch it reports, and one without a batch is
            // passed over.
            if (SpriteBatchNode* batch = childSprite->getBatchNode())
                batch->removeSpriteFromAtlas(childSprite);
        }
    }
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Has to come before the children are dropped, since the list does not keep its sprites alive.
    for (Sprite* sprite : _descendants)
        sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas)
        _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder)
{
    // A child that already has this z is left alone, so it keeps its place among its siblings.
    if (!child || zOrder == child->getLocalZOrder())
        return;
    Node::reorderChild(child, zOrder);
}

// ---- sorting ----

void SpriteBatchNode::sortAllChildren()
{
    // visit calls this every time it draws, so an unchanged tree costs one test.
    if (!_reorderChildDirty)
        return;
    std::sort(_children.begin(), _children.end(), childLess);
    if (!_children.empty()) {
        // Every level must be in order before indexes are handed out, because updateAtlasIndex
        // judges a sprite's children by the first one's z.
        for (Node* child : _children)
            child->sortAllChildren();
        ssize_t index = 0;
        // One running index passes through all subtrees, so each child's sprites occupy a
        // contiguous run right after those of the child before.
        for (Node* child : _children) {
            if (Sprite* sprite = dynamic_cast<Sprite*>(child))
                updateAtlasIndex(sprite, &index);
        }
    }
    _reorderChildDirty = false;
}

// Gives the sprite the next index and trades quads with whoever holds that slot. If A is at 0 and
// B at 1 but B draws first, B takes 0, the swap moves A to 1, and A then finds itself in place and
// needs no swap.
void SpriteBatchNode::placeSprite(Sprite* sprite, ssize_t* curIndex)
{
    const ssize_t oldIndex = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*curIndex);
    // Placing usually also zeroes the order of arrival; that would leave equal-z siblings unordered for the next sort, so it is kept.
    if (oldIndex != *curIndex)
        swap(oldIndex, *curIndex);
    ++*curIndex;
}

// Numbers a subtree in drawing order: children with negative z, the sprite itself, then the rest.
// Starting at 5 with children of z -1, 0 and 2, the first child gets 5, the sprite 6, and the
// others 7 and 8. The children must be sorted already.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* curIndex)
{
    // A child taken out of the atlas owns no quad and takes no index.
    if (sprite->getBatchNode() != this)
        return;
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        placeSprite(sprite, curIndex);
        return;
    }
    bool needNewIndex = true;
    if (children.at(0)->getLocalZOrder() >= 0) {
        // Every child draws after the parent.
        placeSprite(sprite, curIndex);
        needNewIndex = false;
    }
    for (Node* child : children) {
        Sprite* childSprite = dynamic_cast<Sprite*>(child);
        if (!childSprite)
            continue;
        // The first child with z of 0 or more marks the point where the parent belongs.
        if (needNewIndex && childSprite->getLocalZOrder() >= 0) {
            placeSprite(sprite, curIndex);
            needNewIndex = false;
        }
        updateAtlasIndex(childSprite, curIndex);
    }
    // Reached with the flag still set when no sprite child had z of 0 or more, so the parent draws
    // on top of them all.
    if (needNewIndex)
        placeSprite(sprite, curIndex);
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex)
{
    const ssize_t count = std::min<ssize_t>(_textureAtlas->getTotalQuads(), static_cast<ssize_t>(_descendants.size()));
    // An index must exist in both the atlas and the list, hence the smaller of the two sizes as
    // the limit.
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count) {
        log("SpriteBatchNode: cannot swap quads %ld and %ld of %ld", static_cast<long>(oldIndex),
            static_cast<long>(newIndex), static_cast<long>(count));
        return;
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // Only the displaced sprite needs its index set, as placeSprite has already updated the moving
    // one. This must happen before the list entries trade places, while newIndex still names the
    // displaced sprite.
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

// ---- index queries ----

ssize_t SpriteBatchNode::rebuildIndexInOrder(Node* parent, ssize_t index)
{
    // Writes indexes only and moves neither quads nor list entries. The return value is the next
    // free index: starting at 3, a sprite with children of z -1 and 1 yields 3 for the first
    // child, 4 for the sprite, 5 for the second, and returns 6.
    if (!parent)
        return index;
    for (Node* child : parent->getChildren()) {
        if (child->getLocalZOrder() < 0)
            index = rebuildIndexInOrder(child, index);
    }
    // The batch node takes no index, nor does a plain node, though sprites below a plain node are
    // still numbered.
    if (parent != this) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(parent)) {
            sprite->setAtlasIndex(index);
            ++index;
        }
    }
    for (Node* child : parent->getChildren()) {
        if (child->getLocalZOrder() >= 0)
            index = rebuildIndexInOrder(child, index);
    }
    return index;
}

// Follows the last child downwards until a sprite has no children or its last child is not a
// sprite, and returns the index found there. Null gives 0.
ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite)
{
    while (sprite && !sprite->getChildren().empty()) {
        Sprite* last = dynamic_cast<Sprite*>(sprite->getChildren().back());
        if (!last)
            break;
        sprite = last;
    }
    return sprite ? sprite->getAtlasIndex() : 0;
}

// The same descent along first children.
ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite)
{
    while (sprite && !sprite->getChildren().empty()) {
        Sprite* first = dynamic_cast<Sprite*>(sprite->getChildren().front());
        if (!first)
            break;
        sprite = first;
    }
    return sprite ? sprite->getAtlasIndex() : 0;
}

// Works out an index from the neighbours without assigning it. The sprite must already be among
// its parent's children, since the sibling before it decides the result; z is taken from the
// argument, not from the sprite.
ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z)
{
    Node* parent = sprite ? sprite->getParent() : nullptr;
    if (!parent) {
        log("SpriteBatchNode: atlasIndexForChild of a sprite without a parent");
        return 0;
    }
    const Vector<Node*>& siblings = parent->getChildren();
    const ssize_t childIndex = siblings.getIndex(sprite);
    Sprite* previous = childIndex > 0 ? dynamic_cast<Sprite*>(siblings.at(childIndex - 1)) : nullptr;

    if (parent == this) {
        if (childIndex <= 0 || !previous)
            return 0;
        // The slot right after the previous sibling's subtree.
        return highestAtlasIndexInChild(previous) + 1;
    }

    Sprite* parentSprite = dynamic_cast<Sprite*>(parent);
    if (!parentSprite)
        return 0;
    // With no sibling before it, the sprite sits next to its parent: for a parent at 4, a negative
    // z gives 4, the parent's own slot, and any other z gives 5.
    if (childIndex <= 0 || !previous)
        return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    // Siblings on the same side of the parent follow one another; the remaining case is the first
    // sprite in front of the parent.
    if ((previous->getLocalZOrder() < 0 && z < 0) || (previous->getLocalZOrder() >= 0 && z >= 0))
        return highestAtlasIndexInChild(previous) + 1;
    // previous < 0 <= z
    return parentSprite->getAtlasIndex() + 1;
}

// ---- building blocks ----

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index)
{
    if (!sprite || index < 0) {
        log("SpriteBatchNode: insertQuadFromSprite needs a sprite and an index of 0 or more");
        return;
    }
    // Asks for one more quad and also for a capacity above index, because the caller may pick a
    // slot beyond the quads in use.
    if (!reserveQuads(1, index)) {
        log("SpriteBatchNode: no room for a quad at %ld; nothing inserted", static_cast<long>(index));
        return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    V3F_C4B_T2F_Quad quad = sprite->getQuad();
    _textureAtlas->insertQuad(&quad, index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

// z serves as both the atlas index and the local z, so the caller has to pass the index it wants.
SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag)
{
    if (!child)
        return this;
    // The sprite draws through this batch from now on, and the batch's
    // destructor lets go of it like any other descendant.
    if (child->getBatchNode() != this) {
        child->setBatchNode(this);
        child->setDirty(true);
    }
    child->setAtlasIndex(z);
    // Finds the first sprite whose index is not below z, which keeps the list ordered: with
    // indexes 0, 2 and 5, a z of 3 lands between 2 and 5.
    auto it = _descendants.begin();
    for (; it != _descendants.end(); ++it) {
        if ((*it)->getAtlasIndex() >= z)
            break;
    }
    _descendants.insert(it, child);
    // The node's own addChild: this sprite gets no quad here.
    Node::addChild(child, z, tag);
    // Clears the dirty flag so that the next visit does not sort and renumber the indexes chosen
    // by the caller.
    reorderBatch(false);
    return this;
}

// ---- drawing ----

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;
    // Must precede draw, since the order of the quads is the drawing order. The children are not
    // visited one by one; draw covers them all.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    SceneContext* director = SceneContext::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0)
        return;
    // Brings the sprites up to date before the command that draws their quads is queued.
    Sprite::updateBatchChildren(_children);
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc,
                       _textureAtlas, transform);
    // The renderer gets the address of a member, so the command outlives this call, which a local
    // variable would not.
    renderer->addCommand(&_batchCommand);
}

} // namespace cc
