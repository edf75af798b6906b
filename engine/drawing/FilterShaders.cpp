/*
 * Holds the GLSL sources of the filters as C strings, which code such as the colour filters'
 * makeProgram methods passes to GLProgram::createWithByteArrays. The uniform names are a contract
 * with applyUniforms, which sets them by string, so both sides must be renamed together. A
 * fragment shader must likewise declare the varyings its vertex shader writes; those without a
 * vertex shader here rely on v_texCoord and v_fragmentColor from the engine's stock ones.
 * CC_Texture0, CC_PMatrix and CC_MVPMatrix are not declared in the sources because cocos2d-x puts
 * their declarations in front when it compiles them. Only gray, sepia and the two gaussian blurs
 * multiply by the vertex colour.
 */
#include "drawing/FilterShaders.h"

namespace cc::extension::filter_shaders {

// ---- colour filters ----

const char* const gray_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_grayParam;

void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    float grey = dot(texColor.rgba, u_grayParam);
    gl_FragColor = vec4(grey, grey, grey, texColor.a) * v_fragmentColor;
}
)";

// Scales the channels independently and passes alpha through. A product above 1, such as 0.6 * 2 =
// 1.2, is cut to 1 when it is written to an ordinary 8-bit target.
const char* const rgb_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_redAdj;
uniform float u_greenAdj;
uniform float u_blueAdj;

void main()
{
    vec4 textureColor = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4(textureColor.r * u_redAdj, textureColor.g * u_greenAdj, textureColor.b * u_blueAdj, textureColor.a);
}
)";

// Adds the same offset to all three channels, so differences between them survive until one
// reaches a limit: with 0.25, a channel of 0.5 becomes 0.75, while 0.9 becomes 1.15 and is stored
// as 1 in an 8-bit target.
const char* const brightness_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_brightness;

void main()
{
    vec4 textureColor = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4((textureColor.rgb + vec3(u_brightness)), textureColor.w);
}
)";

// Multiplies by a power of two, so each whole step doubles or halves the light: 1 turns 0.3 into
// 0.6, -1 turns it into 0.15, and 0 changes nothing. Black stays black at every setting, unlike
// with brightness_frag. On ES the coordinate has its own mediump qualifier, which keeps it from
// taking the highp default.
const char* const exposure_frag = R"(
#ifdef GL_ES
precision highp float;
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
uniform float u_exposure;

void main()
{
    vec4 textureColor = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4(textureColor.rgb * pow(2.0, u_exposure), textureColor.w);
}
)";

// Stretches each channel's distance from mid grey, so 0.5 is the one value that stays put. With a
// contrast of 2, 0.6 becomes 0.1 * 2 + 0.5 = 0.7 and 0.4 becomes 0.3; with 0, everything lands on
// 0.5.
const char* const contrast_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_contrast;

void main()
{
    vec4 textureColor = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4(((textureColor.rgb - vec3(0.5)) * u_contrast + vec3(0.5)), textureColor.w);
}
)";

// Blends between the pixel's luminance and its own colour; above 1 the mix extrapolates away from
// grey. Pure red has luminance 0.2125, so 0 gives that grey, 1 gives red back, and 2 gives
// (1.7875, -0.2125, -0.2125) before the target clamps it. The weights add up to 1, which keeps
// greys unchanged at any setting. On ES the coordinate is highp because lowp, with steps of about
// 1/256, is too coarse to address a larger texture.
const char* const saturation_frag = R"(
#ifdef GL_ES
precision lowp float;
varying highp vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
uniform float u_saturation;

const vec3 luminanceWeighting = vec3(0.2125, 0.7154, 0.0721);

void main()
{
    vec4 textureColor = texture2D(CC_Texture0, v_texCoord);
    float luminance = dot(textureColor.rgb, luminanceWeighting);
    vec3 greyScaleColor = vec3(luminance);
    gl_FragColor = vec4(mix(greyScaleColor, textureColor.rgb, u_saturation), textureColor.w);
}
)";

// Raises each channel to the power u_gamma. For a positive exponent 0 and 1 stay fixed and only
// the tones between them move: 2 darkens 0.5 to 0.25, while 0.5 brightens 0.25 to 0.5. Alpha is
// left out of the power.
const char* const gamma_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_gamma;

void main()
{
    vec4 textureColor = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4(pow(textureColor.rgb, vec3(u_gamma)), textureColor.w);
}
)";

const char* const hue_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_hueAdjust;

const vec4 kRGBToYPrime = vec4(0.299, 0.587, 0.114, 0.0);
const vec4 kRGBToI = vec4(0.595716, -0.274453, -0.321263, 0.0);
const vec4 kRGBToQ = vec4(0.211456, -0.522591, 0.31135, 0.0);
const vec4 kYIQToR = vec4(1.0, 0.9563, 0.6210, 0.0);
const vec4 kYIQToG = vec4(1.0, -0.2721, -0.6474, 0.0);
const vec4 kYIQToB = vec4(1.0, -1.1070, 1.7046, 0.0);

void main()
{
    vec4 color = texture2D(CC_Texture0, v_texCoord);
    float YPrime = dot(color, kRGBToYPrime);
    float I = dot(color, kRGBToI);
    float Q = dot(color, kRGBToQ);
    float hue = atan(Q, I);
    float chroma = sqrt(I * I + Q * Q);
    hue += (-u_hueAdjust);
    Q = chroma * sin(hue);
    I = chroma * cos(hue);
    vec4 yIQ = vec4(YPrime, I, Q, 0.0);
    color.r = dot(yIQ, kYIQToR);
    color.g = dot(yIQ, kYIQToG);
    color.b = dot(yIQ, kYIQToB);
    gl_FragColor = color;
}
)";

// Removes a white veil of strength d from the texel: subtracting d and dividing by 1 - d keeps
// white at 1 and pushes darker values down. With d = 0.2, a channel of 0.6 becomes 0.4 / 0.8 =
// 0.5. A negative d adds haze instead: with -0.25, 0.5 becomes 0.75 / 1.25 = 0.6. Alpha goes
// through the same formula, under which an alpha of 1 stays 1. The lowp qualifier on
// u_hazeDistance suffices because HazeFilter keeps the value within 0.5 of zero.
const char* const haze_frag = R"(
#ifdef GL_ES
precision mediump float;
uniform lowp float u_hazeDistance;
uniform highp float u_slope;
#else
uniform float u_hazeDistance;
uniform float u_slope;
#endif
varying vec2 v_texCoord;

void main()
{
#ifdef GL_ES
    highp vec4 color = vec4(1.0);
    highp float d = v_texCoord.y * u_slope + u_hazeDistance;
    highp vec4 c = texture2D(CC_Texture0, v_texCoord);
#else
    vec4 color = vec4(1.0);
    float d = v_texCoord.y * u_slope + u_hazeDistance;
    vec4 c = texture2D(CC_Texture0, v_texCoord);
#endif
    c = (c - d * color) / (1.0 - d);
    gl_FragColor = c;
}
)";

// The tone is a grey scaled by (1.2, 1.0, 0.8), so a grey of 0.5 gives (0.6, 0.5, 0.4). Only three
// quarters of it go into the result; the remaining quarter is the texel's own colour, so strong
// hues still show through.
const char* const sepia_frag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    float grey = dot(texColor.rgb, vec3(0.299, 0.587, 0.144));
    vec3 sepiaColor = vec3(grey) * vec3(1.2, 1.0, 0.8);
    gl_FragColor = vec4(mix(texColor.rgb, sepiaColor, 0.75), 1.0) * v_fragmentColor;
}
)";

// ---- blurs, sharpen, screen effects ----

// 14 extra coordinates, r / 7 apart, from tc - r to tc + r along one axis.
#define CORVID_BLUR15_VERT(AXIS)                                                  \
    "attribute vec4 a_position;\n"                                                \
    "attribute vec2 a_texCoord;\n"                                                \
    "attribute vec4 a_color;\n"                                                   \
    "uniform float u_radius;\n"                                                   \
    "#ifdef GL_ES\n"                                                              \
    "varying lowp vec4 v_fragmentColor;\n"                                        \
    "varying mediump vec2 v_texCoord;\n"                                          \
    "varying mediump vec2 v_blurTexCoords[14];\n"                                 \
    "#else\n"                                                                     \
    "varying vec4 v_fragmentColor;\n"                                             \
    "varying vec2 v_texCoord;\n"                                                  \
    "varying vec2 v_blurTexCoords[14];\n"                                         \
    "#endif\n"                                                                    \
    "void main()\n"                                                               \
    "{\n"                                                                         \
    "    gl_Position = CC_MVPMatrix * a_position;\n"                              \
    "    v_fragmentColor = a_color;\n"                                            \
    "    v_texCoord = a_texCoord;\n"                                              \
    "    float step = u_radius / 7.0;\n"                                          \
    "    for (int i = 0; i < 7; ++i) {\n"                                         \
    "        vec2 c = " AXIS " * (step * float(7 - i));\n"                        \
    "        v_blurTexCoords[i] = v_texCoord - c;\n"                              \
    "        v_blurTexCoords[13 - i] = v_texCoord + c;\n"                         \
    "    }\n"                                                                     \
    "}\n"

// The axis is a string literal spliced into the source by concatenation, and the explicit newlines
// in the macro are needed because a GLSL directive must stand on its own line. u_radius is in
// texture coordinates: 0.07 gives steps of 0.01, with index 0 at tc - 0.07, index 6 at tc - 0.01,
// index 7 at tc + 0.01 and index 13 at tc + 0.07. blur15_frag depends on this order.
const char* const hblur_vert = CORVID_BLUR15_VERT("vec2(1.0, 0.0)");
// The same shader along y. A Gaussian blur can be split by axis, so a horizontal pass followed by
// this one on its result gives a two-dimensional blur from 15 + 15 samples per pixel instead of
// 225.
const char* const vblur_vert = CORVID_BLUR15_VERT("vec2(0.0, 1.0)");

#undef CORVID_BLUR15_VERT

// Works with either vertex shader above, as the direction is already contained in the coordinates.
// Indices i and 13 - i lie at equal distances on opposite sides and so must carry equal weights,
// or the picture would shift. The 15 weights add up to 1, which keeps the brightness of even
// areas; changing one means rebalancing the others.
const char* const blur15_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
varying vec2 v_blurTexCoords[14];

void main()
{
    gl_FragColor = vec4(0.0);
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[0]) * 0.0044299121055113265;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[1]) * 0.00895781211794;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[2]) * 0.0215963866053;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[3]) * 0.0443683338718;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[4]) * 0.0776744219933;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[5]) * 0.115876621105;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[6]) * 0.147308056121;
    gl_FragColor += texture2D(CC_Texture0, v_texCoord) * 0.159576912161;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[7]) * 0.147308056121;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[8]) * 0.115876621105;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[9]) * 0.0776744219933;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[10]) * 0.0443683338718;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[11]) * 0.0215963866053;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[12]) * 0.00895781211794;
    gl_FragColor += texture2D(CC_Texture0, v_blurTexCoords[13]) * 0.0044299121055113265;
}
)";

// One step is u_radius / u_resolution in texture coordinates, and the outermost samples lie four
// steps away. A radius of 2 with a resolution of 200 gives steps of 0.01 and a reach of 0.04, or 8
// pixels, so the visible spread is four times the radius. u_resolution must not be 0. Unlike the
// 15-sample blur, the coordinates are worked out per pixel, so no special vertex shader is needed.
#define CORVID_GAUSSIAN9_FRAG(AXIS)                                                        \
    "#ifdef GL_ES\n"                                                                       \
    "precision mediump float;\n"                                                           \
    "#endif\n"                                                                             \
    "varying vec4 v_fragmentColor;\n"                                                      \
    "varying vec2 v_texCoord;\n"                                                           \
    "uniform float u_radius;\n"                                                            \
    "uniform float u_resolution;\n"                                                        \
    "void main()\n"                                                                        \
    "{\n"                                                                                  \
    "    float blur = u_radius / u_resolution;\n"                                          \
    "    vec2 d = " AXIS " * blur;\n"                                                      \
    "    vec4 sum = vec4(0.0);\n"                                                          \
    "    sum += texture2D(CC_Texture0, v_texCoord - 4.0 * d) * 0.05;\n"                   \
    "    sum += texture2D(CC_Texture0, v_texCoord - 3.0 * d) * 0.09;\n"                   \
    "    sum += texture2D(CC_Texture0, v_texCoord - 2.0 * d) * 0.12;\n"                   \
    "    sum += texture2D(CC_Texture0, v_texCoord - 1.0 * d) * 0.15;\n"                   \
    "    sum += texture2D(CC_Texture0, v_texCoord) * 0.16;\n"                             \
    "    sum += texture2D(CC_Texture0, v_texCoord + 1.0 * d) * 0.15;\n"                   \
    "    sum += texture2D(CC_Texture0, v_texCoord + 2.0 * d) * 0.12;\n"                   \
    "    sum += texture2D(CC_Texture0, v_texCoord + 3.0 * d) * 0.09;\n"                   \
    "    sum += texture2D(CC_Texture0, v_texCoord + 4.0 * d) * 0.05;\n"                   \
    "    gl_FragColor = v_fragmentColor * sum;\n"                                          \
    "}\n"

// The radius counts pixels only if u_resolution is the extent along the same axis, which here is
// the width.
const char* const gaussianHBlur_frag = CORVID_GAUSSIAN9_FRAG("vec2(1.0, 0.0)");
// Here u_resolution has to be the height for the radius to count pixels. On a picture that is not
// square, reusing the horizontal pass's value would make the blur uneven.
const char* const gaussianVBlur_frag = CORVID_GAUSSIAN9_FRAG("vec2(0.0, 1.0)");

#undef CORVID_GAUSSIAN9_FRAG

// Samples along the line through the pixel and u_blurCenter, four steps each way. The step is
// proportional to the distance from the centre, so the centre stays sharp and the edges smear
// most. With the centre at 0.5 and a size of 1, a pixel at x = 0.1 steps by 0.004 and reaches
// 0.016 to either side. The weights add up to 1, and a size of 0 gives the picture back because
// all nine samples coincide.
const char* const zoomBlur_frag = R"(
#ifdef GL_ES
precision highp float;
#endif
varying vec2 v_texCoord;
uniform float u_blurSize;
uniform vec2 u_blurCenter;

void main()
{
    vec2 samplingOffset = 1.0 / 100.0 * (u_blurCenter - v_texCoord) * u_blurSize;
    vec4 fragmentColor = texture2D(CC_Texture0, v_texCoord) * 0.18;
    fragmentColor += texture2D(CC_Texture0, v_texCoord + samplingOffset) * 0.15;
    fragmentColor += texture2D(CC_Texture0, v_texCoord + (2.0 * samplingOffset)) * 0.12;
    fragmentColor += texture2D(CC_Texture0, v_texCoord + (3.0 * samplingOffset)) * 0.09;
    fragmentColor += texture2D(CC_Texture0, v_texCoord + (4.0 * samplingOffset)) * 0.05;
    fragmentColor += texture2D(CC_Texture0, v_texCoord - samplingOffset) * 0.15;
    fragmentColor += texture2D(CC_Texture0, v_texCoord - (2.0 * samplingOffset)) * 0.12;
    fragmentColor += texture2D(CC_Texture0, v_texCoord - (3.0 * samplingOffset)) * 0.09;
    fragmentColor += texture2D(CC_Texture0, v_texCoord - (4.0 * samplingOffset)) * 0.05;
    gl_FragColor = fragmentColor;
}
)";

// Computes the nine sample positions per vertex; they are linear in a_texCoord, so interpolation
// gives each pixel the right ones and the fragment shader needs no arithmetic for them. The step
// vector sets both direction and length: (0.002, 0) samples horizontally out to 0.008 on each
// side. Only the projection matrix is applied, so a_position must already include the model and
// view transforms.
const char* const motionBlur_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform vec2 u_directionalTexelStep;

varying vec2 v_texCoord;
varying vec2 v_oneStepBackTextureCoordinate;
varying vec2 v_twoStepsBackTextureCoordinate;
varying vec2 v_threeStepsBackTextureCoordinate;
varying vec2 v_fourStepsBackTextureCoordinate;
varying vec2 v_oneStepForwardTextureCoordinate;
varying vec2 v_twoStepsForwardTextureCoordinate;
varying vec2 v_threeStepsForwardTextureCoordinate;
varying vec2 v_fourStepsForwardTextureCoordinate;

void main()
{
    gl_Position = CC_PMatrix * a_position;
    v_texCoord = a_texCoord;
    v_oneStepBackTextureCoordinate = a_texCoord - u_directionalTexelStep;
    v_twoStepsBackTextureCoordinate = a_texCoord - 2.0 * u_directionalTexelStep;
    v_threeStepsBackTextureCoordinate = a_texCoord - 3.0 * u_directionalTexelStep;
    v_fourStepsBackTextureCoordinate = a_texCoord - 4.0 * u_directionalTexelStep;
    v_oneStepForwardTextureCoordinate = a_texCoord + u_directionalTexelStep;
    v_twoStepsForwardTextureCoordinate = a_texCoord + 2.0 * u_directionalTexelStep;
    v_threeStepsForwardTextureCoordinate = a_texCoord + 3.0 * u_directionalTexelStep;
    v_fourStepsForwardTextureCoordinate = a_texCoord + 4.0 * u_directionalTexelStep;
}
)";

// Must be linked with motionBlur_vert, which writes these varyings. Each forward sample has the
// same weight as its backward twin, so the smear is symmetric and the picture does not drift along
// the motion. The weights add up to 1: 0.18 + 2 * (0.15 + 0.12 + 0.09 + 0.05).
const char* const motionBlur_frag = R"(
#ifdef GL_ES
precision highp float;
#endif
varying vec2 v_texCoord;
varying vec2 v_oneStepBackTextureCoordinate;
varying vec2 v_twoStepsBackTextureCoordinate;
varying vec2 v_threeStepsBackTextureCoordinate;
varying vec2 v_fourStepsBackTextureCoordinate;
varying vec2 v_oneStepForwardTextureCoordinate;
varying vec2 v_twoStepsForwardTextureCoordinate;
varying vec2 v_threeStepsForwardTextureCoordinate;
varying vec2 v_fourStepsForwardTextureCoordinate;

void main()
{
    vec4 fragmentColor = texture2D(CC_Texture0, v_texCoord) * 0.18;
    fragmentColor += texture2D(CC_Texture0, v_oneStepBackTextureCoordinate) * 0.15;
    fragmentColor += texture2D(CC_Texture0, v_twoStepsBackTextureCoordinate) * 0.12;
    fragmentColor += texture2D(CC_Texture0, v_threeStepsBackTextureCoordinate) * 0.09;
    fragmentColor += texture2D(CC_Texture0, v_fourStepsBackTextureCoordinate) * 0.05;
    fragmentColor += texture2D(CC_Texture0, v_oneStepForwardTextureCoordinate) * 0.15;
    fragmentColor += texture2D(CC_Texture0, v_twoStepsForwardTextureCoordinate) * 0.12;
    fragmentColor += texture2D(CC_Texture0, v_threeStepsForwardTextureCoordinate) * 0.09;
    fragmentColor += texture2D(CC_Texture0, v_fourStepsForwardTextureCoordinate) * 0.05;
    gl_FragColor = fragmentColor;
}
)";

// Prepares the four neighbours' coordinates and the kernel's weights. The two factors are offsets
// in texture coordinates; one texel of a texture 256 wide is 1 / 256, about 0.0039. The centre
// weight 1 + 4 * s balances the four edge weights of s that the fragment shader subtracts, so the
// total is 1 for any sharpness. Both weights come from a uniform alone, so they are the same at
// every vertex and interpolation leaves them constant. Positions must already be in view space, as
// only the projection is applied.
const char* const sharpen_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform float u_sharpness;
uniform float u_widthFactor;
uniform float u_heightFactor;

varying vec2 v_texCoord;
varying vec2 v_leftTextureCoordinate;
varying vec2 v_rightTextureCoordinate;
varying vec2 v_topTextureCoordinate;
varying vec2 v_bottomTextureCoordinate;
varying float v_centerMultiplier;
varying float v_edgeMultiplier;

void main()
{
    gl_Position = CC_PMatrix * a_position;
    vec2 widthStep = vec2(u_widthFactor, 0.0);
    vec2 heightStep = vec2(0.0, u_heightFactor);
    v_texCoord = a_texCoord;
    v_leftTextureCoordinate = a_texCoord - widthStep;
    v_rightTextureCoordinate = a_texCoord + widthStep;
    v_topTextureCoordinate = a_texCoord + heightStep;
    v_bottomTextureCoordinate = a_texCoord - heightStep;
    v_centerMultiplier = 1.0 + 4.0 * u_sharpness;
    v_edgeMultiplier = u_sharpness;
}
)";

const char* const sharpen_frag = R"(
#ifdef GL_ES
precision highp float;
#endif
varying vec2 v_texCoord;
varying vec2 v_leftTextureCoordinate;
varying vec2 v_rightTextureCoordinate;
varying vec2 v_topTextureCoordinate;
varying vec2 v_bottomTextureCoordinate;
varying float v_centerMultiplier;
varying float v_edgeMultiplier;

void main()
{
    vec3 textureColor = texture2D(CC_Texture0, v_texCoord).rgb;
    vec3 leftTextureColor = texture2D(CC_Texture0, v_leftTextureCoordinate).rgb;
    vec3 rightTextureColor = texture2D(CC_Texture0, v_rightTextureCoordinate).rgb;
    vec3 topTextureColor = texture2D(CC_Texture0, v_topTextureCoordinate).rgb;
    vec4 v3 = texture2D(CC_Texture0, v_bottomTextureCoordinate);
    vec3 bottomTextureColor = v3.rgb;
    vec3 v2 = textureColor * v_centerMultiplier
        - (leftTextureColor * v_edgeMultiplier + rightTextureColor * v_edgeMultiplier
           + topTextureColor * v_edgeMultiplier + bottomTextureColor * v_edgeMultiplier);
    gl_FragColor = vec4(v2, v3.w);
}
)";

// Darkens by distance from the centre and then tones the result brown. The position comes from
// gl_FragCoord, so the effect is fixed to the render target and not to the sprite, and
// u_resolution has to be the target's size in pixels. Scaling x by the aspect ratio keeps the
// falloff circular: on 800 by 400, x runs from -1 to 1 and y from -0.5 to 0.5. The darkening is
// mixed in at half strength, so it can take away at most half the colour. Toning comes second and
// so works on the darkened colour.
const char* const dropShadow_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec2 u_resolution;

const float RADIUS = 0.75;
const float SOFTNESS = 0.45;

void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    vec2 position = (gl_FragCoord.xy / u_resolution.xy) - vec2(0.5);
    position.x *= u_resolution.x / u_resolution.y;
    float len = length(position);
    float vignette = smoothstep(RADIUS, RADIUS - SOFTNESS, len);
    texColor.rgb = mix(texColor.rgb, texColor.rgb * vignette, 0.5);
    float grey = dot(texColor.rgb, vec3(0.299, 0.587, 0.144));
    vec3 sepiaColor = vec3(grey) * vec3(1.2, 1.0, 0.8);
    gl_FragColor = vec4(mix(texColor.rgb, sepiaColor, 0.75), 1.0);
}
)";

// Crossfades two pictures by the alpha of a mask: 0 shows CC_Texture0, 1 shows u_texture1, and
// 0.25 takes three quarters of the first and one quarter of the second, alpha included. All three
// are read at the same coordinate, so pictures of different sizes are stretched over each other.
// u_texture1 and u_mask each need their own texture unit, separate from the one CC_Texture0 uses.
const char* const test_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture1;
uniform sampler2D u_mask;

void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    vec4 texColor1 = texture2D(u_texture1, v_texCoord);
    float maskAlpha = texture2D(u_mask, v_texCoord).a;
    gl_FragColor = mix(texColor, texColor1, maskAlpha);
}
)";

} // namespace cc::extension::filter_shaders
