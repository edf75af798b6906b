#pragma once
// One linked OpenGL ES 2.0 shader program. Both shaders are compiled with
// the engine header in front (precision line and the built-in CC_ uniform
// declarations); the engine's attribute names are bound to fixed locations
// before linking; the program's attributes and user uniforms are recorded,
// the built-in uniform locations looked up, and uniform values go through a
// per-location cache so that a value equal to the last one sent is not sent
// again. Compile and link failures are logged with GL's info log.
//
// Main (GL) thread only.

#include "base/Ref.h"
#include "math/Mat4.h"

#include <GLES2/gl2.h>

#include <string>
#include <unordered_map>

namespace cc {

// One active vertex attribute of a linked program.
struct VertexAttrib {
    GLuint index = 0; // its location
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

// One user uniform (a uniform whose name does not begin with "CC_").
// Arrays are listed under their bare name.
struct Uniform {
    GLint location = -1;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

class GLProgram : public Ref {
public:
    // Fixed attribute locations (bit n of an attribute mask is location n).
    // Blend weight and index are not bound: the linker places them.
    enum {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR = 1,
        VERTEX_ATTRIB_TEX_COORD = 2,
        VERTEX_ATTRIB_TEX_COORD1 = 3,
        VERTEX_ATTRIB_TEX_COORD2 = 4,
        VERTEX_ATTRIB_TEX_COORD3 = 5,
        VERTEX_ATTRIB_NORMAL = 6,
        VERTEX_ATTRIB_BLEND_WEIGHT = 7,
        VERTEX_ATTRIB_BLEND_INDEX = 8,
        VERTEX_ATTRIB_MAX = 9,
        VERTEX_ATTRIB_TEX_COORDS = VERTEX_ATTRIB_TEX_COORD,
    };

    // Built-in uniforms, by number (index into the location table).
    enum {
        UNIFORM_AMBIENT_COLOR = 0,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Usage flags of the built-in uniforms (bits of getUniformFlags()).
    enum {
        FLAG_USES_TIME = 1 << 0,
        FLAG_USES_NORMAL = 1 << 1,
        FLAG_USES_MVP = 1 << 2,
        FLAG_USES_MV = 1 << 3,
        FLAG_USES_P = 1 << 4,
        FLAG_USES_RANDOM = 1 << 5,
    };

    // Names of the built-in programs (GLProgramCache keys).
    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* SHADER_NAME_POSITION_COLOR;
    static const char* SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE;
    static const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* SHADER_NAME_POSITION_U_COLOR;
    static const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* SHADER_NAME_LABEL_NORMAL;
    static const char* SHADER_NAME_LABEL_OUTLINE;
    static const char* SHADER_3D_POSITION;
    static const char* SHADER_3D_POSITION_TEXTURE;
    static const char* SHADER_3D_SKINPOSITION_TEXTURE;
    static const char* SHADER_3D_POSITION_NORMAL;
    static const char* SHADER_3D_POSITION_NORMAL_TEXTURE;
    static const char* SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;

    // Built-in uniform names.
    static const char* UNIFORM_NAME_AMBIENT_COLOR;   // "CC_AmbientColor"
    static const char* UNIFORM_NAME_P_MATRIX;        // "CC_PMatrix"
    static const char* UNIFORM_NAME_MV_MATRIX;       // "CC_MVMatrix"
    static const char* UNIFORM_NAME_MVP_MATRIX;      // "CC_MVPMatrix"
    static const char* UNIFORM_NAME_NORMAL_MATRIX;   // "CC_NormalMatrix"
    static const char* UNIFORM_NAME_TIME;            // "CC_Time"
    static const char* UNIFORM_NAME_SIN_TIME;        // "CC_SinTime"
    static const char* UNIFORM_NAME_COS_TIME;        // "CC_CosTime"
    static const char* UNIFORM_NAME_RANDOM01;        // "CC_Random01"
    static const char* UNIFORM_NAME_SAMPLER0;        // "CC_Texture0"
    static const char* UNIFORM_NAME_SAMPLER1;        // "CC_Texture1"
    static const char* UNIFORM_NAME_SAMPLER2;        // "CC_Texture2"
    static const char* UNIFORM_NAME_SAMPLER3;        // "CC_Texture3"
    static const char* UNIFORM_NAME_ALPHA_TEST_VALUE;// "CC_alpha_value"

    // Attribute names.
    static const char* ATTRIBUTE_NAME_POSITION;     // "a_position"
    static const char* ATTRIBUTE_NAME_COLOR;        // "a_color"
    static const char* ATTRIBUTE_NAME_TEX_COORD;    // "a_texCoord"
    static const char* ATTRIBUTE_NAME_TEX_COORD1;   // "a_texCoord1"
    static const char* ATTRIBUTE_NAME_TEX_COORD2;   // "a_texCoord2"
    static const char* ATTRIBUTE_NAME_TEX_COORD3;   // "a_texCoord3"
    static const char* ATTRIBUTE_NAME_NORMAL;       // "a_normal"
    static const char* ATTRIBUTE_NAME_BLEND_WEIGHT; // "a_blendWeight"
    static const char* ATTRIBUTE_NAME_BLEND_INDEX;  // "a_blendIndex"

    // The header texts put in front of every shader source.
    static const char* VERTEX_PRECISION_HEADER;
    static const char* FRAGMENT_PRECISION_HEADER;
    static const char* BUILTIN_UNIFORMS_HEADER;

    // Compiled, linked and with its uniforms looked up; autoreleased. Null
    // (and a log line) when a shader fails to compile or the link fails.
    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    // The same from two text files found through FileUtils.
    static GLProgram* createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);

    GLProgram();
    ~GLProgram() override;

    // Creates the GL program and compiles the non-null sources; false (with
    // the info log in a log line) when a shader fails to compile. Call link()
    // and updateUniforms() afterwards.
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    bool initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename);

    // Binds the fixed attribute locations, links, records attributes and
    // uniforms, deletes the shaders. False (with the program's info log in a
    // log line) when GL reports the link failed.
    bool link();
    // Looks up the built-in uniform locations, computes the usage flags,
    // makes the program current and points CC_Texture0..3 at units 0..3.
    void updateUniforms();
    // Makes the program current (through the GL state cache).
    void use();

    // Sets the built-in uniforms the program uses, with the director's
    // current model-view matrix or with the one given.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);
    void setUniformsForBuiltinsWithMatrix(const Mat4& modelView);

    // Forgets the GL names, locations and cached values without deleting any
    // GL object (the context that owned them is gone); the program can then
    // be built again in place.
    void reset();

    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const { return _vertexAttribs; }

    void bindAttribLocation(const std::string& attributeName, GLuint index) const;
    GLint getAttribLocation(const std::string& attributeName) const;
    GLint getUniformLocation(const std::string& attributeName) const;
    GLint getUniformLocationForName(const char* name) const;

    GLuint getProgram() const { return _program; }
    // True after a successful link (until reset).
    bool isLinked() const { return _linked; }
    // Location of built-in uniform number n (UNIFORM_...); 0 before
    // updateUniforms, -1 when the program does not use it.
    GLint getBuiltInUniformLocation(int n) const;
    unsigned char getUniformFlags() const { return _flags; }
    // Grows at every link: the attribute and uniform records (and their
    // addresses) of an older generation are gone.
    unsigned int getLinkGeneration() const { return _linkGeneration; }

    // Info logs of the shaders (only between init and link: link deletes
    // them) and of the program.
    std::string getVertexShaderLog() const;
    std::string getFragmentShaderLog() const;
    std::string getProgramLog() const;

    virtual std::string getDescription() const;

    // Cached setters: the program must be current. A negative location is
    // ignored; an unchanged value sends nothing.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2i(GLint location, GLint i1, GLint i2);
    void setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3);
    void setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4);
    void setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);

    // The value cache: true when the bytes differ from those last stored for
    // the location (they are stored then), false when equal or the location
    // is negative. A location's storage grows when a later value is longer.
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);
    // Number of locations with a cached value.
    size_t getCachedUniformCount() const { return _hashForUniforms.size(); }

protected:
    friend class GLProgramState; // points its values at the records

    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    void bindPredefinedVertexAttribs();
    void parseVertexAttribs();
    void parseUniforms();
    void clearHashForUniforms();
    std::string shaderLog(GLuint shader) const;

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX] = {};
    unsigned char _flags = 0;
    unsigned int _linkGeneration = 0;
    bool _linked = false;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    // Last bytes sent per location, with their length.
    struct CachedValue {
        unsigned char* bytes = nullptr;
        unsigned int size = 0;
    };
    std::unordered_map<GLint, CachedValue> _hashForUniforms;
};

} // namespace cc
