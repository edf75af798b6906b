/*
 * Renders nodes into a texture attached to a framebuffer, shows the result through a vertically
 * flipped sprite, and reads it back as an image or a file. The work has two phases: begin and end
 * change the matrix stacks at the call and queue commands, and the renderer later runs those
 * commands, which bind the framebuffer, clear it and put the former target back. Captures nest
 * like a stack, tracked in a list shared by the instances, and a listener run after the frame
 * closes those left open. Initialisation has to succeed before a capture or a save does anything.
 */
#include "2d/drawnodes/RenderTexture.h"

#include "2d/Sprite.h"
#include "base/Configuration.h"
#include "2d/SceneContext.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/RenderTargets.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

namespace cc {

namespace {

// A save name stays inside the writable folder: relative, no ".." part.
bool isSafeSaveName(const std::string& name)
{
    // An embedded NUL is refused because the name is later used as a C string, which would end
    // there and differ from the name checked here.
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // Walks the parts between slashes. For "a/../b" the parts are "a", then "..", which is
    // refused; "a..b" is one part and passes. After the last part, start becomes size + 1, which
    // ends the loop.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    // A trailing slash would name a folder, not a file.
    return name.back() != '/';
}

bool hasQCOMExtension()
{
    return Configuration::getInstance()->checkForGLExtension("GL_QCOM");
}

// The captures open now, innermost last. They share the renderer's group
// stack and the director's matrix stacks, so they close in this order.
// Both lists are never destroyed: a render texture may be destroyed by an
// application object that outlives the statics of this file.
std::vector<RenderTexture*>& openCaptures()
{
    static auto* open = new std::vector<RenderTexture*>();
    return *open;
}

// The render textures whose group is queued and not drawn yet.
std::vector<RenderTexture*>& queuedGroups()
{
    static auto* queued = new std::vector<RenderTexture*>();
    return *queued;
}

// Keeps the order of the remaining entries, which matters for the stack of open captures. A node
// that is not in the list changes nothing.
void forget(std::vector<RenderTexture*>& list, RenderTexture* rt)
{
    list.erase(std::remove(list.begin(), list.end(), rt), list.end());
}

} // namespace

RenderTexture* RenderTexture::create(int w, int h)
{
    return create(w, h, Texture2D::PixelFormat::RGBA8888, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format)
{
    return create(w, h, format, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat)
{
    return createWith<RenderTexture>(
        [&](RenderTexture* rt) { return rt->initWithWidthAndHeight(w, h, format, depthStencilFormat); });
}

RenderTexture::RenderTexture() = default;

// The node leaves both shared lists first, so that afterFrame and the end of an outer capture
// cannot reach it through them. The texture itself is not released here: initialisation handed its
// reference over to the sprite.
RenderTexture::~RenderTexture()
{
    forget(openCaptures(), this);
    forget(queuedGroups(), this);
    if (_captureCloser) {
        _closerDispatcher->removeEventListener(_captureCloser);
        _captureCloser->release();
        _closerDispatcher->release();
    }
    if (_sprite)
        _sprite->release();
    if (_textureCopy)
        _textureCopy->release();
    // Gone between its begin and end steps: the target drawn before it is
    // bound again.
    if (_beginRan)
        RenderTargets::getInstance()->popTo(_targetLevel);
    releaseGL();
}

// Zeroing the names matters after a failed initialisation: initWithWidthAndHeight refuses to run
// while _FBO is set, and newImage and clearStencil take a zero _FBO as having no target.
void RenderTexture::releaseGL()
{
    RenderTargets* targets = RenderTargets::getInstance();
    targets->deleteFramebuffer(_FBO);
    _FBO = 0;
    targets->deleteRenderbuffer(_depthRenderBuffer);
    _depthRenderBuffer = 0;
}

// Validates format and size, builds the texture, the optional copy and the framebuffer, then hands
// the texture to a sprite. The steps that can fail return false, and _texture is assigned only
// once the framebuffer is complete, so the other methods can test it to know whether capturing is
// possible.
bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat)
{
    if (_FBO) {
        log("RenderTexture: already initialised");
        return false;
    }
    if (format != Texture2D::PixelFormat::RGBA8888 && format != Texture2D::PixelFormat::RGB888 &&
        format != Texture2D::PixelFormat::RGB565 && format != Texture2D::PixelFormat::RGBA4444 &&
        format != Texture2D::PixelFormat::RGB5A1) {
        log("RenderTexture: pixel format %d cannot be rendered to", int(format));
        return false;
    }
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    // The product is taken in double so that a large width cannot overflow an int before the limit
    // is checked. Width 1 at scale 0.5 gives 0.5 and is refused, since it would truncate to no
    // pixels; the negated comparisons below also refuse a NaN scale.
    const double pwExact = double(w) * double(scale);
    const double phExact = double(h) * double(scale);
    int maxSize = Configuration::getInstance()->getMaxTextureSize();
    if (maxSize <= 0)
        maxSize = 4096;
    // Refuse sizes that are empty, negative or beyond what the GPU (and a
    // 32-bit pixel count) can hold, before anything is allocated.
    if (w <= 0 || h <= 0 || !(pwExact >= 1.0) || !(phExact >= 1.0) || pwExact > double(maxSize) ||
        phExact > double(maxSize)) {
        log("RenderTexture: refused size %d x %d (scale %g, largest texture %d)", w, h, double(scale), maxSize);
        return false;
    }

    _rtTextureRect = Rect(0, 0, float(w), float(h));
    _fullRect = _rtTextureRect;
    int pw = int(pwExact);
    int ph = int(phExact);
    _fullviewPort = Rect(0, 0, float(pw), float(ph));
    const int contentW = pw;
    const int contentH = ph;

    // Without support for other sizes the texture grows to powers of two: 100 x 50 at scale 2 is
    // 200 x 100 pixels of content in a 256 x 128 texture. The limit is tested again because
    // rounding up can pass it when the limit is no power of two, as 4500 becoming 8192 under a
    // limit of 5000.
    if (!Configuration::getInstance()->supportsNPOT()) {
        pw = int(nextPowerOfTwo(pw));
        ph = int(nextPowerOfTwo(ph));
        if (pw > maxSize || ph > maxSize) {
            log("RenderTexture: %d x %d pixels exceed the largest texture", pw, ph);
            return false;
        }
    }

    // Four bytes per pixel is what RGBA8888 takes; the other accepted formats need less, so one
    // buffer size serves them all. A 256 x 128 texture gives 131072 bytes. The zeros give the
    // texture defined contents before the first capture.
    const size_t dataLen = size_t(pw) * size_t(ph) * 4;
    std::vector<unsigned char> zeros;
    try {
        zeros.assign(dataLen, 0);
    } catch (const std::bad_alloc&) {
        log("RenderTexture: out of memory for %d x %d pixels", pw, ph);
        return false;
    }

    _pixelFormat = format;
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return false;
    if (!texture->initWithData(zeros.data(), ssize_t(dataLen), format, pw, ph, Size(float(contentW), float(contentH)))) {
        texture->release();
        return false;
    }

    // The second texture exists only for qcomWorkaround, which attaches it for a moment in place
    // of the real one. It has the same format and pixel size, so the framebuffer's other
    // attachment still matches it.
    if (hasQCOMExtension()) {
        _textureCopy = new (std::nothrow) Texture2D();
        if (!_textureCopy ||
            !_textureCopy->initWithData(zeros.data(), ssize_t(dataLen), format, pw, ph,
                                        Size(float(contentW), float(contentH)))) {
            if (_textureCopy)
                _textureCopy->release();
            _textureCopy = nullptr;
            texture->release();
            return false;
        }
    }

    // A target the driver cannot draw into (unsupported format or size) is
    // refused here rather than silently drawing nothing later.
    RenderTargets* targets = RenderTargets::getInstance();
    const GLenum status =
        targets->createTextureTarget(texture->getName(), depthStencilFormat, pw, ph, &_FBO, &_depthRenderBuffer);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("RenderTexture: incomplete framebuffer (status 0x%04X) for %d x %d, depth-stencil format 0x%04X",
            unsigned(status), pw, ph, depthStencilFormat);
        targets->discardErrors();
        releaseGL();
        if (_textureCopy)
            _textureCopy->release();
        _textureCopy = nullptr;
        texture->release();
        return false;
    }

    texture->setAliasTexParameters();
    _texture = texture;
    // The texture may be larger (raised to powers of two); the image is the
    // unrounded part.
    _contentPixels = Size(float(contentW), float(contentH));

    // The sprite's rectangle is in points, so the pixel size is divided by the scale again: 200 x
    // 100 pixels at scale 2 give 100 x 50. It covers the content only and leaves out any padding
    // added by rounding.
    Sprite* sprite = Sprite::createWithTexture(_texture, Rect(0, 0, float(contentW) / scale, float(contentH) / scale));
    // The sprite now keeps the texture alive.
    _texture->release();
    // With _texture cleared, begin, end, draw and the save methods return early instead of using a
    // texture nothing holds.
    if (!sprite) {
        _texture = nullptr;
        releaseGL();
        return false;
    }
    setSprite(sprite);
    // GL puts the first row of a rendered image at the bottom, while a sprite takes the first row
    // of its texture as the top, so the sprite has to flip it to show it upright.
    _sprite->setFlippedY(true);
    // Blending into a transparent texture already multiplies colour by alpha: white at alpha 0.5
    // is stored as 0.5 grey. Ordinary alpha blending would multiply once more and show 0.25.
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);

    // While this is off, draw captures nothing and the children other than the sprite are not
    // visited by this node.
    _autoDraw = false;
    addChild(_sprite);
    return true;
}

// The new sprite is retained before the old one is released, so passing the sprite already held
// cannot destroy it. The child list is not touched: only initialisation adds the sprite as a
// child.
void RenderTexture::setSprite(Sprite* sprite)
{
    if (sprite)
        sprite->retain();
    if (_sprite)
        _sprite->release();
    _sprite = sprite;
}

// Only stores the values; they take effect when a begin command next runs. The size of fullRect is
// a divisor in onBegin, so neither side may be zero.
void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport)
{
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullviewPort = fullViewport;
}

// Scales the projection so that a unit covers as many pixels in the texture as in the window. For
// a 960-pixel window and a 480-pixel texture the ratio is 2, the bounds are -0.5 to 0.5, and the
// matrix scales x by 2 / (0.5 + 0.5) = 2, which makes up for the viewport being half as wide.
void RenderTexture::fitProjection()
{
    SceneContext* director = SceneContext::getInstance();
    const Size winSize = director->getWinSizeInPixels();
    const Size size = _contentPixels;
    const float widthRatio = winSize.width / size.width;
    const float heightRatio = winSize.height / size.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio, 1.0f / heightRatio,
                                      -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
}

// Called by each begin but registers once per node. The listener captures no node, because
// afterFrame works on the shared lists; when several nodes have listeners, the first call empties
// the lists and the later ones find nothing to do.
void RenderTexture::watchOpenCaptures()
{
    if (_captureCloser)
        return;
    EventDispatcher* dispatcher = SceneContext::getInstance()->getEventDispatcher();
    if (!dispatcher)
        return;
    _captureCloser = dispatcher->addCustomEventListener(SceneContext::EVENT_AFTER_DRAW, [](EventCustom*) { afterFrame(); });
    if (!_captureCloser)
        return;
    _captureCloser->retain();
    // The dispatcher is kept and retained so that the destructor removes the listener from the one
    // it was added to, even if the context has another by then.
    _closerDispatcher = dispatcher;
    _closerDispatcher->retain();
}

// A group the renderer dropped undrawn is queued afresh by the next capture.
// A capture a script left open would keep the renderer's group, the
// director's matrices and, once its begin command ran, the framebuffer and
// viewport for every later frame. What was drawn after its begin went into
// the texture; the rest is put back as the end command would have.
void RenderTexture::afterFrame()
{
    for (RenderTexture* rt : queuedGroups())
        rt->_groupQueued = false;
    queuedGroups().clear();
    std::vector<RenderTexture*>& open = openCaptures();
    while (!open.empty()) {
        RenderTexture* rt = open.back();
        open.pop_back();
        log("RenderTexture: a capture left open is closed after the frame");
        rt->_capturing = false;
        SceneContext* director = SceneContext::getInstance();
        if (Renderer* renderer = director->getRenderer())
            renderer->popGroup();
        director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        // A capture whose begin command never ran has bound no framebuffer, so there is no target
        // level to return to.
        if (rt->_beginRan) {
            rt->_beginRan = false;
            RenderTargets::getInstance()->popTo(rt->_targetLevel);
        }
    }
}

void RenderTexture::begin()
{
    if (!_texture)
        return;
    if (_capturing) {
        // Its commands are single objects: a capture cannot open twice.
        log("RenderTexture: begin of a capture already open is ignored");
        return;
    }
    _capturing = true;
    openCaptures().push_back(this);
    watchOpenCaptures();
    SceneContext* director = SceneContext::getInstance();
    // The pushes here are matched by the pops in endCapture, or in afterFrame when end is never
    // called. The matrices are saved before the fit below, because onBegin loads them first and
    // then applies the fit itself.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    _projectionMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _transformMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    // Done at the call as well as in onBegin: nodes visited between begin and end see the
    // capture's projection now, while the renderer needs it again when the queued commands run.
    if (!_keepMatrix) {
        director->setProjection(director->getProjection());
        fitProjection();
    }

    Renderer* renderer = director->getRenderer();
    // A second capture before the group is drawn reuses the group command already queued, and its
    // commands go to the same render queue. Queueing the one command object twice would make that
    // queue run twice.
    if (!_groupQueued) {
        _groupCommand.init(_globalZOrder);
        renderer->addCommand(&_groupCommand);
        _groupQueued = true;
        queuedGroups().push_back(this);
    }
    // From here on, commands go to this texture's own queue until endCapture pops the group. The
    // begin command is added after the push so that it runs before whatever is drawn in the
    // capture.
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beginCommand.init(_globalZOrder);
    _beginCommand.func = [this]() { onBegin(); };
    renderer->addCommand(&_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue)
{
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags)
{
    if (!_texture)
        return;
    // Checked here although begin checks too: begin only returns, and the code after it would
    // still replace the stored clear values and add a clear command to the open capture.
    if (_capturing) {
        log("RenderTexture: begin of a capture already open is ignored");
        return;
    }
    _clearColor = Color4F(r, g, b, a);
    _clearDepth = depthValue;
    _clearStencil = stencilValue;
    _clearFlags = flags;

    // The clear has to be queued after begin, so that it runs inside the group with this texture's
    // framebuffer bound.
    begin();

    // The values go with the command: a later clear in the same frame does
    // not change what this one clears to.
    _beginWithClearCommand.init(_globalZOrder);
    const Color4F color = _clearColor;
    _beginWithClearCommand.func = [this, flags, color, depthValue, stencilValue]() {
        onClear(flags, color, depthValue, stencilValue);
    };
    SceneContext::getInstance()->getRenderer()->addCommand(&_beginWithClearCommand);
}

void RenderTexture::end()
{
    if (!_texture)
        return;
    std::vector<RenderTexture*>& open = openCaptures();
    if (!_capturing || std::find(open.begin(), open.end(), this) == open.end()) {
        log("RenderTexture: end without a begin is ignored");
        return;
    }
    // Captures opened inside this one and still open close first.
    while (open.back() != this) {
        log("RenderTexture: a capture opened inside another one is closed with it");
        open.back()->end();
    }
    endCapture();
}

// Requires this node to be the innermost open capture, which end makes sure of, since it removes
// the last entry without looking at it. The end command is added before the group is popped; added
// later, it would land in the outer queue.
void RenderTexture::endCapture()
{
    openCaptures().pop_back();
    _capturing = false;
    SceneContext* director = SceneContext::getInstance();
    Renderer* renderer = director->getRenderer();
    _endCommand.init(_globalZOrder);
    _endCommand.func = [this]() { onEnd(); };
    renderer->addCommand(&_endCommand);
    renderer->popGroup();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    // Inside an open capture the begin is refused and the end would close
    // that capture.
    if (_capturing) {
        log("RenderTexture: clear inside an open capture is ignored");
        return;
    }
    // Nothing is drawn between the two calls, so the capture consists of the clear alone, run when
    // the renderer reaches it.
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depthValue)
{
    if (!_texture)
        return;
    if (_capturing) {
        log("RenderTexture: clearDepth inside an open capture is ignored");
        return;
    }
    setClearDepth(depthValue);
    begin();
    _clearDepthCommand.init(_globalZOrder);
    _clearDepthCommand.func = [this, depthValue]() { onClearDepth(depthValue); };
    SceneContext::getInstance()->getRenderer()->addCommand(&_clearDepthCommand);
    end();
}

void RenderTexture::clearStencil(int stencilValue)
{
    // Usually the framebuffer bound at the call is cleared; this texture's own
    // is, so a call outside begin/end never wipes the screen's stencil.
    if (!_FBO)
        return;
    RenderTargets* targets = RenderTargets::getInstance();
    const size_t level = targets->push(_FBO);
    // Takes effect at the call, unlike clear and clearDepth, which queue commands. It therefore
    // comes before the drawing of captures queued earlier in the frame.
    targets->clear(GL_STENCIL_BUFFER_BIT, 0, 0, 0, 0, 0, stencilValue);
    targets->popTo(level);
}

void RenderTexture::onBegin()
{
    // The group is being drawn now, so the next begin has to queue it again.
    if (_groupQueued) {
        _groupQueued = false;
        forget(queuedGroups(), this);
    }
    // The framebuffer and viewport in force (before the projection below
    // resets the viewport) are put back by the end step, so that a capture
    // nested in another one returns to the outer texture.
    RenderTargets* targets = RenderTargets::getInstance();
    _targetLevel = targets->pushRestoringViewport(_FBO);
    _beginRan = true;
    SceneContext* director = SceneContext::getInstance();
    // The matrices in force while rendering are kept apart from those saved by begin: onEnd puts
    // these back, while _projectionMatrix and _transformMatrix describe the state at the call.
    _oldProjMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _projectionMatrix);
    _oldTransMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _transformMatrix);

    if (!_keepMatrix) {
        director->setProjection(director->getProjection());
        fitProjection();
    }

    // Shifts the viewport so that the texture shows its part of a larger virtual view. With a
    // fullRect 400 wide at x 0, a viewport 800 wide and a texture beginning at x 100, vx is 800 /
    // 400 * (0 - 100) = -200, so the first 200 pixels fall outside. The values set at
    // initialisation give 0.
    const float vx = (_fullviewPort.size.width / _fullRect.size.width) * (_fullRect.origin.x - _rtTextureRect.origin.x);
    const float vy =
        (_fullviewPort.size.height / _fullRect.size.height) * (_fullRect.origin.y - _rtTextureRect.origin.y);
    targets->setViewport(GLint(vx), GLint(vy), GLsizei(_fullviewPort.size.width), GLsizei(_fullviewPort.size.height));
    qcomWorkaround();
}

// Expects this texture's framebuffer to be bound. The colour clear lands in the copy, so the real
// texture keeps its image, but a depth buffer stays attached throughout and is really cleared.
void RenderTexture::qcomWorkaround()
{
    if (!_textureCopy || !hasQCOMExtension())
        return;
    RenderTargets* targets = RenderTargets::getInstance();
    targets->attachColorToBound(_textureCopy->getName());
    targets->clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    targets->attachColorToBound(_texture->getName());
}

void RenderTexture::onEnd()
{
    SceneContext* director = SceneContext::getInstance();
    // After afterFrame has already returned the target, the flag is off and the level is not
    // popped a second time.
    if (_beginRan) {
        _beginRan = false;
        RenderTargets::getInstance()->popTo(_targetLevel);
    }
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _oldProjMatrix);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _oldTransMatrix);
}

void RenderTexture::onClear(GLbitfield flags, const Color4F& color, float depth, int stencil)
{
    RenderTargets::getInstance()->clear(flags, color.r, color.g, color.b, color.a, depth, stencil);
}

void RenderTexture::onClearDepth(float depth)
{
    RenderTargets::getInstance()->clear(GL_DEPTH_BUFFER_BIT, 0, 0, 0, 0, depth, 0);
}

// Replaces the usual walk over the children: only the sprite is visited here, and the others go
// into the texture through draw. The node's transform is on the matrix stack meanwhile, so the
// begin in draw saves it as the capture's starting matrix.
void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    SceneContext* director = SceneContext::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_sprite)
        _sprite->visit(renderer, _modelViewTransform, flags);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // Drawn inside its own open capture, the node cannot capture again.
    if (!_autoDraw || !_texture || _capturing)
        return;
    begin();
    _clearCommand.init(_globalZOrder);
    // The clear settings are copied because the command runs later, when the members may hold
    // other values.
    const GLbitfield clearFlags = _clearFlags;
    const Color4F color = _clearColor;
    const float depth = _clearDepth;
    const int stencil = _clearStencil;
    _clearCommand.func = [this, clearFlags, color, depth, stencil]() { onClear(clearFlags, color, depth, stencil); };
    renderer->addCommand(&_clearCommand);

    sortAllChildren();
    for (ssize_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        // The sprite shows this very texture and was visited by visit already; drawing it into the
        // capture would read the texture being written.
        if (child == _sprite)
            continue;
        // The reference keeps the child valid if its own visit removes it from this node.
        child->retain();
        child->visit(renderer, transform, flags);
        child->release();
    }
    end();
}

// Reads the texture at the call, so captures still queued are not in the image. Returns null
// without a target or an Image object, and an Image with no data when the size is empty or memory
// runs out. The caller releases the result, as onSaveToFile does.
Image* RenderTexture::newImage(bool flipImage)
{
    if (!_texture || !_FBO)
        return nullptr;
    const Size size = _contentPixels;
    const int w = int(size.width);
    const int h = int(size.height);
    Image* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    if (w <= 0 || h <= 0)
        return image;
    const size_t rowBytes = size_t(w) * 4;
    std::vector<unsigned char> read;
    std::vector<unsigned char> flipped;
    try {
        read.resize(rowBytes * size_t(h));
        if (flipImage)
            flipped.resize(rowBytes * size_t(h));
    } catch (const std::bad_alloc&) {
        return image;
    }

    RenderTargets* targets = RenderTargets::getInstance();
    const size_t level = targets->push(_FBO);
    qcomWorkaround();
    targets->readPixels(w, h, read.data());
    targets->popTo(level);

    if (flipImage) {
        // GL returns the bottom row first. With h = 3, output row 0 takes row 2, row 1 stays and
        // row 2 takes row 0.
        for (int i = 0; i < h; ++i)
            std::memcpy(&flipped[size_t(i) * rowBytes], &read[size_t(h - 1 - i) * rowBytes], rowBytes);
        image->initWithRawData(flipped.data(), ssize_t(flipped.size()), w, h, 8, false);
    } else {
        image->initWithRawData(read.data(), ssize_t(read.size()), w, h, 8, false);
    }
    return image;
}

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, SaveCallback callback)
{
    std::string lower = fileName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The test ignores case and accepts ".png" anywhere in the name. Other names go the JPG way,
    // where isRGBA is forced to false because JPG holds no alpha.
    if (lower.find(".png") != std::string::npos)
        return saveToFile(fileName, Image::Format::PNG, isRGBA, std::move(callback));
    return saveToFile(fileName, Image::Format::JPG, false, std::move(callback));
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format format, bool isRGBA, SaveCallback callback)
{
    SaveResultCallback wrapped;
    // The two-argument callback does not learn whether the file was written; callers who need that
    // pass a SaveResultCallback.
    if (callback)
        wrapped = [callback](RenderTexture* rt, const std::string& path, bool) { callback(rt, path); };
    return saveToFile(fileName, format, isRGBA, wrapped);
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format format, bool isRGBA,
                               SaveResultCallback callback)
{
    // The file type follows the name, as Image::saveToFile decides it.
    (void)format;
    if (!_texture) {
        log("RenderTexture: nothing to save");
        return false;
    }
    if (!isSafeSaveName(fileName)) {
        log("RenderTexture: refused save name \"%s\": it must stay inside the writable folder", fileName.c_str());
        return false;
    }
    const std::string fullPath = FileUtils::getInstance()->getWritablePath() + fileName;
    // Only the first request queues a command. Later ones made before it runs just join the list
    // and are written by the same command, so they share one reference to the node. A true result
    // means queued, not written.
    const bool first = _pendingSaves.empty();
    _pendingSaves.push_back({fullPath, isRGBA, std::move(callback)});
    if (first) {
        // Held until the save command has run, so that the command never
        // outlives the node.
        retain();
        _saveToFileCommand.init(_globalZOrder);
        _saveToFileCommand.func = [this]() { onSaveToFile(); };
        SceneContext::getInstance()->getRenderer()->addCommand(&_saveToFileCommand);
    }
    return true;
}

void RenderTexture::onSaveToFile()
{
    std::vector<PendingSave> saves;
    // Emptying the member list first lets a callback call saveToFile again: it finds the list
    // empty and queues a new command with a reference of its own, and the loop's list does not
    // change under it.
    saves.swap(_pendingSaves);
    // The reference taken when the save was queued keeps this node alive
    // through the callbacks.
    for (PendingSave& save : saves) {
        bool written = false;
        Image* image = newImage(true);
        if (image) {
            // The flag is inverted because the image's parameter asks for the opposite, dropping
            // alpha.
            written = image->saveToFile(save.fullPath, !save.isRGBA);
            image->release();
        }
        if (!written)
            log("RenderTexture: could not write %s", save.fullPath.c_str());
        if (save.callback)
            save.callback(this, save.fullPath, written);
    }
    // Has to stay last, since this may be the final reference and destroy the node.
    release();
}

} // namespace cc
