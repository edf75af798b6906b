// The colour filters: each pixel changed on its own.

#include "drawing/Filter.h"
#include "drawing/FilterShaders.h"
#include "drawing/FilterSupport.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/ccShaders.h"

#include <cmath>

namespace cc::extension {

using detail::clampParam;
using detail::newFilter;

namespace {

// Joins a fragment shader to the cocos2d-x noMVP vertex shader, which applies the projection
// matrix alone because sprites hand over vertices already transformed on the CPU. The fragment
// source can rely on two varyings from it, v_texCoord and v_fragmentColor, and has to declare them
// under exactly those names.
GLProgram* spriteProgram(const char* fragment)
{
    return GLProgram::createWithByteArrays(shaders::positionTextureColor_noMVP_vert, fragment);
}

} // namespace

// ---- GrayFilter ----

GrayFilter::GrayFilter()
{
    _shaderName = "ccFilterShader_gray";
}

// Calls ensureProgram itself, so the weights set at construction are enough to use the filter.
// RGBFilter::create() differs: there the call comes with setParameter.
GrayFilter* GrayFilter::create()
{
    GrayFilter* f = newFilter<GrayFilter>();
    if (f)
        f->ensureProgram();
    return f;
}

GrayFilter* GrayFilter::create(const Color4F& weights)
{
    GrayFilter* f = newFilter<GrayFilter>();
    if (f)
        f->setParameter(weights);
    return f;
}

GrayFilter* GrayFilter::create(float r, float g, float b, float a)
{
    GrayFilter* f = newFilter<GrayFilter>();
    if (f)
        f->setParameter(r, g, b, a);
    return f;
}

void GrayFilter::setParameter(const Color4F& weights)
{
    setParameter(weights.r, weights.g, weights.b, weights.a);
}

// The weights are neither clamped nor normalised. Weights (0.3, 0.6, 0.1, 0) turn the texel (1,
// 0.5, 0, 1) into grey 0.3 + 0.3 = 0.6. The fourth weight multiplies the texel's alpha, so on an
// opaque pixel it adds a constant to the grey.
void GrayFilter::setParameter(float r, float g, float b, float a)
{
    _weights = Color4F(r, g, b, a);
    ensureProgram();
}

GLProgram* GrayFilter::makeProgram()
{
    return spriteProgram(filter_shaders::gray_frag);
}

void GrayFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformVec4("u_grayParam", Vec4(_weights.r, _weights.g, _weights.b, _weights.a));
}

// ---- RGBFilter ----

RGBFilter::RGBFilter()
{
    _shaderName = "ccFilterShader_rgb";
}

RGBFilter* RGBFilter::create()
{
    return newFilter<RGBFilter>();
}

RGBFilter* RGBFilter::create(float red, float green, float blue)
{
    RGBFilter* f = newFilter<RGBFilter>();
    if (f)
        f->setParameter(red, green, blue);
    return f;
}

// The three values are plain factors with no clamp: 1 keeps a channel, 0 removes it, and 2 turns
// 0.3 into 0.6. They are stored before ensureProgram so that applyUniforms, which reads the
// fields, finds the new values from then on.
void RGBFilter::setParameter(float red, float green, float blue)
{
    _red = red;
    _green = green;
    _blue = blue;
    ensureProgram();
}

GLProgram* RGBFilter::makeProgram()
{
    return spriteProgram(filter_shaders::rgb_frag);
}

void RGBFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformFloat("u_redAdj", _red);
    _programState->setUniformFloat("u_greenAdj", _green);
    _programState->setUniformFloat("u_blueAdj", _blue);
}

// ---- the single-float colour filters ----

// create (), create (value) and the program of one single-float class.
#define CORVID_SINGLE_FLOAT_FILTER(Class, fragment)      \
    Class* Class::create()                               \
    {                                                    \
        return newFilter<Class>();                       \
    }                                                    \
    Class* Class::create(float value)                    \
    {                                                    \
        Class* f = newFilter<Class>();                   \
        if (f)                                           \
            f->setParameter(value);                      \
        return f;                                        \
    }                                                    \
    GLProgram* Class::makeProgram()                      \
    {                                                    \
        return spriteProgram(filter_shaders::fragment);  \
    }

// In create(value) the call f->setParameter(value) is looked up in Class first, so it reaches the
// version defined below for that class, and the initial value gets the same clamping or conversion
// as a later one.
CORVID_SINGLE_FLOAT_FILTER(BrightnessFilter, brightness_frag)
CORVID_SINGLE_FLOAT_FILTER(ExposureFilter, exposure_frag)
CORVID_SINGLE_FLOAT_FILTER(ContrastFilter, contrast_frag)
CORVID_SINGLE_FLOAT_FILTER(SaturationFilter, saturation_frag)
CORVID_SINGLE_FLOAT_FILTER(GammaFilter, gamma_frag)
CORVID_SINGLE_FLOAT_FILTER(HueFilter, hue_frag)

#undef CORVID_SINGLE_FLOAT_FILTER

BrightnessFilter::BrightnessFilter()
{
    _shaderName = "ccFilterShader_brightness";
}

// The value is an offset added to red, green and blue, so the limits already span the full range:
// 1 takes black to white and -1 takes white to black.
void BrightnessFilter::setParameter(float brightness)
{
    SingleFloatParamFilter::setParameter(clampParam(brightness, -1.0f, 1.0f));
}

void BrightnessFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformFloat("u_brightness", _param);
}

ExposureFilter::ExposureFilter()
{
    _shaderName = "ccFilterShader_exposure";
}

// The value counts stops: the shader multiplies by 2 to this power, so the limits mean factors
// from 1/1024 to 1024.
void ExposureFilter::setParameter(float exposure)
{
    SingleFloatParamFilter::setParameter(clampParam(exposure, -10.0f, 10.0f));
}

void ExposureFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformFloat("u_exposure", _param);
}

ContrastFilter::ContrastFilter()
{
    _shaderName = "ccFilterShader_contrast";
    // 1 is the neutral contrast, as (c - 0.5) * 1 + 0.5 gives c back. Starting from 0 would
    // flatten the picture to mid grey.
    _param = 1.0f;
}

void ContrastFilter::setParameter(float contrast)
{
    SingleFloatParamFilter::setParameter(clampParam(contrast, 0.0f, 4.0f));
}

void ContrastFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformFloat("u_contrast", _param);
}

SaturationFilter::SaturationFilter()
{
    _shaderName = "ccFilterShader_saturation";
    // At 1 the shader's mix returns the texel's own colour; at 0 it would start out as greyscale.
    _param = 1.0f;
}

void SaturationFilter::setParameter(float saturation)
{
    SingleFloatParamFilter::setParameter(clampParam(saturation, 0.0f, 2.0f));
}

void SaturationFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformFloat("u_saturation", _param);
}

GammaFilter::GammaFilter()
{
    _shaderName = "ccFilterShader_gamma";
    // An exponent of 1 leaves the colours as they are.
    _param = 1.0f;
}

void GammaFilter::setParameter(float gamma)
{
    SingleFloatParamFilter::setParameter(clampParam(gamma, 0.0f, 3.0f));
}

void GammaFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformFloat("u_gamma", _param);
}

HueFilter::HueFilter()
{
    _shaderName = "ccFilterShader_hue";
}

// Wraps rather than clamps, since a full turn changes nothing: 450 becomes 90 and is stored as
// about 1.571. _param therefore holds radians, within one turn either way, and not the degrees
// passed in.
void HueFilter::setParameter(float degrees)
{
    // The remainder keeps the sign of the value: -90 is -pi / 2.
    const double radians = std::fmod(double(degrees), 360.0) * M_PI / 180.0;
    SingleFloatParamFilter::setParameter(float(radians));
}

void HueFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformFloat("u_hueAdjust", _param);
}

// ---- HazeFilter ----

HazeFilter::HazeFilter()
{
    _shaderName = "ccFilterShader_haze";
}

HazeFilter* HazeFilter::create()
{
    return newFilter<HazeFilter>();
}

HazeFilter* HazeFilter::create(float hazeDistance, float slope)
{
    HazeFilter* f = newFilter<HazeFilter>();
    if (f)
        f->setParameter(hazeDistance, slope);
    return f;
}

// Each value is limited on its own. The shader adds them up as d = y * slope + hazeDistance, so
// hazeDistance acts evenly over the picture while slope makes the effect vary along the texture's
// y axis.
void HazeFilter::setParameter(float hazeDistance, float slope)
{
    _hazeDistance = clampParam(hazeDistance, -0.5f, 0.5f);
    _slope = clampParam(slope, -0.5f, 0.5f);
    ensureProgram();
}

GLProgram* HazeFilter::makeProgram()
{
    return spriteProgram(filter_shaders::haze_frag);
}

void HazeFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformFloat("u_hazeDistance", _hazeDistance);
    _programState->setUniformFloat("u_slope", _slope);
}

// ---- SepiaFilter ----

SepiaFilter::SepiaFilter()
{
    _shaderName = "ccFilterShader_sepia";
}

SepiaFilter* SepiaFilter::create()
{
    return newFilter<SepiaFilter>();
}

// The argument is ignored, as the sepia shader has no uniform to receive it. What sets this
// overload apart from create() is the call to ensureProgram.
SepiaFilter* SepiaFilter::create(float)
{
    SepiaFilter* f = newFilter<SepiaFilter>();
    if (f)
        f->ensureProgram();
    return f;
}

void SepiaFilter::setParameter()
{
    ensureProgram();
}

// Built directly instead of through spriteProgram, because it takes the vertex shader that applies
// the whole model-view-projection matrix.
GLProgram* SepiaFilter::makeProgram()
{
    return GLProgram::createWithByteArrays(shaders::positionTextureColor_vert, filter_shaders::sepia_frag);
}

} // namespace cc::extension
