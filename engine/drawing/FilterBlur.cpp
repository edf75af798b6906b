// Blur, sharpen and screen-effect filters: several samples per pixel, or
// window coordinates; some derive their values from the sprite's size.

#include "drawing/Filter.h"
#include "drawing/FilterShaders.h"
#include "drawing/FilterSupport.h"
#include "drawing/FilteredSprite.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/ccShaders.h"

#include <cmath>

namespace cc::extension {

using detail::newFilter;

namespace {

// 1 / size; for an empty size the plain division would give an infinite
// step, so it gives 0 (no step) instead.
double reciprocal(float size)
{
    // Computed in double, so callers round to float only once, after scaling: a width of 200 gives
    // 0.005, a width of 0 gives 0.
    return size != 0.0f ? 1.0 / double(size) : 0.0;
}

} // namespace

// ---- BlurBaseFilter and the four blurs ----

BlurBaseFilter::BlurBaseFilter() = default;

// The radius goes into _radius, not into the inherited _param, so getRadius is the getter that
// follows it. The program is built here because the initSprite used by the blurs only writes to a
// state that exists already.
void BlurBaseFilter::setParameter(float radius)
{
    _radius = radius;
    ensureProgram();
}

void BlurBaseFilter::applyUniforms(GLProgram*)
{
    // Written through the member, not the program argument. writeUniforms has checked that the
    // state is there; a direct call without one would dereference null.
    _programState->setUniformFloat("u_radius", _radius);
}

// Defines both factories of a blur class. The plain one does not call setParameter, so the radius
// keeps its default of 0.1; the other hands a null from newFilter back to the caller.
#define CORVID_BLUR_CREATE(Class)            \
    Class* Class::create()                   \
    {                                        \
        return newFilter<Class>();           \
    }                                        \
    Class* Class::create(float radius)       \
    {                                        \
        Class* f = newFilter<Class>();       \
        if (f)                               \
            f->setParameter(radius);         \
        return f;                            \
    }

CORVID_BLUR_CREATE(HBlurFilter)
CORVID_BLUR_CREATE(VBlurFilter)
CORVID_BLUR_CREATE(GaussianHBlurFilter)
CORVID_BLUR_CREATE(GaussianVBlurFilter)

#undef CORVID_BLUR_CREATE

HBlurFilter::HBlurFilter()
{
    // Only the pointer is kept, so the name has to outlive the filter, as a literal does. It must
    // also differ between filter classes: ensureProgram looks in the cache first and would
    // otherwise pick up the program of another class.
    _shaderName = "ccFilterShader_hblur";
}

GLProgram* HBlurFilter::makeProgram()
{
    // The horizontal and vertical blurs share one fragment shader; the vertex shader alone sets
    // the direction. A change to blur15_frag therefore affects both.
    return GLProgram::createWithByteArrays(filter_shaders::hblur_vert, filter_shaders::blur15_frag);
}

VBlurFilter::VBlurFilter()
{
    _shaderName = "ccFilterShader_vblur";
}

GLProgram* VBlurFilter::makeProgram()
{
    return GLProgram::createWithByteArrays(filter_shaders::vblur_vert, filter_shaders::blur15_frag);
}

GaussianHBlurFilter::GaussianHBlurFilter()
{
    _shaderName = "ccFilterShader_gaussian_hblur";
}

void GaussianHBlurFilter::initSprite(FilteredSprite* sprite)
{
    if (!sprite)
        return;
    // Fixed whatever the sprite's size; until the first apply getResolution still returns 800.
    // With samples radius / resolution apart, a radius of 2 gives a step of 2 / 1024, about
    // 0.00195 in texture coordinates. It must be set before writeUniforms, which sends it.
    _resolution = 1024.0f;
    writeUniforms();
}

GLProgram* GaussianHBlurFilter::makeProgram()
{
    // Unlike the 15-sample pair, the two Gaussian blurs share the vertex shader and differ in the
    // fragment shader.
    return GLProgram::createWithByteArrays(shaders::positionTextureColor_noMVP_vert,
                                           filter_shaders::gaussianHBlur_frag);
}

void GaussianHBlurFilter::applyUniforms(GLProgram* program)
{
    // This override replaces the base version, so the base has to be called explicitly or u_radius
    // would not be written.
    BlurBaseFilter::applyUniforms(program);
    _programState->setUniformFloat("u_resolution", _resolution);
}

GaussianVBlurFilter::GaussianVBlurFilter()
{
    _shaderName = "ccFilterShader_gaussian_vblur";
}

void GaussianVBlurFilter::initSprite(FilteredSprite* sprite)
{
    if (!sprite)
        return;
    _resolution = 1024.0f;
    writeUniforms();
}

GLProgram* GaussianVBlurFilter::makeProgram()
{
    return GLProgram::createWithByteArrays(shaders::positionTextureColor_noMVP_vert,
                                           filter_shaders::gaussianVBlur_frag);
}

void GaussianVBlurFilter::applyUniforms(GLProgram* program)
{
    BlurBaseFilter::applyUniforms(program);
    _programState->setUniformFloat("u_resolution", _resolution);
}

// ---- ZoomBlurFilter ----

ZoomBlurFilter::ZoomBlurFilter()
{
    _shaderName = "ccFilterShader_zoom_blur";
}

ZoomBlurFilter* ZoomBlurFilter::create()
{
    return newFilter<ZoomBlurFilter>();
}

ZoomBlurFilter* ZoomBlurFilter::create(float blurSize, float centerX, float centerY)
{
    ZoomBlurFilter* f = newFilter<ZoomBlurFilter>();
    if (f)
        f->setParameter(blurSize, centerX, centerY);
    return f;
}

void ZoomBlurFilter::setParameter(float blurSize, float centerX, float centerY)
{
    _blurSize = blurSize;
    _centerX = centerX;
    _centerY = centerY;
    // Needed before the filter is applied, since the inherited initSprite writes values but does
    // not build.
    ensureProgram();
}

GLProgram* ZoomBlurFilter::makeProgram()
{
    return GLProgram::createWithByteArrays(shaders::positionTextureColor_noMVP_vert, filter_shaders::zoomBlur_frag);
}

void ZoomBlurFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformFloat("u_blurSize", _blurSize);
    _programState->setUniformVec2("u_blurCenter", Vec2(_centerX, _centerY));
}

// ---- MotionBlurFilter ----

MotionBlurFilter::MotionBlurFilter()
{
    _shaderName = "ccFilterShader_motion_blur";
}

MotionBlurFilter* MotionBlurFilter::create()
{
    return newFilter<MotionBlurFilter>();
}

MotionBlurFilter* MotionBlurFilter::create(float blurSize, float blurAngle)
{
    MotionBlurFilter* f = newFilter<MotionBlurFilter>();
    if (f)
        f->setParameter(blurSize, blurAngle);
    return f;
}

void MotionBlurFilter::setParameter(float blurSize, float blurAngle)
{
    // A negative size becomes 0, which makes both step components 0 when the filter is applied;
    // the angle is kept in degrees as given.
    _blurSize = blurSize < 0.0f ? 0.0f : blurSize;
    _blurAngle = blurAngle;
}

// The step depends on the sprite, so it is worked out anew at each apply and the program is built
// here instead of in the setter. Applying the filter to a sprite of another width replaces the
// stored step.
void MotionBlurFilter::initSprite(FilteredSprite* sprite)
{
    if (!sprite)
        return;
    // Both components are divided by the width.
    const double perWidth = reciprocal(sprite->getContentSize().width);
    // Degrees to radians. A size of 2 at 30 degrees on a sprite 100 wide gives a step of about
    // (0.0173, 0.01); at width 0 the step is (0, 0).
    const double angle = double(_blurAngle) * M_PI / 180.0;
    _texelStepX = float(double(_blurSize) * std::cos(angle) * perWidth);
    _texelStepY = float(double(_blurSize) * std::sin(angle) * perWidth);
    ensureProgram();
    writeUniforms();
}

GLProgram* MotionBlurFilter::makeProgram()
{
    return GLProgram::createWithByteArrays(filter_shaders::motionBlur_vert, filter_shaders::motionBlur_frag);
}

void MotionBlurFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformVec2("u_directionalTexelStep", Vec2(_texelStepX, _texelStepY));
}

// ---- SharpenFilter ----

SharpenFilter::SharpenFilter()
{
    _shaderName = "ccFilterShader_sharpen";
}

SharpenFilter* SharpenFilter::create()
{
    return newFilter<SharpenFilter>();
}

SharpenFilter* SharpenFilter::create(float sharpness, int amount)
{
    SharpenFilter* f = newFilter<SharpenFilter>();
    if (f)
        f->setParameter(sharpness, amount);
    return f;
}

SharpenFilter* SharpenFilter::create(float sharpness, float widthFactor, float heightFactor)
{
    SharpenFilter* f = newFilter<SharpenFilter>();
    if (f)
        f->setParameter(sharpness, widthFactor, heightFactor);
    return f;
}

// Leaves _amount as it is. The factors given here reach the shader only while _amount is 0,
// because initSprite otherwise derives its own.
void SharpenFilter::setParameter(float sharpness, float widthFactor, float heightFactor)
{
    _sharpness = sharpness;
    _widthFactor = widthFactor;
    _heightFactor = heightFactor;
}

void SharpenFilter::setParameter(float sharpness, int amount)
{
    _sharpness = sharpness;
    _amount = amount;
}

void SharpenFilter::initSprite(FilteredSprite* sprite)
{
    if (!sprite)
        return;
    // An amount of 2 on a 100 x 50 sprite gives factors 0.02 and 0.04, replacing the stored ones.
    // With amount 0 the stored factors are used unchanged. A zero width or height gives a factor
    // of 0 for that axis.
    if (_amount != 0) {
        const Size& size = sprite->getContentSize();
        _widthFactor = float(reciprocal(size.width) * _amount);
        _heightFactor = float(reciprocal(size.height) * _amount);
    }
    // The order matters: the factors are ready and the state exists before the values are written.
    // If the build fails, writeUniforms finds no state and skips the write.
    ensureProgram();
    writeUniforms();
}

GLProgram* SharpenFilter::makeProgram()
{
    return GLProgram::createWithByteArrays(filter_shaders::sharpen_vert, filter_shaders::sharpen_frag);
}

void SharpenFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformFloat("u_sharpness", _sharpness);
    _programState->setUniformFloat("u_widthFactor", _widthFactor);
    _programState->setUniformFloat("u_heightFactor", _heightFactor);
}

// ---- DropShadowFilter ----

DropShadowFilter::DropShadowFilter()
{
    _shaderName = "ccFilterShader_drop_shadow";
}

DropShadowFilter* DropShadowFilter::create()
{
    return newFilter<DropShadowFilter>();
}

DropShadowFilter* DropShadowFilter::create(float)
{
    return newFilter<DropShadowFilter>();
}

void DropShadowFilter::setParameter(float) {}

void DropShadowFilter::initSprite(FilteredSprite* sprite)
{
    if (!sprite)
        return;
    // The vignette is laid out for a fixed 480 x 320 window.
    _resolutionWidth = 480.0f;
    // Both sizes stay 0 until the first apply, so they have to be set before writeUniforms sends
    // them to u_resolution.
    _resolutionHeight = 320.0f;
    ensureProgram();
    writeUniforms();
}

GLProgram* DropShadowFilter::makeProgram()
{
    return GLProgram::createWithByteArrays(shaders::positionTextureColor_vert, filter_shaders::dropShadow_frag);
}

void DropShadowFilter::applyUniforms(GLProgram*)
{
    _programState->setUniformVec2("u_resolution", Vec2(_resolutionWidth, _resolutionHeight));
}

// ---- TestFilter ----

TestFilter::TestFilter()
{
    _shaderName = "ccFilterShader_test";
}

TestFilter* TestFilter::create()
{
    return newFilter<TestFilter>();
}

TestFilter* TestFilter::create(float)
{
    return newFilter<TestFilter>();
}

void TestFilter::setParameter(float) {}

// Builds the program but writes no uniforms: this class does not override applyUniforms, so the
// two sizes stay in the object and do not reach the shader.
void TestFilter::initSprite(FilteredSprite* sprite)
{
    if (!sprite)
        return;
    _resolutionWidth = 480.0f;
    _resolutionHeight = 320.0f;
    ensureProgram();
}

GLProgram* TestFilter::makeProgram()
{
    return GLProgram::createWithByteArrays(shaders::positionTextureColor_vert, filter_shaders::test_frag);
}

} // namespace cc::extension
