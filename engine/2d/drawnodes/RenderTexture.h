#pragma once
// A node that owns an off-screen render target: a texture attached to a
// framebuffer of its own, optionally with a depth (or depth-stencil)
// renderbuffer. Between begin() and end() everything visited is drawn into
// the texture; a child sprite shows the texture (flipped vertically) where
// the node stands. The contents can be read back into an Image or saved as
// PNG or JPEG in the writable folder. All GL work runs in custom commands,
// in a render queue of the node's own, during the renderer's flush, through
// the render-target stack (RenderTargets).

#include "2d/Node.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/Texture2D.h"

#include <GLES2/gl2.h>

#include <functional>
#include <string>
#include <vector>

namespace cc {

class Sprite;
class EventDispatcher;
class EventListenerCustom;

class RenderTexture : public Node {
public:
    // Called after a save with the full path. The three-argument form also
    // says whether the file was written.
    using SaveCallback = std::function<void(RenderTexture*, const std::string&)>;
    using SaveResultCallback = std::function<void(RenderTexture*, const std::string&, bool)>;

    static RenderTexture* create(int w, int h);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    RenderTexture();
    ~RenderTexture() override;

    // ---- operations added by RenderTexture ----
    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void end();
    virtual void clearDepth(float depthValue);
    // Clears the stencil attachment of this render texture at once (not
    // through a command), whatever framebuffer is bound at the time, and
    // leaves that binding as it was.
    virtual void clearStencil(int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);

    // Sizes in points: positive, and small enough for the GPU's largest
    // texture. The depth-stencil format is a renderbuffer format or 0.
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat = 0);

    void clear(float r, float g, float b, float a);

    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);

    Sprite* getSprite() const { return _sprite; }
    void setSprite(Sprite* sprite);
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearFlags(GLbitfield clearFlags) { _clearFlags = clearFlags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float clearDepth) { _clearDepth = clearDepth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int clearStencil) { _clearStencil = clearStencil; }

    // A new image (owned by the caller) of the texture's pixels, top row
    // first unless flipImage is false; null without a texture.
    Image* newImage(bool flipImage = true);

    // Queue a save of the texture to the writable folder, written during the
    // next flush: PNG for a name containing ".png" (any case), JPEG for any
    // other. False (and nothing queued) for a name that is empty, absolute
    // or has a ".." part, or without a texture.
    bool saveToFile(const std::string& fileName, bool isRGBA = true, SaveCallback callback = nullptr);
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                    SaveCallback callback = nullptr);
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA, SaveResultCallback callback);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    GLuint getFramebuffer() const { return _FBO; }
    Texture2D::PixelFormat getPixelFormat() const { return _pixelFormat; }

protected:
    void onBegin();
    void onEnd();
    void onClear(GLbitfield flags, const Color4F& color, float depth, int stencil);
    void onClearDepth(float depth);
    void onSaveToFile();
    void fitProjection();
    void qcomWorkaround();
    void releaseGL();
    // The end of a capture known to be the innermost one open.
    void endCapture();
    void watchOpenCaptures();
    // Once the frame is drawn: closes the captures still open, innermost
    // first, without commands (their groups were drawn already), and
    // forgets the groups the renderer dropped undrawn.
    static void afterFrame();

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    // The render-target stack's level of the capture whose begin ran.
    size_t _targetLevel = 0;
    Texture2D* _texture = nullptr;
    Texture2D* _textureCopy = nullptr;
    Size _contentPixels;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;
    GLbitfield _clearFlags = 0;
    Color4F _clearColor = Color4F(0, 0, 0, 0);
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;
    Sprite* _sprite = nullptr;
    // Captures are opened and closed in nested order; one left open by a
    // script is closed after the frame is drawn (the listener, retained, on
    // the retained dispatcher it was added to). _beginRan: the begin command
    // has bound the framebuffer and the end command has not run yet.
    bool _capturing = false;
    bool _beginRan = false;
    // The group is queued and not drawn yet: further captures of the frame
    // add to it (a group queued twice would be drawn twice, every command
    // of it run twice).
    bool _groupQueued = false;
    EventListenerCustom* _captureCloser = nullptr;
    EventDispatcher* _closerDispatcher = nullptr;

    GroupCommand _groupCommand;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    CustomCommand _saveToFileCommand;
    // Saves asked for since the last flush, written in order by the save
    // command.
    struct PendingSave {
        std::string fullPath;
        bool isRGBA;
        SaveResultCallback callback;
    };
    std::vector<PendingSave> _pendingSaves;

    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;
};

} // namespace cc
