#pragma once
// GLSL ES 1.00 sources of the built-in filters. The program puts the
// engine header (precision line and the CC_ built-in uniforms) in front.
// The colour and screen filters use the sprite vertex shaders of the
// renderer (positionTextureColor_noMVP_vert, or positionTextureColor_vert
// for sepia, drop shadow and the test filter); the 15-sample blurs, the
// motion blur and the sharpen filter have vertex shaders of their own.

namespace cc::extension::filter_shaders {

extern const char* const gray_frag;
extern const char* const rgb_frag;
extern const char* const brightness_frag;
extern const char* const exposure_frag;
extern const char* const contrast_frag;
extern const char* const saturation_frag;
extern const char* const gamma_frag;
extern const char* const hue_frag;
extern const char* const haze_frag;
extern const char* const sepia_frag;

extern const char* const hblur_vert;
extern const char* const vblur_vert;
extern const char* const blur15_frag;
extern const char* const gaussianHBlur_frag;
extern const char* const gaussianVBlur_frag;
extern const char* const zoomBlur_frag;
extern const char* const motionBlur_vert;
extern const char* const motionBlur_frag;
extern const char* const sharpen_vert;
extern const char* const sharpen_frag;
extern const char* const dropShadow_frag;
extern const char* const test_frag;

} // namespace cc::extension::filter_shaders
