#pragma once
// The GL state cache: free functions that remember the current program,
// blend function, 2-D texture per unit, active texture unit, enabled vertex
// attributes and bound vertex array object, and skip the GL call when the
// asked state is already in place. The engine changes this state only
// through these functions; invalidateStateCache() forgets it all (after
// something else touched GL, or when the director shuts down).
//
// Main (GL) thread only.

#include <GLES2/gl2.h>

#include <cstdint>

namespace cc {
namespace GL {

// Vertex attribute bits: bit n stands for the generic attribute at location
// n (the fixed locations of GLProgram: position 0, colour 1, texture
// coordinate 2 ... normal 6, blend weight 7, blend index 8).
enum {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_TEX_COORD1 = 1 << 3,
    VERTEX_ATTRIB_FLAG_TEX_COORD2 = 1 << 4,
    VERTEX_ATTRIB_FLAG_TEX_COORD3 = 1 << 5,
    VERTEX_ATTRIB_FLAG_NORMAL = 1 << 6,
    VERTEX_ATTRIB_FLAG_BLEND_WEIGHT = 1 << 7,
    VERTEX_ATTRIB_FLAG_BLEND_INDEX = 1 << 8,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX = VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// Texture units and generic attributes the cache tracks.
constexpr int MAX_TEXTURE_UNITS = 16;
constexpr int MAX_VERTEX_ATTRIBS = 16;

// Counts of the GL calls the cache actually made (skipped ones are not
// counted), plus the uniform uploads GLProgram's value cache let through.
// Tests read and reset them to prove that redundant changes are skipped.
struct Stats {
    unsigned int useProgram = 0;         // glUseProgram
    unsigned int deleteProgram = 0;      // glDeleteProgram
    unsigned int blendFunc = 0;          // glBlendFunc
    unsigned int enableBlend = 0;        // glEnable(GL_BLEND)
    unsigned int disableBlend = 0;       // glDisable(GL_BLEND)
    unsigned int blendEquation = 0;      // glBlendEquation
    unsigned int activeTexture = 0;      // glActiveTexture
    unsigned int bindTexture = 0;        // glBindTexture
    unsigned int deleteTexture = 0;      // glDeleteTextures
    unsigned int enableVertexAttrib = 0; // glEnableVertexAttribArray
    unsigned int disableVertexAttrib = 0;// glDisableVertexAttribArray
    unsigned int bindVAO = 0;            // glBindVertexArrayOES
    unsigned int uniformUploads = 0;     // glUniform* sent by GLProgram's cached setters
};
const Stats& stats();
void resetStats();
// Used by GLProgram to count the uniform uploads it sends.
void countUniformUpload();

// Forgets every remembered state (the director's matrix stacks are reset
// too); the next call of each function reaches GL. The active texture unit
// is kept.
void invalidateStateCache();

// After code outside the engine (a script's draw handler) used GL directly:
// forgets the program, blend function, bound textures and active unit (the
// next call of each reaches GL), puts the blend equation back to
// GL_FUNC_ADD and the generic attributes back to the remembered ones.
// Unlike invalidateStateCache, the director's matrix stacks are kept.
void forgetOutsideChanges();

// glUseProgram unless the program is already current.
void useProgram(GLuint program);
// glDeleteProgram; forgets the program when it was current.
void deleteProgram(GLuint program);

// Blending: nothing when (src, dst) is the remembered pair; (GL_ONE,
// GL_ZERO) disables GL_BLEND, any other pair enables it and sets the pair.
void blendFunc(GLenum sfactor, GLenum dfactor);
// Sets the blend state without consulting the cache (used by blendFunc).
void setBlending(GLenum sfactor, GLenum dfactor);
// Puts GL back to the remembered blend function (blend equation
// GL_FUNC_ADD) after a draw changed it behind the cache's back.
void blendResetToCache();

// Binds a 2-D texture on unit 0.
void bindTexture2D(GLuint textureId);
// Binds a 2-D texture on a unit (0 to 15): nothing when that unit already
// has it; otherwise switches the active unit if needed (it stays switched)
// and binds. Units outside the tracked range are bound without caching.
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
// Binds a texture of any target on a unit; GL_TEXTURE_2D goes through the
// cache, other targets (cube maps) are always bound.
void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType = GL_TEXTURE_2D);
// Deletes a texture and forgets it on every unit that had it.
void deleteTexture(GLuint textureId);
// glActiveTexture (GL_TEXTURE0 + unit enum) unless that unit is active.
void activeTexture(GLenum texture);

// Binds a vertex array object when the configuration reports shareable
// VAOs and the extension's entry points are present; nothing otherwise or
// when it is already bound.
void bindVAO(GLuint vaoId);
// Unbinds any VAO, then enables exactly the generic attributes whose bits
// are set (0 to 15), touching only those whose state changes.
void enableVertexAttribs(uint32_t flags);

// Called by the director after a projection change; the cache keeps no
// projection state, so it does nothing.
void setProjectionMatrixDirty();

// Remembered state, for tests and for code that must restore it.
GLint currentProgram();
GLint boundTexture2D(GLuint textureUnit);
uint32_t enabledVertexAttribs();
GLuint boundVAO();

} // namespace GL
} // namespace cc
