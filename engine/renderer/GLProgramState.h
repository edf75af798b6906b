#pragma once
// A GLProgram together with the values that one or more nodes give to its
// user uniforms and vertex attributes. Render commands call apply() with
// their model-view matrix just before drawing: it makes the program current,
// sets the built-in uniforms and re-sends every stored value (through the
// program's value cache, so unchanged values cost no GL call).
//
// GLProgramStateCache (GLProgramStateCache.h) keeps one shared state per
// program; a node that needs values of its own makes a private state with
// GLProgramState::create.

#include "base/Ref.h"
#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/GLProgram.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <sys/types.h>

namespace cc {

class Texture2D;

// The value of one user uniform.
class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* glprogram);
    ~UniformValue();

    // Sends the value through the program's cached setters (the program
    // must be current). Samplers set their unit and bind their texture on
    // it. Types without a stored form (integer and bool vectors, 2 x 2 and
    // 3 x 3 matrices, cube samplers) send nothing.
    void apply();

    void setCallback(const Callback& callback);
    void setFloat(float value);
    void setInt(int value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    void setTexture(GLuint textureId, GLuint textureUnit);

    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }
    GLProgram* getGLProgram() const { return _glprogram; }
    void setGLProgram(GLProgram* program) { _glprogram = program; }
    bool usesCallback() const { return _useCallback; }
    GLuint getTextureId() const { return _value.tex.textureId; }
    GLuint getTextureUnit() const { return _value.tex.textureUnit; }

private:
    Uniform* _uniform = nullptr;
    GLProgram* _glprogram = nullptr;
    bool _useCallback = false;
    // A sampler sends its unit and binds its texture only once it was given
    // one: an unset sampler must not unbind the texture of unit 0.
    bool _hasTexture = false;
    union Value {
        float floatValue;
        int intValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            GLuint textureId;
            GLuint textureUnit;
        } tex;
    } _value;
    Callback _callback;
};

// The pointer description (or callback) of one vertex attribute.
class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue();
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);
    ~VertexAttribValue();

    // glVertexAttribPointer with the stored description, or the callback;
    // nothing while the attribute is not enabled.
    void apply();

    void setCallback(const Callback& callback);
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer);

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    void setVertexAttrib(VertexAttrib* attrib) { _vertexAttrib = attrib; }
    bool isEnabled() const { return _enabled; }

private:
    VertexAttrib* _vertexAttrib = nullptr;
    bool _useCallback = false;
    bool _enabled = false;
    struct Pointer {
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalized = GL_FALSE;
        GLsizei stride = 0;
        GLvoid* pointer = nullptr;
    } _pointer;
    Callback _callback;
};

class GLProgramState : public Ref {
public:
    // A new private state for the program; autoreleased. Null for a null
    // program.
    static GLProgramState* create(GLProgram* glprogram);
    // The shared state of the program (from GLProgramStateCache).
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);
    // The shared state of the program cached under the name in
    // GLProgramCache; null when no program has the name.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);

    GLProgramState();
    ~GLProgramState() override;

    // Retains the program and makes a value for each of its attributes and
    // user uniforms.
    bool init(GLProgram* glprogram);

    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    // Enables the flagged attributes (when applyAttribFlags) and sets every
    // attribute pointer; nothing when no attribute is enabled.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    void setGLProgram(GLProgram* glprogram);
    GLProgram* getGLProgram() const { return _glprogram; }

    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    void setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback);
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer);
    VertexAttribValue* getVertexAttribValue(const std::string& name);

    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }
    UniformValue* getUniformValue(const std::string& name);
    UniformValue* getUniformValue(GLint location);

    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    void setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback);
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);
    void setUniformTexture(const std::string& uniformName, GLuint textureId);

    void setUniformInt(GLint uniformLocation, int value);
    void setUniformFloat(GLint uniformLocation, float value);
    void setUniformVec2(GLint uniformLocation, const Vec2& value);
    void setUniformVec3(GLint uniformLocation, const Vec3& value);
    void setUniformVec4(GLint uniformLocation, const Vec4& value);
    void setUniformMat4(GLint uniformLocation, const Mat4& value);
    void setUniformCallback(GLint uniformLocation, const UniformValue::Callback& callback);
    void setUniformTexture(GLint uniformLocation, Texture2D* texture);
    void setUniformTexture(GLint uniformLocation, GLuint textureId);

    // The named forms of the system (same as the overloads above).
    void setUniformIntAtLocation(GLint location, int value) { setUniformInt(location, value); }
    void setUniformFloatAtLocation(GLint location, float value) { setUniformFloat(location, value); }
    void setUniformVec2AtLocation(GLint location, const Vec2& value) { setUniformVec2(location, value); }
    void setUniformVec3AtLocation(GLint location, const Vec3& value) { setUniformVec3(location, value); }
    void setUniformVec4AtLocation(GLint location, const Vec4& value) { setUniformVec4(location, value); }
    void setUniformMat4AtLocation(GLint location, const Mat4& value) { setUniformMat4(location, value); }
    void setUniformTextureAtLocation(GLint location, Texture2D* texture) { setUniformTexture(location, texture); }
    void setUniformTextureName(const std::string& name, GLuint textureId) { setUniformTexture(name, textureId); }
    void setUniformTextureNameAtLocation(GLint location, GLuint textureId) { setUniformTexture(location, textureId); }

    // The texture unit recorded for a sampler name, or -1.
    int getTextureUnit(const std::string& samplerName) const;

private:
    void resetGLProgram();
    void updateUniformsAndAttributes();
    // Re-points the values after the program was linked again.
    void syncWithProgram();
    void rebuildAttribFlags();
    UniformValue* uniformByName(const std::string& name);
    UniformValue* uniformByLocation(GLint location);
    GLuint unitForSampler(const std::string& name);

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, int> _boundTextureUnits;
    int _textureUnitIndex = 1;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
    // The program's link generation the values point into.
    unsigned int _programGeneration = 0;
};

} // namespace cc
