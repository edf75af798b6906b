// The GL node and the gl table from Lua: their manifest, the exact texts of
// wrong and refused calls, hostile calls on every gl function inside and
// outside a draw handler, and real frames on Mesa: a handler's shader,
// buffer and draw, its matrix, the state left for later sprites, handlers
// removing GL nodes, pixels read back and the extension list.
#include "LuaTestSupport.h"
#include "lua/LuaBinder.h"
#include "lua/LuaConversions.h"
#include "lua/tolua.h"

#include "2d/drawnodes/DrawNodeTestSupport.h"
#include "support/TestSupport.h"

#include "2d/Sprite.h"
#include "lua/bindings/cc/LuaGLNode.h"
#include "renderer/GLStateCache.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace cc;

namespace {

// A Lua engine over a 64 x 64 Mesa surface behind a minimal GL view, the
// director in its 2-D projection (one point per pixel). Globals for
// scripts: `red` (a 16 x 16 opaque red texture), `P` (the projection as 16
// numbers), `keep` (objects released at the end) and the GL constants the
// scripts use.
class GlbTest : public corvid::test::LuaRenderTest {
protected:
    void SetUp() override
    {
        corvid::test::LuaRenderTest::SetUp();
        if (HasFatalFailure())
            return;
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 16 * 16; ++i)
            bytes.insert(bytes.end(), {255, 0, 0, 255});
        auto* t = new Texture2D();
        ASSERT_TRUE(t->initWithData(bytes.data(), ssize_t(bytes.size()), Texture2D::PixelFormat::RGBA8888, 16, 16, Size(16, 16)));
        kept.push_back(t);
        object_to_luaval(L, "cc.Texture2D", t);
        lua_setglobal(L, "red");
        const Mat4& p = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        lua_newtable(L);
        for (int i = 0; i < 16; ++i) {
            lua_pushnumber(L, p.m[i]);
            lua_rawseti(L, -2, i + 1);
        }
        lua_setglobal(L, "P");
        ASSERT_EQ(run(R"(
            keep = {}
            GL_TEXTURE_2D, GL_TEXTURE0, GL_TEXTURE1 = 3553, 33984, 33985
            GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW = 34962, 34963, 35044
            GL_FLOAT, GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_RGBA, GL_RGB = 5126, 5121, 5123, 6408, 6407
            GL_TRIANGLES, GL_BLEND, GL_ONE = 4, 3042, 1
            GL_VERTEX_SHADER, GL_FRAGMENT_SHADER = 35633, 35632
            GL_COMPILE_STATUS, GL_LINK_STATUS = 35713, 35714
            GL_PACK_ALIGNMENT = 3333
            -- A linked program from two sources; errors are raised.
            function program(vs, fs)
                local p = gl._createProgram()
                for _, s in ipairs({{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) do
                    local sh = gl._createShader(s[1])
                    gl._shaderSource(sh, s[2])
                    gl._compileShader(sh)
                    assert(gl._getShaderParameter(sh, GL_COMPILE_STATUS) == 1, gl._getShaderInfoLog(sh))
                    gl._attachShader(p, sh)
                end
                gl._bindAttribLocation(p, 0, "aPos")
                gl._linkProgram(p)
                assert(gl._getProgramParameter(p, GL_LINK_STATUS) == 1, gl._getProgramInfoLog(p))
                return p
            end
            SOLID_VS = "attribute vec2 aPos; uniform mat4 uP; uniform mat4 uMV;" ..
                       "void main() { gl_Position = uP * uMV * vec4(aPos, 0.0, 1.0); }"
            SOLID_FS = "precision mediump float; uniform vec4 uColor; void main() { gl_FragColor = uColor; }"
        )"),
                  "");
    }

    // One frame of the Lua global `root` over opaque black; the pixels are
    // read back.
    void frame()
    {
        Node* root = globalObject<Node>("root");
        ASSERT_NE(root, nullptr);
        LuaRenderTest::frame(root);
    }
};

// The text a failed type check raises: "#ferror in function 'f'." without
// its first two characters, then the argument, the kind found and the kind
// expected.
std::string ferror(const std::string& function, int index, const std::string& found, const std::string& expected)
{
    return "error in function '" + function + "'.\n     argument #" + std::to_string(index) + " is '" + found + "'; '" + expected +
           "' expected.\n";
}

} // namespace

// cc.GLNode with its base and functions, and the gl table's 128 functions:
// a missing or extra one fails. The GL node stays out of the type-name and
// class-name maps.
TEST_F(GlbTest, ManifestOfTheGLNodeAndTheGlTable)
{
    EXPECT_EQ(describeClass("cc.GLNode"), "cc.Node: create registerScriptDrawHandler setShaderProgram unregisterScriptDrawHandler");
    const std::vector<std::string> expected = corvid::test::sortedWords(R"(
        activeTexture _attachShader _bindBuffer _bindFramebuffer _bindRenderbuffer _bindTexture blendColor blendEquation
        blendEquationSeparate blendFunc blendFuncSeparate clear clearColor clearDepthf clearStencil colorMask _compileShader
        copyTexImage2D copyTexSubImage2D cullFace _deleteProgram _deleteShader depthFunc depthMask depthRangef detachShader
        disable disableVertexAttribArray drawArrays enable enableVertexAttribArray finish flush framebufferRenderbuffer
        framebufferTexture2D frontFace generateMipmap hint lineWidth _linkProgram pixelStorei polygonOffset
        releaseShaderCompiler renderbufferStorage sampleCoverage scissor stencilFunc stencilFuncSeparate stencilMask
        stencilMaskSeparate stencilOp stencilOpSeparate texParameterf texParameteri uniform1f uniform1i uniform2f uniform2i
        uniform3f uniform3i uniform4f uniform4i _useProgram _validateProgram vertexAttrib1f vertexAttrib2f vertexAttrib3f
        vertexAttrib4f viewport
        _createProgram _createShader _createBuffer _createTexture _createFramebuffer _createRenderbuffer _deleteBuffer
        _deleteFramebuffer _deleteRenderbuffer _deleteTexture
        _bindAttribLocation _shaderSource _getAttribLocation _getUniformLocation checkFramebufferStatus getError
        _getProgramParameter _getShaderParameter getTexParameter isBuffer isEnabled isFramebuffer isProgram isRenderbuffer
        isShader isTexture
        _getProgramInfoLog _getShaderInfoLog _getShaderSource _getActiveAttrib _getActiveUniform _getAttachedShaders
        _getUniform getSupportedExtensions readPixels
        bufferData bufferSubData _texImage2D _texSubImage2D compressedTexImage2D compressedTexSubImage2D drawElements
        uniform1fv uniform2fv uniform3fv uniform4fv uniform1iv uniform2iv uniform3iv uniform4iv uniformMatrix2fv
        uniformMatrix3fv uniformMatrix4fv vertexAttrib1fv vertexAttrib2fv vertexAttrib3fv vertexAttrib4fv
        vertexAttribPointer glEnableVertexAttribs
    )");
    ASSERT_EQ(expected.size(), 128u);
    ASSERT_EQ(run("names = {} for k, v in pairs(gl) do if type(v) == 'function' then names[#names + 1] = k end end "
                  "table.sort(names) names = table.concat(names, ' ')"),
              "");
    EXPECT_EQ(corvid::test::sortedWords(eval("names")), expected);

    EXPECT_EQ(g_luaType.count(typeid(GLNode).name()), 0u);
    EXPECT_EQ(g_luaType.count(""), 0u);
    EXPECT_EQ(g_typeCast.count("GLNode"), 0u);
    // So a GL node child is left out of getChildren, and first pushed
    // through a cc.Node result it is a cc.Node.
    ASSERT_EQ(run(R"(
        parent = cc.Node:create()
        parent:addChild(cc.GLNode:create())
        parent:addChild(cc.Node:create())
        children = #parent:getChildren()
        keep[#keep + 1] = parent; parent:retain()
        other = cc.Node:create(); keep[#keep + 1] = other; other:retain()
        g = cc.GLNode:create(); g:retain(); keep[#keep + 1] = g
        g:setTag(7)
        other:addChild(g)
    )"),
              "");
    EXPECT_EQ(eval("children"), "1");
    EXPECT_EQ(eval("tolua.type(g)"), "cc.GLNode");
    // A GL node made here, first pushed through a cc.Node result.
    ASSERT_EQ(run("p2 = cc.Node:create(); keep[#keep + 1] = p2; p2:retain()"), "");
    globalObject<Node>("p2")->addChild(GLNode::create(), 0, 9);
    EXPECT_EQ(eval("tolua.type(p2:getChildByTag(9))"), "cc.Node");
}

// Wrong calls give the "#f" texts with the failing argument's place and
// kinds; refused counts and sizes name the argument and what it needed.
TEST_F(GlbTest, ErrorTexts)
{
    ASSERT_EQ(run(R"(
        node = cc.GLNode:create(); node:retain(); keep[#keep + 1] = node
        buf = gl._createBuffer()
        prog = program(SOLID_VS, SOLID_FS)
        sprog = program("attribute vec2 aPos; void main() { gl_Position = vec4(aPos, 0.0, 1.0); }",
                        "precision mediump float; uniform sampler2D uT; void main() { gl_FragColor = texture2D(uT, vec2(0.5)); }")
    )"),
              "");
    const struct {
        const char* code;
        std::string text;
    } cases[] = {
        {"gl.clear('x')", ferror("glClear", 1, "string", "number")},
        {"gl.clear(1, 2)", ferror("glClear", 2, "number", "[no object]")},
        {"gl.clearColor(0.5, 0.5, 0.5)", ferror("glClearColor", 4, "[no object]", "number")},
        {"gl._createFramebuffer()", ferror("glGenFramebuffers", 1, "[no object]", "number")},
        {"gl._createFramebuffer({})", ferror("glGenFramebuffers", 1, "table", "number")},
        {"gl.getSupportedExtensions(1)", ferror("glGetSupportedExtensions", 1, "number", "[no object]")},
        {"gl.glEnableVertexAttribs('a')", ferror("glEnableVertexAttribs", 1, "string", "number")},
        {"gl._shaderSource(1, {})", ferror("glShaderSource", 2, "table", "string")},
        {"gl.bufferData(34962, 2, 5, 35044)", ferror("glBufferData", 3, "number", "table")},
        {"gl.uniformMatrix4fv(0, 1, 16, {})", ferror("glUniformMatrix4fv", 2, "number", "boolean")},
        {"gl.vertexAttribPointer(0, 2, 5126, 0, 0, 0)", ferror("glVertexAttribPointer", 4, "number", "boolean")},
        {"gl.drawElements(4, 3, 5123)", ferror("glDrawElements", 4, "[no object]", "number")},
        {"gl._getUniform(sprog, gl._getUniformLocation(sprog, 'uT'))", ferror("glGetUniformfv", 2, "number", "location of a float or int uniform")},
        // Refused counts and sizes.
        {"gl.bufferData(34962, -1, {}, 35044)", ferror("glBufferData", 2, "number", "count >= 0")},
        {"gl.uniformMatrix3fv(0, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8})", ferror("glUniformMatrix3fv", 3, "number", "count >= 9")},
        {"gl.vertexAttrib3fv(0, 2, {1, 2})", ferror("glVertexAttrib3fv", 2, "number", "count >= 3")},
        {"gl._texImage2D(3553, 0, 6408, 2, 2, 0, 6408, 5121, 15, {})", ferror("glTexImage2D", 9, "number", "count covering the image")},
        {"gl.bufferData(34962, 1e9, {}, 35044)", ferror("glBufferData", 2, "number", "a smaller count")},
        {"gl._texSubImage2D(3553, 0, 0, 0, 2, 2, 6408, 1, 16)", ferror("glTexSubImage2D", 8, "number", "a known format and type")},
        {"gl.compressedTexImage2D(3553, 0, 36196, 4, 4, 0, 8, 4, {1, 2, 3, 4})",
         ferror("glCompressedTexImage2D", 8, "number", "count >= imageSize")},
        {"gl.readPixels(0, 0, 100000, 100000, 6408, 5121, 4)", ferror("glReadPixels", 3, "number", "a smaller area")},
        {"gl.readPixels(0, 0, 1, 1, 6408, 5121, 1e9)", ferror("glReadPixels", 7, "number", "a smaller length")},
        {"gl._bindBuffer(34963, 0) gl.drawElements(4, 3, 5123, 0)",
         ferror("glDrawElements", 4, "number", "size > 0 without an element buffer")},
        {"gl.drawElements(4, 4, 5123, 3, {0, 1, 2})", ferror("glDrawElements", 2, "number", "count <= size")},
        {"gl.drawElements(4, 3, 5123, 3)", ferror("glDrawElements", 5, "[no object]", "table")},
        {"gl._bindBuffer(34963, buf) gl.bufferData(34963, 1, {0}, 35044) gl.drawElements(4, 3, 5123, 0)",
         ferror("glDrawElements", 2, "number", "count within the element buffer")},
        {"gl._bindBuffer(34962, 0) gl.vertexAttribPointer(0, 2, 5126, false, 0, 0)",
         ferror("glVertexAttribPointer", 6, "number", "offset into a bound array buffer")},
        // The node's class.
        {"cc.GLNode.create()", ferror("create", 1, "[no object]", "cc.GLNode")},
        {"cc.GLNode:create(1)", ferror("create", 2, "number", "[no object]")},
        {"node:registerScriptDrawHandler(nil)", ferror("registerScriptDrawHandler", 2, "nil", "[not function]")},
        {"node:registerScriptDrawHandler(function() end, 1)", ferror("registerScriptDrawHandler", 3, "number", "[no object]")},
        {"node:unregisterScriptDrawHandler(1)", ferror("unregisterScriptDrawHandler", 2, "number", "[no object]")},
        {"cc.GLNode.unregisterScriptDrawHandler(cc.Sprite:create())", ferror("unregisterScriptDrawHandler", 1, "cc.Sprite", "cc.GLNode")},
        {"node:setShaderProgram(1)", ferror("setShaderProgram", 2, "number", "cc.GLProgram")},
        {"node:setShaderProgram(nil, 1)", ferror("setShaderProgram", 3, "number", "[no object]")},
        {"cc.GLNode.setShaderProgram(nil, nil)", "invalid 'self' in function 'setShaderProgram'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
    // Refused calls reach no GL: the buffer keeps its contents.
    EXPECT_EQ(eval("gl.getError()"), "0");
}

// Every gl function called with hostile arguments, on its own and from
// valid calls with one argument replaced (negative, NaN, huge, fractions,
// texts, tables longer or shorter than the counts), outside and inside a
// draw handler: each gives a Lua error or a return, never a crash.
TEST_F(GlbTest, HostileCallsOnEveryFunction)
{
    ASSERT_EQ(run(R"(
        prog = program(SOLID_VS, SOLID_FS)
        tex = gl._createTexture()
        gl._bindTexture(GL_TEXTURE_2D, tex)
        gl._texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0, {})
        vbo = gl._createBuffer()
        ibo = gl._createBuffer()
        function hostile()
            local calls, errors = 0, 0
            local function try(f, ...)
                calls = calls + 1
                if not pcall(f, ...) then errors = errors + 1 end
            end
            local t4 = {1, 2, 3, 4}
            local t16 = {} for i = 1, 16 do t16[i] = i end
            local t64 = {} for i = 1, 64 do t64[i] = 255 end
            local values = {-1, 0 / 0, 1e300, -1e300, 2^31 - 1, 2^31, 2^32 + 5, -2^31, 0.5, "x", "12", {}, t4, true}
            -- Every function with every count of one hostile value.
            for name, f in pairs(gl) do
                for n = 0, 10 do
                    for _, v in ipairs(values) do
                        local args = {}
                        for i = 1, n do args[i] = v end
                        try(f, unpack(args, 1, n))
                    end
                    try(f, unpack({}, 1, n))
                end
            end
            -- Valid calls with one argument replaced.
            local uloc = gl._getUniformLocation(prog, "uColor")
            local valid = {
                {"bufferData", GL_ARRAY_BUFFER, 4, t4, GL_STATIC_DRAW},
                {"bufferSubData", GL_ARRAY_BUFFER, 1, 3, t4},
                {"_texImage2D", GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, 64, t64},
                {"_texSubImage2D", GL_TEXTURE_2D, 0, 1, 1, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 16},
                {"compressedTexImage2D", GL_TEXTURE_2D, 0, 36196, 4, 4, 0, 8, 16, t16},
                {"compressedTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 4, 4, 36196, 8, 16, t16},
                {"readPixels", 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, 64},
                {"readPixels", 0, 0, 3, 3, GL_RGB, GL_UNSIGNED_BYTE, 4},
                {"drawArrays", GL_TRIANGLES, 0, 3},
                {"drawElements", GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 4, t4},
                {"drawElements", GL_TRIANGLES, 2, GL_UNSIGNED_BYTE, 0},
                {"uniform4fv", uloc, 4, t4}, {"uniform2iv", uloc, 4, t4}, {"uniform1fv", uloc, 4, t4},
                {"uniformMatrix2fv", uloc, 0, 4, t4},
                {"uniformMatrix3fv", uloc, 0, 9, t16},
                {"uniformMatrix4fv", uloc, false, 16, t16},
                {"vertexAttrib4fv", 1, 4, t4}, {"vertexAttrib1fv", 1, 4, t4},
                {"vertexAttribPointer", 0, 2, GL_FLOAT, false, 8, 0},
                {"_getUniform", prog, uloc}, {"_getUniform", prog, 0},
                {"_getActiveAttrib", prog, 0}, {"_getActiveUniform", prog, 0}, {"_getAttachedShaders", prog},
                {"_getProgramInfoLog", prog}, {"_getShaderSource", 1}, {"getTexParameter", GL_TEXTURE_2D, 10241},
                {"pixelStorei", GL_PACK_ALIGNMENT, 8}, {"pixelStorei", 3330, 100}, {"pixelStorei", 3314, 100},
                {"readPixels", 0, 0, 5, 5, GL_RGB, GL_UNSIGNED_BYTE, 1},
                {"_texSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 3, 3, GL_RGB, GL_UNSIGNED_BYTE, 1},
                {"pixelStorei", GL_PACK_ALIGNMENT, 4}, {"pixelStorei", 3330, 0}, {"pixelStorei", 3314, 0},
            }
            local replacements = {-1, 0 / 0, 1e300, -1e300, 2^31, -2^31, 2^32 + 5, 1e9, 0.5, "x", {}, t4, t64, false}
            for _, c in ipairs(valid) do
                local f = gl[c[1]]
                local n = #c - 1
                -- A bound buffer with data, so that draws reach GL.
                gl._bindBuffer(GL_ARRAY_BUFFER, vbo)
                gl.bufferData(GL_ARRAY_BUFFER, 6, {0, 0, 1, 0, 0, 1}, GL_STATIC_DRAW)
                gl._bindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo)
                gl.bufferData(GL_ELEMENT_ARRAY_BUFFER, 1, {0}, GL_STATIC_DRAW)
                gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0)
                gl.enableVertexAttribArray(0)
                gl._useProgram(prog)
                gl._bindTexture(GL_TEXTURE_2D, tex)
                try(f, unpack(c, 2, n + 1))
                for i = 2, n + 1 do
                    for _, r in ipairs(replacements) do
                        local args = {unpack(c, 2, n + 1)}
                        args[i - 1] = r
                        try(f, unpack(args, 1, n))
                    end
                end
                gl.disableVertexAttribArray(0)
                gl._bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)
                gl._bindBuffer(GL_ARRAY_BUFFER, 0)
            end
            return calls, errors
        end
        outsideCalls, outsideErrors = hostile()
        root = cc.Node:create(); root:retain(); keep[#keep + 1] = root
        node = cc.GLNode:create()
        root:addChild(node)
        node:registerScriptDrawHandler(function() insideCalls, insideErrors = hostile() end)
    )"),
              "");
    frame();
    const int outsideCalls = std::stoi(eval("outsideCalls"));
    EXPECT_GT(outsideCalls, 10000);
    EXPECT_GT(std::stoi(eval("outsideErrors")), 1000);
    EXPECT_LT(std::stoi(eval("outsideErrors")), outsideCalls);
    EXPECT_EQ(eval("insideCalls"), std::to_string(outsideCalls));
}

// A GL node whose handler compiles a shader, fills a buffer and draws: the
// quad lands where the node's matrix puts it, in the handler's colour; the
// handler receives that matrix and the flags; sprites drawn before and after
// keep their own program, blend function and texture although the handler
// left its own program, additive blending and a texture of its own on unit
// 0 with unit 1 active.
TEST_F(GlbTest, HandlerDrawsWithTheNodesMatrixAndLeavesSpritesAlone)
{
    ASSERT_EQ(run(R"(
        root = cc.Node:create(); root:retain(); keep[#keep + 1] = root
        local layer = cc.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 64, 64)
        root:addChild(layer)
        local before = cc.Sprite:createWithTexture(red)
        before:setPosition(56, 8)
        root:addChild(before)
        node = cc.GLNode:create()
        node:setPosition(8, 8)
        node:setScale(2)
        root:addChild(node)
        local after = cc.Sprite:createWithTexture(red)
        after:setPosition(56, 56)
        root:addChild(after)
        local prog, vbo, green
        node:registerScriptDrawHandler(function(m, flags)
            calls = (calls or 0) + 1
            seen, seenFlags = m, flags
            if not prog then
                prog = program(SOLID_VS, SOLID_FS)
                vbo = gl._createBuffer()
                green = gl._createTexture()
                gl._bindTexture(GL_TEXTURE_2D, green)
                gl._texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, 4, {0, 255, 0, 255})
            end
            gl._useProgram(prog)
            gl.uniformMatrix4fv(gl._getUniformLocation(prog, "uP"), false, 16, P)
            gl.uniformMatrix4fv(gl._getUniformLocation(prog, "uMV"), false, 16, m)
            gl.uniform4f(gl._getUniformLocation(prog, "uColor"), 0.25, 0.5, 0.75, 1)
            gl._bindBuffer(GL_ARRAY_BUFFER, vbo)
            gl.bufferData(GL_ARRAY_BUFFER, 12, {0, 0, 16, 0, 16, 16, 0, 0, 16, 16, 0, 16}, GL_STATIC_DRAW)
            gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0)
            gl.glEnableVertexAttribs(1)
            gl.enable(GL_BLEND)
            gl.blendFunc(GL_ONE, GL_ONE)
            gl.drawArrays(GL_TRIANGLES, 0, 6)
            -- Left behind for the engine to cope with.
            gl.activeTexture(GL_TEXTURE0)
            gl._bindTexture(GL_TEXTURE_2D, green)
            gl.activeTexture(GL_TEXTURE1)
        end)
    )"),
              "");
    for (int f = 0; f < 2; ++f) {
        frame();
        SCOPED_TRACE(f);
        EXPECT_EQ(eval("calls"), std::to_string(f + 1));
        // The quad (0,0)-(16,16) scaled by 2 from (8, 8), added onto the blue
        // layer: 0.25, 0.5 and 0.75 of 255 rounded, blue saturated.
        const uint32_t quad = corvid::test::rgba(uint8_t(std::lround(0.25 * 255)), uint8_t(std::lround(0.5 * 255)), 255);
        const uint32_t blue = corvid::test::rgba(0, 0, 255);
        const uint32_t red = corvid::test::rgba(255, 0, 0);
        int wrong = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inQuad = x >= 8 && x < 40 && y >= 8 && y < 40;
                const bool inBefore = x >= 48 && y < 16;
                const bool inAfter = x >= 48 && y >= 48;
                const uint32_t want = inQuad ? quad : (inBefore || inAfter) ? red : blue;
                wrong += px(x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << "quad " << std::hex << px(20, 20) << " before " << px(56, 8) << " after " << px(56, 56);
        // The matrix the handler got is the node's.
        GLNode* node = globalObject<GLNode>("node");
        ASSERT_NE(node, nullptr);
        const Mat4 m = node->getNodeToWorldTransform();
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(std::stof(eval("seen[" + std::to_string(i + 1) + "]")), m.m[i]) << i;
        EXPECT_EQ(eval("type(seenFlags)"), "number");
    }
    // The attributes the cache remembers are the ones GL has.
    GLint enabled = 0;
    glGetVertexAttribiv(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(bool(enabled), (GL::enabledVertexAttribs() & 8) != 0);
}

// Handlers that remove their own GL node and another one queued after it in
// the same frame: both stay alive to the end of the pass (the second one's
// handler still runs in that frame, from its queued command), then go; the
// next frame draws neither. Clean under ASan.
TEST_F(GlbTest, HandlersRemovingGLNodes)
{
    ASSERT_EQ(run(R"(
        root = cc.Node:create(); root:retain(); keep[#keep + 1] = root
        first = cc.GLNode:create()
        second = cc.GLNode:create()
        root:addChild(first, 1)
        root:addChild(second, 2)
        ran = {}
        -- Registered twice: only the second handler is kept.
        second:registerScriptDrawHandler(function() ran[#ran + 1] = "dropped" end)
        first:registerScriptDrawHandler(function()
            ran[#ran + 1] = "first"
            first:removeFromParent()
            second:removeFromParent()
            collectgarbage()
        end)
        second:registerScriptDrawHandler(function()
            ran[#ran + 1] = "second"
            second:unregisterScriptDrawHandler()
            second:registerScriptDrawHandler(function() ran[#ran + 1] = "replaced" end)
        end)
    )"),
              "");
    // Only their parent holds them.
    PoolManager::getInstance()->getCurrentPool()->clear();
    frame();
    EXPECT_EQ(eval("table.concat(ran, ' ')"), "first second");
    EXPECT_EQ(eval("root:getChildrenCount()"), "0");
    EXPECT_EQ(eval("tolua.isnull(first)"), "true");
    EXPECT_EQ(eval("tolua.isnull(second)"), "true");
    frame();
    EXPECT_EQ(eval("table.concat(ran, ' ')"), "first second");
}

// readPixels gives the frame as read back; a length shorter than the area
// gets its first bytes (GL wrote the whole area into room of its own), and
// the pack alignment is honoured.
TEST_F(GlbTest, ReadPixelsEqualsTheFrame)
{
    ASSERT_EQ(run(R"(
        root = cc.Node:create(); root:retain(); keep[#keep + 1] = root
        local s = cc.Sprite:createWithTexture(red)
        s:setPosition(20, 30)
        root:addChild(s)
    )"),
              "");
    frame();
    ASSERT_EQ(run("all = gl.readPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, 64 * 64 * 4)"), "");
    ASSERT_EQ(eval("#all"), std::to_string(pixels.size()));
    lua_getglobal(L, "all");
    int differ = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        lua_rawgeti(L, -1, int(i + 1));
        differ += lua_tonumber(L, -1) != pixels[i];
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), 255), 16 * 16);
    // The red sprite's corner pixel, alone, and as the head of a short read.
    ASSERT_EQ(run("few = gl.readPixels(12, 22, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, 4)"), "");
    EXPECT_EQ(eval("table.concat(few, ',')"), "255,0,0,255");
    ASSERT_EQ(run("gl.pixelStorei(GL_PACK_ALIGNMENT, 8) rgb = gl.readPixels(12, 22, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, 30)"), "");
    // Rows of 12 bytes padded to 16: the second row starts at byte 17.
    EXPECT_EQ(eval("rgb[1] .. ',' .. rgb[17] .. ',' .. #rgb"), "255,255,30");
    EXPECT_EQ(eval("#gl.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 0)"), "0");
    EXPECT_EQ(eval("table.concat(gl._texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, 3), ',')"), "0,0,0");
}

// The extension list is the GL extension string split at its blanks.
TEST_F(GlbTest, SupportedExtensionsSplitTheExtensionString)
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr);
    corvid::test::TempDir dir;
    const std::string input = dir.path() + "/extensions.txt";
    {
        FILE* f = fopen(input.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs(extensions, f);
        fclose(f);
    }
    std::string split;
    FILE* p = popen(("/usr/bin/python3 -c \"import sys; print(' '.join(open(sys.argv[1]).read().split()), end='')\" " + input).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        split.append(buf, n);
    ASSERT_EQ(pclose(p), 0);
    ASSERT_GT(split.size(), 100u);
    EXPECT_EQ(eval("table.concat(gl.getSupportedExtensions(), ' ')"), split);
    EXPECT_EQ(eval("#gl.getSupportedExtensions()"), std::to_string(corvid::test::sortedWords(split).size()));
}

// Uniforms, attributes and objects read back: _getUniform takes the type by
// index and the values by location (a mat4 array element read through the
// index of a float: one value, no overflow), the active-attribute preset
// for an index beyond the attributes, buffer contents written at a float
// offset, and drawElements from packed indices, from the element buffer, and
// with a type it ignores.
TEST_F(GlbTest, QueriesUniformsAndIndexedDraws)
{
    ASSERT_EQ(run(R"(
        p = program("attribute vec2 aPos; uniform mat4 ms[2]; uniform float f; uniform vec3 v;" ..
                    "void main() { gl_Position = ms[0] * ms[1] * vec4(aPos, f, 1.0) + vec4(v, 0.0); }",
                    "precision mediump float; void main() { gl_FragColor = vec4(1.0); }")
        gl._useProgram(p)
        m1 = {} for i = 1, 16 do m1[i] = i * 10 end
        gl.uniformMatrix4fv(gl._getUniformLocation(p, "ms[1]"), false, 16, m1)
        gl.uniform1f(gl._getUniformLocation(p, "f"), 0.5)
        gl.uniform3f(gl._getUniformLocation(p, "v"), 1, 2, 3)
        local vp = program("attribute vec2 aPos; uniform vec3 v; void main() { gl_Position = vec4(aPos + v.xy, v.z, 1.0); }",
                           "precision mediump float; void main() { gl_FragColor = vec4(1.0); }")
        gl._useProgram(vp)
        gl.uniform3f(gl._getUniformLocation(vp, "v"), 1, 2, 3)
        vres = gl._getUniform(vp, gl._getUniformLocation(vp, "v"))
        gl._useProgram(p)
        -- index and location of each uniform
        info = {}
        for i = 0, 2 do
            local size, type, name = gl._getActiveUniform(p, i)
            info[i] = {size = size, type = type, name = name, loc = gl._getUniformLocation(p, name)}
        end

        size, type, name = gl._getActiveAttrib(p, 7)
        gl.getError()
        attached = #gl._getAttachedShaders(p)
    )"),
              "");
    // vec3 read by its location and its own index when they agree.
    EXPECT_EQ(eval("#vres .. ':' .. table.concat(vres, ',')"), "3:1,2,3");
    EXPECT_EQ(eval("size .. ',' .. string.format('%d', type) .. ',[' .. name .. ']'"), "-1,4294967295,[]");
    EXPECT_EQ(eval("attached"), "2");
    // A location whose index names a smaller uniform: Mesa gives ms[1]
    // (a mat4) location 1 and the float f index 1. The type is the float's,
    // the value read is the matrix's first, into room for a whole matrix.
    ASSERT_EQ(eval("gl._getUniformLocation(p, 'ms[1]') .. ' ' .. info[1].name .. ' ' .. info[1].type"), "1 f 5126");
    EXPECT_EQ(eval("table.concat(gl._getUniform(p, 1), ',')"), "10");
    EXPECT_EQ(eval("gl.getError()"), "0");
    // Sub-data at a float offset: offset 2 of a 4-float buffer is byte 8,
    // so two floats fit; at offset 3 (byte 12) they do not.
    ASSERT_EQ(run(R"(
        b = gl._createBuffer()
        gl._bindBuffer(GL_ARRAY_BUFFER, b)
        gl.bufferData(GL_ARRAY_BUFFER, 4, {1, 2, 3, 4}, GL_STATIC_DRAW)
        gl.bufferSubData(GL_ARRAY_BUFFER, 2, 2, {7, 8})
    )"),
              "");
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    ASSERT_NE(bound, 0);
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    EXPECT_EQ(bytes, 16);
    EXPECT_EQ(eval("gl.getError()"), "0");
    ASSERT_EQ(run("gl.bufferSubData(GL_ARRAY_BUFFER, 3, 2, {7, 8})"), "");
    EXPECT_EQ(eval("gl.getError()"), "1281");

    // Indexed draws of a full-screen pair of triangles in white.
    ASSERT_EQ(run(R"(
        wp = program("attribute vec2 aPos; void main() { gl_Position = vec4(aPos, 0.0, 1.0); }",
                     "precision mediump float; void main() { gl_FragColor = vec4(1.0); }")
        gl._useProgram(wp)
        gl.bufferData(GL_ARRAY_BUFFER, 8, {-1, -1, 1, -1, 1, 1, -1, 1}, GL_STATIC_DRAW)
        gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0)
        gl.enableVertexAttribArray(0)
        gl.disable(GL_BLEND)
    )"),
              "");
    // Clear colours keep their fractions.
    ASSERT_EQ(run("gl.clearColor(0.5, 0.25, 0.75, 1) gl.clear(16384) gl.clearColor(0, 0, 0, 1)"), "");
    EXPECT_EQ(fx->ctx.pixel(5, 5), corvid::test::rgba(128, 64, 191));
    auto whiteCount = [&](const char* code) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(run(code), "") << code;
        auto p = fx->ctx.readPixels();
        int n = 0;
        for (size_t i = 0; i < p.size(); i += 4)
            n += p[i] == 255 && p[i + 1] == 255;
        return n;
    };
    EXPECT_EQ(whiteCount("gl.drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 6, {0, 1, 2, 0, 2, 3})"), 64 * 64);
    const int half = whiteCount("gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, 3, {0, 1, 2})");
    EXPECT_GE(half, 64 * 63 / 2);
    EXPECT_LE(half, 64 * 65 / 2);
    EXPECT_EQ(whiteCount("gl.drawElements(GL_TRIANGLES, 6, GL_FLOAT, 6, {0, 1, 2, 0, 2, 3})"), 0);
    // From an element buffer filled here (the gl table writes floats only).
    GLuint ebo = 0;
    glGenBuffers(1, &ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    EXPECT_EQ(whiteCount("gl.drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0)"), 64 * 64);
    // Packed indices while an element buffer is bound: drawn from the
    // table, and the buffer is bound again afterwards.
    EXPECT_EQ(whiteCount("gl.drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 6, {0, 1, 2, 0, 2, 3})"), 64 * 64);
    GLint element = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
    EXPECT_EQ(GLuint(element), ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &ebo);
    // Client-memory attributes (left by engine code) refuse a draw.
    static const float stale[8] = {};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, stale);
    glEnableVertexAttribArray(0);
    EXPECT_EQ(errorOf("gl.drawArrays(GL_TRIANGLES, 0, 3)"), ferror("glDrawArrays", 1, "number", "enabled attributes in buffers"));
    glDisableVertexAttribArray(0);
}
