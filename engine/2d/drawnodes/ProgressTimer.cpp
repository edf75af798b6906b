/*
 * Draws part of a sprite, as a pie or a bar, from vertices of its own. Shapes are worked out in
 * alpha space, where (0, 0) is the quad's bottom-left and (1, 1) its top-right, then mapped to
 * positions and texture coordinates by interpolating the sprite's quad. Changes to the shape's
 * settings go through updateProgress, which rewrites the array; draw queues a command that renders
 * it. The array holds copies, so a change made directly to the sprite's quad shows only after a
 * rebuild, while its texture and blend function are read at draw time.
 */
#include "2d/drawnodes/ProgressTimer.h"

#include "2d/Sprite.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/VertexLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace cc {

namespace {

// Corners of the quad in alpha space, clockwise from the top-right (or
// counter-clockwise from the top-left when reversed), packed two bits each.
constexpr int kProgressTextureCoords = 0x4b;

float clampf(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}

} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sp)
{
    return createWith<ProgressTimer>([&](ProgressTimer* p) { return p->initWithSprite(sp); });
}

ProgressTimer::~ProgressTimer()
{
    std::free(_vertexData);
    if (_sprite)
        _sprite->release();
}

bool ProgressTimer::initWithSprite(Sprite* sp)
{
    _percentage = 0.0f;
    dropVertexData();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    _midpoint = Vec2(0.5f, 0.5f);
    _barChangeRate = Vec2(1, 1);
    // Comes after the settings above because it builds the first geometry from them.
    setSprite(sp);
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

void ProgressTimer::dropVertexData()
{
    std::free(_vertexData);
    _vertexData = nullptr;
    _vertexDataCount = 0;
}

bool ProgressTimer::allocVertexData(int count)
{
    // An array of the right size is reused with its old contents, so callers write every vertex; a
    // failed allocation leaves none, and draw then does nothing.
    if (_vertexData && _vertexDataCount == count)
        return true;
    dropVertexData();
    _vertexData = static_cast<V2F_C4B_T2F*>(std::calloc(size_t(count), sizeof(V2F_C4B_T2F)));
    if (!_vertexData)
        return false;
    _vertexDataCount = count;
    return true;
}

void ProgressTimer::setPercentage(float percentage)
{
    // Not a number is no progress: it would otherwise reach the vertices.
    if (std::isnan(percentage))
        percentage = 0.0f;
    if (_percentage != percentage) {
        _percentage = clampf(percentage, 0.0f, 100.0f);
        updateProgress();
    }
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    if (_sprite == sprite)
        return;
    if (sprite)
        sprite->retain();
    if (_sprite)
        _sprite->release();
    _sprite = sprite;
    if (_sprite)
        setContentSize(_sprite->getContentSize());
    dropVertexData();
    // The geometry follows the new sprite at once, not at the next
    // percentage change.
    updateProgress();
}

void ProgressTimer::setType(Type type)
{
    if (type != _type) {
        dropVertexData();
        _type = type;
        // Usually the geometry waits for a new percentage; rebuilt at once,
        // since a timer otherwise stays blank.
        updateProgress();
    }
}

void ProgressTimer::setReverseDirection(bool reverse)
{
    if (_reverseDirection != reverse) {
        _reverseDirection = reverse;
        // The reversed bar has a different vertex layout: start over.
        dropVertexData();
        updateProgress();
    }
}

void ProgressTimer::setMidpoint(const Vec2& point)
{
    // Clamping keeps the centre within the unit square, where the radial ray has to start for its
    // nearest hit to be the right edge.
    _midpoint = Vec2(clampf(point.x, 0.0f, 1.0f), clampf(point.y, 0.0f, 1.0f));
    // Usually the geometry waits for a new percentage; rebuilt at once, since
    // a timer otherwise stays blank.
    updateProgress();
}

void ProgressTimer::setBarChangeRate(const Vec2& barChangeRate)
{
    _barChangeRate = barChangeRate;
    // Usually the geometry waits for a new percentage; rebuilt at once, since
    // a timer otherwise stays blank.
    updateProgress();
}

void ProgressTimer::setColor(const Color3B& color)
{
    // The sprite takes the colour first, as updateColor copies it back out of the sprite's quad.
    // Without a sprite the call has no effect.
    if (_sprite) {
        _sprite->setColor(color);
        updateColor();
    }
}

const Color3B& ProgressTimer::getColor() const
{
    return _sprite ? _sprite->getColor() : Node::getColor();
}

void ProgressTimer::setOpacity(uint8_t opacity)
{
    if (_sprite) {
        _sprite->setOpacity(opacity);
        updateColor();
    }
}

uint8_t ProgressTimer::getOpacity() const
{
    return _sprite ? _sprite->getOpacity() : Node::getOpacity();
}

Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const
{
    if (!_sprite)
        return Tex2F(0, 0);
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const Vec2 max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A rotated frame lies turned in the texture, so moving across the sprite moves along v; the
    // positions in vertexFromAlphaPoint need no such swap.
    if (_sprite->isTextureRectRotated())
        std::swap(alpha.x, alpha.y);
    // Linear between the corners: with u from 0.2 to 0.6, an alpha x of 0.25 gives 0.2 * 0.75 +
    // 0.6 * 0.25 = 0.3.
    return Tex2F(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

Vec2 ProgressTimer::vertexFromAlphaPoint(const Vec2& alpha) const
{
    if (!_sprite)
        return Vec2::ZERO;
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
    return Vec2(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

void ProgressTimer::updateColor()
{
    if (!_sprite || !_vertexData)
        return;
    const Color4B sc = _sprite->getQuad().tl.colors;
    for (int i = 0; i < _vertexDataCount; ++i)
        _vertexData[i].colors = sc;
}

void ProgressTimer::updateProgress()
{
    switch (_type) {
    case Type::RADIAL:
        updateRadial();
        break;
    case Type::BAR:
        updateBar();
        break;
    }
}

// Unpacks a corner, x from the higher bit of its pair and y from the lower. Read from the low end,
// 0x4b gives (1, 1), (1, 0), (0, 0), (0, 1); the reversed branch reads from the top bit down and
// gives (0, 1), (0, 0), (1, 0), (1, 1). An index of 4 or more yields zero.
Vec2 ProgressTimer::boundaryTexCoord(char index) const
{
    if (index < 4) {
        if (_reverseDirection)
            return Vec2(float((kProgressTextureCoords >> (7 - (index << 1))) & 1),
                        float((kProgressTextureCoords >> (7 - ((index << 1) + 1))) & 1));
        return Vec2(float((kProgressTextureCoords >> ((index << 1) + 1)) & 1),
                    float((kProgressTextureCoords >> (index << 1)) & 1));
    }
    return Vec2::ZERO;
}

void ProgressTimer::updateRadial()
{
    if (!_sprite)
        return;
    const float alpha = _percentage / 100.0f;
    // Rotation is counter-clockwise, so the clockwise sweep uses the rest of the turn: 25 percent
    // gives 270 degrees, which takes (0.5, 1) around (0.5, 0.5) to (1, 0.5).
    const float angle = 6.2831855f * (_reverseDirection ? alpha : 1.0f - alpha);

    const Vec2 topMid(_midpoint.x, 1.0f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    // At both ends the ray points straight up at the seam between the two top halves, so the
    // result is set by hand: index 0 gives a fan without area, index 4 one over all four corners.
    if (alpha == 0.0f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = topMid;
        index = 4;
    } else {
        float minT = FLT_MAX;
        for (int i = 0; i <= 4; ++i) {
            const int pIndex = (i + 3) % 4;
            Vec2 edgePtA = boundaryTexCoord(char(i % 4));
            Vec2 edgePtB = boundaryTexCoord(char(pIndex));
            // The top edge is split at topMid: its two halves are the first
            // and the last edge of the sweep.
            if (i == 0)
                edgePtB = edgePtA * _midpoint.x + edgePtB * (1.0f - _midpoint.x);
            else if (i == 4)
                edgePtA = edgePtA * _midpoint.x + edgePtB * (1.0f - _midpoint.x);

            float s = 0, t = 0;
            // s is the place along the edge and t the place along the ray. The two top halves lie
            // on one line and give the same t, so only s tells them apart; for the full edges the
            // smallest t that is not negative is enough, as the ray starts inside the square.
            if (Vec2::isLineIntersect(edgePtA, edgePtB, _midpoint, percentagePt, &s, &t)) {
                if ((i == 0 || i == 4) && !(0.0f <= s && s <= 1.0f))
                    continue;
                if (t >= 0.0f && t < minT) {
                    minT = t;
                    index = i;
                }
            }
        }
        hit = _midpoint + ((percentagePt - _midpoint) * minT);
    }

    // The fan holds the midpoint, the top middle, index corners and the hit. At 25 percent with a
    // central midpoint the ray meets edge 1 at (1, 0.5), so index is 1 and 4 vertices go in: (0.5,
    // 0.5), (0.5, 1), (1, 1) and (1, 0.5).
    const int count = index + 3;
    // Usually an array of the same count keeps all but its last vertex; that
    // leaves them behind a moved midpoint, so every vertex is written each time.
    if (!allocVertexData(count))
        return;
    const Color4B sc = _sprite->getQuad().tl.colors;
    auto put = [&](int at, const Vec2& a) {
        _vertexData[at].texCoords = textureCoordFromAlphaPoint(a);
        _vertexData[at].vertices = vertexFromAlphaPoint(a);
        _vertexData[at].colors = sc;
    };
    put(0, _midpoint);
    put(1, topMid);
    for (int i = 0; i < index; ++i)
        put(i + 2, boundaryTexCoord(char(i)));
    put(count - 1, hit);
}

void ProgressTimer::updateBar()
{
    if (!_sprite)
        return;
    const float alpha = _percentage / 100.0f;
    // Half the bar's size: a rate of 0 keeps an axis at full size and 1 lets it follow the
    // percentage. At 40 percent with a rate of (1, 0) the offset is (0.2, 0.5).
    const Vec2 alphaOffset = Vec2(1.0f * (1.0f - _barChangeRate.x) + alpha * _barChangeRate.x,
                                  1.0f * (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) *
                             0.5f;
    Vec2 min = _midpoint - alphaOffset;
    Vec2 max = _midpoint + alphaOffset;

    // A side over the border shifts the bar rather than cutting it, so its size holds: around x =
    // 0 the span -0.2 .. 0.2 becomes 0 .. 0.4.
    if (min.x < 0.0f) {
        max.x += -min.x;
        min.x = 0.0f;
    }
    if (max.x > 1.0f) {
        min.x -= max.x - 1.0f;
        max.x = 1.0f;
    }
    if (min.y < 0.0f) {
        max.y += -min.y;
        min.y = 0.0f;
    }
    if (max.y > 1.0f) {
        min.y -= max.y - 1.0f;
        max.y = 1.0f;
    }

    const Color4B sc = _sprite->getQuad().tl.colors;
    auto put = [&](int at, const Vec2& a) {
        _vertexData[at].texCoords = textureCoordFromAlphaPoint(a);
        _vertexData[at].vertices = vertexFromAlphaPoint(a);
        _vertexData[at].colors = sc;
    };
    // The array always has the size of the layout in use: 4 vertices for the
    // bar, 8 for the reversed bar (the outer corners around it).
    const int base = _reverseDirection ? 2 : 0;
    if (!allocVertexData(_reverseDirection ? 8 : 4))
        return;
    if (_reverseDirection) {
        // The reversed bar covers what lies to the left and right of the bar: vertices 0 to 3 run
        // from the left border to min.x, 4 to 7 from max.x to the right border.
        put(0, Vec2(0, 1));
        put(1, Vec2(0, 0));
        put(6, Vec2(1, 1));
        put(7, Vec2(1, 0));
    }
    put(base + 0, Vec2(min.x, max.y));
    put(base + 1, Vec2(min.x, min.y));
    put(base + 2, Vec2(max.x, max.y));
    put(base + 3, Vec2(max.x, min.y));
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_vertexData || !_sprite)
        return;
    _customCommand.init(_globalZOrder);
    _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(const Mat4& transform, uint32_t)
{
    GLProgram* program = getGLProgram();
    // Checked again, as the sprite or the array may have gone since draw queued the command.
    if (!program || !_vertexData || !_sprite)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);

    const BlendFunc& blend = _sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    GL::bindTexture2D(_sprite->getTexture() ? _sprite->getTexture()->getName() : 0);

    GL::bindClientVertices(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::vertexAttribPointers(VertexLayout::posColorTex2D(), _vertexData);

    Renderer* counter = Renderer::getCountingRenderer();
    if (_type == Type::RADIAL) {
        GL::drawArrays(GL_TRIANGLE_FAN, 0, _vertexDataCount);
        if (counter)
            counter->addDrawnBatches(1, _vertexDataCount);
    } else if (_type == Type::BAR) {
        if (!_reverseDirection) {
            GL::drawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount);
            if (counter)
                counter->addDrawnBatches(1, _vertexDataCount);
        } else {
            GL::drawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount / 2);
            // The second strip starts at vertex 4, since a single one would fill the gap between
            // the two parts.
            GL::drawArrays(GL_TRIANGLE_STRIP, 4, _vertexDataCount / 2);
            if (counter)
                counter->addDrawnBatches(2, _vertexDataCount);
        }
    }
}

} // namespace cc
