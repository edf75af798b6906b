/*
 * Keeps copies of GL state and compares requests with them, so that repeating a program, blend
 * pair, 2-D texture or attribute set costs no GL call. A request that differs updates the copy,
 * issues the call and bumps a counter. The copies hold only while GL is changed through these
 * functions; after foreign changes, forgetOutsideChanges marks some unknown and writes the
 * attribute flags back to GL.
 */
#include "renderer/GLStateCache.h"

#include "base/Configuration.h"
#include "renderer/RenderContext.h"
#include "renderer/GLExtensions.h"

namespace cc {
namespace GL {

namespace {

// -1 means unknown and differs from program 0 too, so useProgram(0) still reaches GL after a
// reset.
GLint s_currentProgram = -1;
// Each entry is spelled out because a lone -1 would leave the other fifteen at 0, which reads as
// texture 0 already bound.
GLint s_boundTextures[MAX_TEXTURE_UNITS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
GLint s_blendingSource = -1;
GLint s_blendingDest = -1;
GLint s_activeTexture = -1;
uint32_t s_attributeFlags = 0;
GLuint s_VAO = 0;
Stats s_stats;

// Makes `texture` (GL_TEXTURE0 + unit) the active unit unless it is.
void setActiveTexture(GLenum texture)
{
    if (s_activeTexture != static_cast<GLint>(texture)) {
        s_activeTexture = static_cast<GLint>(texture);
        glActiveTexture(texture);
        ++s_stats.activeTexture;
    }
}

} // namespace

const Stats& stats()
{
    // These are the live counters, so a before-and-after comparison needs a copy.
    return s_stats;
}

void resetStats()
{
    s_stats = Stats();
}

void countUniformUpload()
{
    ++s_stats.uniformUploads;
}

void invalidateStateCache()
{
    RenderContext::getInstance()->resetMatrixStack();
    s_attributeFlags = 0;
    s_currentProgram = -1;
    for (GLint& texture : s_boundTextures)
        texture = -1;
    s_blendingSource = -1;
    s_blendingDest = -1;
    s_VAO = 0;
}

void forgetOutsideChanges()
{
    s_currentProgram = -1;
    for (GLint& texture : s_boundTextures)
        texture = -1;
    s_activeTexture = -1;
    s_blendingSource = -1;
    s_blendingDest = -1;
    glBlendEquation(GL_FUNC_ADD);
    ++s_stats.blendEquation;
    // The attributes are set rather than forgotten: an attribute left
    // enabled that the cache believes disabled would be read by later draws.
    static GLint s_attributes = 0;
    // Queried until GL reports a positive limit, then kept. With a limit of 8 the loop touches
    // locations 0 to 7 only, since higher indices would raise GL_INVALID_VALUE; a limit of 32 is
    // cut to the 16 tracked ones.
    if (s_attributes <= 0) {
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &s_attributes);
        s_attributes = s_attributes < 0 ? 0 : s_attributes > MAX_VERTEX_ATTRIBS ? MAX_VERTEX_ATTRIBS : s_attributes;
    }
    for (int i = 0; i < s_attributes; ++i) {
        if (s_attributeFlags & (1u << i))
            glEnableVertexAttribArray(static_cast<GLuint>(i));
        else
            glDisableVertexAttribArray(static_cast<GLuint>(i));
    }
}

void useProgram(GLuint program)
{
    if (static_cast<GLint>(program) != s_currentProgram) {
        s_currentProgram = static_cast<GLint>(program);
        glUseProgram(program);
        ++s_stats.useProgram;
    }
}

void deleteProgram(GLuint program)
{
    // GL may give the freed name to a new program, which useProgram would otherwise skip as
    // already current.
    if (static_cast<GLint>(program) == s_currentProgram)
        s_currentProgram = -1;
    glDeleteProgram(program);
    ++s_stats.deleteProgram;
}

void setBlending(GLenum sfactor, GLenum dfactor)
{
    // With this pair the source simply replaces the destination, so blending can be off. The
    // remembered pair is not updated here; after a direct call, blendResetToCache returns GL to
    // it.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
        ++s_stats.disableBlend;
    } else {
        glEnable(GL_BLEND);
        ++s_stats.enableBlend;
        glBlendFunc(sfactor, dfactor);
        ++s_stats.blendFunc;
    }
}

void blendFunc(GLenum sfactor, GLenum dfactor)
{
    if (static_cast<GLint>(sfactor) != s_blendingSource || static_cast<GLint>(dfactor) != s_blendingDest) {
        s_blendingSource = static_cast<GLint>(sfactor);
        s_blendingDest = static_cast<GLint>(dfactor);
        setBlending(sfactor, dfactor);
    }
}

void blendResetToCache()
{
    glBlendEquation(GL_FUNC_ADD);
    ++s_stats.blendEquation;
    // Nothing is remembered after an invalidation: the next blendFunc sets
    // the state anyway, and -1 is no GL enum.
    if (s_blendingSource != -1 && s_blendingDest != -1)
        setBlending(static_cast<GLenum>(s_blendingSource), static_cast<GLenum>(s_blendingDest));
}

void bindTexture2D(GLuint textureId)
{
    bindTexture2DN(0, textureId);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId)
{
    if (textureUnit >= static_cast<GLuint>(MAX_TEXTURE_UNITS)) {
        // Not tracked: bind without caching.
        setActiveTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
        ++s_stats.bindTexture;
        return;
    }
    // A hit leaves the active unit alone: if unit 0 already has texture 7 while unit 1 is active,
    // binding 7 on unit 0 keeps unit 1 active. Code that goes on to edit the texture must call
    // activeTexture itself.
    if (s_boundTextures[textureUnit] != static_cast<GLint>(textureId)) {
        s_boundTextures[textureUnit] = static_cast<GLint>(textureId);
        setActiveTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
        ++s_stats.bindTexture;
    }
}

void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType)
{
    if (textureType == GL_TEXTURE_2D) {
        bindTexture2DN(textureUnit, textureId);
        return;
    }
    // Other targets share the unit but not the 2-D entry, so they are not
    // cached (recording them there would hide a later 2-D bind).
    setActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(textureType, textureId);
    ++s_stats.bindTexture;
}

void deleteTexture(GLuint textureId)
{
    for (GLint& texture : s_boundTextures) {
        // A texture can sit on several units: with 5 on units 0 and 3, both entries become -1, so
        // a new texture reusing the name 5 is really bound.
        if (texture == static_cast<GLint>(textureId))
            texture = -1;
    }
    glDeleteTextures(1, &textureId);
    ++s_stats.deleteTexture;
}

void activeTexture(GLenum texture)
{
    setActiveTexture(texture);
}

void bindVAO(GLuint vaoId)
{
    if (!Configuration::getInstance()->supportsShareableVAO() || !GLExtensions::supportsVertexArrayObject())
        return;
    if (s_VAO != vaoId) {
        s_VAO = vaoId;
        GLExtensions::bindVertexArray(vaoId);
        ++s_stats.bindVAO;
    }
}

void enableVertexAttribs(uint32_t flags)
{
    // Enables are stored in the bound VAO, so the default one must be bound before the loop
    // changes them.
    bindVAO(0);
    for (int i = 0; i < MAX_VERTEX_ATTRIBS; ++i) {
        uint32_t bit = 1u << i;
        bool enabled = (flags & bit) != 0;
        bool enabledBefore = (s_attributeFlags & bit) != 0;
        // Going from flags 7 to 3 issues a single disable, for location 2.
        if (enabled != enabledBefore) {
            if (enabled) {
                glEnableVertexAttribArray(static_cast<GLuint>(i));
                ++s_stats.enableVertexAttrib;
            } else {
                glDisableVertexAttribArray(static_cast<GLuint>(i));
                ++s_stats.disableVertexAttrib;
            }
        }
    }
    s_attributeFlags = flags;
}

void setProjectionMatrixDirty()
{
}

GLint currentProgram()
{
    return s_currentProgram;
}

GLint boundTexture2D(GLuint textureUnit)
{
    // -1 stands both for a tracked unit whose binding is unknown and for a unit beyond the table.
    return textureUnit < static_cast<GLuint>(MAX_TEXTURE_UNITS) ? s_boundTextures[textureUnit] : -1;
}

uint32_t enabledVertexAttribs()
{
    return s_attributeFlags;
}

GLuint boundVAO()
{
    return s_VAO;
}

} // namespace GL
} // namespace cc
