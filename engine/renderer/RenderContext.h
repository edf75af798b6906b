#pragma once
// The director as the renderer sees it (see base/MainLoop.h): the GL view,
// the window size and content scale, the projection and its matrix stacks,
// the renderer and the texture cache, and the frame counters the shaders'
// time uniforms read.

#include "base/MainLoop.h"
#include "math/Mat4.h"

#include <vector>

namespace cc {

class EventCustom;
class GLView;
class Renderer;
class TextureCache;

enum class MATRIX_STACK_TYPE {
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

// A stack of matrices over one growing array: a visit pushes and pops one
// per node, which costs a 64-byte copy and, once the array has grown, no
// allocation.
class MatrixStack {
public:
    void push(const Mat4& m) { _items.push_back(m); }
    void pop() { _items.pop_back(); }
    Mat4& top() { return _items.back(); }
    const Mat4& top() const { return _items.back(); }
    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    void clear() { _items.clear(); }

private:
    std::vector<Mat4> _items;
};

class RenderContext : public MainLoop {
public:
    static const char* EVENT_PROJECTION_CHANGED;

    enum class Projection {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    static RenderContext* getInstance() { return static_cast<RenderContext*>(MainLoop::getInstance()); }

    Renderer* getRenderer() const { return _renderer; }
    GLView* getOpenGLView() const { return _openGLView; }
    TextureCache* getTextureCache() const { return _textureCache; }

    double getAnimationInterval() const { return _animationInterval; }
    unsigned int getTotalFrames() const { return _totalFrames; }

    // ---- matrix stacks ----
    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;
    // A node's visit: the push and load of its model-view in one step, and
    // the pop after its children (never below the bottom matrix).
    void pushModelView(const Mat4& mat) { _modelViewMatrixStack.push(mat); }
    void popModelView()
    {
        if (_modelViewMatrixStack.size() > 1)
            _modelViewMatrixStack.pop();
    }
    void resetMatrixStack();
    void getProjectionModelviewMatrix(Mat4* out) const;

    // ---- projection ----
    void setProjection(Projection projection);
    Projection getProjection() const { return _projection; }
    // Distance of the 3-D eye from the z = 0 plane.
    float getZEye() const;

    // Viewport of the whole window, in points.
    void setViewport();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    void setGLDefaultValues();

    // View coordinates (origin top left, y down) to GL coordinates and back,
    // through the current projection and model-view; both need a GL view.
    Vec2 convertToGL(const Vec2& uiPoint) const override;
    Vec2 convertToUI(const Vec2& glPoint) const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // ---- sizes ----
    const Size& getWinSize() const { return _winSizeInPoints; }
    // The window size in points, normally the GL view's design resolution.
    void setWinSize(const Size& size) { _winSizeInPoints = size; }
    Size getWinSizeInPixels() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }

protected:
    RenderContext() = default;
    MatrixStack* stackFor(MATRIX_STACK_TYPE type);
    const MatrixStack* stackFor(MATRIX_STACK_TYPE type) const;
    // Reads the driver's strings and limits into the configuration.
    static void gatherGPUInfo();
    // Clears the colour and depth of the frame about to be drawn.
    static void clearFrame();

    MatrixStack _modelViewMatrixStack;
    MatrixStack _projectionMatrixStack;
    MatrixStack _textureMatrixStack;
    EventCustom* _eventProjectionChanged = nullptr;
    double _animationInterval = 1.0 / 60;
    unsigned int _totalFrames = 0;
    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    Renderer* _renderer = nullptr;
    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;
};

} // namespace cc
