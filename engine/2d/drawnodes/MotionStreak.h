#pragma once
// A fading textured ribbon behind a moving point. Setting the position
// moves the head of the streak, not the node: the node stays at its
// parent's origin, so the recorded points are in the parent's space. Each
// frame the points age, the expired ones go, the head is appended when it
// has moved far enough, and the ribbon is drawn as one triangle strip with
// the texture stretched along it.

#include "2d/Node.h"
#include "2d/Protocols.h"
#include "renderer/CustomCommand.h"

#include <string>

namespace cc {

class Texture2D;

class MotionStreak : public Node, public TextureProtocol {
public:
    // fade in seconds (positive), minSeg and stroke in points (minSeg -1:
    // stroke / 5). Null when the fade is not a positive, finite time or
    // storage cannot be had.
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path);
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    MotionStreak() = default;
    ~MotionStreak() override;

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path);
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    // Recolours the existing points too (their alpha stays).
    void tintWithColor(const Color3B& colors);
    // Drops every point.
    void reset();

    bool isFastMode() const { return _fastMode; }
    void setFastMode(bool bFastMode) { _fastMode = bFastMode; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }
    void setStartingPositionInitialized(bool bStartingPositionInitialized)
    {
        _startingPositionInitialized = bStartingPositionInitialized;
    }

    unsigned int getNumberOfPoints() const { return _nuPoints; }
    unsigned int getMaxPoints() const { return _maxPoints; }
    float getStroke() const { return _stroke; }
    void setStroke(float stroke) { _stroke = stroke; }
    // Squared minimum distance between recorded points.
    float getMinSegment() const { return _minSeg; }
    const Vec2* getVertices() const { return _vertices; }
    const float* getTexCoords() const { return _texCoords; }
    const uint8_t* getColors() const { return _colorPointer; }

    // The head, not the node.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    const Vec2& getPosition() const override;
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    void setPositionY(float y) override;
    float getPositionX() const override;
    float getPositionY() const override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void update(float delta) override;

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    uint8_t getOpacity() const override { return 0; }
    void setOpacity(uint8_t) override {}
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }

protected:
    void onDraw(const Mat4& transform, uint32_t flags);
    void freeArrays();

    bool _fastMode = false;
    bool _startingPositionInitialized = false;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vec2 _positionR;
    float _stroke = 0.0f;
    float _fadeDelta = 0.0f;
    float _minSeg = 0.0f;
    unsigned int _maxPoints = 0;
    unsigned int _nuPoints = 0;
    unsigned int _previousNuPoints = 0;
    Vec2* _pointVertexes = nullptr;
    float* _pointState = nullptr;
    Vec2* _vertices = nullptr;
    uint8_t* _colorPointer = nullptr;
    float* _texCoords = nullptr;
    CustomCommand _customCommand;
};

} // namespace cc
