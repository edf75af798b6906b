/*
 * Keeps one set of uniform and attribute values for a GLProgram and sends them to GL when the
 * state is applied. Setters only store: a name leads through _uniformsByName to a location, and
 * the location to a UniformValue in _uniforms. The values point straight into the program's own
 * records, which a relink replaces, so the lookups and apply steps first call syncWithProgram,
 * which compares link generations and moves the values over if needed. Applying makes the program
 * current before the uniforms are sent, because GL sets uniforms on the current program.
 */
#include "renderer/GLProgramState.h"

#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

#include "base/Log.h"

#include <cstring>

namespace cc {

namespace {

// The GL name of a texture object. Texture2D gains its GL object in a later
// step of the renderer; until it has getName() this reports and gives 0.
template <class T>
auto textureName(T* texture, int) -> decltype(static_cast<GLuint>(texture->getName()))
{
    return static_cast<GLuint>(texture->getName());
}

// The callers pass a literal 0, which is an int, so the overload above wins whenever the texture
// type has getName(). Without it that overload drops out of the candidates and the 0 converts to
// long, which selects this one.
template <class T>
GLuint textureName(T*, long)
{
    log("GLProgramState: texture objects have no GL name in this build; use the GL-name form");
    return 0;
}

} // namespace

// ---------------------------------------------------------------- UniformValue

UniformValue::UniformValue()
{
    // Zeroes all stored forms, so a value that was not set reads as 0 whichever form is used.
    std::memset(&_value, 0, sizeof(_value));
}

UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram)
    : _uniform(uniform), _glprogram(glprogram)
{
    std::memset(&_value, 0, sizeof(_value));
}

UniformValue::~UniformValue() = default;

// The type GL reported for the uniform decides which stored form is read, not the setter last
// called. The setter must therefore match the shader's declaration: a float uniform needs
// setFloat, since setInt fills a different field.
void UniformValue::apply()
{
    if (!_uniform || !_glprogram)
        return;
    // Checked before the type, so a callback can also serve uniform types that the switch below
    // does not handle. The callback does all the sending itself.
    if (_useCallback) {
        if (_callback)
            _callback(_glprogram, _uniform);
        return;
    }
    const GLint location = _uniform->location;
    switch (_uniform->type) {
    case GL_SAMPLER_2D:
        // A sampler never given a texture sends nothing, rather than unit 0
        // and texture 0, which would unbind the texture drawn with.
        if (!_hasTexture)
            break;
        // The sampler uniform takes the number of the texture unit, not the texture's GL name; the
        // texture is then bound to that same unit.
        _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
        GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
        break;
    case GL_INT:
        _glprogram->setUniformLocationWith1i(location, _value.intValue);
        break;
    case GL_FLOAT:
        _glprogram->setUniformLocationWith1f(location, _value.floatValue);
        break;
    case GL_FLOAT_VEC2:
        _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
        break;
    case GL_FLOAT_VEC3:
        _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
        break;
    case GL_FLOAT_VEC4:
        _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                             _value.v4Value[3]);
        break;
    case GL_FLOAT_MAT4:
        _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
        break;
    default:
        // Integer and bool vectors, 2 x 2 and 3 x 3 matrices and cube
        // samplers have no stored form.
        break;
    }
}

// The callback replaces the stored value until one of the other setters is called. Those only
// clear the flag, so the callback object and what it captured stay held until another callback
// replaces it or the value is destroyed.
void UniformValue::setCallback(const Callback& callback)
{
    _callback = callback;
    _useCallback = true;
}

void UniformValue::setFloat(float value)
{
    _value.floatValue = value;
    _useCallback = false;
}

void UniformValue::setInt(int value)
{
    _value.intValue = value;
    _useCallback = false;
}

void UniformValue::setVec2(const Vec2& value)
{
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
    _useCallback = false;
}

void UniformValue::setVec3(const Vec3& value)
{
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
    _useCallback = false;
}

void UniformValue::setVec4(const Vec4& value)
{
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
    _useCallback = false;
}

void UniformValue::setMat4(const Mat4& value)
{
    // Copies as many bytes as matrixValue has, so value.m must be at least that large.
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
    _useCallback = false;
}

// Keeps only the GL name and takes no ownership. The texture must still exist when the state is
// applied.
void UniformValue::setTexture(GLuint textureId, GLuint textureUnit)
{
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
    _hasTexture = true;
    _useCallback = false;
}

// ----------------------------------------------------------- VertexAttribValue

VertexAttribValue::VertexAttribValue() = default;

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib) : _vertexAttrib(vertexAttrib)
{
}

VertexAttribValue::~VertexAttribValue() = default;

// An attribute takes part only after setPointer or setCallback has enabled it, so one that was not
// set leaves GL's pointer for that location alone.
void VertexAttribValue::apply()
{
    if (!_enabled || !_vertexAttrib)
        return;
    if (_useCallback) {
        if (_callback)
            _callback(_vertexAttrib);
        return;
    }
    // GL reads the pointer as an offset into the buffer bound to GL_ARRAY_BUFFER, or as a client
    // address when none is bound. What counts is the binding now, not the one at the time of
    // setPointer.
    glVertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized, _pointer.stride,
                          _pointer.pointer);
}

void VertexAttribValue::setCallback(const Callback& callback)
{
    _callback = callback;
    _useCallback = true;
    _enabled = true;
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer)
{
    _pointer.size = size;
    _pointer.type = type;
    _pointer.normalized = normalized;
    _pointer.stride = stride;
    _pointer.pointer = pointer;
    _useCallback = false;
    _enabled = true;
}

// -------------------------------------------------------------- GLProgramState

GLProgramState* GLProgramState::create(GLProgram* glprogram)
{
    if (!glprogram)
        return nullptr;
    return createWith<GLProgramState>([&](GLProgramState* state) { return state->init(glprogram); });
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram)
{
    return GLProgramStateCache::getInstance()->getGLProgramState(glprogram);
}

// The lookup may compile and link a built-in program on the spot, so it needs a current GL
// context. An unknown name gives null.
GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(glProgramName);
    return program ? getOrCreateWithGLProgram(program) : nullptr;
}

GLProgramState::GLProgramState()
{
    _uniformsByName.max_load_factor(1.0f);
    _uniforms.max_load_factor(1.0f);
    _attributes.max_load_factor(1.0f);
    _boundTextureUnits.max_load_factor(1.0f);
}

GLProgramState::~GLProgramState()
{
    if (_glprogram)
        _glprogram->release();
}

// Expects empty maps: emplace keeps an entry that is already there, which would leave it pointing
// at the old program's records. That is why setGLProgram goes through resetGLProgram first.
bool GLProgramState::init(GLProgram* glprogram)
{
    if (!glprogram)
        return false;
    // Retained before the old one is released, so passing the program already held cannot destroy
    // it in between.
    glprogram->retain();
    if (_glprogram)
        _glprogram->release();
    _glprogram = glprogram;
    _programGeneration = glprogram->getLinkGeneration();

    // The addresses of the map's elements are kept. An unordered_map does not move its elements
    // when it grows, so they hold until the program's records are replaced, which the generation
    // number reveals.
    for (auto& attrib : _glprogram->_vertexAttribs)
        _attributes.emplace(attrib.first, VertexAttribValue(&attrib.second));
    for (auto& uniform : _glprogram->_userUniforms) {
        _uniforms.emplace(uniform.second.location, UniformValue(&uniform.second, _glprogram));
        _uniformsByName[uniform.first] = uniform.second.location;
    }
    return true;
}

void GLProgramState::resetGLProgram()
{
    if (_glprogram)
        _glprogram->release();
    _glprogram = nullptr;
    _uniforms.clear();
    _attributes.clear();
    // Unit 0 is left to the texture being drawn, so user samplers start at 1.
    _textureUnitIndex = 1;
    // Names, attribute bits and sampler units are cleared, not kept across
    // the change of program:
    // names and attribute bits of the old program would point at unrelated
    // uniforms of the new one, or enable attributes that have no pointer.
    _uniformsByName.clear();
    _vertexAttribsFlags = 0;
    // Units are handed out from 1 again, so the old records would collide.
    _boundTextureUnits.clear();
}

// Setting the program already in use keeps all values; a different program starts with none of the
// old ones.
void GLProgramState::setGLProgram(GLProgram* glprogram)
{
    if (!glprogram || _glprogram == glprogram)
        return;
    // Keep the new program alive across the release of the old one.
    glprogram->retain();
    resetGLProgram();
    init(glprogram);
    glprogram->release();
}

// Must run before any record pointer is followed, since after a relink the old pointers are
// dangling. It finds the new records by name and does not read through the old ones. When the
// generations match it costs one comparison.
void GLProgramState::syncWithProgram()
{
    if (!_glprogram || _programGeneration == _glprogram->getLinkGeneration())
        return;
    // The program was linked again (rebuilt after a context loss): its
    // records moved and locations may differ. Move every value to the new
    // record of the same name; values whose name is gone are dropped.
    std::unordered_map<GLint, UniformValue> moved;
    // The new maps are built beside the old ones because locations can trade places. If u_a moves
    // from 3 to 5 and u_b from 5 to 3, writing u_a into the old map at 5 would overwrite u_b
    // before it was read.
    moved.max_load_factor(1.0f);
    std::unordered_map<std::string, GLint> names;
    names.max_load_factor(1.0f);
    for (auto& entry : _uniformsByName) {
        auto it = _uniforms.find(entry.second);
        Uniform* uniform = _glprogram->getUniform(entry.first);
        if (!uniform)
            continue;
        // entry.second is still the old location here, so this finds the value as it was. The copy
        // carries the number, texture or callback along, and only its record and program are
        // replaced.
        UniformValue value = it != _uniforms.end() ? it->second : UniformValue();
        value.setUniform(uniform);
        value.setGLProgram(_glprogram);
        moved[uniform->location] = value;
        names[entry.first] = uniform->location;
    }
    // Uniforms the program gained get a zero value.
    for (auto& uniform : _glprogram->_userUniforms) {
        // The emplace succeeds only for a name not carried over above, so this picks out the new
        // uniforms without a separate search.
        if (names.emplace(uniform.first, uniform.second.location).second)
            moved.emplace(uniform.second.location, UniformValue(&uniform.second, _glprogram));
    }
    // The old UniformValue objects die with moved at the end of this function, so pointers
    // obtained from getUniformValue do not survive a relink.
    _uniforms.swap(moved);
    _uniformsByName.swap(names);

    for (auto it = _attributes.begin(); it != _attributes.end();) {
        VertexAttrib* attrib = _glprogram->getVertexAttrib(it->first);
        if (!attrib) {
            it = _attributes.erase(it);
            continue;
        }
        // Only the record changes; the pointer or callback set earlier and the enabled state stay.
        it->second.setVertexAttrib(attrib);
        ++it;
    }
    // Existing names are left as they are. Attributes that are new come in disabled and stay so
    // until a pointer or callback is set.
    for (auto& attrib : _glprogram->_vertexAttribs)
        _attributes.emplace(attrib.first, VertexAttribValue(&attrib.second));
    // The mask is made of locations, and those chosen by the linker, such as blend weight and
    // index, may have changed.
    rebuildAttribFlags();
    _programGeneration = _glprogram->getLinkGeneration();
}

void GLProgramState::rebuildAttribFlags()
{
    _vertexAttribsFlags = 0;
    for (auto& attribute : _attributes) {
        // The remainder keeps the shift within 0 to 31, as a shift by 32 or more is undefined.
        // Enabled attributes at locations 0 and 2 give 1 | 4 = 5.
        if (attribute.second.isEnabled() && attribute.second.getVertexAttrib())
            _vertexAttribsFlags |= 1u << (attribute.second.getVertexAttrib()->index % 32);
    }
}

// Looks the records up again by name while leaving the location keys as they are, unlike
// syncWithProgram. A value whose name has no record gets null, and its apply then does nothing.
void GLProgramState::updateUniformsAndAttributes()
{
    if (!_glprogram)
        return;
    if (_uniformAttributeValueDirty) {
        for (auto& entry : _uniformsByName) {
            auto it = _uniforms.find(entry.second);
            if (it != _uniforms.end())
                it->second.setUniform(_glprogram->getUniform(entry.first));
        }
        for (auto& attribute : _attributes)
            attribute.second.setVertexAttrib(_glprogram->getVertexAttrib(attribute.first));
        rebuildAttribFlags();
        _uniformAttributeValueDirty = false;
    }
}

// applyGLProgram has to come first, because the uniform setters act on the current program.
void GLProgramState::apply(const Mat4& modelView)
{
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView)
{
    if (!_glprogram)
        return;
    syncWithProgram();
    updateUniformsAndAttributes();
    _glprogram->use();
    _glprogram->setUniformsForBuiltinsWithMatrix(modelView);
}

// With no attribute set it returns before touching GL, so the vertex arrays enabled by earlier
// code stay as they were. Passing false sends the pointers but leaves enabling the arrays to the
// caller.
void GLProgramState::applyAttributes(bool applyAttribFlags)
{
    syncWithProgram();
    if (_vertexAttribsFlags == 0)
        return;
    if (applyAttribFlags)
        GL::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& attribute : _attributes)
        attribute.second.apply();
}

// The program must already be current, as after applyGLProgram. The order of the uniforms is
// unspecified, and a callback run from here must not call setGLProgram on this state, which would
// clear the map being walked.
void GLProgramState::applyUniforms()
{
    syncWithProgram();
    for (auto& uniform : _uniforms)
        uniform.second.apply();
}

// ---- attributes ----

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& name)
{
    syncWithProgram();
    auto it = _attributes.find(name);
    return it != _attributes.end() ? &it->second : nullptr;
}

void GLProgramState::setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback)
{
    VertexAttribValue* value = getVertexAttribValue(name);
    if (!value || !value->getVertexAttrib())
        return;
    value->setCallback(callback);
    // Sets the bit at once, so the next applyAttributes enables the array. Calling setCallback on
    // the VertexAttribValue directly does not do this; the bit then appears only when the flags
    // are next rebuilt.
    _vertexAttribsFlags |= 1u << (value->getVertexAttrib()->index % 32);
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                            GLsizei stride, GLvoid* pointer)
{
    VertexAttribValue* value = getVertexAttribValue(name);
    if (!value || !value->getVertexAttrib())
        return;
    value->setPointer(size, type, normalized, stride, pointer);
    _vertexAttribsFlags |= 1u << (value->getVertexAttrib()->index % 32);
}

// ---- uniforms ----

UniformValue* GLProgramState::uniformByName(const std::string& name)
{
    syncWithProgram();
    auto it = _uniformsByName.find(name);
    if (it == _uniformsByName.end())
        return nullptr;
    auto value = _uniforms.find(it->second);
    return value != _uniforms.end() ? &value->second : nullptr;
}

// A location is good only for the link it came from: after a relink the same number may belong to
// another uniform. Callers that keep something across a context loss should keep the name.
UniformValue* GLProgramState::uniformByLocation(GLint location)
{
    syncWithProgram();
    auto it = _uniforms.find(location);
    return it != _uniforms.end() ? &it->second : nullptr;
}

UniformValue* GLProgramState::getUniformValue(const std::string& name)
{
    return uniformByName(name);
}

UniformValue* GLProgramState::getUniformValue(GLint location)
{
    return uniformByLocation(location);
}

// An unknown name is ignored without a message, which also covers a uniform the GLSL compiler
// dropped because the shader does not use it. Nothing reaches GL until applyUniforms.
void GLProgramState::setUniformInt(const std::string& uniformName, int value)
{
    if (auto* v = uniformByName(uniformName))
        v->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value)
{
    if (auto* v = uniformByName(uniformName))
        v->setFloat(value);
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value)
{
    if (auto* v = uniformByName(uniformName))
        v->setVec2(value);
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value)
{
    if (auto* v = uniformByName(uniformName))
        v->setVec3(value);
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value)
{
    if (auto* v = uniformByName(uniformName))
        v->setVec4(value);
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value)
{
    if (auto* v = uniformByName(uniformName))
        v->setMat4(value);
}

void GLProgramState::setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback)
{
    if (auto* v = uniformByName(uniformName))
        v->setCallback(callback);
}

void GLProgramState::setUniformInt(GLint uniformLocation, int value)
{
    if (auto* v = uniformByLocation(uniformLocation))
        v->setInt(value);
}

void GLProgramState::setUniformFloat(GLint uniformLocation, float value)
{
    if (auto* v = uniformByLocation(uniformLocation))
        v->setFloat(value);
}

void GLProgramState::setUniformVec2(GLint uniformLocation, const Vec2& value)
{
    if (auto* v = uniformByLocation(uniformLocation))
        v->setVec2(value);
}

void GLProgramState::setUniformVec3(GLint uniformLocation, const Vec3& value)
{
    if (auto* v = uniformByLocation(uniformLocation))
        v->setVec3(value);
}

void GLProgramState::setUniformVec4(GLint uniformLocation, const Vec4& value)
{
    if (auto* v = uniformByLocation(uniformLocation))
        v->setVec4(value);
}

void GLProgramState::setUniformMat4(GLint uniformLocation, const Mat4& value)
{
    if (auto* v = uniformByLocation(uniformLocation))
        v->setMat4(value);
}

void GLProgramState::setUniformCallback(GLint uniformLocation, const UniformValue::Callback& callback)
{
    if (auto* v = uniformByLocation(uniformLocation))
        v->setCallback(callback);
}

// Units belong to sampler names, so a sampler keeps its unit when its texture changes or the
// program is relinked. The first sampler set gets 1, the second 2, and setting the first again
// gives 1. Units are given back only by resetGLProgram.
GLuint GLProgramState::unitForSampler(const std::string& name)
{
    auto it = _boundTextureUnits.find(name);
    if (it != _boundTextureUnits.end())
        return static_cast<GLuint>(it->second);
    int unit = _textureUnitIndex++;
    _boundTextureUnits[name] = unit;
    return static_cast<GLuint>(unit);
}

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture)
{
    // A null texture is ignored and the one set before stays. textureName returns a GLuint, which
    // selects the overload that takes a GL name.
    if (texture)
        setUniformTexture(uniformName, textureName(texture, 0));
}

void GLProgramState::setUniformTexture(GLint uniformLocation, Texture2D* texture)
{
    if (texture)
        setUniformTexture(uniformLocation, textureName(texture, 0));
}

void GLProgramState::setUniformTexture(const std::string& uniformName, GLuint textureId)
{
    auto* v = uniformByName(uniformName);
    // Checked before a unit is asked for, so an unknown name does not use one up.
    if (!v)
        return;
    v->setTexture(textureId, unitForSampler(uniformName));
}

void GLProgramState::setUniformTexture(GLint uniformLocation, GLuint textureId)
{
    auto* v = uniformByLocation(uniformLocation);
    if (!v || !v->getUniform())
        return;
    // Goes through the record's name, so setting a sampler by location and by name shares one
    // unit.
    v->setTexture(textureId, unitForSampler(v->getUniform()->name));
}

// Only reports: -1 means no texture was set for that sampler, and asking does not assign a unit.
int GLProgramState::getTextureUnit(const std::string& samplerName) const
{
    auto it = _boundTextureUnits.find(samplerName);
    return it != _boundTextureUnits.end() ? it->second : -1;
}

} // namespace cc
