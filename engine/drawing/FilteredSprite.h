#pragma once
// Sprites drawn through shader filters.
//
// FilteredSpriteWithOne holds one filter and draws live through it: it
// adopts the filter's program state, so its own quad is drawn by the
// filter's shaders every frame, at the cost of a plain sprite.
//
// FilteredSpriteWithMulti bakes a chain: once per frame (its scheduled
// update) it draws the source image, or the previous pass read back, through
// the next filter into an off-screen target; the step after the last pass
// reads the target back and shows it as a plain texture. A chain of n
// filters takes n + 1 frames; the target is not cleared between passes.
//
// Main (GL) thread only.

#include "2d/Sprite.h"
#include "base/Vector.h"
#include "drawing/Filter.h"

#include <string>

namespace cc {
class RenderTexture;
class SpriteFrame;
class Texture2D;
} // namespace cc

namespace cc::extension {

class FilteredSprite : public Sprite {
public:
    // The filter at the index; null when the index is past the list.
    virtual Filter* getFilter(unsigned int index = 0);
    virtual void setFilter(Filter* filter) = 0;
    virtual const Vector<Filter*>& getFilters() const { return _filters; }
    // Replaces the list, then applies it.
    virtual void setFilters(const Vector<Filter*>& filters);
    virtual void clearFilter() = 0;
    // Not called by the engine.
    virtual void drawWithFilters() = 0;
    virtual bool applyFilters() = 0;

    // Like a sprite's: one quad through whatever program state the node has;
    // nothing before a sprite initialiser has run.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    using Sprite::initWithTexture;
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) override;

protected:
    FilteredSprite();
    ~FilteredSprite() override;

    // Whether a sprite initialiser has run: a sprite made bare (from Lua's
    // `new`) has no quad, texture or program state and draws nothing.
    bool _spriteInitialized = false;
    Vector<Filter*> _filters;
};

class FilteredSpriteWithOne : public FilteredSprite {
public:
    // Null when the sprite initialiser fails.
    static FilteredSpriteWithOne* create();
    static FilteredSpriteWithOne* create(const std::string& filename);
    static FilteredSpriteWithOne* create(const std::string& filename, const Rect& rect);
    static FilteredSpriteWithOne* createWithTexture(Texture2D* texture);
    static FilteredSpriteWithOne* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static FilteredSpriteWithOne* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static FilteredSpriteWithOne* createWithSpriteFrameName(const std::string& spriteFrameName);

    FilteredSpriteWithOne();

    // The only filter, whatever the index.
    Filter* getFilter(unsigned int index = 0) override;
    // The list becomes that one filter, then it is applied; null clears the
    // filter.
    void setFilter(Filter* filter) override;
    // Ignored: this sprite takes its filter through setFilter.
    void setFilters(const Vector<Filter*>& filters) override;
    // No filter, and the plain sprite program again.
    void clearFilter() override;
    void drawWithFilters() override;
    // Applies the filter and adopts its program state when it has one.
    bool applyFilters() override;
};

class FilteredSpriteWithMulti : public FilteredSprite {
public:
    static FilteredSpriteWithMulti* create();
    // Null when the file cannot be loaded.
    static FilteredSpriteWithMulti* create(const std::string& filename);
    static FilteredSpriteWithMulti* create(const std::string& filename, const Rect& rect);
    static FilteredSpriteWithMulti* createWithTexture(Texture2D* texture);
    static FilteredSpriteWithMulti* createWithTexture(Texture2D* texture, const Rect& rect);
    static FilteredSpriteWithMulti* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static FilteredSpriteWithMulti* createWithSpriteFrameName(const std::string& spriteFrameName);

    FilteredSpriteWithMulti();
    ~FilteredSpriteWithMulti() override;

    Texture2D* getTSTexture() const { return _sourceTexture; }
    void setTSTexture(Texture2D* texture);
    SpriteFrame* getTSFrame() const { return _sourceFrame; }
    void setTSFrame(SpriteFrame* frame);
    const Rect& getTSRect() const { return _sourceRect; }
    void setTSRect(const Rect& rect) { _sourceRect = rect; }

    // Ignored: the chain takes its filters through setFilters.
    void setFilter(Filter* filter) override;
    // Empties the list and shows the source again; a running chain goes on
    // to its finishing step.
    void clearFilter() override;
    void drawWithFilters() override;
    // Starts a chain: a new render target of the source's size, pass 0.
    // False, and nothing changed, without a source or when no target can be
    // made.
    bool applyFilters() override;
    // One step of the chain.
    void update(float delta) override;

    // -1 when no chain runs, else the next filter's index (the list's
    // length for the finishing step).
    int getPassIndex() const { return _passIndex; }
    RenderTexture* getRenderTarget() const { return _renderTarget; }

protected:
    bool initChain();
    // A new autoreleased texture of the render target's pixels; null when
    // they cannot be read.
    Texture2D* readBackTarget();

    Texture2D* _sourceTexture = nullptr;
    SpriteFrame* _sourceFrame = nullptr;
    Rect _sourceRect;
    FilteredSpriteWithOne* _passSprite = nullptr;
    RenderTexture* _renderTarget = nullptr;
    int _passIndex = -1;
};

} // namespace cc::extension
