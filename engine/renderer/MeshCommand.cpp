/*
 * Draws indexed meshes, either alone through execute or in a batch through preBatchDraw, batchDraw
 * and postBatchDraw in that order. Both paths turn on culling and depth state, set the display
 * colour and palette callback, apply the program state and meet in uploadAndDraw, which computes
 * light uniforms and issues the draw. The render-state flags, light source and light arrays are
 * shared by all commands with no locking, so drawing stays on the GL thread. The batched path can
 * keep its attribute set-up in a vertex array object until init sees another program state or
 * buffer.
 */
#include "renderer/MeshCommand.h"

#include "base/Configuration.h"
#include "base/Log.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

#include <xxhash.h>

#include <cstring>

namespace cc {

namespace {

// GL state that the meshes of one batch carry from one to the next.
bool s_cullFaceEnabled = false;
// Zero names no GL face, so it differs from a real face and makes the next applyRenderState call
// glCullFace.
GLenum s_cullFace = 0;
bool s_depthTestEnabled = false;
bool s_depthWriteEnabled = false;

MeshCommand::LightSource s_lightSource;
std::vector<MeshLight> s_lights;

// Light uniform arrays, re-used by every command.
std::vector<Vec3> s_dirLightUniformColorValues;
std::vector<Vec3> s_dirLightUniformDirValues;
std::vector<Vec3> s_pointLightUniformColorValues;
std::vector<Vec3> s_pointLightUniformPositionValues;
std::vector<float> s_pointLightUniformRangeInverseValues;
std::vector<Vec3> s_spotLightUniformColorValues;
std::vector<Vec3> s_spotLightUniformPositionValues;
std::vector<Vec3> s_spotLightUniformDirValues;
std::vector<float> s_spotLightUniformInnerAngleCosValues;
std::vector<float> s_spotLightUniformOuterAngleCosValues;
std::vector<float> s_spotLightUniformRangeInverseValues;

// Both conditions must hold before preBatchDraw builds a vertex array object; otherwise it sets
// the attributes up directly for the batch.
bool useVAO()
{
    return Configuration::getInstance()->supportsShareableVAO() && GLExtensions::supportsVertexArrayObject();
}

Vec3 lightColor(const MeshLight& light)
{
    return Vec3(light.color.r / 255.0f * light.intensity, light.color.g / 255.0f * light.intensity,
                light.color.b / 255.0f * light.intensity);
}

// Leaves exactly count default elements, dropping the values of the last mesh. With a maximum of 4
// and one light, slots 1 to 3 keep the default. A count of zero or less empties the array, which
// the upload functions skip.
template <class T>
void resetValues(std::vector<T>& values, int count)
{
    values.assign(count > 0 ? static_cast<size_t>(count) : 0u, T());
}

// Sends the whole array, unused slots included; the size passed counts vectors, not floats. The
// empty check must come first, since values[0] does not exist in an empty array.
void upload3fv(GLProgram* program, const char* name, const std::vector<Vec3>& values)
{
    if (values.empty())
        return;
    program->setUniformLocationWith3fv(program->getUniformLocationForName(name), &values[0].x,
                                       static_cast<unsigned int>(values.size()));
}

void upload1fv(GLProgram* program, const char* name, const std::vector<float>& values)
{
    if (values.empty())
        return;
    program->setUniformLocationWith1fv(program->getUniformLocationForName(name), values.data(),
                                       static_cast<unsigned int>(values.size()));
}

} // namespace

static_assert(sizeof(Vec3) == 3 * sizeof(float), "light vectors are uploaded as packed floats");

// An empty function is accepted: gatherLights then finds no lights and the light uniforms are not
// computed.
void MeshCommand::setLightSource(const LightSource& source)
{
    s_lightSource = source;
}

bool MeshCommand::isCullFaceOn()
{
    return s_cullFaceEnabled;
}

bool MeshCommand::isDepthTestOn()
{
    return s_depthTestEnabled;
}

bool MeshCommand::isDepthWriteOn()
{
    return s_depthWriteEnabled;
}

MeshCommand::MeshCommand()
{
    _type = Type::MESH_COMMAND;
}

// Deleting the vertex array object is a GL call, so a command that built one must be destroyed
// while its GL context is current.
MeshCommand::~MeshCommand()
{
    releaseVAO();
}

// Texture, blending, index count and matrix are not part of the vertex array object, so they can
// change here without a rebuild. After a release, the next preBatchDraw builds a new one.
void MeshCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
                       GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat,
                       int64_t indexCount, const Mat4& mv)
{
    // The vertex array object records the attribute set-up of one program
    // state over one pair of buffers: a change of either makes it stale.
    if (_vao && (glProgramState != _glProgramState || vertexBuffer != _vertexBuffer || indexBuffer != _indexBuffer))
        releaseVAO();
    _globalOrder = globalOrder;
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;
}

// The key takes 4 + 8 + 16 = 28 bytes with 8-byte pointers, 24 with 4-byte ones. Copying field by
// field keeps out struct padding, whose undefined bytes could give equal materials different ids.
// The program state counts by address: two states with equal contents make different keys.
void MeshCommand::genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer, GLuint indexBuffer,
                                const BlendFunc& blend)
{
    // Texture, program-state address, both buffers and the blend factors,
    // packed without gaps.
    unsigned char key[4 + sizeof(void*) + 4 * 4];
    unsigned char* p = key;
    const uint32_t tex = texID;
    std::memcpy(p, &tex, 4);
    p += 4;
    std::memcpy(p, &glProgramState, sizeof(void*));
    p += sizeof(void*);
    const uint32_t rest[4] = {vertexBuffer, indexBuffer, blend.src, blend.dst};
    std::memcpy(p, rest, sizeof(rest));
    _materialID = XXH32(key, sizeof(key), 0);
}

// Calls GL only where the shared flags show a difference, so a run of like meshes pays for each
// switch once. Culling and depth stay on until restoreRenderState, while the cull face follows
// each command.
void MeshCommand::applyRenderState()
{
    if (_cullFaceEnabled && !s_cullFaceEnabled) {
        glEnable(GL_CULL_FACE);
        s_cullFaceEnabled = true;
    }
    if (s_cullFace != _cullFace) {
        glCullFace(_cullFace);
        s_cullFace = _cullFace;
    }
    if (_depthTestEnabled && !s_depthTestEnabled) {
        glEnable(GL_DEPTH_TEST);
        s_depthTestEnabled = true;
    }
    if (_depthWriteEnabled && !s_depthWriteEnabled) {
        glDepthMask(GL_TRUE);
        s_depthWriteEnabled = true;
    }
}

// Reads only the shared flags, so it undoes what any command since the last restore turned on,
// whichever command closes the batch. It leaves culling, depth test and depth writes off for the
// drawing that follows.
void MeshCommand::restoreRenderState()
{
    if (s_cullFaceEnabled) {
        glDisable(GL_CULL_FACE);
        s_cullFaceEnabled = false;
    }
    if (s_depthTestEnabled) {
        glDisable(GL_DEPTH_TEST);
        s_depthTestEnabled = false;
    }
    if (s_depthWriteEnabled) {
        glDepthMask(GL_FALSE);
        s_depthWriteEnabled = false;
    }
    // Forget the face, so that the next mesh sets it again even if other code called glCullFace in
    // between.
    s_cullFace = 0;
}

// Runs while the program state applies its uniforms. The size counts Vec4 entries, not matrices: 6
// entries send 24 floats. Only the pointer is stored, so the palette must stay alive until the
// mesh is drawn.
void MeshCommand::matrixPaletteCallback(GLProgram* /*glProgram*/, Uniform* uniform)
{
    if (uniform && _matrixPalette && _matrixPaletteSize > 0)
        glUniform4fv(uniform->location, _matrixPaletteSize, &_matrixPalette[0].x);
}

// If no name can be generated, _vao stays 0 and preBatchDraw falls back to binding the buffers
// itself.
void MeshCommand::buildVAO()
{
    releaseVAO();
    if (!_glProgramState)
        return;
    GLExtensions::genVertexArrays(1, &_vao);
    if (_vao == 0)
        return;
    GL::bindVAO(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    // The enables belong to this VAO: set them directly, not through the
    // state cache (which tracks the default vertex array).
    const uint32_t flags = _glProgramState->getVertexAttribsFlags();
    // Bit i of the flags stands for attribute index i: flags of 5 enable attributes 0 and 2.
    for (int i = 0; i < GL::MAX_VERTEX_ATTRIBS; ++i) {
        if (flags & (1u << i))
            glEnableVertexAttribArray(static_cast<GLuint>(i));
    }
    // An attribute pointer takes whichever buffer is bound to GL_ARRAY_BUFFER at the time of the
    // call, so the vertex buffer has to be bound before this.
    _glProgramState->applyAttributes(false);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The element buffer binding is part of the vertex array object. Unbinding the object first
    // keeps its index buffer recorded; clearing the binding while it was still bound would erase
    // it.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO()
{
    if (_vao) {
        // Unbind first, so that the state cache does not keep a deleted
        // (and later re-used) name as the bound VAO.
        GL::bindVAO(0);
        GLExtensions::deleteVertexArrays(1, &_vao);
        _vao = 0;
    }
}

// Binds what the whole batch shares: texture, blending, vertex attributes and index buffer.
// batchDraw sets none of these and relies on them being in place.
void MeshCommand::preBatchDraw()
{
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);

    // Built on first use, and again after init has dropped a stale one.
    if (useVAO() && _vao == 0)
        buildVAO();
    if (_vao) {
        GL::bindVAO(_vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        if (_glProgramState)
            _glProgramState->applyAttributes(true);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

// Clearing first keeps the lights of the previous draw out of the list; the vector keeps its
// capacity, so repeated draws seldom allocate.
bool MeshCommand::gatherLights()
{
    s_lights.clear();
    if (s_lightSource)
        s_lightSource(s_lights);
    return !s_lights.empty();
}

// Call it only after the program and its uniforms are applied: for a mesh without normals,
// setLightUniforms overwrites u_color, and applying the uniforms later would put the untinted
// colour back.
void MeshCommand::uploadAndDraw()
{
    if (gatherLights())
        setLightUniforms(s_lights);
    if (_indexCount <= 0)
        return;
    // With an element buffer bound, the last argument is a byte offset, so null starts at the
    // first index.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    if (Renderer* renderer = Renderer::getCountingRenderer())
        renderer->addDrawnBatches(1, _indexCount);
}

// Sets only what differs between meshes of one material: render state, colour, palette and matrix.
// Commands of a batch may share a program state, so each must write its own values just before its
// draw.
void MeshCommand::batchDraw()
{
    if (!_glProgramState)
        return;
    applyRenderState();
    _glProgramState->setUniformVec4("u_color", _displayColor);
    if (_matrixPaletteSize > 0 && _matrixPalette) {
        using namespace std::placeholders;
        // Bound to this command, so that applyUniforms below reads this mesh's palette and not
        // that of a batch neighbour.
        _glProgramState->setUniformCallback("u_matrixPalette",
                                            std::bind(&MeshCommand::matrixPaletteCallback, this, _1, _2));
    }
    _glProgramState->applyGLProgram(_mv);
    _glProgramState->applyUniforms();
    uploadAndDraw();
}

// Undoes the branch preBatchDraw took. With a vertex array object, unbinding it is enough: the
// index buffer binding goes with it, and buildVAO has already cleared the array buffer.
void MeshCommand::postBatchDraw()
{
    restoreRenderState();
    if (_vao) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

// Does the whole set-up and clean-up for one mesh, and uses the plain buffer bindings even if the
// command holds a vertex array object.
void MeshCommand::execute()
{
    if (!_glProgramState)
        return;
    applyRenderState();
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    // Must precede apply, which points the vertex attributes into the bound buffer.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    _glProgramState->setUniformVec4("u_color", _displayColor);
    if (_matrixPaletteSize > 0 && _matrixPalette) {
        using namespace std::placeholders;
        _glProgramState->setUniformCallback("u_matrixPalette",
                                            std::bind(&MeshCommand::matrixPaletteCallback, this, _1, _2));
    }
    _glProgramState->apply(_mv);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    uploadAndDraw();
    restoreRenderState();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Sizes the arrays to the configured shader limits and clears them, so no slot carries a light
// over from the mesh drawn before.
void MeshCommand::resetLightUniformValues()
{
    Configuration* conf = Configuration::getInstance();
    const int maxDirLight = conf->getMaxSupportDirLightInShader();
    const int maxPointLight = conf->getMaxSupportPointLightInShader();
    const int maxSpotLight = conf->getMaxSupportSpotLightInShader();

    resetValues(s_dirLightUniformColorValues, maxDirLight);
    resetValues(s_dirLightUniformDirValues, maxDirLight);
    resetValues(s_pointLightUniformColorValues, maxPointLight);
    resetValues(s_pointLightUniformPositionValues, maxPointLight);
    resetValues(s_pointLightUniformRangeInverseValues, maxPointLight);
    resetValues(s_spotLightUniformColorValues, maxSpotLight);
    resetValues(s_spotLightUniformPositionValues, maxSpotLight);
    resetValues(s_spotLightUniformDirValues, maxSpotLight);
    resetValues(s_spotLightUniformInnerAngleCosValues, maxSpotLight);
    resetValues(s_spotLightUniformOuterAngleCosValues, maxSpotLight);
    resetValues(s_spotLightUniformRangeInverseValues, maxSpotLight);
}

// Writes straight to the program, which must be the one in use. Meshes without normals get a
// tinted u_color and return early; the others get the full light arrays.
void MeshCommand::setLightUniforms(const std::vector<MeshLight>& lights)
{
    GLProgram* program = _glProgramState->getGLProgram();
    if (!program)
        return;
    // A light counts when it is on and shares at least one bit with the mask: flag 2 passes mask 3
    // but not mask 5.
    auto considered = [this](const MeshLight& light) { return light.enabled && (light.lightFlag & _lightMask) != 0; };

    if ((_glProgramState->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_NORMAL)) == 0) {
        // No normals: only ambient light tints the display colour.
        float r = 0.0f, g = 0.0f, b = 0.0f;
        bool found = false;
        for (const MeshLight& light : lights) {
            if (!considered(light) || light.type != MeshLight::Type::AMBIENT)
                continue;
            r += light.color.r * light.intensity;
            g += light.color.g * light.intensity;
            b += light.color.b * light.intensity;
            found = true;
        }
        if (found) {
            r /= 255.0f;
            g /= 255.0f;
            b /= 255.0f;
        }
        // Ambient (255, 128, 0) at intensity 0.5 turns a white display colour into about (0.5,
        // 0.25, 0). Alpha is left alone. If lights exist but no ambient one counts, the factors
        // stay 0 and the mesh is drawn black.
        program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"), _displayColor.x * r,
                                          _displayColor.y * g, _displayColor.z * b, _displayColor.w);
        return;
    }

    resetLightUniformValues();
    // The limits are read from the arrays just sized, so a negative setting has become 0 and the
    // indices below stay in range.
    const int maxDirLight = static_cast<int>(s_dirLightUniformColorValues.size());
    const int maxPointLight = static_cast<int>(s_pointLightUniformColorValues.size());
    const int maxSpotLight = static_cast<int>(s_spotLightUniformColorValues.size());
    int dirCount = 0, pointCount = 0, spotCount = 0;
    Vec3 ambient;

    for (const MeshLight& light : lights) {
        if (!considered(light))
            continue;
        switch (light.type) {
        case MeshLight::Type::DIRECTIONAL:
            // Lights past the limit are dropped in list order: with a limit of 1, the second
            // directional light has no effect.
            if (dirCount < maxDirLight) {
                Vec3 dir = light.directionInWorld;
                dir.normalize();
                s_dirLightUniformColorValues[dirCount] = lightColor(light);
                s_dirLightUniformDirValues[dirCount] = dir;
                ++dirCount;
            }
            break;
        case MeshLight::Type::POINT:
            if (pointCount < maxPointLight) {
                s_pointLightUniformColorValues[pointCount] = lightColor(light);
                s_pointLightUniformPositionValues[pointCount] = light.positionInWorld;
                // The uniform takes the inverse of the range: 200 becomes 0.005.
                s_pointLightUniformRangeInverseValues[pointCount] = 1.0f / light.range;
                ++pointCount;
            }
            break;
        case MeshLight::Type::SPOT:
            if (spotCount < maxSpotLight) {
                Vec3 dir = light.directionInWorld;
                dir.normalize();
                s_spotLightUniformColorValues[spotCount] = lightColor(light);
                s_spotLightUniformPositionValues[spotCount] = light.positionInWorld;
                s_spotLightUniformDirValues[spotCount] = dir;
                s_spotLightUniformInnerAngleCosValues[spotCount] = light.cosInnerAngle;
                s_spotLightUniformOuterAngleCosValues[spotCount] = light.cosOuterAngle;
                s_spotLightUniformRangeInverseValues[spotCount] = 1.0f / light.range;
                ++spotCount;
            }
            break;
        // Ambient lights have no slots or limit; they add up to a single colour, so 0.2 and 0.3 in
        // a channel give 0.5.
        case MeshLight::Type::AMBIENT: {
            const Vec3 color = lightColor(light);
            ambient.x += color.x;
            ambient.y += color.y;
            ambient.z += color.z;
            break;
        }
        }
    }

    if (maxDirLight > 0) {
        upload3fv(program, "u_DirLightSourceColor", s_dirLightUniformColorValues);
        upload3fv(program, "u_DirLightSourceDirection", s_dirLightUniformDirValues);
    }
    if (maxPointLight > 0) {
        upload3fv(program, "u_PointLightSourceColor", s_pointLightUniformColorValues);
        upload3fv(program, "u_PointLightSourcePosition", s_pointLightUniformPositionValues);
        upload1fv(program, "u_PointLightSourceRangeInverse", s_pointLightUniformRangeInverseValues);
    }
    if (maxSpotLight > 0) {
        upload3fv(program, "u_SpotLightSourceColor", s_spotLightUniformColorValues);
        upload3fv(program, "u_SpotLightSourcePosition", s_spotLightUniformPositionValues);
        upload3fv(program, "u_SpotLightSourceDirection", s_spotLightUniformDirValues);
        upload1fv(program, "u_SpotLightSourceInnerAngleCos", s_spotLightUniformInnerAngleCosValues);
        upload1fv(program, "u_SpotLightSourceOuterAngleCos", s_spotLightUniformOuterAngleCosValues);
        upload1fv(program, "u_SpotLightSourceRangeInverse", s_spotLightUniformRangeInverseValues);
    }
    // Sent even when no ambient light counted, so the program does not keep the sum of an earlier
    // mesh.
    program->setUniformLocationWith3f(program->getUniformLocationForName("u_AmbientLightSourceColor"), ambient.x,
                                      ambient.y, ambient.z);
}

} // namespace cc
