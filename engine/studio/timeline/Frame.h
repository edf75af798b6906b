#pragma once
// Timeline keyframes: each sets one property of one node at one frame of an
// editor timeline. A timeline enters the keyframe that holds at the play head
// (the property takes the keyframe's value) and, between a tweened keyframe
// and the next, applies a percent that moves the property linearly toward
// the next keyframe's value. Event keyframes instead ask the owning action
// to call the script's frame-event callback.

#include "base/Ref.h"
#include "base/Types.h"
#include "math/Vec2.h"

#include <cstdint>
#include <string>

namespace cc {
class Node;
class Sprite;
} // namespace cc

namespace ccs {
namespace timeline {

class Timeline;

// The frame-type names, in file order; the class of each has the same name.
extern const char* const kFrameTypeNames[12];

class Frame : public cc::Ref {
public:
    ~Frame() override;

    virtual void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
    virtual unsigned int getFrameIndex() const { return _frameIndex; }
    // The owner is not retained: a timeline that dies clears the owner of
    // every keyframe naming it, in its list or not.
    virtual void setTimeline(Timeline* timeline);
    virtual Timeline* getTimeline() const { return _timeline; }
    // The node is retained while the keyframe is bound to it, so that a node
    // removed by a script mid-play is never reached through a stale pointer.
    virtual void setNode(cc::Node* node);
    virtual cc::Node* getNode() const { return _node; }
    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }
    virtual bool isEnterWhenPassed() const { return _enterWhenPassed; }

    // Called by the owning timeline when this keyframe becomes current;
    // `nextFrame` is the following keyframe of the same timeline (this one
    // when there is none) and always of the same class.
    virtual void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) = 0;
    // Moves the property `percent` of the way toward the next keyframe.
    virtual void apply(float percent);
    // A new keyframe (autoreleased) with this one's values, frame index and
    // tween flag; no timeline and no node.
    virtual Frame* clone() = 0;
    // Hands this keyframe to the owning action's frame-event callback.
    virtual void emitEvent();
    // Copies the frame index and the tween flag.
    virtual void cloneProperty(Frame* source);

protected:
    Frame() = default;

    unsigned int _frameIndex = 0;
    bool _tween = true;
    bool _enterWhenPassed = false;
    Timeline* _timeline = nullptr; // the owner, not retained (cleared when it dies)
    cc::Node* _node = nullptr;     // retained
};

class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();

    void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) override;
    Frame* clone() override;

    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

protected:
    bool _visible = true;
};

class TextureFrame : public Frame {
public:
    static TextureFrame* create();

    // Also binds the node as the sprite when it is one.
    void setNode(cc::Node* node) override;
    void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) override;
    Frame* clone() override;

    void setTextureName(const std::string& textureName) { _textureName = textureName; }
    const std::string& getTextureName() const { return _textureName; }

protected:
    cc::Sprite* _sprite = nullptr; // the node itself when it is a sprite (kept alive through it)
    std::string _textureName;
};

class RotationFrame : public Frame {
public:
    static RotationFrame* create();

    void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() override;

    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }

protected:
    float _rotation = 0.0f;
    float _betweenRotation = 0.0f;
};

class SkewFrame : public Frame {
public:
    static SkewFrame* create();

    void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() override;

    void setSkewX(float skewx) { _skewX = skewx; }
    float getSkewX() const { return _skewX; }
    void setSkewY(float skewy) { _skewY = skewy; }
    float getSkewY() const { return _skewY; }

protected:
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _betweenSkewX = 0.0f;
    float _betweenSkewY = 0.0f;
};

// The skew fields read as rotation-skew angles.
class RotationSkewFrame : public SkewFrame {
public:
    static RotationSkewFrame* create();

    void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() override;
};

class PositionFrame : public Frame {
public:
    static PositionFrame* create();

    void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() override;

    void setPosition(const cc::Vec2& position) { _position = position; }
    cc::Vec2 getPosition() const { return _position; }
    void setX(float x) { _position.x = x; }
    void setY(float y) { _position.y = y; }
    float getX() const { return _position.x; }
    float getY() const { return _position.y; }

protected:
    cc::Vec2 _position;
    float _betweenX = 0.0f;
    float _betweenY = 0.0f;
};

class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();

    void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() override;

    // One value for both axes.
    void setScale(float scale)
    {
        _scaleX = scale;
        _scaleY = scale;
    }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }

protected:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _betweenScaleX = 0.0f;
    float _betweenScaleY = 0.0f;
};

class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();

    void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) override;
    Frame* clone() override;

    void setAnchorPoint(const cc::Vec2& point) { _anchorPoint = point; }
    cc::Vec2 getAnchorPoint() const { return _anchorPoint; }

protected:
    cc::Vec2 _anchorPoint = cc::Vec2(0.5f, 0.5f);
};

// Carries a nested timeline's play mode and start frame; changes nothing.
class InnerActionFrame : public Frame {
public:
    static InnerActionFrame* create();

    void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) override;
    Frame* clone() override;

    void setInnerActionType(int type) { _innerActionType = type; }
    int getInnerActionType() const { return _innerActionType; }
    void setStartFrameIndex(int frameIndex) { _startFrameIndex = frameIndex; }
    int getStartFrameIndex() const { return _startFrameIndex; }

protected:
    int _innerActionType = 0;
    int _startFrameIndex = 0;
};

class ColorFrame : public Frame {
public:
    static ColorFrame* create();

    void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) override;
    void apply(float percent) override;
    Frame* clone() override;

    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    uint8_t getAlpha() const { return _alpha; }
    void setColor(const cc::Color3B& color) { _color = color; }
    cc::Color3B getColor() const { return _color; }

protected:
    uint8_t _alpha = 255;
    cc::Color3B _color = cc::Color3B(255, 255, 255);
    int _betweenAlpha = 0;
    int _betweenRed = 0;
    int _betweenGreen = 0;
    int _betweenBlue = 0;
};

// Entered even when a step passes over it.
class EventFrame : public Frame {
public:
    static EventFrame* create();

    // Marks the keyframe enter-when-passed.
    void init();
    void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) override;
    Frame* clone() override;

    void setEvent(const std::string& event) { _event = event; }
    std::string getEvent() const { return _event; }

protected:
    std::string _event;
};

class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();

    void onEnter(Frame* nextFrame, unsigned int currentFrameIndex) override;
    Frame* clone() override;

    void setZOrder(int zorder) { _zorder = zorder; }
    int getZOrder() const { return _zorder; }

protected:
    int _zorder = 0;
};

} // namespace timeline
} // namespace ccs
