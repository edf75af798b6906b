/*
 * Holds the GLSL text that the built-in programs are compiled from. The skinned and lit 3-D
 * sources are put together by join() from shared pieces, while the others are plain literals. A
 * vertex and a fragment source fit together when each varying the fragment stage reads is declared
 * by the vertex stage with the same name and type, so renaming one means changing both sides. The
 * joined pointers are filled in during static initialisation, so another file's static initialiser
 * may still find them null; the literals are set from the start.
 */
#include "renderer/ccShaders.h"

#include <deque>
#include <initializer_list>
#include <string>

namespace cc {
namespace shaders {

namespace {

// Sources made of shared pieces are joined once, at start-up, and live
// until exit.
const char* join(std::initializer_list<const char*> parts)
{
    // A deque does not move its elements on push_back, so pointers handed out earlier stay valid.
    // In a vector a reallocation could move a short string and its characters with it. Being
    // local, the storage is built on the first call, before any joined source needs it.
    static std::deque<std::string> storage;
    std::string text;
    // Nothing is put between the parts. Each piece therefore begins and ends with a line break,
    // which keeps a leading #if or attribute on a line of its own.
    for (const char* part : parts)
        text += part;
    storage.push_back(std::move(text));
    // The pointer must come from the stored string, since text has been moved from and dies here.
    return storage.back().c_str();
}

} // namespace

// ---------------------------------------------------------------- 2-D vertex

const char* const positionTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Applies the projection alone, so a_position must already carry the model-view transform, as the
// positions written by copyTransformed do. With CC_MVPMatrix that transform would be applied
// twice.
const char* const positionTextureColor_noMVP_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Passes on no texture coordinate, so it links only with a fragment source that reads nothing but
// v_fragmentColor, such as positionColor_frag. A position array of two floats is enough: GL fills
// the missing components of the vec4 with z = 0 and w = 1.
const char* const positionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Has no colour attribute and no v_fragmentColor. It suits positionTexture_frag and
// positionTexture_uColor_frag; the fragment sources that multiply by v_fragmentColor would not
// link with it.
const char* const positionTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// The colour is one uniform for the whole draw, handed on as v_fragmentColor so that
// positionColor_frag serves here too. u_pointSize only matters for GL_POINTS, but must be set
// before such a draw, because a uniform that was never set reads 0.
const char* const position_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// The draw node's vertices carry a texture coordinate that is a distance
// from the shape's centre line; it must arrive on the fixed slot 2, so the
// attribute is the engine's a_texCoord.
const char* const positionLengthTextureColor_vert = R"(
#ifdef GL_ES
attribute mediump vec4 a_position;
attribute mediump vec2 a_texCoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texCoord;
    gl_Position = CC_MVPMatrix * a_position;
}
)";

// -------------------------------------------------------------- 2-D fragment

const char* const positionColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// The texel goes out unchanged, so no node colour or opacity reaches the pixel; a tint or fade
// needs one of the sources that multiply by a colour.
const char* const positionTexture_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord);
}
)";

// The product is taken per component: colour (0.5, 0.5, 0.5, 0.5) over texel (1, 0.5, 0, 1) gives
// (0.5, 0.25, 0, 0.5). If the texels have premultiplied alpha, the vertex colour must be
// premultiplied as well for the result to stay so.
const char* const positionTextureColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";

// An alpha-only texture samples as rgb = 0, so a plain product would come out black; the rgb is
// taken from the vertex colour instead. Colour (1, 0.5, 0, 0.5) with texel alpha 0.5 gives (1,
// 0.5, 0, 0.25): the rgb is not scaled by the texel's alpha, which the blend function has to allow
// for.
const char* const positionTextureA8Color_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// u_color holds for a whole draw call, so quads with different tints cannot share one, unlike
// those that carry their colour per vertex.
const char* const positionTexture_uColor_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;
}
)";

// The test looks at the texel's own alpha, before the vertex colour is applied, so fading a node
// does not change which pixels survive. With a limit of 0 only fully transparent texels go; with 1
// everything goes. A discarded pixel writes no stencil or depth either, which multiplying the
// colour by 0 would not achieve.
const char* const positionTextureColorAlphaTest_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float CC_alpha_value;

void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    if (texColor.a <= CC_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// step(0.0, x) is 1 from x = 0 upwards, so the rim itself is drawn: coordinate (1, 0) has length 1
// and keeps its colour, while (1, 1) has length 1.41 and gives all zeros. Vertices that all carry
// (0, 0) make a solid shape. Pixels outside are not discarded; they vanish only under a blend that
// adds a premultiplied source, which matches the colour positionLengthTextureColor_vert produces.
const char* const positionLengthTextureColor_frag = R"(
#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The texture's alpha is a distance with the glyph's edge at 0.5, and smoothstep softens the band
// from 0.46 to 0.54. A distance of 0.48 is a quarter of the way through, so the alpha is 0.25 x
// 0.25 x (3 - 0.5) = 0.156, then scaled by the alpha of u_textColor. A larger width blurs the edge
// more.
const char* const labelDistanceFieldNormal_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(CC_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// Here alpha chooses between the two colours and mu is the strength of the glow. The glow starts
// at distance 0.25, where the square root reaches 0.5. At 0.36 alpha is 0 and mu is about 0.10, so
// the pixel is faint effect colour; from 0.54 up alpha is 1 and it is pure text colour. Taking the
// larger of the two keeps the glyph's own edge from being weakened by the lower glow value.
const char* const labelDistanceFieldGlow_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(CC_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

// The texture gives only coverage, in its alpha; its rgb is ignored. The three alphas multiply, so
// a half-covered texel under a half-transparent v_fragmentColor and an opaque u_textColor comes
// out at 0.25.
const char* const labelNormal_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// The texture carries two coverages: the glyph in alpha and the outline in red. Red must be above
// 0 under the glyph as well, since a pixel with red 0 is discarded whatever its alpha. With glyph
// 0.25 and outline 1 the colour is a quarter text and three quarters effect, at the mixed colour's
// full alpha.
const char* const labelOutline_frag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha > 0.0) {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)";

// ---------------------------------------------------------------- 3-D vertex

const char* const position3D_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 TextureCoordOut;

void main(void)
{
    gl_Position = CC_MVPMatrix * a_position;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

// The palette holds three rows per joint. The first influence always
// applies; each later one only while its weight is above 0.
const char kSkinPalette[] = R"(
const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

void skinRows(out vec4 row1, out vec4 row2, out vec4 row3)
{
    float blendWeight = a_blendWeight[0];
    int matrixIndex = int(a_blendIndex[0]) * 3;
    row1 = u_matrixPalette[matrixIndex] * blendWeight;
    row2 = u_matrixPalette[matrixIndex + 1] * blendWeight;
    row3 = u_matrixPalette[matrixIndex + 2] * blendWeight;

    blendWeight = a_blendWeight[1];
    if (blendWeight > 0.0) {
        matrixIndex = int(a_blendIndex[1]) * 3;
        row1 += u_matrixPalette[matrixIndex] * blendWeight;
        row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
        row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

        blendWeight = a_blendWeight[2];
        if (blendWeight > 0.0) {
            matrixIndex = int(a_blendIndex[2]) * 3;
            row1 += u_matrixPalette[matrixIndex] * blendWeight;
            row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
            row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

            blendWeight = a_blendWeight[3];
            if (blendWeight > 0.0) {
                matrixIndex = int(a_blendIndex[3]) * 3;
                row1 += u_matrixPalette[matrixIndex] * blendWeight;
                row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
                row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;
            }
        }
    }
}
)";

// The blend attributes must come before kSkinPalette, whose skinRows() reads them. Joint 2 uses
// rows 6 to 8, and the highest joint, 59, rows 177 to 179. Weights must be packed from the front:
// (0.5, 0, 0.5, 0) stops at the second one and loses the third. They should add up to 1, because w
// is set to 1 afterwards and any other sum would scale the position.
const char* const skinPosition3D_vert = join({R"(
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;
)", kSkinPalette, R"(
varying vec2 TextureCoordOut;

void main()
{
    vec4 row1;
    vec4 row2;
    vec4 row3;
    skinRows(row1, row2, row3);
    vec4 p = vec4(a_position, 1.0);
    vec4 skinned = vec4(dot(p, row1), dot(p, row2), dot(p, row3), 1.0);
    gl_Position = CC_MVPMatrix * skinned;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)"});

// The three light counts must be defined even when 0, as GLSL ES does not take an undefined name
// in #if as 0. Light positions are subtracted in eye space, so their uniforms must be in eye space
// too. The vectors to the light are left unnormalised because kLightFragment needs their length
// for the attenuation. Its varyings must be kept the same as these.
const char kLightVertexDeclarations[] = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
varying vec3 v_normal;
#endif
varying vec2 TextureCoordOut;

void lightVaryings(vec4 ePosition, vec3 normal)
{
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - ePosition.xyz;
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
    v_normal = CC_NormalMatrix * normal;
#endif
}
)";

// The eye-space position is worked out once, for the lights and then for the projection, so
// CC_MVMatrix and CC_PMatrix are what must be current here, not CC_MVPMatrix.
const char* const positionNormal3D_vert = join({R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
)", kLightVertexDeclarations, R"(
void main(void)
{
    vec4 ePosition = CC_MVMatrix * a_position;
    lightVaryings(ePosition, a_normal);
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
    gl_Position = CC_PMatrix * ePosition;
}
)"});

// Skinning happens in model space, before CC_MVMatrix. The normal gets w = 0 so that the
// translation in the fourth component of each row drops out. It is turned by the same rows as the
// position, which keeps it perpendicular only while joints rotate, move or scale evenly; its
// length does not matter, as lightSum() normalises it.
const char* const skinPositionNormal3D_vert = join({R"(
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
)", kSkinPalette, kLightVertexDeclarations, R"(
void main()
{
    vec4 row1;
    vec4 row2;
    vec4 row3;
    skinRows(row1, row2, row3);
    vec4 p = vec4(a_position, 1.0);
    vec4 skinned = vec4(dot(p, row1), dot(p, row2), dot(p, row3), 1.0);
    vec4 n = vec4(a_normal, 0.0);
    vec3 skinnedNormal = vec3(dot(n, row1), dot(n, row2), dot(n, row3));

    vec4 ePosition = CC_MVMatrix * skinned;
    lightVaryings(ePosition, skinnedNormal);
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
    gl_Position = CC_PMatrix * ePosition;
}
)"});

// -------------------------------------------------------------- 3-D fragment

const char* const color3D_frag = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
uniform vec4 u_color;

void main(void)
{
    gl_FragColor = u_color;
}
)";

// The 3-D vertex sources have already flipped y, so the coordinate is sampled as it arrives.
const char* const colorTexture3D_frag = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
uniform vec4 u_color;

void main(void)
{
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color;
}
)";

// The light sum: ambient plus, per light, colour x max(dot(n, L), 0) x
// attenuation. lightSum() is only defined when some light count is above 0.
const char kLightFragment[] = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
#endif
uniform vec3 u_AmbientLightSourceColor;
uniform vec4 u_color;

#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#if (MAX_POINT_LIGHT_NUM > 0)
varying mediump vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying mediump vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
varying mediump vec3 v_normal;
#endif
#else
varying vec2 TextureCoordOut;
#if (MAX_POINT_LIGHT_NUM > 0)
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
varying vec3 v_normal;
#endif
#endif

#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
#define CORVID_LIT 1
vec3 computeLighting(vec3 normalVector, vec3 lightDirection, vec3 lightColor, float attenuation)
{
    return lightColor * max(dot(normalVector, lightDirection), 0.0) * attenuation;
}

vec4 lightSum()
{
    vec3 normal = normalize(v_normal);
    vec4 combinedColor = vec4(u_AmbientLightSourceColor, 1.0);
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
        vec3 lightDirection = normalize(u_DirLightSourceDirection[i] * 2.0);
        combinedColor.xyz += computeLighting(normal, -lightDirection, u_DirLightSourceColor[i], 1.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 dir = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(dir, dir), 0.0, 1.0);
        combinedColor.xyz += computeLighting(normal, normalize(v_vertexToPointLightDirection[i]), u_PointLightSourceColor[i], attenuation);
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 dir = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(dir, dir), 0.0, 1.0);
        vec3 toLight = normalize(v_vertexToSpotLightDirection[i]);
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);
        float spotCornerAngleCos = dot(spotDirection, -toLight);
        attenuation *= smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i], spotCornerAngleCos);
        combinedColor.xyz += computeLighting(normal, toLight, u_SpotLightSourceColor[i], attenuation);
    }
#endif
    return combinedColor;
}
#endif
)";

// kLightFragment must come first, since it declares u_color and defines CORVID_LIT. With all
// counts 0 the ambient colour is not applied either, and u_color shows at full strength. Point and
// spot lights fade with the square of distance over range: with an inverse range of 0.1, a light 5
// away counts 1 - 0.25 = 0.75, and from 10 on nothing.
const char* const colorNormal3D_frag = join({kLightFragment, R"(
void main(void)
{
#ifdef CORVID_LIT
    gl_FragColor = u_color * lightSum();
#else
    gl_FragColor = u_color;
#endif
}
)"});

// lightSum() returns alpha 1, so lighting changes the rgb only and transparency stays texel alpha
// x u_color alpha. For spot lights the outer cosine must be below the inner one, or smoothstep is
// undefined; with 0.7 and 0.9, a pixel at 0.8 gets half the light.
const char* const colorNormalTexture3D_frag = join({kLightFragment, R"(
void main(void)
{
#ifdef CORVID_LIT
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color * lightSum();
#else
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color;
#endif
}
)"});

} // namespace shaders
} // namespace cc
