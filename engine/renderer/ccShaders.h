#pragma once
// GLSL ES 1.00 sources of the built-in programs. GLProgram puts the engine
// header (precision line and the CC_ built-in uniforms) in front of each;
// the lit 3-D sources also expect the light-count defines of
// GLProgramCache::getShaderMacrosForLight in front of them.

namespace cc {
namespace shaders {

// Vertex sources.
extern const char* const positionTextureColor_vert;      // MVP x position; colour and coordinate passed on
extern const char* const positionTextureColor_noMVP_vert;// P x position (vertices already in world space)
extern const char* const positionColor_vert;             // MVP x position; colour passed on
extern const char* const positionTexture_vert;           // MVP x position; coordinate passed on
extern const char* const position_uColor_vert;           // MVP x position; u_color, u_pointSize
extern const char* const positionLengthTextureColor_vert;// draw node: premultiplied colour, distance coordinate
extern const char* const position3D_vert;                // 3-D: MVP, coordinate with y flipped
extern const char* const skinPosition3D_vert;            // 3-D skinned by the matrix palette
extern const char* const positionNormal3D_vert;          // 3-D lit (needs the light defines)
extern const char* const skinPositionNormal3D_vert;      // 3-D skinned and lit (needs the light defines)

// Fragment sources.
extern const char* const positionColor_frag;             // v_fragmentColor
extern const char* const positionTexture_frag;           // texel
extern const char* const positionTextureColor_frag;      // v_fragmentColor x texel
extern const char* const positionTextureA8Color_frag;    // colour with the texel's alpha
extern const char* const positionTexture_uColor_frag;    // texel x u_color
extern const char* const positionTextureColorAlphaTest_frag; // discards texels at or below CC_alpha_value
extern const char* const positionLengthTextureColor_frag;// draws inside the unit circle of the coordinate
extern const char* const labelDistanceFieldNormal_frag;
extern const char* const labelDistanceFieldGlow_frag;
extern const char* const labelNormal_frag;
extern const char* const labelOutline_frag;
extern const char* const color3D_frag;                   // u_color
extern const char* const colorTexture3D_frag;            // texel x u_color
extern const char* const colorNormal3D_frag;             // lit u_color (needs the light defines)
extern const char* const colorNormalTexture3D_frag;      // lit texel x u_color (needs the light defines)

} // namespace shaders
} // namespace cc
