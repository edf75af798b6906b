/*
 * Keeps the model-view, projection and texture matrix stacks, builds the 2-D or 3-D projection
 * from the window size in points, and sets a few GL defaults. resetMatrixStack has to run first,
 * because loading, multiplying and reading use the top entry of stacks that start out empty.
 * convertToGL and convertToUI map points through the current projection and model-view tops, so
 * their results depend on what is on the stacks at the time of the call.
 */
#include "renderer/RenderContext.h"

#include "base/Configuration.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "math/Vec4.h"
#include "platform/GLView.h"
#include "renderer/GLStateCache.h"

#include <GLES2/gl2.h>

namespace cc {

const char* RenderContext::EVENT_PROJECTION_CHANGED = "director_projection_changed";

MatrixStack* RenderContext::stackFor(MATRIX_STACK_TYPE type)
{
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW:
        return &_modelViewMatrixStack;
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return &_projectionMatrixStack;
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return &_textureMatrixStack;
    }
    return nullptr;
}

const MatrixStack* RenderContext::stackFor(MATRIX_STACK_TYPE type) const
{
    return const_cast<RenderContext*>(this)->stackFor(type);
}

void RenderContext::resetMatrixStack()
{
    for (auto* s : {&_modelViewMatrixStack, &_projectionMatrixStack, &_textureMatrixStack}) {
        s->clear();
        s->push(Mat4::IDENTITY);
    }
}

void RenderContext::pushMatrix(MATRIX_STACK_TYPE type)
{
    // The argument refers into the vector being grown; push_back has to cope with that, so no
    // temporary copy is needed.
    if (auto* s = stackFor(type))
        s->push(s->top());
}

void RenderContext::popMatrix(MATRIX_STACK_TYPE type)
{
    auto* s = stackFor(type);
    // Popping the last matrix is a caller error; keep the stack usable.
    if (s && s->size() > 1)
        s->pop();
}

void RenderContext::loadIdentityMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* s = stackFor(type))
        s->top() = Mat4::IDENTITY;
}

void RenderContext::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (auto* s = stackFor(type))
        s->top() = mat;
}

void RenderContext::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    // The new matrix goes on the right, so it acts on a point before the transforms already on the
    // stack.
    if (auto* s = stackFor(type))
        s->top() = s->top() * mat;
}

const Mat4& RenderContext::getMatrix(MATRIX_STACK_TYPE type) const
{
    const auto* s = stackFor(type);
    // An out-of-range type falls back to the model-view, since a reference has to be returned. A
    // later push can reallocate the array, so don't hold the reference across one.
    return s ? s->top() : _modelViewMatrixStack.top();
}

void RenderContext::getProjectionModelviewMatrix(Mat4* out) const
{
    if (out)
        *out = _projectionMatrixStack.top() * _modelViewMatrixStack.top();
}

void RenderContext::setProjection(Projection projection)
{
    const Size& size = _winSizeInPoints;
    setViewport();
    switch (projection) {
    case Projection::_2D: {
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        Mat4 orthoMatrix;
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthoMatrix);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::_3D: {
        float zeye = getZEye();
        Mat4 matrixPerspective, matrixLookup;
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        // The far plane lies half a window height behind z = 0. With a height of 640 the eye is at
        // about 553.3 and the far distance is 873.3, so content is visible down to z = -320.
        Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &matrixPerspective);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, matrixPerspective);
        Vec3 eye(size.width / 2, size.height / 2, zeye), center(size.width / 2, size.height / 2, 0.0f), up(0.0f, 1.0f, 0.0f);
        Mat4::createLookAt(eye, center, up, &matrixLookup);
        // The camera is folded into the projection stack, which lets the model-view start from
        // identity as in the 2-D case.
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, matrixLookup);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::CUSTOM:
        // Whoever chose it sets the stacks, for instance on the event below.
        break;
    }
    // Stored before the event goes out, so listeners that ask getProjection get the new value.
    _projection = projection;
    GL::setProjectionMatrixDirty();
    _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

float RenderContext::getZEye() const
{
    // At this distance the 60 degree view of setProjection covers almost exactly the window height
    // at z = 0: for 640 points, 2 * 553.3 * tan(30) is about 639. Changing one of the two numbers
    // alone would scale 3-D scenes against 2-D ones.
    return _winSizeInPoints.height / 1.1566f;
}

Size RenderContext::getWinSizeInPixels() const
{
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

void RenderContext::setViewport()
{
    if (_openGLView)
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
}

void RenderContext::setAlphaBlending(bool on)
{
    // A source factor of GL_ONE expects colours already multiplied by their alpha.
    if (on)
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        GL::blendFunc(GL_ONE, GL_ZERO);
}

void RenderContext::setDepthTest(bool on)
{
    if (on) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void RenderContext::setGLDefaultValues()
{
    setAlphaBlending(true);
    setDepthTest(false);
    // Reapplies the current mode, which also resets the model-view top and sends the projection
    // event again.
    setProjection(_projection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

Size RenderContext::getVisibleSize() const
{
    return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 RenderContext::getVisibleOrigin() const
{
    return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

Vec2 RenderContext::convertToGL(const Vec2& uiPoint) const
{
    // Without a view there is no design size to convert against.
    if (!_openGLView)
        return uiPoint;
    Mat4 transform;
    getProjectionModelviewMatrix(&transform);
    Mat4 inverse = transform.getInversed();
    // The fourth column is where the origin lands, so this is the origin's depth after the divide;
    // the point is unprojected at that depth.
    float zClip = transform.m[14] / transform.m[15];
    Size glSize = _openGLView->getDesignResolutionSize();
    // Maps the view to -1..1 and flips y: in a 960 x 640 design, (480, 160) becomes (0, 0.5).
    Vec4 clip(2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip, 1.0f);
    Vec4 gl;
    inverse.transformVector(clip, &gl);
    return Vec2(gl.x / gl.w, gl.y / gl.w);
}

Vec2 RenderContext::convertToUI(const Vec2& glPoint) const
{
    if (!_openGLView)
        return glPoint;
    Mat4 transform;
    getProjectionModelviewMatrix(&transform);
    Vec4 clip;
    transform.transformVector(Vec4(glPoint.x, glPoint.y, 0.0f, 1.0f), &clip);
    clip.x /= clip.w;
    clip.y /= clip.w;
    Size glSize = _openGLView->getDesignResolutionSize();
    // The reverse mapping: clip y 0.5 at height 640 gives 640 * (0.5 - 0.25) = 160 from the top.
    return Vec2(glSize.width * (clip.x * 0.5f + 0.5f), glSize.height * (0.5f - clip.y * 0.5f));
}

void RenderContext::gatherGPUInfo()
{
    // The configuration gets its GL entry points through this reader. A GL context must be current
    // here.
    Configuration::GLReader reader;
    reader.getString = [](unsigned int name) { return glGetString(name); };
    reader.getIntegerv = [](unsigned int name, int* value) { glGetIntegerv(name, value); };
    Configuration::setGLReader(reader);
    Configuration::getInstance()->gatherGPUInfo();
    // Queries of values the driver lacks leave an error flag behind.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void RenderContext::clearFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

} // namespace cc
