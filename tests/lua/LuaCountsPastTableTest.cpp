// Counts past the end of a Lua table and a multiplex of plain nodes: the gl
// bulk functions read the entries a table lacks as zeros (within the
// binding's cap), and cc.LayerMultiplex takes nodes of any class.
#include "LuaTestSupport.h"

#include "2d/Layer.h"

#include <string>

namespace {

// A program with a float array and a vec4 array, both used, on the Mesa
// surface of the render fixture.
class LuaCountsPastTableTest : public corvid::test::LuaRenderTest {
protected:
    void SetUp() override
    {
        corvid::test::LuaRenderTest::SetUp();
        if (HasFatalFailure())
            return;
        const char* vs = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
        const char* fs = "precision mediump float; uniform float f[3]; uniform vec4 v[2];"
                         "void main() { gl_FragColor = v[0] + v[1] + vec4(f[0] + f[1] + f[2]); }";
        program = glCreateProgram();
        for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        ASSERT_EQ(linked, GL_TRUE);
        glUseProgram(program);
        lua_pushnumber(L, program);
        lua_setglobal(L, "prog");
    }
    void TearDown() override
    {
        glUseProgram(0);
        glDeleteProgram(program);
        corvid::test::LuaRenderTest::TearDown();
    }

    // The floats of a uniform element, joined with ",".
    std::string uniform(const char* name, int n)
    {
        GLfloat f[4] = {};
        glGetUniformfv(program, glGetUniformLocation(program, name), f);
        std::string s;
        for (int i = 0; i < n; ++i)
            s += (i ? "," : "") + std::to_string(int(f[i]));
        return s;
    }

    GLuint program = 0;
};

TEST_F(LuaCountsPastTableTest, UniformArraysReadMissingEntriesAsZero)
{
    // Every element first holds 9s, so a zero shows that it was written.
    ASSERT_EQ(run(R"(
        gl._useProgram(prog)
        fl = gl._getUniformLocation(prog, "f")
        vl = gl._getUniformLocation(prog, "v")
        gl.uniform1fv(fl, 3, {9, 9, 9})
        gl.uniform4fv(vl, 8, {9, 9, 9, 9, 9, 9, 9, 9})
        gl.uniform1fv(fl, 3, {1})
        gl.uniform4fv(vl, 8, {1, 2, 3, 4, 5})
    )"),
              "");
    EXPECT_EQ(uniform("f[0]", 1) + "|" + uniform("f[1]", 1) + "|" + uniform("f[2]", 1), "1|0|0");
    EXPECT_EQ(uniform("v[0]", 4), "1,2,3,4");
    EXPECT_EQ(uniform("v[1]", 4), "5,0,0,0");
    // A matrix past its table.
    EXPECT_EQ(run("gl.uniformMatrix4fv(vl, false, 16, {1})"), "");
    glGetError(); // a matrix into a vec4 array is GL's own error
}

TEST_F(LuaCountsPastTableTest, BufferDataTakesItsCountPastTheTable)
{
    ASSERT_EQ(run(R"(
        buf = gl._createBuffer()
        gl._bindBuffer(34962, buf)
        gl.bufferData(34962, 6, {1, 2}, 35044)
        gl.bufferSubData(34962, 2, 4, {7})
    )"),
              "");
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 24);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Indices past the table are vertex 0: drawn from a buffer of points.
    ASSERT_EQ(run(R"(
        gl.bufferData(34962, 8, {0, 0, 0, 1}, 35044)
        gl.vertexAttribPointer(0, 4, 5126, false, 0, 0)
        gl.enableVertexAttribArray(0)
        gl.drawElements(0, 3, 5123, 3, {1})
        gl.disableVertexAttribArray(0)
        gl._bindBuffer(34962, 0)
        gl._deleteBuffer(buf)
    )"),
              "");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The multiplex uses its layers only as nodes: plain nodes and sprites are
// shown and switched like layers; what is not a node is still refused.
TEST_F(LuaCountsPastTableTest, MultiplexTakesAnyNode)
{
    ASSERT_EQ(run(R"(
        n0 = cc.Node:create(); n1 = cc.Sprite:create(); n2 = cc.Layer:create()
        m = cc.LayerMultiplex:create(n0, 5, n1, n2)
        m:retain()
    )"),
              "");
    auto* m = globalObject<cc::LayerMultiplex>("m");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getLayers().size(), 3u);
    EXPECT_EQ(eval("m:getChildren()[1] == n0 and #m:getChildren()"), "1");
    ASSERT_EQ(run("m:switchTo(1)"), "");
    EXPECT_EQ(eval("m:getChildren()[1] == n1 and n0:getParent() == nil"), "true");
    ASSERT_EQ(run("m:switchToAndReleaseMe(2)"), "");
    EXPECT_EQ(eval("m:getChildren()[1] == n2"), "true");
    EXPECT_EQ(errorOf("cc.LayerMultiplex:create(n0, cc.DelayTime:create(1))"), "error in tolua_cc_LayerMultiplex_create \n");
    ASSERT_EQ(run("m:release()"), "");
}

} // namespace
