#pragma once
// Shows part of a sprite by a percentage from 0 to 100: a radial sweep
// around a midpoint (clockwise from 12 o'clock, counter-clockwise when
// reversed) or a bar growing from the midpoint along the axes of the bar
// change rate. The node builds its own textured vertices from the sprite's
// quad and draws them with one custom command; it does not draw the sprite.

#include "2d/Node.h"
#include "renderer/CustomCommand.h"
#include "renderer/VertexTypes.h"

namespace cc {

class Sprite;

class ProgressTimer : public Node {
public:
    enum class Type {
        RADIAL = 0,
        BAR = 1,
    };

    static ProgressTimer* create(Sprite* sp);

    ProgressTimer() = default;
    ~ProgressTimer() override;

    bool initWithSprite(Sprite* sp);

    Type getType() const { return _type; }
    float getPercentage() const { return _percentage; }
    Sprite* getSprite() const { return _sprite; }
    // Clamped to 0 .. 100.
    void setPercentage(float percentage);
    void setSprite(Sprite* sprite);
    void setType(Type type);
    bool isReverseDirection() const { return _reverseDirection; }
    void setReverseDirection(bool value);
    // The same setting under its older name.
    void setReverseProgress(bool reverse) { setReverseDirection(reverse); }
    // Clamped to (0, 0) .. (1, 1).
    void setMidpoint(const Vec2& point);
    const Vec2& getMidpoint() const { return _midpoint; }
    void setBarChangeRate(const Vec2& barChangeRate);
    const Vec2& getBarChangeRate() const { return _barChangeRate; }

    // The current vertices (alpha space mapped to the sprite's quad).
    int getVertexCount() const { return _vertexDataCount; }
    const V2F_C4B_T2F* getVertexData() const { return _vertexData; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setAnchorPoint(const Vec2& anchorPoint) override { Node::setAnchorPoint(anchorPoint); }
    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override;

    // Rebuilds the vertices for the current settings.
    void updateProgress();

protected:
    void onDraw(const Mat4& transform, uint32_t flags);
    Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
    Vec2 vertexFromAlphaPoint(const Vec2& alpha) const;
    void updateColor() override;
    void updateRadial();
    void updateBar();
    Vec2 boundaryTexCoord(char index) const;
    void dropVertexData();
    bool allocVertexData(int count);

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0.0f;
    Sprite* _sprite = nullptr;
    int _vertexDataCount = 0;
    V2F_C4B_T2F* _vertexData = nullptr;
    CustomCommand _customCommand;
    bool _reverseDirection = false;
};

} // namespace cc
