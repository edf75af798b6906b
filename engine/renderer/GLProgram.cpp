/*
 * Builds a shader program from two sources, records its attributes and uniforms, and uploads
 * uniform values, skipping those already set. The order is init (compile and attach), link, then
 * updateUniforms, as both create functions do it. updateUniforms notes in _flags which built-ins
 * the shader uses, and setUniformsForBuiltinsWithMatrix reads the flags to compute just what is
 * needed. The setters pass through updateUniformLocation, whose copy per location is right only
 * while values reach GL through this object. They write to GL's current program, so use() must
 * come first.
 */
#include "renderer/GLProgram.h"

#include "renderer/RenderContext.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "renderer/GLStateCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cc {

const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV = "ShaderPositionTextureColorAlphaTest_NoMV";
const char* GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* GLProgram::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";

// Shaders must spell these names exactly, since updateUniforms looks them up by text.
// BUILTIN_UNIFORMS_HEADER does not declare this first one, so a shader that wants it declares it
// itself.
const char* GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "CC_AmbientColor";
const char* GLProgram::UNIFORM_NAME_P_MATRIX = "CC_PMatrix";
const char* GLProgram::UNIFORM_NAME_MV_MATRIX = "CC_MVMatrix";
const char* GLProgram::UNIFORM_NAME_MVP_MATRIX = "CC_MVPMatrix";
const char* GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "CC_NormalMatrix";
const char* GLProgram::UNIFORM_NAME_TIME = "CC_Time";
const char* GLProgram::UNIFORM_NAME_SIN_TIME = "CC_SinTime";
const char* GLProgram::UNIFORM_NAME_COS_TIME = "CC_CosTime";
const char* GLProgram::UNIFORM_NAME_RANDOM01 = "CC_Random01";
const char* GLProgram::UNIFORM_NAME_SAMPLER0 = "CC_Texture0";
const char* GLProgram::UNIFORM_NAME_SAMPLER1 = "CC_Texture1";
const char* GLProgram::UNIFORM_NAME_SAMPLER2 = "CC_Texture2";
const char* GLProgram::UNIFORM_NAME_SAMPLER3 = "CC_Texture3";
// Neither in the built-in name table nor in the header. The shader declares it itself, and the CC_
// prefix keeps it out of getUniform, so its location has to come from a lookup such as
// getUniformLocationForName.
const char* GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "CC_alpha_value";

// The names listed in bindPredefinedVertexAttribs get fixed indices at link time; an attribute
// under another name gets the index the linker picks.
const char* GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
const char* GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";

const char* GLProgram::VERTEX_PRECISION_HEADER = "precision highp float;\n precision highp int;\n";
// The fragment language has no default precision for float, so without this text the float
// uniforms declared in the next header would not compile.
const char* GLProgram::FRAGMENT_PRECISION_HEADER = "precision mediump float;\n precision mediump int;\n";
// Put in front of both stages, so a shader uses these uniforms without declaring them; a second
// declaration would be an error. The linker may drop those a shader leaves unused, and their
// location is then -1.
const char* GLProgram::BUILTIN_UNIFORMS_HEADER =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform mat3 CC_NormalMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "uniform sampler2D CC_Texture2;\n"
    "uniform sampler2D CC_Texture3;\n"
    "//CC INCLUDES END\n\n";

namespace {

// The built-in uniform names in their number order.
const char* builtInUniformName(int n)
{
    // The order must follow the UNIFORM_ numbers, because updateUniforms stores the location of
    // name n in slot n. A name moved here alone would send values to the wrong uniform.
    static const char* const names[GLProgram::UNIFORM_MAX] = {
        GLProgram::UNIFORM_NAME_AMBIENT_COLOR, GLProgram::UNIFORM_NAME_P_MATRIX,
        GLProgram::UNIFORM_NAME_MV_MATRIX,     GLProgram::UNIFORM_NAME_MVP_MATRIX,
        GLProgram::UNIFORM_NAME_NORMAL_MATRIX, GLProgram::UNIFORM_NAME_TIME,
        GLProgram::UNIFORM_NAME_SIN_TIME,      GLProgram::UNIFORM_NAME_COS_TIME,
        GLProgram::UNIFORM_NAME_RANDOM01,      GLProgram::UNIFORM_NAME_SAMPLER0,
        GLProgram::UNIFORM_NAME_SAMPLER1,      GLProgram::UNIFORM_NAME_SAMPLER2,
        GLProgram::UNIFORM_NAME_SAMPLER3,
    };
    return names[n];
}

} // namespace

// Runs the whole sequence and hands out only a program that linked. The result is autoreleased, so
// a caller that keeps it must retain it; on any failure the half-built object is deleted and null
// returned.
GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    auto* program = new (std::nothrow) GLProgram();
    if (program && program->initWithByteArrays(vShaderByteArray, fShaderByteArray) && program->link()) {
        // Needs the finished link, because uniform locations do not exist before it. It also
        // leaves the new program current.
        program->updateUniforms();
        program->autorelease();
        return program;
    }
    delete program;
    return nullptr;
}

// Same sequence as createWithByteArrays, with the sources read from files; an unreadable file also
// ends in null.
GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename)
{
    auto* program = new (std::nothrow) GLProgram();
    if (program && program->initWithFilenames(vShaderFilename, fShaderFilename) && program->link()) {
        program->updateUniforms();
        program->autorelease();
        return program;
    }
    delete program;
    return nullptr;
}

GLProgram::GLProgram() = default;

GLProgram::~GLProgram()
{
    // Shader names are still held here only when no link() followed the last init, for example
    // after a failed compile.
    if (_vertShader)
        glDeleteShader(_vertShader);
    if (_fragShader)
        glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    // Goes through the GL namespace like use(), rather than straight to glDeleteProgram. After
    // reset() the name is 0 and nothing is deleted.
    if (_program)
        GL::deleteProgram(_program);
    clearHashForUniforms();
}

// Compiles and attaches the two stages but does not link. On a failed compile the shader name is
// kept, so its log can still be read until the next init or the destructor.
bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    if (!_program)
        _program = glCreateProgram();
    if (!_program) {
        log("GLProgram: glCreateProgram failed (no current GL context?)");
        return false;
    }

    // Shaders left from an earlier init belong to this object.
    if (_vertShader)
        glDeleteShader(_vertShader);
    if (_fragShader)
        glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;

    // A null source skips its stage without an error here; an ES 2.0 program lacking either stage
    // then fails in link().
    if (vShaderByteArray && !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray)) {
        log("GLProgram: failed to compile the vertex shader:\n%s", getVertexShaderLog().c_str());
        return false;
    }
    if (fShaderByteArray && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray)) {
        log("GLProgram: failed to compile the fragment shader:\n%s", getFragmentShaderLog().c_str());
        return false;
    }

    if (_vertShader)
        glAttachShader(_program, _vertShader);
    if (_fragShader)
        glAttachShader(_program, _fragShader);

    // Linking sets the uniforms back to zero. A copy kept from before would make
    // updateUniformLocation skip a value that GL no longer holds.
    clearHashForUniforms();
    return true;
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) {
        log("GLProgram: no file utilities to read %s and %s", vShaderFilename.c_str(), fShaderFilename.c_str());
        return false;
    }
    std::string vertexSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(vShaderFilename));
    std::string fragmentSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(fShaderFilename));
    // An unreadable file would otherwise compile as an empty shader and fail
    // only at link time, far from its cause.
    if (vertexSource.empty() || fragmentSource.empty()) {
        // When both files are unreadable, the vertex file is the one named.
        log("GLProgram: cannot read shader source %s", (vertexSource.empty() ? vShaderFilename : fShaderFilename).c_str());
        return false;
    }
    return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str());
}

// Writes the shader name to the caller's field before compiling, so that after a failure the log
// functions can still ask GL about it. The return value is the compile status.
bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source)
{
    if (!source)
        return false;
    // GL joins the three strings in this order: the precision must stand before the float
    // uniforms, and the uniforms before the code that uses them. A source cannot open with
    // #version, which has to precede everything else.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? VERTEX_PRECISION_HEADER : FRAGMENT_PRECISION_HEADER,
        BUILTIN_UNIFORMS_HEADER,
        source,
    };
    *shader = glCreateShader(type);
    if (!*shader)
        return false;
    // The null length array tells GL that each string ends at its terminating zero.
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);
    GLint status = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

void GLProgram::bindPredefinedVertexAttribs()
{
    // Fixed indices let vertex data be set up once for a number such as VERTEX_ATTRIB_POSITION and
    // fit every program linked here, without asking each for its locations.
    static const struct {
        const char* name;
        GLuint index;
    } attributes[] = {
        {ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},
        {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
        {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD},
        {ATTRIBUTE_NAME_TEX_COORD1, VERTEX_ATTRIB_TEX_COORD1},
        {ATTRIBUTE_NAME_TEX_COORD2, VERTEX_ATTRIB_TEX_COORD2},
        {ATTRIBUTE_NAME_TEX_COORD3, VERTEX_ATTRIB_TEX_COORD3},
        {ATTRIBUTE_NAME_NORMAL, VERTEX_ATTRIB_NORMAL},
    };
    // Binding a name the shader does not have is no error in GL, so the whole table can be applied
    // to any program.
    for (const auto& attribute : attributes)
        glBindAttribLocation(_program, attribute.index, attribute.name);
}

// Turns the attached shaders into a usable program and rebuilds the attribute and uniform records.
// It does not refresh the built-in locations or flags; updateUniforms must follow for that.
bool GLProgram::link()
{
    if (!_program) {
        log("GLProgram: cannot link: no program (init failed or was not called)");
        return false;
    }
    // Must precede glLinkProgram: attribute bindings take effect at the next link and do not
    // change a program already linked.
    bindPredefinedVertexAttribs();
    glLinkProgram(_program);

    // The link status is read and answered, not ignored: a program that did
    // not link would otherwise be handed out and drawn with as if it had.
    GLint status = 0;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    bool linked = status == GL_TRUE;
    _linked = linked;
    // The attribute and uniform records are rebuilt: program states that
    // point at them look them up again.
    ++_linkGeneration;
    if (linked) {
        parseVertexAttribs();
        parseUniforms();
    } else {
        log("GLProgram: failed to link program %u:\n%s", _program, getProgramLog().c_str());
        // Nothing of a failed link is usable.
        _vertexAttribs.clear();
        _userUniforms.clear();
    }

    // Attached shaders live on in GL until the program is deleted, so this gives up just the
    // names. It happens after a failed link too, and from then on the two shader logs are empty.
    if (_vertShader)
        glDeleteShader(_vertShader);
    if (_fragShader)
        glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    return linked;
}

// Fills _vertexAttribs from what the linker kept: an attribute that is declared but unused may be
// absent. Clearing the map ends the life of records handed out by getVertexAttrib.
void GLProgram::parseVertexAttribs()
{
    _vertexAttribs.clear();
    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes <= 0)
        return;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    // One buffer serves all names, sized for the longest plus one. When the driver reports 0, it
    // still has two bytes.
    std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1, 0);
    for (GLint i = 0; i < activeAttributes; ++i) {
        VertexAttrib attribute;
        GLsizei length = 0;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                          &attribute.size, &attribute.type, name.data());
        // Ends the text at the reported length, held inside the buffer, so that leftovers of a
        // longer name from an earlier round are not read.
        name[std::min<size_t>(static_cast<size_t>(length > 0 ? length : 0), name.size() - 1)] = 0;
        attribute.name = name.data();
        // The loop number i is only a position in GL's list of active attributes; the index used
        // for vertex data has to be asked for by name.
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, attribute.name.c_str()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

// Records the shader's own uniforms by name, in the same way as parseVertexAttribs. Uniforms with
// the engine's prefix are left to updateUniforms.
void GLProgram::parseUniforms()
{
    _userUniforms.clear();
    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms <= 0)
        return;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1, 0);
    for (GLint i = 0; i < activeUniforms; ++i) {
        Uniform uniform;
        GLsizei length = 0;
        glGetActiveUniform(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                           &uniform.size, &uniform.type, name.data());
        name[std::min<size_t>(static_cast<size_t>(length > 0 ? length : 0), name.size() - 1)] = 0;
        std::string uniformName = name.data();
        if (uniformName.compare(0, 3, "CC_") == 0)
            continue;
        // An array is listed under its bare name.
        if (uniformName.size() > 3) {
            // GL reports an array as its first element: "u_offsets[0]" is cut to "u_offsets", the
            // name callers pass to getUniform.
            size_t bracket = uniformName.rfind('[');
            if (bracket != std::string::npos)
                uniformName.resize(bracket);
        }
        uniform.name = uniformName;
        // For an array the bare name gives the location of element 0, which is where the setters
        // taking several values start writing.
        uniform.location = glGetUniformLocation(_program, uniformName.c_str());
        _userUniforms[uniformName] = uniform;
    }
}

// Looks up the built-in locations, derives the usage flags and points the samplers at their
// texture units. Call it after each link(), since a new link may move the locations.
void GLProgram::updateUniforms()
{
    if (!_linked) {
        // Nothing can be looked up in a program that did not link (GL would
        // only raise errors); it uses no built-in uniform.
        for (GLint& location : _builtInUniforms)
            location = -1;
        _flags = 0;
        return;
    }
    for (int n = 0; n < UNIFORM_MAX; ++n)
        _builtInUniforms[n] = glGetUniformLocation(_program, builtInUniformName(n));

    // Rebuilt from zero, so that a uniform dropped by a relink does not leave its flag set. The
    // flags spare each draw the matrix products and inverses the shader would not read.
    _flags = 0;
    // One flag covers three uniforms. A shader with just one of them still has -1 for the others,
    // and updateUniformLocation ignores those.
    if (_builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
        _builtInUniforms[UNIFORM_COS_TIME] != -1)
        _flags |= FLAG_USES_TIME;
    if (_builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1)
        _flags |= FLAG_USES_NORMAL;
    if (_builtInUniforms[UNIFORM_MVP_MATRIX] != -1)
        _flags |= FLAG_USES_MVP;
    if (_builtInUniforms[UNIFORM_MV_MATRIX] != -1)
        _flags |= FLAG_USES_MV;
    if (_builtInUniforms[UNIFORM_P_MATRIX] != -1)
        _flags |= FLAG_USES_P;
    if (_builtInUniforms[UNIFORM_RANDOM01] != -1)
        _flags |= FLAG_USES_RANDOM;

    // glUniform calls write to the current program, so without this the sampler numbers would land
    // in whichever program was used last.
    use();
    // Relies on the four sampler numbers being consecutive: unit 2 reads slot UNIFORM_SAMPLER0 +
    // 2. A sampler keeps its unit as part of the program's state, so this need not be repeated for
    // each draw.
    for (int unit = 0; unit < 4; ++unit) {
        GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1)
            setUniformLocationWith1i(location, unit);
    }
}

void GLProgram::use()
{
    GL::useProgram(_program);
}

// Forgets the GL names without deleting the objects, which suits a lost context that took them
// along; with a live context they would stay allocated. A following init creates a new program.
void GLProgram::reset()
{
    _vertShader = 0;
    _fragShader = 0;
    _program = 0;
    _linked = false;
    std::memset(_builtInUniforms, 0, sizeof(_builtInUniforms));
    // The copies describe values held by the forgotten program and would hide the first uploads to
    // a new one.
    clearHashForUniforms();
}

// Returns null for an unknown name and for the CC_ built-ins. The pointer leads into the map and
// is invalid after the next link(), which clears it.
Uniform* GLProgram::getUniform(const std::string& name)
{
    auto it = _userUniforms.find(name);
    return it != _userUniforms.end() ? &it->second : nullptr;
}

// The pointer has the same limited life as the one from getUniform.
VertexAttrib* GLProgram::getVertexAttrib(const std::string& name)
{
    auto it = _vertexAttribs.find(name);
    return it != _vertexAttribs.end() ? &it->second : nullptr;
}

// The lookups below answer -1 for a program that never linked instead of
// raising a GL error.
void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const
{
    // Needs only a created program, not a linked one: call it between init and link(), since the
    // binding counts from the next link on.
    if (_program)
        glBindAttribLocation(_program, index, attributeName.c_str());
}

GLint GLProgram::getAttribLocation(const std::string& attributeName) const
{
    return _linked ? glGetAttribLocation(_program, attributeName.c_str()) : -1;
}

GLint GLProgram::getUniformLocation(const std::string& attributeName) const
{
    // Asks GL rather than the recorded uniforms, so built-in names and array elements such as
    // "u_offsets[2]" are found too.
    return _linked ? glGetUniformLocation(_program, attributeName.c_str()) : -1;
}

GLint GLProgram::getUniformLocationForName(const char* name) const
{
    return _linked && name ? glGetUniformLocation(_program, name) : -1;
}

GLint GLProgram::getBuiltInUniformLocation(int n) const
{
    // Any number outside the table gives -1, which the setters ignore.
    return n >= 0 && n < UNIFORM_MAX ? _builtInUniforms[n] : -1;
}

// Gives an empty string for shader 0, which is what both shader names are after link().
std::string GLProgram::shaderLog(GLuint shader) const
{
    if (!shader)
        return std::string();
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports includes the terminating zero; 0 means there is no log.
    if (length < 1)
        return std::string();
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, 0);
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, text.data());
    return std::string(text.data());
}

std::string GLProgram::getVertexShaderLog() const
{
    return shaderLog(_vertShader);
}

std::string GLProgram::getFragmentShaderLog() const
{
    return shaderLog(_fragShader);
}

// Unlike the shader logs, it stays readable after link(), because the program name is kept.
std::string GLProgram::getProgramLog() const
{
    if (!_program)
        return std::string();
    GLint length = 0;
    glGetProgramiv(_program, GL_INFO_LOG_LENGTH, &length);
    if (length < 1)
        return std::string();
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, 0);
    GLsizei written = 0;
    glGetProgramInfoLog(_program, length, &written, text.data());
    return std::string(text.data());
}

std::string GLProgram::getDescription() const
{
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return buffer;
}

// ---- value cache ----

void GLProgram::clearHashForUniforms()
{
    // The buffers come from malloc and realloc in updateUniformLocation and belong to this map,
    // whose entries do not free them by themselves.
    for (auto& entry : _hashForUniforms)
        std::free(entry.second.bytes);
    _hashForUniforms.clear();
}

// Decides whether a setter must call GL: true means the value is new for this location and has to
// be sent, false that GL already has it or that there is nothing to send. The copy is updated
// before the caller uploads, so a caller that gets true must really do so.
bool GLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes)
{
    // GL gives -1 for a uniform the program does not use, so setters may be called with it and do
    // nothing. A count of zero ends here as well, because it makes bytes 0.
    if (location < 0 || !data || bytes == 0)
        return false;
    auto it = _hashForUniforms.find(location);
    if (it == _hashForUniforms.end()) {
        auto* copy = static_cast<unsigned char*>(std::malloc(bytes));
        if (!copy)
            return true; // cannot cache: send anyway
        std::memcpy(copy, data, bytes);
        _hashForUniforms[location] = CachedValue{copy, bytes};
        return true;
    }
    CachedValue& cached = it->second;
    // A shorter value is compared with and written to the front of the copy. After two vec4 (32
    // bytes), sending one (16 bytes) leaves the other 16 as they were, just as GL leaves the
    // second array element.
    if (bytes <= cached.size) {
        // The bits are compared, not the numbers: 0.0 and -0.0 differ, which costs one needless
        // upload at most.
        if (std::memcmp(cached.bytes, data, bytes) == 0)
            return false;
        std::memcpy(cached.bytes, data, bytes);
        return true;
    }
    // A longer value than the first one for this location: grow the copy
    // instead of reading or writing past it.
    auto* grown = static_cast<unsigned char*>(std::realloc(cached.bytes, bytes));
    if (!grown)
        return true;
    std::memcpy(grown, data, bytes);
    cached.bytes = grown;
    cached.size = bytes;
    return true;
}

// Pattern of all the setters: offer the bytes to the cache, then upload and count only if they
// changed. The count therefore shows calls that reached GL, not calls made here.
void GLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    if (updateUniformLocation(location, &i1, sizeof(i1))) {
        glUniform1i(location, i1);
        GL::countUniformUpload();
    }
}

void GLProgram::setUniformLocationWith2i(GLint location, GLint i1, GLint i2)
{
    // Packed into an array because the cache compares one block of memory; the GL call takes the
    // values singly.
    GLint ints[2] = {i1, i2};
    if (updateUniformLocation(location, ints, sizeof(ints))) {
        glUniform2i(location, i1, i2);
        GL::countUniformUpload();
    }
}

void GLProgram::setUniformLocationWith3i(GLint location, GLint i1, GLint i2, GLint i3)
{
    GLint ints[3] = {i1, i2, i3};
    if (updateUniformLocation(location, ints, sizeof(ints))) {
        glUniform3i(location, i1, i2, i3);
        GL::countUniformUpload();
    }
}

void GLProgram::setUniformLocationWith4i(GLint location, GLint i1, GLint i2, GLint i3, GLint i4)
{
    GLint ints[4] = {i1, i2, i3, i4};
    if (updateUniformLocation(location, ints, sizeof(ints))) {
        glUniform4i(location, i1, i2, i3, i4);
        GL::countUniformUpload();
    }
}

// numberOfArrays counts vectors, not integers: 3 means 6 integers, 24 bytes, and the caller's
// array must hold that many.
void GLProgram::setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(GLint) * 2 * numberOfArrays)) {
        glUniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints);
        GL::countUniformUpload();
    }
}

void GLProgram::setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(GLint) * 3 * numberOfArrays)) {
        glUniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints);
        GL::countUniformUpload();
    }
}

void GLProgram::setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, ints, sizeof(GLint) * 4 * numberOfArrays)) {
        glUniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints);
        GL::countUniformUpload();
    }
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (updateUniformLocation(location, &f1, sizeof(f1))) {
        glUniform1f(location, f1);
        GL::countUniformUpload();
    }
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2)
{
    GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform2f(location, f1, f2);
        GL::countUniformUpload();
    }
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3)
{
    GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform3f(location, f1, f2, f3);
        GL::countUniformUpload();
    }
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4)
{
    GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform4f(location, f1, f2, f3, f4);
        GL::countUniformUpload();
    }
}

// Here each array element is a single float, so the count equals the number of floats read.
void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * numberOfArrays)) {
        glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
        GL::countUniformUpload();
    }
}

void GLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 2 * numberOfArrays)) {
        glUniform2fv(location, static_cast<GLsizei>(numberOfArrays), floats);
        GL::countUniformUpload();
    }
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 3 * numberOfArrays)) {
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
        GL::countUniformUpload();
    }
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays)) {
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
        GL::countUniformUpload();
    }
}

// A 2x2 matrix is 4 floats, 16 bytes each. GL_FALSE means column-major input; ES 2.0 accepts no
// other value for it.
void GLProgram::setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices)
{
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 4 * numberOfMatrices)) {
        glUniformMatrix2fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
        GL::countUniformUpload();
    }
}

// Expects 9 tightly packed floats for each matrix, without the padding of a 4x4 one.
void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices)
{
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 9 * numberOfMatrices)) {
        glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
        GL::countUniformUpload();
    }
}

// Reads 64 bytes for each matrix. A matrix that did not change since the last draw is stopped by
// the comparison.
void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices)
{
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices)) {
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
        GL::countUniformUpload();
    }
}

// ---- built-ins ----

void GLProgram::setUniformsForBuiltins()
{
    // Uses the top of the model-view stack as it stands at this call, so the node's transform must
    // already be there.
    setUniformsForBuiltinsWithMatrix(RenderContext::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW));
}

void GLProgram::setUniformsForBuiltins(const Mat4& modelView)
{
    // For callers that carry their own matrix, such as a queued command drawn after the stack has
    // moved on. The projection still comes from the stack.
    setUniformsForBuiltinsWithMatrix(modelView);
}

// Sends the built-ins this program uses, judged by _flags. The program must be current and
// updateUniforms must have run since the last link, or the locations and flags do not belong to
// it.
void GLProgram::setUniformsForBuiltinsWithMatrix(const Mat4& modelView)
{
    // The director is looked up at each call rather than kept: programs
    // outlive directors (the program cache survives a director's purge).
    RenderContext* director = RenderContext::getInstance();
    const Mat4& projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    if (_flags & FLAG_USES_P)
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    if (_flags & FLAG_USES_MV)
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    if (_flags & FLAG_USES_MVP) {
        // With column vectors the right factor acts first: a point goes through the model-view
        // matrix and then the projection. Swapping the factors would project before placing.
        Mat4 matrixMVP = projection * modelView;
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], matrixMVP.m, 1);
    }
    if (_flags & FLAG_USES_NORMAL) {
        // Normals need the inverse transpose of the model-view matrix, or uneven scaling would
        // tilt them off their surface. A scale of 2 along x alone gives 0.5 in normalMat[0]. The
        // work is done on a copy, leaving the caller's matrix alone.
        Mat4 mvInverse = modelView;
        // Elements 12 to 14 hold the translation, which must not affect directions.
        mvInverse.m[12] = mvInverse.m[13] = mvInverse.m[14] = 0.0f;
        mvInverse.inverse();
        mvInverse.transpose();
        GLfloat normalMat[9];
        // Takes the upper left 3x3 part column by column. The source has four floats to a column,
        // so indices 3, 7 and 11 are passed over.
        normalMat[0] = mvInverse.m[0];
        normalMat[1] = mvInverse.m[1];
        normalMat[2] = mvInverse.m[2];
        normalMat[3] = mvInverse.m[4];
        normalMat[4] = mvInverse.m[5];
        normalMat[5] = mvInverse.m[6];
        normalMat[6] = mvInverse.m[8];
        normalMat[7] = mvInverse.m[9];
        normalMat[8] = mvInverse.m[10];
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normalMat, 1);
    }
    if (_flags & FLAG_USES_TIME) {
        // Time is counted in frames, not read from a clock: frame 120 at an interval of 1/60 gives
        // 2, and UNIFORM_TIME then receives 0.2, 2, 4 and 8.
        float time = static_cast<float>(director->getTotalFrames() * director->getAnimationInterval());
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2.0f, time * 4.0f);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f, std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f, std::cos(time));
    }
    if (_flags & FLAG_USES_RANDOM) {
        const float scale = 1.0f / 2147483648.0f; // 2^-31
        // Scales the integer down to a fraction: 1073741824, which is 2^30, becomes 0.5. Four new
        // numbers are drawn at each call, so two draws in one frame see different values.
        float r0 = static_cast<float>(std::rand()) * scale;
        float r1 = static_cast<float>(std::rand()) * scale;
        float r2 = static_cast<float>(std::rand()) * scale;
        float r3 = static_cast<float>(std::rand()) * scale;
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], r0, r1, r2, r3);
    }
}

} // namespace cc
