// The GL node's Lua class and the gl table: raw OpenGL ES calls for a GL
// node's draw handler. Every function is a type-checked row: a wrong
// argument raises "#ferror in function '<GL entry point>'." with the
// argument's place and kinds. Counts and sizes given by scripts are checked
// against the table given and against what GL reads or writes before GL is
// called; such a refusal raises the same text naming the argument.

#include "lua/bindings/cc/LuaGLBindings.h"
#include "lua/bindings/cc/LuaGLRows.h"

#include "lua/LuaConversions.h"
#include "lua/ScriptHandlerMgr.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace cc {

using namespace lua;

namespace {

// ---- the GL node ----

GLNode* glNodeCreate() { return GLNode::create(); }

void glNodeSetShaderProgram(GLNode* self, Opt<GLProgram*> program) { self->setGLProgram(program); }

void glNodeRegisterDrawHandler(GLNode* self, LuaFunction handler)
{
    ScriptHandlerMgr::getInstance()->registerScriptHandler(self, handler.handler, ScriptHandlerMgr::HandlerType::GLNODE_DRAW);
}

void glNodeUnregisterDrawHandler(GLNode* self)
{
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(self, ScriptHandlerMgr::HandlerType::GLNODE_DRAW);
}

const MethodRow kGLNodeRows[] = {
    typedRow("create", Typed<S<glNodeCreate>, GLNode>{}),
    // A nil or destroyed receiver is "invalid 'self'" (as is one of another
    // class).
    typedRow("setShaderProgram", F<glNodeSetShaderProgram>{}).withSelf(customText("invalid 'self' in function '%s'", NAME_METHOD)),
    typedRow("registerScriptDrawHandler", F<glNodeRegisterDrawHandler>{}),
    typedRow("unregisterScriptDrawHandler", F<glNodeUnregisterDrawHandler>{}),
};

// ---- sizes and buffers ----

// The most bytes one call hands to GL or takes from it, and the longest
// table it returns.
constexpr int64_t kMaxBytes = int64_t(64) << 20;

// A buffer reused by the calls (GL copies what it is given before
// returning); null when `bytes` cannot be had. The first `bytes` are zero.
uint8_t* scratch(int64_t bytes)
{
    static std::vector<uint8_t> s_buffer;
    if (bytes < 0 || bytes > kMaxBytes)
        return nullptr;
    size_t n = size_t(bytes) + 16;
    if (s_buffer.size() < n) {
        try {
            s_buffer.resize(n);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    std::memset(s_buffer.data(), 0, n);
    return s_buffer.data();
}

// Bytes per pixel of a format and type; 0 when not known.
int64_t bytesPerPixel(GLenum format, GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return 2;
    case 0x8368: // GL_UNSIGNED_INT_2_10_10_10_REV
    case 0x84FA: // GL_UNSIGNED_INT_24_8
    case 0x8C3B: // GL_UNSIGNED_INT_10F_11F_11F_REV
    case 0x8C3E: // GL_UNSIGNED_INT_5_9_9_9_REV
        return 4;
    case 0x8DAD: // GL_FLOAT_32_UNSIGNED_INT_24_8_REV
        return 8;
    default:
        break;
    }
    int64_t component = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        component = 1;
        break;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case 0x140B: // GL_HALF_FLOAT
    case 0x8D61: // GL_HALF_FLOAT_OES
        component = 2;
        break;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
        component = 4;
        break;
    default:
        return 0;
    }
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case 0x1903: // GL_RED
    case 0x8D94: // GL_RED_INTEGER
        return component;
    case GL_LUMINANCE_ALPHA:
    case 0x8227: // GL_RG
    case 0x8228: // GL_RG_INTEGER
        return 2 * component;
    case GL_RGB:
    case 0x8D98: // GL_RGB_INTEGER
        return 3 * component;
    case GL_RGBA:
    case 0x80E1: // GL_BGRA_EXT
    case 0x8D99: // GL_RGBA_INTEGER
        return 4 * component;
    default:
        return 0;
    }
}

// The pixel store of a pack (readPixels) or unpack (texture upload).
struct PixelStore {
    int64_t alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
};

PixelStore pixelStore(bool pack)
{
    PixelStore p;
    GLint v = 4;
    glGetIntegerv(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, &v);
    p.alignment = v == 1 || v == 2 || v == 4 || v == 8 ? v : 4;
    // A context of version 3 (Mesa gives one for a version 2 request) also
    // has row lengths and skips, which move what GL touches.
    static const bool s_version3 = [] {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        return version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
    }();
    if (s_version3) {
        GLint rowLength = 0, skipRows = 0, skipPixels = 0;
        glGetIntegerv(pack ? 0x0D02 : 0x0CF2, &rowLength); // GL_PACK_ROW_LENGTH / GL_UNPACK_ROW_LENGTH
        glGetIntegerv(pack ? 0x0D03 : 0x0CF3, &skipRows);  // GL_PACK_SKIP_ROWS / GL_UNPACK_SKIP_ROWS
        glGetIntegerv(pack ? 0x0D04 : 0x0CF4, &skipPixels); // GL_PACK_SKIP_PIXELS / GL_UNPACK_SKIP_PIXELS
        p.rowLength = rowLength > 0 ? rowLength : 0;
        p.skipRows = skipRows > 0 ? skipRows : 0;
        p.skipPixels = skipPixels > 0 ? skipPixels : 0;
    }
    return p;
}

// What GL touches for a width x height image: `least` the bytes it reads or
// writes, `buffer` a size that covers it with every row whole. Negative
// when the format and type are not known; sizes beyond the cap read as
// kMaxBytes + 1.
struct ImageBytes {
    int64_t least = 0;
    int64_t buffer = 0;
};

ImageBytes imageBytes(GLint width, GLint height, GLenum format, GLenum type, bool pack)
{
    int64_t bpp = bytesPerPixel(format, type);
    if (!bpp)
        return ImageBytes{-1, -1};
    if (width <= 0 || height <= 0)
        return ImageBytes{};
    PixelStore p = pixelStore(pack);
    int64_t rowPixels = p.rowLength ? p.rowLength : width;
    // Every factor is below 2^31 and bpp at most 8: no product overflows.
    int64_t stride = (rowPixels * bpp + p.alignment - 1) / p.alignment * p.alignment;
    ImageBytes b;
    b.least = (p.skipRows + height - 1) * stride + (p.skipPixels + width) * bpp;
    b.buffer = (p.skipRows + height) * stride + (p.skipPixels + width) * bpp;
    if (b.least > kMaxBytes)
        b.least = kMaxBytes + 1;
    if (b.buffer > kMaxBytes)
        b.buffer = kMaxBytes + 1;
    return b;
}

// Whether a draw may run: every enabled attribute array lies in a buffer
// (one in client memory would be read from wherever it points).
bool attributesInBuffers()
{
    // Asked again until a context answers.
    static GLint s_attributes = 0;
    if (s_attributes <= 0)
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &s_attributes);
    for (GLint i = 0; i < s_attributes; ++i) {
        GLint enabled = 0;
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (!enabled)
            continue;
        GLint buffer = 0;
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        if (!buffer)
            return false;
    }
    return true;
}

constexpr const char* kInBuffers = "enabled attributes in buffers";

// Whether a position plus an extent leaves GL's int range (the driver's
// own bounds checks add them as ints).
bool sumOverflows(GLint position, GLint extent)
{
    int64_t sum = int64_t(position) + int64_t(extent);
    return sum > INT32_MAX || sum < INT32_MIN;
}
constexpr const char* kInRange = "a position whose sum with the size fits an int";

// Entries 1..count of a table as bytes, ints or floats into `out`.
void readBytes(const LuaArray& t, int64_t count, uint8_t* out)
{
    for (int64_t i = 0; i < count; ++i)
        out[i] = uint8_t(uint64_t(luaNumberToInt64(t.at(size_t(i + 1)))));
}
void readFloats(const LuaArray& t, int64_t count, GLfloat* out)
{
    for (int64_t i = 0; i < count; ++i)
        out[i] = toFloat(t.at(size_t(i + 1)));
}
void readInts(const LuaArray& t, int64_t count, GLint* out)
{
    for (int64_t i = 0; i < count; ++i)
        out[i] = luaNumberToInt32Clamped(t.at(size_t(i + 1)));
}

// A count of table entries: not negative. Entries past the end of the table
// read as 0; the scratch store's cap bounds what a count can ask for.
const char* badCount(int64_t count)
{
    if (count < 0)
        return "count >= 0";
    return nullptr;
}

// ---- plain functions with adapted arguments ----

void glDrawArraysUnsigned(GLenum mode, GLuint first, GLuint count) { glDrawArrays(mode, GLint(first), GLsizei(count)); }

Checked<> drawArrays(GLenum mode, GLuint first, GLuint count)
{
    if (!attributesInBuffers())
        return refuse(1, kInBuffers);
    glDrawArraysUnsigned(mode, first, count);
    return {};
}

Checked<> copyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border)
{
    if (sumOverflows(x, width))
        return refuse(4, kInRange);
    if (sumOverflows(y, height))
        return refuse(5, kInRange);
    glCopyTexImage2D(target, level, internalFormat, x, y, width, height, border);
    return {};
}

Checked<> copyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (sumOverflows(xoffset, width))
        return refuse(3, kInRange);
    if (sumOverflows(yoffset, height))
        return refuse(4, kInRange);
    if (sumOverflows(x, width))
        return refuse(5, kInRange);
    if (sumOverflows(y, height))
        return refuse(6, kInRange);
    glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
    return {};
}

// ---- object creation and deletion ----

GLuint createBuffer()
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    return name;
}
GLuint createTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}
GLuint createFramebuffer(lua_Number)
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    return name;
}
GLuint createRenderbuffer(lua_Number)
{
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    return name;
}
void deleteBuffer(GLuint name) { glDeleteBuffers(1, &name); }
void deleteFramebuffer(GLuint name) { glDeleteFramebuffers(1, &name); }
void deleteRenderbuffer(GLuint name) { glDeleteRenderbuffers(1, &name); }
void deleteTexture(GLuint name) { glDeleteTextures(1, &name); }

// ---- single queries and name or string arguments ----

void bindAttribLocation(GLuint program, GLuint index, StringView name) { glBindAttribLocation(program, index, name.data); }
void shaderSource(GLuint shader, StringView source) { glShaderSource(shader, 1, &source.data, nullptr); }
GLint getAttribLocation(GLuint program, StringView name) { return glGetAttribLocation(program, name.data); }
GLint getUniformLocation(GLuint program, StringView name) { return glGetUniformLocation(program, name.data); }
GLenum checkFramebufferStatus(GLenum target) { return glCheckFramebufferStatus(target); }
GLenum getError() { return glGetError(); }
// Room for four values: a version 3 context has vector parameters.
GLint getProgramParameter(GLuint program, GLenum name)
{
    GLint v[4] = {};
    glGetProgramiv(program, name, v);
    return v[0];
}
GLint getShaderParameter(GLuint shader, GLenum name)
{
    GLint v[4] = {};
    glGetShaderiv(shader, name, v);
    return v[0];
}
lua_Number getTexParameter(GLenum target, GLenum name)
{
    GLfloat v[4] = {};
    glGetTexParameterfv(target, name, v);
    return lua_Number(v[0]);
}
bool isBuffer(GLuint name) { return glIsBuffer(name) != GL_FALSE; }
bool isEnabled(GLenum cap) { return glIsEnabled(cap) != GL_FALSE; }
bool isFramebuffer(GLuint name) { return glIsFramebuffer(name) != GL_FALSE; }
bool isProgram(GLuint name) { return glIsProgram(name) != GL_FALSE; }
bool isRenderbuffer(GLuint name) { return glIsRenderbuffer(name) != GL_FALSE; }
bool isShader(GLuint name) { return glIsShader(name) != GL_FALSE; }
bool isTexture(GLuint name) { return glIsTexture(name) != GL_FALSE; }

// ---- queries that return text or tables ----

// A text whose length GL gives first.
template <class GetLength, class GetText>
std::string lengthThenText(GetLength getLength, GetText getText)
{
    GLint length = 0;
    getLength(&length);
    if (length <= 0)
        return std::string();
    std::string text(size_t(length), '\0');
    GLsizei written = 0;
    getText(length, &written, &text[0]);
    text.resize(size_t(std::clamp<GLsizei>(written, 0, length - 1)));
    return text;
}

std::string getProgramInfoLog(GLuint program)
{
    return lengthThenText([&](GLint* n) { glGetProgramiv(program, GL_INFO_LOG_LENGTH, n); },
                          [&](GLint n, GLsizei* w, char* s) { glGetProgramInfoLog(program, n, w, s); });
}
std::string getShaderInfoLog(GLuint shader)
{
    return lengthThenText([&](GLint* n) { glGetShaderiv(shader, GL_INFO_LOG_LENGTH, n); },
                          [&](GLint n, GLsizei* w, char* s) { glGetShaderInfoLog(shader, n, w, s); });
}
std::string getShaderSource(GLuint shader)
{
    return lengthThenText([&](GLint* n) { glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, n); },
                          [&](GLint n, GLsizei* w, char* s) { glGetShaderSource(shader, n, w, s); });
}

using ActiveInfo = Results<GLint, uint32_t, std::string>;

template <class GetActive>
ActiveInfo activeInfo(GLuint program, GLenum maxLength, GetActive getActive)
{
    GLint length = 0;
    glGetProgramiv(program, maxLength, &length);
    std::vector<char> name(size_t(length > 0 ? length : 0) + 1, '\0');
    GLsizei written = 0;
    GLint size = -1;
    GLenum type = GLenum(-1);
    getActive(length > 0 ? length : 0, &written, &size, &type, name.data());
    name.back() = '\0';
    return ActiveInfo(size, uint32_t(type), std::string(name.data()));
}
ActiveInfo getActiveAttrib(GLuint program, GLuint index)
{
    return activeInfo(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, [&](GLsizei n, GLsizei* w, GLint* s, GLenum* t, char* c) {
        glGetActiveAttrib(program, index, n, w, s, t, c);
    });
}
ActiveInfo getActiveUniform(GLuint program, GLuint index)
{
    return activeInfo(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, [&](GLsizei n, GLsizei* w, GLint* s, GLenum* t, char* c) {
        glGetActiveUniform(program, index, n, w, s, t, c);
    });
}

NameList getAttachedShaders(GLuint program)
{
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    NameList list;
    list.names.assign(size_t(count > 0 ? count : 0), 0);
    if (count > 0) {
        GLsizei written = 0;
        glGetAttachedShaders(program, count, &written, list.names.data());
    }
    return list;
}

// The uniform's type is asked with the location as an index (a location
// and an index need not name the same uniform), so the values are read into
// room for the largest type whatever uniform the location names.
Checked<SmallNumberTable> getUniform(GLuint program, GLint location)
{
    GLenum type = GLenum(-1);
    {
        GLint length = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &length);
        std::vector<char> name(size_t(length > 0 ? length : 0) + 1, '\0');
        GLsizei written = 0;
        GLint size = -1;
        glGetActiveUniform(program, GLuint(location), length > 0 ? length : 0, &written, &size, &type, name.data());
    }
    int n = 0;
    bool floats = true;
    switch (type) {
    case GL_FLOAT: n = 1; break;
    case GL_FLOAT_VEC2: n = 2; break;
    case GL_FLOAT_VEC3: n = 3; break;
    case GL_FLOAT_VEC4: n = 4; break;
    case GL_FLOAT_MAT2: n = 4; break;
    case GL_FLOAT_MAT3: n = 9; break;
    case GL_FLOAT_MAT4: n = 16; break;
    case GL_INT: n = 1; floats = false; break;
    case GL_INT_VEC2: n = 2; floats = false; break;
    case GL_INT_VEC3: n = 3; floats = false; break;
    case GL_INT_VEC4: n = 4; floats = false; break;
    default:
        return refuseWith<SmallNumberTable>(2, "location of a float or int uniform");
    }
    Checked<SmallNumberTable> result;
    result.value.size = n;
    if (floats) {
        GLfloat v[16] = {};
        glGetUniformfv(program, location, v);
        for (int i = 0; i < n; ++i)
            result.value.values[i] = v[i];
    } else {
        GLint v[16] = {};
        glGetUniformiv(program, location, v);
        for (int i = 0; i < n; ++i)
            result.value.values[i] = v[i];
    }
    return result;
}

// Names split at spaces and commas, each separator ending a name; the
// position after a separator is not tested, so a second separator in a row
// begins the next name, and a trailing separator makes no empty name.
std::vector<std::string> getSupportedExtensions()
{
    std::vector<std::string> names;
    const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!text)
        return names;
    const size_t n = std::strlen(text);
    size_t start = 0;
    for (size_t i = 0; i <= n;) {
        if (i == n || text[i] == ' ' || text[i] == ',') {
            names.emplace_back(text + start, i - start);
            start = i + 1;
            i += 2;
        } else {
            ++i;
        }
    }
    return names;
}

// Where a row's image arguments stand, for its refusals.
struct ImageArgs {
    int x, y, area, format, length;
};

// The buffer of an image GL writes (pack) or reads: big enough for the
// area in the pixel store's layout and for the `length` bytes the script
// asked back, in the scratch store; refused, naming the argument, for a
// position beyond the int range, an unknown format or type, or a size
// above the cap.
Checked<ByteTable> imageBuffer(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, bool pack, GLint length,
                               ImageArgs args, uint8_t** data)
{
    if (sumOverflows(x, width))
        return refuseWith<ByteTable>(args.x, kInRange);
    if (sumOverflows(y, height))
        return refuseWith<ByteTable>(args.y, kInRange);
    ImageBytes bytes = imageBytes(width, height, format, type, pack);
    if (bytes.buffer < 0)
        return refuseWith<ByteTable>(args.format, "a known format and type");
    if (bytes.buffer > kMaxBytes)
        return refuseWith<ByteTable>(args.area, "a smaller area");
    int64_t wanted = length > 0 ? length : 0;
    *data = scratch(std::max(wanted, bytes.buffer));
    if (!*data)
        return refuseWith<ByteTable>(args.length, "a smaller length");
    Checked<ByteTable> result;
    result.value = ByteTable{*data, size_t(wanted)};
    return result;
}

Checked<ByteTable> readPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLint length)
{
    uint8_t* data = nullptr;
    Checked<ByteTable> buffer = imageBuffer(x, y, width, height, format, type, true, length, ImageArgs{1, 2, 3, 6, 7}, &data);
    if (!buffer.refused.index)
        glReadPixels(x, y, width, height, format, type, data);
    return buffer;
}

// ---- bulk data in ----

Checked<> bufferData(GLenum target, GLint count, const LuaArray& values, GLenum usage)
{
    if (const char* bad = badCount(count))
        return refuse(2, bad);
    auto* data = reinterpret_cast<GLfloat*>(scratch(int64_t(count) * 4));
    if (!data)
        return refuse(2, "a smaller count");
    readFloats(values, count, data);
    glBufferData(target, GLsizeiptr(count) * 4, data, usage);
    return {};
}

Checked<> bufferSubData(GLenum target, GLint offset, GLint count, const LuaArray& values)
{
    if (const char* bad = badCount(count))
        return refuse(3, bad);
    auto* data = reinterpret_cast<GLfloat*>(scratch(int64_t(count) * 4));
    if (!data)
        return refuse(3, "a smaller count");
    readFloats(values, count, data);
    glBufferSubData(target, GLintptr(offset) * 4, GLsizeiptr(count) * 4, data);
    return {};
}

Checked<> texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format,
                     GLenum type, GLint count, const LuaArray& values)
{
    if (const char* bad = badCount(count))
        return refuse(9, bad);
    // No entries: the texture gets storage without contents.
    if (count == 0) {
        glTexImage2D(target, level, internalFormat, width, height, border, format, type, nullptr);
        return {};
    }
    ImageBytes bytes = imageBytes(width, height, format, type, false);
    if (bytes.buffer < 0)
        return refuse(8, "a known format and type");
    if (bytes.least > count)
        return refuse(9, "count covering the image");
    uint8_t* data = scratch(std::max(int64_t(count), bytes.buffer));
    if (!data)
        return refuse(9, "a smaller count");
    readBytes(values, count, data);
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, data);
    return {};
}

Checked<ByteTable> texSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,
                                 GLenum type, GLint length)
{
    uint8_t* data = nullptr;
    Checked<ByteTable> buffer =
        imageBuffer(xoffset, yoffset, width, height, format, type, false, length, ImageArgs{3, 4, 5, 8, 9}, &data);
    if (!buffer.refused.index)
        glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, data);
    return buffer;
}

// Compressed data: GL reads imageSize bytes, which the entries must cover.
Checked<> compressedCheck(GLsizei imageSize, GLint count, const LuaArray& values, int countArg, uint8_t** data)
{
    if (const char* bad = badCount(count))
        return refuse(countArg, bad);
    if (imageSize > count)
        return refuse(countArg, "count >= imageSize");
    *data = scratch(count);
    if (!*data)
        return refuse(countArg, "a smaller count");
    readBytes(values, count, *data);
    return {};
}

Checked<> compressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLint border,
                               GLsizei imageSize, GLint count, const LuaArray& values)
{
    uint8_t* data = nullptr;
    Checked<> c = compressedCheck(imageSize, count, values, 8, &data);
    if (!c.refused.index)
        glCompressedTexImage2D(target, level, internalFormat, width, height, border, imageSize, data);
    return c;
}

Checked<> compressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,
                                  GLsizei imageSize, GLint count, const LuaArray& values)
{
    if (sumOverflows(xoffset, width))
        return refuse(3, kInRange);
    if (sumOverflows(yoffset, height))
        return refuse(4, kInRange);
    uint8_t* data = nullptr;
    Checked<> c = compressedCheck(imageSize, count, values, 9, &data);
    if (!c.refused.index)
        glCompressedTexSubImage2D(target, level, xoffset, yoffset, width, height, format, imageSize, data);
    return c;
}

// Indices packed from the table, or read from the bound element buffer when
// size is 0; any other type draws nothing.
Checked<> drawElementsWith(GLenum mode, GLsizei count, GLenum type, GLsizei size, const LuaArray* indices)
{
    int64_t indexBytes = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : type == GL_UNSIGNED_INT ? 4 : 0;
    if (!indexBytes)
        return {};
    if (size < 0)
        return refuse(4, "size >= 0");
    if (size == 0) {
        GLint buffer = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
        if (!buffer)
            return refuse(4, "size > 0 without an element buffer");
        GLint bytes = 0;
        glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        if (int64_t(count) * indexBytes > bytes)
            return refuse(2, "count within the element buffer");
        if (!attributesInBuffers())
            return refuse(1, kInBuffers);
        glDrawElements(mode, count, type, nullptr);
        return {};
    }
    if (!indices)
        return refuse(5, "table");
    // Indices past the end of the table read as 0.
    if (count > size)
        return refuse(2, "count <= size");
    if (!attributesInBuffers())
        return refuse(1, kInBuffers);
    uint8_t* data = scratch(int64_t(size) * indexBytes);
    if (!data)
        return refuse(4, "a smaller size");
    for (GLsizei i = 0; i < size; ++i) {
        uint32_t v = uint32_t(uint64_t(luaNumberToInt64(indices->at(size_t(i) + 1))));
        if (indexBytes == 1)
            data[i] = uint8_t(v);
        else if (indexBytes == 2)
            reinterpret_cast<uint16_t*>(data)[i] = uint16_t(v);
        else
            reinterpret_cast<uint32_t*>(data)[i] = v;
    }
    // The packed indices are client memory: no element buffer may be bound
    // while they are drawn, or GL would take the address as an offset.
    GLint bound = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    if (bound)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(mode, count, type, data);
    if (bound)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(bound));
    return {};
}
Checked<> drawElementsFromBuffer(GLenum mode, GLsizei count, GLenum type, GLsizei size)
{
    return drawElementsWith(mode, count, type, size, nullptr);
}
Checked<> drawElementsFromTable(GLenum mode, GLsizei count, GLenum type, GLsizei size, const LuaArray& indices)
{
    return drawElementsWith(mode, count, type, size, &indices);
}

// uniformNfv / uniformNiv: `count` numbers, handed to GL as count / N
// vectors of N.
template <int N, void (*Upload)(GLint, GLsizei, const GLfloat*)>
Checked<> uniformFloats(GLint location, GLint count, const LuaArray& values)
{
    if (const char* bad = badCount(count))
        return refuse(2, bad);
    auto* data = reinterpret_cast<GLfloat*>(scratch(int64_t(count) * 4));
    if (!data)
        return refuse(2, "a smaller count");
    readFloats(values, count, data);
    Upload(location, count / N, data);
    return {};
}
template <int N, void (*Upload)(GLint, GLsizei, const GLint*)>
Checked<> uniformInts(GLint location, GLint count, const LuaArray& values)
{
    if (const char* bad = badCount(count))
        return refuse(2, bad);
    auto* data = reinterpret_cast<GLint*>(scratch(int64_t(count) * 4));
    if (!data)
        return refuse(2, "a smaller count");
    readInts(values, count, data);
    Upload(location, count / N, data);
    return {};
}

// One N x N matrix: count must cover its N * N numbers.
template <int N, void (*Upload)(GLint, GLsizei, GLboolean, const GLfloat*)>
Checked<> uniformMatrix(GLint location, GLboolean transpose, GLint count, const LuaArray& values)
{
    if (const char* bad = badCount(count))
        return refuse(3, bad);
    if (count < N * N)
        return refuse(3, N == 2 ? "count >= 4" : "count >= 9");
    GLfloat data[N * N];
    readFloats(values, N * N, data);
    Upload(location, 1, transpose, data);
    return {};
}
Checked<> uniformMatrix4(GLint location, bool transpose, GLint count, const LuaArray& values)
{
    if (const char* bad = badCount(count))
        return refuse(3, bad);
    if (count < 16)
        return refuse(3, "count >= 16");
    GLfloat data[16];
    readFloats(values, 16, data);
    glUniformMatrix4fv(location, 1, transpose ? GL_TRUE : GL_FALSE, data);
    return {};
}

// vertexAttribNfv: count must cover the N numbers GL reads.
template <int N, void (*Set)(GLuint, const GLfloat*)>
Checked<> vertexAttribFloats(GLuint index, GLint count, const LuaArray& values)
{
    static constexpr const char* kAtLeast[] = {"", "count >= 1", "count >= 2", "count >= 3", "count >= 4"};
    if (const char* bad = badCount(count))
        return refuse(2, bad);
    if (count < N)
        return refuse(2, kAtLeast[N]);
    GLfloat data[N];
    readFloats(values, N, data);
    Set(index, data);
    return {};
}

// The offset is a byte offset into the bound array buffer; without one GL
// would take it as an address.
Checked<> vertexAttribPointer(GLuint index, GLint size, GLenum type, bool normalized, GLsizei stride, GLuint offset)
{
    GLint buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    if (!buffer)
        return refuse(6, "offset into a bound array buffer");
    glVertexAttribPointer(index, size, type, normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    return {};
}

void enableVertexAttribs(GLuint flags) { GL::enableVertexAttribs(flags); }

// ---- the table ----

constexpr ErrorText kGLText = customText("#ferror in function '%s'.", NAME_BINDING);

// A row of the gl table: its texts name the GL entry point it calls.
template <auto Fn>
MethodRow glRow(const char* name, const char* glName)
{
    return typedRow(name, Typed<G<Fn>>{}).named(nullptr, glName).withCount(kGLText).withArgs(kGLText).withSelf(kGLText);
}

const MethodRow kGLRows[] = {
    // Plain functions: the GL entry point itself.
    glRow<glActiveTexture>("activeTexture", "glActiveTexture"),
    glRow<glAttachShader>("_attachShader", "glAttachShader"),
    glRow<glBindBuffer>("_bindBuffer", "glBindBuffer"),
    glRow<glBindFramebuffer>("_bindFramebuffer", "glBindFramebuffer"),
    glRow<glBindRenderbuffer>("_bindRenderbuffer", "glBindRenderbuffer"),
    glRow<glBindTexture>("_bindTexture", "glBindTexture"),
    glRow<glBlendColor>("blendColor", "glBlendColor"),
    glRow<glBlendEquation>("blendEquation", "glBlendEquation"),
    glRow<glBlendEquationSeparate>("blendEquationSeparate", "glBlendEquationSeparate"),
    glRow<glBlendFunc>("blendFunc", "glBlendFunc"),
    glRow<glBlendFuncSeparate>("blendFuncSeparate", "glBlendFuncSeparate"),
    glRow<glClear>("clear", "glClear"),
    glRow<glClearColor>("clearColor", "glClearColor"),
    glRow<glClearDepthf>("clearDepthf", "glClearDepthf"),
    glRow<glClearStencil>("clearStencil", "glClearStencil"),
    glRow<glColorMask>("colorMask", "glColorMask"),
    glRow<glCompileShader>("_compileShader", "glCompileShader"),
    glRow<copyTexImage2D>("copyTexImage2D", "glCopyTexImage2D"),
    glRow<copyTexSubImage2D>("copyTexSubImage2D", "glCopyTexSubImage2D"),
    glRow<glCullFace>("cullFace", "glCullFace"),
    glRow<glDeleteProgram>("_deleteProgram", "glDeleteProgram"),
    glRow<glDeleteShader>("_deleteShader", "glDeleteShader"),
    glRow<glDepthFunc>("depthFunc", "glDepthFunc"),
    glRow<glDepthMask>("depthMask", "glDepthMask"),
    glRow<glDepthRangef>("depthRangef", "glDepthRangef"),
    glRow<glDetachShader>("detachShader", "glDetachShader"),
    glRow<glDisable>("disable", "glDisable"),
    glRow<glDisableVertexAttribArray>("disableVertexAttribArray", "glDisableVertexAttribArray"),
    glRow<drawArrays>("drawArrays", "glDrawArrays"),
    glRow<glEnable>("enable", "glEnable"),
    glRow<glEnableVertexAttribArray>("enableVertexAttribArray", "glEnableVertexAttribArray"),
    glRow<glFinish>("finish", "glFinish"),
    glRow<glFlush>("flush", "glFlush"),
    glRow<glFramebufferRenderbuffer>("framebufferRenderbuffer", "glFramebufferRenderbuffer"),
    glRow<glFramebufferTexture2D>("framebufferTexture2D", "glFramebufferTexture2D"),
    glRow<glFrontFace>("frontFace", "glFrontFace"),
    glRow<glGenerateMipmap>("generateMipmap", "glGenerateMipmap"),
    glRow<glHint>("hint", "glHint"),
    glRow<glLineWidth>("lineWidth", "glLineWidth"),
    glRow<glLinkProgram>("_linkProgram", "glLinkProgram"),
    glRow<glPixelStorei>("pixelStorei", "glPixelStorei"),
    glRow<glPolygonOffset>("polygonOffset", "glPolygonOffset"),
    glRow<glReleaseShaderCompiler>("releaseShaderCompiler", "glReleaseShaderCompiler"),
    glRow<glRenderbufferStorage>("renderbufferStorage", "glRenderbufferStorage"),
    glRow<glSampleCoverage>("sampleCoverage", "glSampleCoverage"),
    glRow<glScissor>("scissor", "glScissor"),
    glRow<glStencilFunc>("stencilFunc", "glStencilFunc"),
    glRow<glStencilFuncSeparate>("stencilFuncSeparate", "glStencilFuncSeparate"),
    glRow<glStencilMask>("stencilMask", "glStencilMask"),
    glRow<glStencilMaskSeparate>("stencilMaskSeparate", "glStencilMaskSeparate"),
    glRow<glStencilOp>("stencilOp", "glStencilOp"),
    glRow<glStencilOpSeparate>("stencilOpSeparate", "glStencilOpSeparate"),
    glRow<glTexParameterf>("texParameterf", "glTexParameterf"),
    glRow<glTexParameteri>("texParameteri", "glTexParameteri"),
    glRow<glUniform1f>("uniform1f", "glUniform1f"),
    glRow<glUniform1i>("uniform1i", "glUniform1i"),
    glRow<glUniform2f>("uniform2f", "glUniform2f"),
    glRow<glUniform2i>("uniform2i", "glUniform2i"),
    glRow<glUniform3f>("uniform3f", "glUniform3f"),
    glRow<glUniform3i>("uniform3i", "glUniform3i"),
    glRow<glUniform4f>("uniform4f", "glUniform4f"),
    glRow<glUniform4i>("uniform4i", "glUniform4i"),
    glRow<glUseProgram>("_useProgram", "glUseProgram"),
    glRow<glValidateProgram>("_validateProgram", "glValidateProgram"),
    glRow<glVertexAttrib1f>("vertexAttrib1f", "glVertexAttrib1f"),
    glRow<glVertexAttrib2f>("vertexAttrib2f", "glVertexAttrib2f"),
    glRow<glVertexAttrib3f>("vertexAttrib3f", "glVertexAttrib3f"),
    glRow<glVertexAttrib4f>("vertexAttrib4f", "glVertexAttrib4f"),
    glRow<glViewport>("viewport", "glViewport"),

    // Object creation and deletion.
    glRow<glCreateProgram>("_createProgram", "glCreateProgram"),
    glRow<glCreateShader>("_createShader", "glCreateShader"),
    glRow<createBuffer>("_createBuffer", "glGenBuffers"),
    glRow<createTexture>("_createTexture", "glGenTextures"),
    glRow<createFramebuffer>("_createFramebuffer", "glGenFramebuffers"),
    glRow<createRenderbuffer>("_createRenderbuffer", "glGenRenderbuffers"),
    glRow<deleteBuffer>("_deleteBuffer", "glDeleteBuffers"),
    glRow<deleteFramebuffer>("_deleteFramebuffer", "glDeleteFramebuffers"),
    glRow<deleteRenderbuffer>("_deleteRenderbuffer", "glDeleteRenderbuffers"),
    glRow<deleteTexture>("_deleteTexture", "glDeleteTextures"),

    // Single queries and name or string arguments.
    glRow<bindAttribLocation>("_bindAttribLocation", "glBindAttribLocation"),
    glRow<shaderSource>("_shaderSource", "glShaderSource"),
    glRow<getAttribLocation>("_getAttribLocation", "glGetAttribLocation"),
    glRow<getUniformLocation>("_getUniformLocation", "glGetUniformLocation"),
    glRow<checkFramebufferStatus>("checkFramebufferStatus", "glCheckFramebufferStatus"),
    glRow<getError>("getError", "glGetError"),
    glRow<getProgramParameter>("_getProgramParameter", "glGetProgramiv"),
    glRow<getShaderParameter>("_getShaderParameter", "glGetShaderiv"),
    glRow<getTexParameter>("getTexParameter", "glGetTexParameterfv"),
    glRow<isBuffer>("isBuffer", "glIsBuffer"),
    glRow<isEnabled>("isEnabled", "glIsEnabled"),
    glRow<isFramebuffer>("isFramebuffer", "glIsFramebuffer"),
    glRow<isProgram>("isProgram", "glIsProgram"),
    glRow<isRenderbuffer>("isRenderbuffer", "glIsRenderbuffer"),
    glRow<isShader>("isShader", "glIsShader"),
    glRow<isTexture>("isTexture", "glIsTexture"),

    // Queries that return text or tables.
    glRow<getProgramInfoLog>("_getProgramInfoLog", "glGetProgramInfoLog"),
    glRow<getShaderInfoLog>("_getShaderInfoLog", "glGetShaderInfoLog"),
    glRow<getShaderSource>("_getShaderSource", "glGetShaderSource"),
    glRow<getActiveAttrib>("_getActiveAttrib", "glGetActiveAttrib"),
    glRow<getActiveUniform>("_getActiveUniform", "glGetActiveUniform"),
    glRow<getAttachedShaders>("_getAttachedShaders", "glGetAttachedShaders"),
    glRow<getUniform>("_getUniform", "glGetUniformfv"),
    glRow<getSupportedExtensions>("getSupportedExtensions", "glGetSupportedExtensions"),
    glRow<readPixels>("readPixels", "glReadPixels"),

    // Bulk data in.
    glRow<bufferData>("bufferData", "glBufferData"),
    glRow<bufferSubData>("bufferSubData", "glBufferSubData"),
    glRow<texImage2D>("_texImage2D", "glTexImage2D"),
    glRow<texSubImage2D>("_texSubImage2D", "glTexSubImage2D"),
    glRow<compressedTexImage2D>("compressedTexImage2D", "glCompressedTexImage2D"),
    glRow<compressedTexSubImage2D>("compressedTexSubImage2D", "glCompressedTexSubImage2D"),
    typedRow("drawElements", Typed<G<drawElementsFromBuffer>>{}, Typed<G<drawElementsFromTable>>{})
        .named(nullptr, "glDrawElements")
        .withCount(kGLText)
        .withArgs(kGLText)
        .withSelf(kGLText),
    glRow<uniformFloats<1, glUniform1fv>>("uniform1fv", "glUniform1fv"),
    glRow<uniformFloats<2, glUniform2fv>>("uniform2fv", "glUniform2fv"),
    glRow<uniformFloats<3, glUniform3fv>>("uniform3fv", "glUniform3fv"),
    glRow<uniformFloats<4, glUniform4fv>>("uniform4fv", "glUniform4fv"),
    glRow<uniformInts<1, glUniform1iv>>("uniform1iv", "glUniform1iv"),
    glRow<uniformInts<2, glUniform2iv>>("uniform2iv", "glUniform2iv"),
    glRow<uniformInts<3, glUniform3iv>>("uniform3iv", "glUniform3iv"),
    glRow<uniformInts<4, glUniform4iv>>("uniform4iv", "glUniform4iv"),
    glRow<uniformMatrix<2, glUniformMatrix2fv>>("uniformMatrix2fv", "glUniformMatrix2fv"),
    glRow<uniformMatrix<3, glUniformMatrix3fv>>("uniformMatrix3fv", "glUniformMatrix3fv"),
    glRow<uniformMatrix4>("uniformMatrix4fv", "glUniformMatrix4fv"),
    glRow<vertexAttribFloats<1, glVertexAttrib1fv>>("vertexAttrib1fv", "glVertexAttrib1fv"),
    glRow<vertexAttribFloats<2, glVertexAttrib2fv>>("vertexAttrib2fv", "glVertexAttrib2fv"),
    glRow<vertexAttribFloats<3, glVertexAttrib3fv>>("vertexAttrib3fv", "glVertexAttrib3fv"),
    glRow<vertexAttribFloats<4, glVertexAttrib4fv>>("vertexAttrib4fv", "glVertexAttrib4fv"),
    glRow<vertexAttribPointer>("vertexAttribPointer", "glVertexAttribPointer"),
    glRow<enableVertexAttribs>("glEnableVertexAttribs", "glEnableVertexAttribs"),
};

} // namespace

int registerGLBindings(lua_State* L)
{
    tolua_prepare_state(L);
    // cc.GLNode stays out of the type-name and class-name maps: a GL node
    // reaches Lua as cc.GLNode only through its own rows.
    ClassDecl node = declareClass<GLNode>("cc.Node", kGLNodeRows);
    node.typeidName = "";
    registerModule(L, "cc", {node});
    g_luaType.erase("");
    g_typeCast.erase("GLNode");

    registerDrawPrimitivesBindings(L);
    registerFunctions(L, "gl", kGLRows);
    return 0;
}

} // namespace cc
