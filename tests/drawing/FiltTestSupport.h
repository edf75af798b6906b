#pragma once
// Shared set-up of the filter tests: the drawing-node fixture (a 64 x 64
// Mesa surface behind the director), filtered sprites placed at the origin
// with their output written unblended (so the framebuffer holds exactly
// what the shader gave, alpha included), the numpy references of
// tests/fixtures/drawing/filters, and uniform values read back from GL.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "drawing/Filter.h"
#include "drawing/FilteredSprite.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"

#include <map>
#include <sstream>

namespace corvid::test {

// Named rows of numbers from a reference file: "name v0 v1 ...".
inline std::map<std::string, std::vector<double>> filtReadTable(const std::string& relative)
{
    std::map<std::string, std::vector<double>> rows;
    std::istringstream in(readFile(fixture(relative)));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        double v;
        while (fields >> v)
            rows[name].push_back(v);
    }
    return rows;
}

class FiltRenderTest : public DrawNodeRenderTest {
protected:
    // A single-filter sprite of the texture with its bottom-left corner at
    // the origin (an identity transform, so the filters' own vertex shaders
    // place it too), writing its output unblended.
    cc::extension::FilteredSpriteWithOne* oneAtOrigin(cc::Texture2D* texture)
    {
        auto* s = keep(cc::extension::FilteredSpriteWithOne::createWithTexture(texture));
        EXPECT_NE(nullptr, s);
        s->setAnchorPoint(cc::Vec2(0, 0));
        s->setPosition(0, 0);
        s->setBlendFunc(cc::BlendFunc{GL_ONE, GL_ZERO});
        return s;
    }

    // The RGBA bytes of the w x h block at the origin of the last frame,
    // top row first (as the texture's bytes are given).
    std::vector<uint8_t> block(int w, int h) const
    {
        std::vector<uint8_t> out;
        for (int row = 0; row < h; ++row) {
            const int y = h - 1 - row;
            for (int x = 0; x < w; ++x) {
                const size_t i = (size_t(y) * 64 + size_t(x)) * 4;
                out.insert(out.end(), pixels.begin() + long(i), pixels.begin() + long(i) + 4);
            }
        }
        return out;
    }

    // The value GL holds for a float uniform of the program (after a draw).
    static std::vector<float> uniformValue(cc::GLProgram* program, const char* name, int count)
    {
        std::vector<float> v(16, -12345.0f);
        if (!program)
            return {};
        const GLint location = glGetUniformLocation(program->getProgram(), name);
        if (location < 0)
            return {};
        glGetUniformfv(program->getProgram(), location, v.data());
        v.resize(size_t(count));
        return v;
    }
};

} // namespace corvid::test
