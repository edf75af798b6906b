#pragma once
// Shader filters: small reference-counted objects that own a GL program and
// the uniform values that turn a sprite's texture into a filtered image. A
// filtered sprite adopts a filter's program state, so its ordinary quad is
// drawn through the filter's shaders.
//
// Programs are built lazily (ensureProgram) and, for the built-in filters,
// cached in the program cache under a fixed "ccFilterShader_" name, so every
// filter of one class shares one program state and one set of uniform
// values: the values written last win. Values reach the program state only
// when a sprite applies the filter (initSprite); a setter only stores them.
//
// A filter whose program cannot be built keeps no program state; applying
// it to a sprite then changes nothing.
//
// Main (GL) thread only.

#include "base/Ref.h"
#include "base/Types.h"


#include <string>
#include <vector>

namespace cc {
class GLProgram;
class GLProgramState;
class Sprite;
} // namespace cc

namespace cc::extension {

class FilteredSprite;

class Filter : public Ref {
public:
    Filter();
    ~Filter() override;

    // Called by a filtered sprite just before it adopts the program state.
    // Base: writes the uniforms. Filters whose values depend on the sprite's
    // size derive them here. A null sprite does nothing.
    virtual void initSprite(FilteredSprite* sprite);
    // No effect in every filter.
    virtual void draw();

    // Builds the program state once: from the program cache when the shader
    // name is cached there, else from makeProgram (then cached under the
    // name). Does nothing once there is a state, or when no program can be
    // made (nothing is cached then).
    void ensureProgram();

    GLProgramState* getGLProgramState() const { return _programState; }
    // The program of the state; null without a state.
    GLProgram* getProgram() const;
    // The program-cache name; null for filters that are never cached.
    const char* getShaderName() const { return _shaderName; }

protected:
    // The filter's program (autoreleased), or null. Base: null.
    virtual GLProgram* makeProgram();
    // Writes the filter's values into its program state. Base: nothing.
    // Called only with a program state present.
    virtual void applyUniforms(GLProgram* program);

    // initSprite's base behaviour: the uniforms, when there is a state.
    void writeUniforms();

    const char* _shaderName = nullptr;
    GLProgramState* _programState = nullptr;
};

// A filter driven by one float.
class SingleFloatParamFilter : public Filter {
public:
    // Stores the value and builds the program. Subclasses clamp or convert
    // it first.
    virtual void setParameter(float value);
    float getParameter() const { return _param; }

protected:
    float _param = 0.0f;
};

// ---- colour filters ----

// grey = dot(texel, weights); (grey, grey, grey, texel alpha) x vertex colour.
class GrayFilter : public Filter {
public:
    static GrayFilter* create();
    static GrayFilter* create(const Color4F& weights);
    static GrayFilter* create(float r, float g, float b, float a);
    GrayFilter();
    void setParameter(const Color4F& weights);
    void setParameter(float r, float g, float b, float a);
    const Color4F& getParameter() const { return _weights; }

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
    Color4F _weights{0.299f, 0.587f, 0.114f, 0.0f};
};

// Scales the red, green and blue channels.
class RGBFilter : public Filter {
public:
    static RGBFilter* create();
    static RGBFilter* create(float red, float green, float blue);
    RGBFilter();
    void setParameter(float red, float green, float blue);
    float getRed() const { return _red; }
    float getGreen() const { return _green; }
    float getBlue() const { return _blue; }

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
    float _red = 1.0f;
    float _green = 1.0f;
    float _blue = 1.0f;
};

// Adds the value to every colour channel; clamped to [-1, 1].
class BrightnessFilter : public SingleFloatParamFilter {
public:
    static BrightnessFilter* create();
    static BrightnessFilter* create(float brightness);
    BrightnessFilter();
    void setParameter(float brightness) override;

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
};

// Multiplies the colour by 2^value; clamped to [-10, 10].
class ExposureFilter : public SingleFloatParamFilter {
public:
    static ExposureFilter* create();
    static ExposureFilter* create(float exposure);
    ExposureFilter();
    void setParameter(float exposure) override;

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
};

// (c - 0.5) x value + 0.5; clamped to [0, 4], default 1.
class ContrastFilter : public SingleFloatParamFilter {
public:
    static ContrastFilter* create();
    static ContrastFilter* create(float contrast);
    ContrastFilter();
    void setParameter(float contrast) override;

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
};

// Mixes from the luminance grey to the colour; clamped to [0, 2], default 1.
class SaturationFilter : public SingleFloatParamFilter {
public:
    static SaturationFilter* create();
    static SaturationFilter* create(float saturation);
    SaturationFilter();
    void setParameter(float saturation) override;

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
};

// c^value; clamped to [0, 3], default 1.
class GammaFilter : public SingleFloatParamFilter {
public:
    static GammaFilter* create();
    static GammaFilter* create(float gamma);
    GammaFilter();
    void setParameter(float gamma) override;

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
};

// Rotates the hue in YIQ space. The setter takes degrees (the remainder of
// the division by 360, sign kept) and stores radians.
class HueFilter : public SingleFloatParamFilter {
public:
    static HueFilter* create();
    static HueFilter* create(float degrees);
    HueFilter();
    void setParameter(float degrees) override;

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
};

// Every channel c becomes (c - d) / (1 - d), d = y x slope + distance; both
// clamped to [-0.5, 0.5].
class HazeFilter : public Filter {
public:
    static HazeFilter* create();
    static HazeFilter* create(float hazeDistance, float slope);
    HazeFilter();
    void setParameter(float hazeDistance, float slope);
    float getHazeDistance() const { return _hazeDistance; }
    float getSlope() const { return _slope; }

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
    float _hazeDistance = 0.0f;
    float _slope = 0.0f;
};

// Sepia tone, alpha forced to 1 before the vertex colour. No uniforms.
class SepiaFilter : public Filter {
public:
    static SepiaFilter* create();
    // The value is not used; builds the program.
    static SepiaFilter* create(float unused);
    SepiaFilter();
    // Builds the program.
    void setParameter();

protected:
    GLProgram* makeProgram() override;
};

// ---- blur, sharpen and screen effects ----

// Carries the radius of the four blur classes; no program of its own.
class BlurBaseFilter : public SingleFloatParamFilter {
public:
    BlurBaseFilter();
    // Stores the radius unclamped and builds the program.
    void setParameter(float radius) override;
    float getRadius() const { return _radius; }

protected:
    void applyUniforms(GLProgram* program) override;
    float _radius = 0.1f;
};

// 15 samples along x, radius in texture-coordinate units.
class HBlurFilter : public BlurBaseFilter {
public:
    static HBlurFilter* create();
    static HBlurFilter* create(float radius);
    HBlurFilter();

protected:
    GLProgram* makeProgram() override;
};

// 15 samples along y.
class VBlurFilter : public BlurBaseFilter {
public:
    static VBlurFilter* create();
    static VBlurFilter* create(float radius);
    VBlurFilter();

protected:
    GLProgram* makeProgram() override;
};

// 9 samples along x, radius / resolution apart; applying sets the
// resolution to 1024.
class GaussianHBlurFilter : public BlurBaseFilter {
public:
    static GaussianHBlurFilter* create();
    static GaussianHBlurFilter* create(float radius);
    GaussianHBlurFilter();
    void initSprite(FilteredSprite* sprite) override;
    float getResolution() const { return _resolution; }

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
    float _resolution = 800.0f;
};

// 9 samples along y.
class GaussianVBlurFilter : public BlurBaseFilter {
public:
    static GaussianVBlurFilter* create();
    static GaussianVBlurFilter* create(float radius);
    GaussianVBlurFilter();
    void initSprite(FilteredSprite* sprite) override;
    float getResolution() const { return _resolution; }

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
    float _resolution = 800.0f;
};

// 9 samples towards and away from a centre (texture coordinates).
class ZoomBlurFilter : public Filter {
public:
    static ZoomBlurFilter* create();
    static ZoomBlurFilter* create(float blurSize, float centerX, float centerY);
    ZoomBlurFilter();
    void setParameter(float blurSize, float centerX, float centerY);
    float getBlurSize() const { return _blurSize; }
    float getCenterX() const { return _centerX; }
    float getCenterY() const { return _centerY; }

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
    float _blurSize = 1.0f;
    float _centerX = 0.5f;
    float _centerY = 0.5f;
};

// 9 samples along a direction; the step is derived from the sprite's width
// when applied (both components divided by the width).
class MotionBlurFilter : public Filter {
public:
    static MotionBlurFilter* create();
    static MotionBlurFilter* create(float blurSize, float blurAngle);
    MotionBlurFilter();
    // A negative size is 0. Builds nothing.
    void setParameter(float blurSize, float blurAngle);
    void initSprite(FilteredSprite* sprite) override;
    float getBlurSize() const { return _blurSize; }
    float getBlurAngle() const { return _blurAngle; }
    float getTexelStepX() const { return _texelStepX; }
    float getTexelStepY() const { return _texelStepY; }

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
    float _blurSize = 1.0f;
    float _blurAngle = 0.0f;
    float _texelStepX = 0.0f;
    float _texelStepY = 0.0f;
};

// Centre x (1 + 4s) minus the four neighbours x s. With a non-zero amount
// the neighbour distances are derived from the sprite's size when applied.
class SharpenFilter : public Filter {
public:
    static SharpenFilter* create();
    static SharpenFilter* create(float sharpness, int amount);
    static SharpenFilter* create(float sharpness, float widthFactor, float heightFactor);
    SharpenFilter();
    void setParameter(float sharpness, float widthFactor, float heightFactor);
    void setParameter(float sharpness, int amount);
    void initSprite(FilteredSprite* sprite) override;
    float getSharpness() const { return _sharpness; }
    float getWidthFactor() const { return _widthFactor; }
    float getHeightFactor() const { return _heightFactor; }
    int getAmount() const { return _amount; }

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
    float _sharpness = 0.0f;
    float _widthFactor = 0.0f;
    float _heightFactor = 0.0f;
    int _amount = 0;
};

// A vignette in window coordinates (fixed 480 x 320) followed by sepia;
// opaque output.
class DropShadowFilter : public Filter {
public:
    static DropShadowFilter* create();
    // The value is not used.
    static DropShadowFilter* create(float unused);
    DropShadowFilter();
    // No effect.
    void setParameter(float unused);
    void initSprite(FilteredSprite* sprite) override;
    float getResolutionWidth() const { return _resolutionWidth; }
    float getResolutionHeight() const { return _resolutionHeight; }

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
    float _resolutionWidth = 0.0f;
    float _resolutionHeight = 0.0f;
};

// Mixes the texture with a second sampler through a mask sampler; nothing
// sets the samplers.
class TestFilter : public Filter {
public:
    static TestFilter* create();
    // The value is not used.
    static TestFilter* create(float unused);
    TestFilter();
    // No effect.
    void setParameter(float unused);
    void initSprite(FilteredSprite* sprite) override;

protected:
    GLProgram* makeProgram() override;
    float _resolutionWidth = 0.0f;
    float _resolutionHeight = 0.0f;
};

// ---- custom and mask filters ----

// What a custom filter's parameter text holds: the members "vert", "frag"
// and "shaderName" that are strings, and every other member that is a
// number or an array of 2, 3 or 4 numbers, as a uniform of 1 to 4 floats,
// in document order. Members of other kinds are left out.
struct CustomFilterParameters {
    struct Uniform {
        std::string name;
        int count = 0; // 1 to 4
        float values[4] = {};
    };
    bool hasVert = false;
    bool hasFrag = false;
    bool hasShaderName = false;
    std::string vert;
    std::string frag;
    std::string shaderName;
    std::vector<Uniform> uniforms;

    // False, with `out` empty, when the text is not JSON or its top level
    // is no object.
    static bool parse(const std::string& text, CustomFilterParameters& out);
};

// Shaders and uniform values from one JSON object: "vert" and "frag" name
// the shader files ("vert" optional: the standard sprite vertex shader),
// "shaderName" the program-cache name (optional: not cached); the uniforms
// are written in document order when the filter is applied. The program is
// built once per filter; later texts change only the values.
class CustomFilter : public Filter {
public:
    static CustomFilter* create();
    static CustomFilter* create(const std::string& paramsJson);
    CustomFilter();
    // A text that does not parse, or whose top level is no object, leaves
    // no uniforms to write and changes nothing else.
    void setParameter(const std::string& paramsJson);
    const std::string& getVertFile() const { return _vertFile; }
    const std::string& getFragFile() const { return _fragFile; }

protected:
    GLProgram* makeProgram() override;
    void applyUniforms(GLProgram* program) override;
    std::string _vertFile;
    std::string _fragFile;
    std::string _cacheName;
    std::vector<CustomFilterParameters::Uniform> _uniforms;
};

// Composes a mask image and the sprite frame "helloworld.png" (every channel
// multiplied by the mask's alpha) into an off-screen target and, once the
// frame has drawn it, gives the sprite the result as its texture. No
// program. With isSpriteFrame false the mask name is a sprite-frame name,
// with true an image file.
class MaskFilter : public Filter {
public:
    static MaskFilter* create();
    static MaskFilter* create(const std::string& maskName);
    // Sets the flag true: the mask is then loaded as a file.
    static MaskFilter* createWithSpriteFrameName(const std::string& maskName);
    MaskFilter();
    void setParameter(const std::string& maskName);
    void setIsSpriteFrame(bool isSpriteFrame) { _isSpriteFrame = isSpriteFrame; }
    const std::string& getMaskName() const { return _maskName; }
    bool isSpriteFrame() const { return _isSpriteFrame; }
    // A missing mask or image leaves the sprite as it was.
    void initSprite(FilteredSprite* sprite) override;

protected:
    std::string _maskName;
    bool _isSpriteFrame = false;
};

} // namespace cc::extension
