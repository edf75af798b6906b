/*
 * Builds a stretchable node from one source sprite and up to nine slices cut from its texture.
 * Image set-up ends in the longer updateWithSprite, which records the source geometry before
 * createSlices turns it into texture rectangles and sprites. A size change merely raises
 * _positionsAreDirty, and the next visit runs layoutSlices before drawing. Slices sit both in a
 * named field, used for layout, and in _sliceList, used for drawing and forwarding, so
 * releaseSlices and clearing the list belong together.
 */
#include "ui/Scale9Sprite.h"

#include "2d/SceneContext.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Log.h"
#include "math/AffineTransform.h"
#include "math/MathUtil.h"
#include "renderer/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace cc::ui {

namespace {

// Runs the two-step construction shared by the factories: allocate, then initialise through the
// callable. The caller gets an autoreleased node, or null when either the allocation or the
// initialiser fails.
template <class Init>
Scale9Sprite* createWith(Init init)
{
    auto* node = new (std::nothrow) Scale9Sprite();
    if (node && init(node)) {
        node->autorelease();
        return node;
    }
    // Reached with a null node as well, for which delete does nothing.
    delete node;
    return nullptr;
}

// Replaces the reference held in `field` by `value` (retained).
void store(Sprite*& field, Sprite* value)
{
    // Retaining comes before releasing because both may be the same object: with a single
    // reference left, releasing first would destroy it.
    if (value)
        value->retain();
    if (field)
        field->release();
    field = value;
}

// The part of `r` inside `clip`; an empty overlap keeps a zero size.
Rect clipped(const Rect& r, const Rect& clip)
{
    // With r spanning x 0 to 10 and clip 12 to 30, x becomes 12 and the right end 10, so the width
    // of -2 is raised to 0.
    const float x = std::max(r.origin.x, clip.origin.x);
    const float y = std::max(r.origin.y, clip.origin.y);
    const float w = std::max(0.0f, std::min(r.getMaxX(), clip.getMaxX()) - x);
    const float h = std::max(0.0f, std::min(r.getMaxY(), clip.getMaxY()) - y);
    return Rect(x, y, w, h);
}

// Sorts by local z-order and breaks ties by arrival, the same pair of keys for both sides, so the
// ordering is strict as the sort requires.
bool sliceOrderLess(Node* a, Node* b)
{
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}

} // namespace

// Inside the constructor the call resolves to this class's own setAnchorPoint. There is no source
// sprite yet, so just the node's anchor changes.
Scale9Sprite::Scale9Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Scale9Sprite::~Scale9Sprite()
{
    // Slices leave the scene and lose their field references before the source and the list are
    // dropped.
    releaseSlices();
    store(_scale9Image, nullptr);
    _sliceList.clear();
}

// ---- factories ----

Scale9Sprite* Scale9Sprite::create()
{
    return createWith([](Scale9Sprite* s) { return s->init(); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    return createWith([&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect)
{
    return createWith([&](Scale9Sprite* s) { return s->initWithFile(file, rect); });
}
Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file)
{
    return createWith([&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& file)
{
    return createWith([&](Scale9Sprite* s) { return s->initWithFile(file); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    return createWith([&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    return createWith([&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets)
{
    return createWith([&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name)
{
    Scale9Sprite* s = createWith([&](Scale9Sprite* n) { return n->initWithSpriteFrameName(name); });
    if (!s)
        log("Could not allocate Scale9Sprite()");
    return s;
}

// The new node retains the same source sprite instead of copying it, so both nodes refer to one
// object. Scale, flipping and the current size are not carried over: the new node starts at the
// original size. Without a source the result is an empty node.
Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const
{
    return createWith([&](Scale9Sprite* s) {
        return s->init(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    });
}

// ---- initialisers ----

bool Scale9Sprite::init() { return init(nullptr, Rect::ZERO, Rect::ZERO); }

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    // A file that cannot be loaded leaves an empty node: scripts rely on it.
    return init(Sprite::create(file), rect, capInsets);
}
bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect)
{
    // Zero cap insets ask for the default grid of equal thirds, which createSlices works out.
    return initWithFile(file, rect, Rect::ZERO);
}
bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file)
{
    // A zero rectangle stands for the whole texture; updateWithSprite replaces it with the
    // texture's content size.
    return initWithFile(file, Rect::ZERO, capInsets);
}
bool Scale9Sprite::initWithFile(const std::string& file) { return initWithFile(file, Rect::ZERO, Rect::ZERO); }

// A null frame makes the initialiser fail, so the factories return null here, unlike a file that
// cannot be loaded.
bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (!spriteFrame)
        return false;
    Sprite* sprite = Sprite::createWithSpriteFrame(spriteFrame);
    return init(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                spriteFrame->getOriginalSize(), capInsets);
}
bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) { return initWithSpriteFrame(spriteFrame, Rect::ZERO); }

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets)
{
    // An unknown name gives no frame and ends in failure before anything on this node has changed.
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame)
        return false;
    return initWithSpriteFrame(frame, capInsets);
}
bool Scale9Sprite::initWithSpriteFrameName(const std::string& name) { return initWithSpriteFrameName(name, Rect::ZERO); }

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    // No trimming is assumed: the offset is zero and the original size equals the rectangle. If
    // the rectangle is zero, both sizes are later taken from the texture.
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}
bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets)
{
    return init(sprite, rect, false, capInsets);
}
bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets)
{
    // The result of the update is not passed on: initialising succeeds even when the sprite turns
    // out to have no frame, and the node then has no slices.
    if (sprite)
        updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
    return true;
}

// The batch node only supplies its texture. A new source sprite is made from it, and the slices
// are drawn by this node, not by the batch.
bool Scale9Sprite::initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets)
{
    if (!batchNode)
        return false;
    return init(Sprite::createWithTexture(batchNode->getTexture()), rect, rotated, capInsets);
}
bool Scale9Sprite::initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets)
{
    return initFromBatchNode(batchNode, rect, false, capInsets);
}

// ---- image change ----

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

// Replaces the source and rebuilds everything derived from it. It returns false when there is no
// source or the source has no frame; by then the old slices are gone and the source is already
// exchanged, while the stored rectangle, sizes and insets keep their former values.
bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets)
{
    // Read before the rebuild so that they can be set again on the new slices at the end.
    const uint8_t opacity = getOpacity();
    const Color3B color = getColor();

    releaseSlices();
    _sliceList.clear();

    // Passing the current source again keeps it and only recuts the slices, which is how
    // setCapInsets and setScale9Enabled use this method. Passing null drops the source.
    if (sprite != _scale9Image)
        store(_scale9Image, sprite);
    if (!_scale9Image)
        return false;
    if (!_scale9Image->getSpriteFrame())
        return false;

    // Keeps the insets as requested. The internal copy below may be replaced by thirds, so
    // getCapInsets still returns zero when the default grid is in use.
    _capInsets = capInsets;

    // The arguments may refer to this node's own members, as in setCapInsets. Working on local
    // copies, and reading each argument before its member is written, keeps that valid.
    Rect r = rect;
    if (r.equals(Rect::ZERO)) {
        const Size texSize = _scale9Image->getTexture() ? _scale9Image->getTexture()->getContentSize() : Size::ZERO;
        r = Rect(0, 0, texSize.width, texSize.height);
    }
    Size size = originalSize;
    if (size.equals(Size::ZERO))
        size = r.size;

    // These members are the input of createSlices and have to be stored before it runs.
    _spriteRect = r;
    _offset = offset;
    _spriteFrameRotated = rotated;
    _originalSize = size;
    _preferredSize = size;
    _capInsetsInternal = capInsets;

    if (_scale9Enabled)
        createSlices();

    // Returns the node to the image's original size and marks the layout as stale. Callers that
    // want another size set it afterwards.
    setContentSize(size);

    // Skipped for the first image. Later images come with new slice sprites, which have not yet
    // been given the node's opacity and colour.
    if (_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

// Swaps in another frame and then brings the four edge insets in line with the given rectangle. A
// null frame leaves the node as it is.
void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (!spriteFrame)
        return;
    Sprite* sprite = Sprite::createWithTexture(spriteFrame->getTexture());
    updateWithSprite(sprite, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                     spriteFrame->getOriginalSize(), capInsets);
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    // The right inset is what the left inset and the centre leave over: for an original width of
    // 60, a left inset of 10 and a centre of 30 give 20.
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
}

// Takes running slices out of the scene and empties the nine fields. It does not touch _sliceList,
// so callers have to clear that too, or the old slices would still be visited.
void Scale9Sprite::releaseSlices()
{
    Sprite** fields[] = {&_topLeft, &_top,        &_topRight, &_left,       &_centre,
                         &_right,   &_bottomLeft, &_bottomRight, &_bottom};
    for (Sprite** f : fields)
        if (*f && (*f)->isRunning())
            (*f)->onExit();
    // A second pass, so that no slice is released until the running ones have left the scene.
    for (Sprite** f : fields)
        store(*f, nullptr);
}

// Cuts the source into slices in four steps: lay the grid over the untrimmed frame, clip it to the
// pixels that exist, move it to texture coordinates and make a sprite for each piece left. It
// needs a source sprite and empty slice fields, both of which updateWithSprite provides.
void Scale9Sprite::createSlices()
{
    const float W = _originalSize.width;
    const float H = _originalSize.height;
    // Where the trimmed area lies in the original frame: the trim offset
    // counts y up, so it gives the left and the bottom border; the pieces
    // are cut y down, from the top border. The plain step takes the rounded
    // offset y itself as the top border, which cuts an off-centre trimmed
    // frame upside down.
    const float px = std::ceil(_offset.x + (W - _spriteRect.size.width) * 0.5f);
    // For a frame 100 high, a trimmed area 60 high and an offset y of 10, the bottom border is 10
    // + 20 = 30 and the top border 100 - 60 - 30 = 10.
    const float pb = std::ceil(_offset.y + (H - _spriteRect.size.height) * 0.5f);
    const float py = H - _spriteRect.size.height - pb;

    // A 90 by 60 frame gets a centre of 30 by 20 starting at (30, 20).
    if (_capInsetsInternal.equals(Rect::ZERO))
        _capInsetsInternal = Rect(W / 3, H / 3, W / 3, H / 3);

    // The untrimmed frame's place in the texture, found by stepping back from the trimmed area by
    // its borders. In a rotated frame the texture's x axis runs from the frame's bottom to its
    // top, so x steps back by the bottom border and y by the left one.
    const Rect original = _spriteFrameRotated
                              ? Rect(_spriteRect.origin.x - pb, _spriteRect.origin.y - px, W, H)
                              : Rect(_spriteRect.origin.x - px, _spriteRect.origin.y - py, W, H);

    const float l = _capInsetsInternal.origin.x;
    const float t = _capInsetsInternal.origin.y;
    const float cw = _capInsetsInternal.size.width;
    const float ch = _capInsetsInternal.size.height;
    const float r = W - (l + cw);
    const float b = H - (t + ch);

    // Pieces in the order top-left, top, top-right, left, centre, right,
    // bottom-left, bottom, bottom-right; frame orientation (y down).
    Rect pieces[9] = {Rect(0, 0, l, t),          Rect(l, 0, cw, t),          Rect(l + cw, 0, r, t),
                      Rect(0, t, l, ch),         Rect(l, t, cw, ch),         Rect(l + cw, t, r, ch),
                      Rect(0, t + ch, l, b),     Rect(l, t + ch, cw, b),     Rect(l + cw, t + ch, r, b)};
    // Unclipped copies of the top-left, centre and bottom-right pieces. Their widths and heights
    // describe the whole grid, so layout follows the untrimmed frame even where the slices
    // themselves are smaller.
    Rect refs[3] = {pieces[0], pieces[4], pieces[8]};

    if (l + cw <= W || t + ch <= H) {
        // Trimmed borders have no pixels in the texture. With a left border of 12, a left piece
        // spanning 0 to 10 shrinks to zero width and gets no sprite.
        const Rect trim(px, py, _spriteRect.size.width, _spriteRect.size.height);
        for (Rect& p : pieces)
            p = clipped(p, trim);
    }

    auto place = [&](Rect& rc) {
        if (!_spriteFrameRotated) {
            rc = RectApplyAffineTransform(
                rc, AffineTransformTranslate(AffineTransform::IDENTITY, original.origin.x, original.origin.y));
        } else {
            // Maps a frame point (x, y) to (height - y, x) from the original's corner: a quarter
            // turn, then a shift by the frame's height that brings the result back to positive x.
            AffineTransform tr = AffineTransformTranslate(AffineTransform::IDENTITY,
                                                          original.size.height + original.origin.x, original.origin.y);
            tr = AffineTransformRotate(tr, 1.5707964f);
            // Just the origin is taken from the turned box; the size stays in frame orientation,
            // and the rotated flag goes along to createWithTexture. In a 90 by 60 frame at the
            // texture's corner, the piece (0, 0, 30, 20) gets origin (40, 0) and stays 30 by 20.
            const Rect box = RectApplyAffineTransform(rc, tr);
            rc.origin = box.origin;
        }
    };
    for (Rect& p : pieces)
        place(p);
    for (Rect& p : refs)
        place(p);

    _topLeftSize = refs[0].size;
    _centerSize = refs[1].size;
    _bottomRightSize = refs[2].size;

    // Measures how far clipping moved the middle of the centre piece, in node orientation with y
    // up. A centre from 30 to 60 clipped to 30 to 50 has its middle at 40 instead of 45, an x
    // offset of -5. Layout needs this to keep the visible part where it belongs.
    const Rect& C = pieces[4];
    const Rect& O = refs[1];
    if (!_spriteFrameRotated) {
        _centerOffset = Vec2((C.origin.x + C.size.width / 2) - (O.origin.x + O.size.width / 2),
                             (O.origin.y + O.size.height / 2) - (C.origin.y + C.size.height / 2));
    } else {
        // In a rotated frame the piece's height lies along texture x. A shift along texture x is
        // therefore a vertical one in the node, and a shift along texture y a horizontal one.
        const float dx = (C.origin.x + C.size.height / 2) - (O.origin.x + O.size.height / 2);
        const float dy = (O.origin.y + O.size.width / 2) - (C.origin.y + C.size.width / 2);
        _centerOffset = Vec2(-dy, dx);
    }

    Texture2D* texture = _scale9Image->getTexture();
    // Ties an index in the piece grid to the field that layout uses for that slice.
    struct Slot {
        int piece;
        Sprite** field;
    };
    // Centre first, then edges, then corners. This is also the drawing order among slices whose
    // z-order and arrival are equal, because the later sort is stable.
    const Slot order[] = {{4, &_centre}, {1, &_top},      {7, &_bottom},     {3, &_left},       {5, &_right},
                          {0, &_topLeft}, {2, &_topRight}, {6, &_bottomLeft}, {8, &_bottomRight}};
    for (const Slot& s : order) {
        const Rect& rc = pieces[s.piece];
        // Written as a negated test so that a NaN size is skipped as well. The field of a skipped
        // piece stays null, which layoutSlices allows for.
        if (!(rc.size.width > 0 && rc.size.height > 0))
            continue;
        Sprite* slice = Sprite::createWithTexture(texture, rc, _spriteFrameRotated);
        if (!slice)
            continue;
        store(*s.field, slice);
        _sliceList.pushBack(slice);
        _sliceOrderDirty = true;
    }
}

// Fits the slices to the content size. The corner sizes are subtracted first and the rest is
// divided by the centre's unclipped size: a width of 200 with corners of 20 and 40 leaves 140, so
// a centre of 35 is scaled by 4.
void Scale9Sprite::layoutSlices()
{
    const Size& S = _contentSize;
    const float sizableWidth = S.width - _topLeftSize.width - _bottomRightSize.width;
    const float sizableHeight = S.height - _topLeftSize.height - _bottomRightSize.height;
    // A centre of zero width or height (cap insets covering the whole axis)
    // has nothing to stretch: that axis scales by 0 rather than by NaN.
    const float hs = _centerSize.width != 0 ? sizableWidth / _centerSize.width : 0.0f;
    const float vs = _centerSize.height != 0 ? sizableHeight / _centerSize.height : 0.0f;

    // The trim shift grows with the stretch: an offset of -5 at a scale of 4 moves the middle by
    // -20.
    const Vec2 co(hs * _centerOffset.x, vs * _centerOffset.y);
    // Equals the stretchable width unless the centre has none. Then it is 0 and the right column
    // starts directly at the left column's end.
    const float rw = _centerSize.width * hs;
    const float rh = _centerSize.height * vs;
    const float lw = _topLeftSize.width;
    const float bh = _bottomRightSize.height;

    // Anchors are chosen at the side that faces the centre, so a trimmed slice still meets its
    // neighbours and the gap stays on the outside. A missing slice returns false, which also keeps
    // the callers from scaling it.
    auto set = [](Sprite* s, float ax, float ay, float x, float y) {
        if (!s)
            return false;
        s->setAnchorPoint(Vec2(ax, ay));
        s->setPosition(x, y);
        return true;
    };
    set(_bottomLeft, 1, 1, lw, bh);
    set(_bottomRight, 0, 1, lw + rw, bh);
    set(_topLeft, 1, 0, lw, bh + rh);
    set(_topRight, 0, 0, lw + rw, bh + rh);
    if (set(_left, 1, 0.5f, lw, bh + rh * 0.5f + co.y))
        _left->setScaleY(vs);
    if (set(_right, 0, 0.5f, lw + rw, bh + rh * 0.5f + co.y))
        _right->setScaleY(vs);
    if (set(_top, 0.5f, 0, lw + rw * 0.5f + co.x, bh + rh))
        _top->setScaleX(hs);
    if (set(_bottom, 0.5f, 1, lw + rw * 0.5f + co.x, bh))
        _bottom->setScaleX(hs);
    if (set(_centre, 0.5f, 0.5f, lw + rw * 0.5f + co.x, bh + rh * 0.5f + co.y)) {
        _centre->setScaleX(hs);
        _centre->setScaleY(vs);
    }
}

// Puts the source's anchor at the same fraction of the content area: an anchor of 0.5 in a width
// of 100 gives x 50. It matters when slicing is off and the source itself is drawn.
void Scale9Sprite::placeSource()
{
    if (!_scale9Image)
        return;
    const Vec2& a = _scale9Image->getAnchorPoint();
    _scale9Image->setPosition(_contentSize.width * a.x, _contentSize.height * a.y);
}

void Scale9Sprite::prepareSlicesForVisit()
{
    if (_positionsAreDirty) {
        layoutSlices();
        placeSource();
        _positionsAreDirty = false;
    }
    if (_sliceOrderDirty) {
        // Slices equal in both keys stay in the order in which createSlices added them.
        std::stable_sort(_sliceList.data().begin(), _sliceList.data().end(), sliceOrderLess);
        _sliceOrderDirty = false;
    }
}

// Draws back to front: children with negative z-order, slices with negative z-order, the node
// itself, the remaining slices, then the remaining children. With slicing off the source takes the
// slices' place, before or after the node by the sign of its own z-order.
void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    // Comes before the push because the matrix pushed and the flags handed down are both read
    // after it.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    SceneContext* director = SceneContext::getInstance();
    director->pushModelView(_modelViewTransform);

    sortAllChildren();
    // Layout has to be finished before the first slice is visited, or this frame would use the old
    // positions.
    prepareSlicesForVisit();

    auto visitOne = [&](Node* n) {
        // Holds the source during its visit, in case something run by the visit replaces it and
        // drops the node's reference.
        n->retain();
        n->visit(renderer, _modelViewTransform, flags);
        n->release();
    };

    // Slices and children go through the node's own child walk: slices are
    // plain leaf sprites, visited without holding them or pushing a matrix.
    const bool planar = MathUtil::isPlanarAffine(_modelViewTransform.m);
    // Each first walk returns the index where it stopped, and the second walk resumes there, so a
    // node is not drawn twice.
    const ssize_t i = visitChildList(_children, 0, true, renderer, flags, planar);
    ssize_t j = 0;
    if (_scale9Enabled)
        j = visitChildList(_sliceList, 0, true, renderer, flags, planar);
    else if (_scale9Image && _scale9Image->getLocalZOrder() < 0)
        visitOne(_scale9Image);

    if (isVisitableByVisitingCamera())
        draw(renderer, _modelViewTransform, flags);

    if (_scale9Enabled)
        visitChildList(_sliceList, j, false, renderer, flags, planar);
    else if (_scale9Image && _scale9Image->getLocalZOrder() >= 0)
        visitOne(_scale9Image);
    visitChildList(_children, i, false, renderer, flags, planar);

    director->popModelView();
}

// ---- size and insets ----

void Scale9Sprite::setContentSize(const Size& size)
{
    Node::setContentSize(size);
    // Layout waits for the next visit, so several size changes in one frame cost a single pass.
    _positionsAreDirty = true;
}

void Scale9Sprite::setPreferredSize(const Size& size)
{
    setContentSize(size);
    _preferredSize = size;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    // A copy, because updateWithSprite overwrites _contentSize and a reference would follow it.
    const Size contentSize = _contentSize;
    updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
    // The image set-up reset the preferred size to the original size; the
    // node keeps its size through the change.
    setContentSize(contentSize);
}

// Turns the four edge insets into a cap rectangle and applies it. With a width of 60, a left inset
// of 10 and a right inset of 20 the centre is 30 wide. Four zero insets pass an empty rectangle,
// which selects the default thirds.
void Scale9Sprite::applyInsets()
{
    Rect insets;
    if (!(_insetLeft == 0 && _insetTop == 0 && _insetRight == 0 && _insetBottom == 0))
        insets = Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                      _originalSize.height - _insetTop - _insetBottom);
    setCapInsets(insets);
}

// Takes effect at once by recutting the slices, as do the three setters below. Setting several
// edges one by one recuts for each; setCapInsets does it in one go.
void Scale9Sprite::setInsetLeft(float v)
{
    _insetLeft = v;
    applyInsets();
}
void Scale9Sprite::setInsetTop(float v)
{
    _insetTop = v;
    applyInsets();
}
void Scale9Sprite::setInsetRight(float v)
{
    _insetRight = v;
    applyInsets();
}
void Scale9Sprite::setInsetBottom(float v)
{
    _insetBottom = v;
    applyInsets();
}

// Turning slicing off drops the slices and leaves the source to be drawn. Turning it on cuts them
// again from the stored geometry and requested insets, and through updateWithSprite also returns
// the node to its original size.
void Scale9Sprite::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    releaseSlices();
    _sliceList.clear();
    markTransformDirty();
    if (_scale9Enabled && _scale9Image)
        updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, _capInsets);
    _positionsAreDirty = true;
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
    // With slicing on the source is not drawn, so its anchor is left alone. Otherwise it takes the
    // node's anchor and is placed again at the next visit.
    if (!_scale9Enabled && _scale9Image) {
        _scale9Image->setAnchorPoint(anchorPoint);
        _positionsAreDirty = true;
    }
}

// ---- flipping: the sign of the node's own scale ----

void Scale9Sprite::setScaleX(float scaleX) { Node::setScaleX(_flippedX ? -scaleX : scaleX); }
// Takes the flip sign out again, so callers read back the scale they set: after setScaleX(2) on a
// flipped node the stored scale is -2 and this returns 2.
float Scale9Sprite::getScaleX() const { return _flippedX ? -Node::getScaleX() : Node::getScaleX(); }
void Scale9Sprite::setScaleY(float scaleY) { Node::setScaleY(_flippedY ? -scaleY : scaleY); }
float Scale9Sprite::getScaleY() const { return _flippedY ? -Node::getScaleY() : Node::getScaleY(); }

void Scale9Sprite::setScale(float scale)
{
    setScaleX(scale);
    setScaleY(scale);
    // Flipping has no z part, so the base setter is called directly.
    Node::setScaleZ(scale);
}
void Scale9Sprite::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}
// Reports x alone, even when the y scale differs.
float Scale9Sprite::getScale() const { return getScaleX(); }

void Scale9Sprite::setFlippedX(bool flippedX)
{
    // Read under the old flag and written back under the new one, so the visible scale stays the
    // same and the stored sign changes. Setting the same flag twice changes nothing.
    const float r = getScaleX();
    _flippedX = flippedX;
    setScaleX(r);
}
void Scale9Sprite::setFlippedY(bool flippedY)
{
    const float r = getScaleY();
    _flippedY = flippedY;
    setScaleY(r);
}

// ---- opacity and colour ----

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // The product is cut to a whole number: 128 under a parent of 128 gives 64.25, stored as 64.
    _displayedOpacity = uint8_t(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_scale9Image)
        _scale9Image->updateDisplayedOpacity(_displayedOpacity);
    // Slices are the node's own image and follow its opacity regardless of the cascade flag, which
    // governs just the real children.
    passDisplayedOpacity(_sliceList, _displayedOpacity);
    if (_cascadeOpacityEnabled)
        passDisplayedOpacity(_children, _displayedOpacity);
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor)
{
    // Each channel is scaled on its own and cut to a whole number: 200 under a parent value of 100
    // gives 78.
    _displayedColor.r = uint8_t(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = uint8_t(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = uint8_t(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_scale9Image)
        _scale9Image->updateDisplayedColor(_displayedColor);
    passDisplayedColor(_sliceList, _displayedColor);
    if (_cascadeColorEnabled)
        passDisplayedColor(_children, _displayedColor);
}

void Scale9Sprite::disableCascadeOpacity()
{
    _displayedOpacity = _realOpacity;
    // 255 is the neutral parent value, since x * 255 / 255 leaves a node's own opacity unchanged.
    passDisplayedOpacity(_children, 255);
    passDisplayedOpacity(_sliceList, 255);
}

void Scale9Sprite::disableCascadeColor()
{
    // White is the neutral parent colour and leaves each node its own.
    const Color3B white(255, 255, 255);
    passDisplayedColor(_children, white);
    passDisplayedColor(_sliceList, white);
    if (_scale9Image)
        _scale9Image->updateDisplayedColor(white);
}

// ---- scene events: the node's, then each slice's ----

void Scale9Sprite::onEnter()
{
    Node::onEnter();
    // Unless the node's own enter handler took it out of the scene again.
    if (_running)
        forEachChild(_sliceList, &Node::onEnter);
}
void Scale9Sprite::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    // Slices are not in the child list the base class walks, so without this call they would miss
    // the event; the same holds for the handlers below.
    forEachChild(_sliceList, &Node::onEnterTransitionDidFinish);
}
void Scale9Sprite::onExit()
{
    Node::onExit();
    forEachChild(_sliceList, &Node::onExit);
}
void Scale9Sprite::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    forEachChild(_sliceList, &Node::onExitTransitionDidStart);
}
void Scale9Sprite::cleanup()
{
    Node::cleanup();
    forEachChild(_sliceList, &Node::cleanup);
}

} // namespace cc::ui
