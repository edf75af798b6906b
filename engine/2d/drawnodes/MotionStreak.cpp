/*
 * Turns a moving head position into a ribbon of recorded points. The position setters only store
 * the head; update then ages the points, drops the expired ones and appends the head, and draw
 * queues a command that renders the arrays as one triangle strip. The arrays run in parallel,
 * oldest point first: a point owns one state and one position, plus two vertices with their
 * colours and texture coordinates. Entries from _nuPoints on are uninitialised or stale.
 * initWithFade has to succeed first, since it allocates the arrays.
 */
#include "2d/drawnodes/MotionStreak.h"

#include "2d/drawnodes/DrawPrimitives.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/VertexLayout.h"

#include <cmath>
#include <cstdlib>

namespace cc {

namespace {

// Storage is sized for the fade time at 60 frames per second; more than
// this many points is refused.
constexpr double kMaxPoints = 1 << 20;

float squaredDistance(const Vec2& a, const Vec2& b)
{
    const Vec2 d = a - b;
    return d.dot(d);
}

} // namespace

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path)
{
    return createWith<MotionStreak>(
        [&](MotionStreak* s) { return s->initWithFade(fade, minSeg, stroke, color, path); });
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
{
    return createWith<MotionStreak>(
        [&](MotionStreak* s) { return s->initWithFade(fade, minSeg, stroke, color, texture); });
}

MotionStreak::~MotionStreak()
{
    if (_texture)
        _texture->release();
    freeArrays();
}

void MotionStreak::freeArrays()
{
    std::free(_pointState);
    std::free(_pointVertexes);
    std::free(_vertices);
    std::free(_colorPointer);
    std::free(_texCoords);
    _pointState = nullptr;
    _pointVertexes = nullptr;
    _vertices = nullptr;
    _colorPointer = nullptr;
    _texCoords = nullptr;
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, const std::string& path)
{
    TextureCache* cache = SceneContext::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(path) : nullptr;
    if (!texture)
        log("MotionStreak: could not load the texture \"%s\"", path.c_str());
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture)
{
    // The point storage is fade x 60 + 2 points: a fade that is not a
    // positive, finite and reasonable time has no storage size.
    if (!(fade > 0.0f) || !(double(fade) * 60.0 + 2.0 <= kMaxPoints)) {
        log("MotionStreak: refused fade time %g", double(fade));
        return false;
    }
    if (!Node::init())
        return false;
    // The qualified call moves the node itself; the class's own setPosition would move the head
    // and count as a starting position.
    Node::setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    ignoreAnchorPointForPosition(true);
    _startingPositionInitialized = false;
    _positionR = Vec2::ZERO;
    _fastMode = true;
    // The default is matched exactly. With a stroke of 10 and a minSeg of -1 the distance is 10 /
    // 5 = 2, stored squared as 4.
    _minSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    _minSeg *= _minSeg;
    _stroke = stroke;
    // Point states run from 1 down to 0, so this turns seconds into a share of the life: with a
    // fade of 2, a frame of 0.1 s takes off 0.05.
    _fadeDelta = 1.0f / fade;

    // Lets init run again on a live streak without leaking the old arrays; the counters restart
    // with them, as they describe their contents.
    freeArrays();
    // A fade of 0.5 gives 30 + 2 = 32 points. At higher frame rates the array can fill up, and
    // update then skips new points until old ones expire.
    _maxPoints = unsigned(int(fade * 60.0f)) + 2;
    _nuPoints = 0;
    _previousNuPoints = 0;
    _pointState = static_cast<float*>(std::malloc(sizeof(float) * _maxPoints));
    _pointVertexes = static_cast<Vec2*>(std::malloc(sizeof(Vec2) * _maxPoints));
    _vertices = static_cast<Vec2*>(std::malloc(sizeof(Vec2) * _maxPoints * 2));
    _texCoords = static_cast<float*>(std::malloc(sizeof(float) * 4 * _maxPoints));
    _colorPointer = static_cast<uint8_t*>(std::malloc(8 * size_t(_maxPoints)));
    if (!_pointState || !_pointVertexes || !_vertices || !_texCoords || !_colorPointer) {
        log("MotionStreak: out of memory for %u points", _maxPoints);
        freeArrays();
        // A zero capacity makes update return at once, so the freed arrays are not touched.
        _maxPoints = 0;
        return false;
    }

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

void MotionStreak::setPosition(const Vec2& position)
{
    setPosition(position.x, position.y);
}

void MotionStreak::setPosition(float x, float y)
{
    _startingPositionInitialized = true;
    _positionR = Vec2(x, y);
}

const Vec2& MotionStreak::getPosition() const
{
    return _positionR;
}

void MotionStreak::getPosition(float* x, float* y) const
{
    if (x)
        *x = _positionR.x;
    if (y)
        *y = _positionR.y;
}

void MotionStreak::setPositionX(float x)
{
    _startingPositionInitialized = true;
    _positionR.x = x;
}

void MotionStreak::setPositionY(float y)
{
    _startingPositionInitialized = true;
    _positionR.y = y;
}

float MotionStreak::getPositionX() const
{
    return _positionR.x;
}

float MotionStreak::getPositionY() const
{
    return _positionR.y;
}

void MotionStreak::setTexture(Texture2D* texture)
{
    if (_texture != texture) {
        if (texture)
            texture->retain();
        if (_texture)
            _texture->release();
        _texture = texture;
    }
}

void MotionStreak::tintWithColor(const Color3B& colors)
{
    setColor(colors);
    // Two vertices of four bytes per point; the fourth byte is the fade alpha that update
    // maintains, so it is left alone.
    for (unsigned int i = 0; i < _nuPoints * 2; ++i) {
        _colorPointer[i * 4] = colors.r;
        _colorPointer[i * 4 + 1] = colors.g;
        _colorPointer[i * 4 + 2] = colors.b;
    }
}

void MotionStreak::reset()
{
    // Only the count goes back. _previousNuPoints may stay, because the texture coordinates depend
    // on nothing but the number of points.
    _nuPoints = 0;
}

void MotionStreak::update(float delta)
{
    if (!_startingPositionInitialized || _maxPoints == 0)
        return;

    delta *= _fadeDelta;

    unsigned int newIdx, newIdx2, i, i2;
    unsigned int mov = 0;

    // Age the points and close the gaps the expired ones leave.
    for (i = 0; i < _nuPoints; ++i) {
        _pointState[i] -= delta;
        if (_pointState[i] <= 0) {
            ++mov;
        } else {
            // mov counts the points expired so far, and a survivor slides down by that many
            // places: if points 0 and 1 expired, point 2 moves to 0. The target is never ahead of
            // the source, so nothing unread is overwritten.
            newIdx = i - mov;
            if (mov > 0) {
                _pointState[newIdx] = _pointState[i];
                _pointVertexes[newIdx] = _pointVertexes[i];
                i2 = i * 2;
                newIdx2 = newIdx * 2;
                _vertices[newIdx2] = _vertices[i2];
                _vertices[newIdx2 + 1] = _vertices[i2 + 1];
                // From vertex index to byte index: 4 bytes a vertex, 8 a point. Alpha bytes 3 and
                // 7 are not copied, as they are recomputed below.
                i2 *= 4;
                newIdx2 *= 4;
                _colorPointer[newIdx2 + 0] = _colorPointer[i2 + 0];
                _colorPointer[newIdx2 + 1] = _colorPointer[i2 + 1];
                _colorPointer[newIdx2 + 2] = _colorPointer[i2 + 2];
                _colorPointer[newIdx2 + 4] = _colorPointer[i2 + 4];
                _colorPointer[newIdx2 + 5] = _colorPointer[i2 + 5];
                _colorPointer[newIdx2 + 6] = _colorPointer[i2 + 6];
            } else {
                newIdx2 = newIdx * 8;
            }
            // The remaining life is the opacity of both edge vertices: a state of 0.5 gives 127.
            const uint8_t op = uint8_t(_pointState[newIdx] * 255.0f);
            _colorPointer[newIdx2 + 3] = op;
            _colorPointer[newIdx2 + 7] = op;
        }
    }
    _nuPoints -= mov;

    // Append the head when it moved far enough.
    bool appendNewPoint = true;
    if (_nuPoints >= _maxPoints) {
        appendNewPoint = false;
    } else if (_nuPoints > 0) {
        // Both sides are squared distances. The head must also clear the point before last by
        // twice _minSeg: with a _minSeg of 4 that is 2 units from the last point and about 2.83
        // from the one before, so a head that turns back adds fewer points.
        const bool a1 = squaredDistance(_pointVertexes[_nuPoints - 1], _positionR) < _minSeg;
        const bool a2 = (_nuPoints == 1) ? false
                                         : (squaredDistance(_pointVertexes[_nuPoints - 2], _positionR) < (_minSeg * 2.0f));
        if (a1 || a2)
            appendNewPoint = false;
    }

    if (appendNewPoint) {
        _pointVertexes[_nuPoints] = _positionR;
        _pointState[_nuPoints] = 1.0f;

        const unsigned int offset = _nuPoints * 8;
        const Color3B& c = _displayedColor;
        const uint8_t rgba[8] = {c.r, c.g, c.b, 255, c.r, c.g, c.b, 255};
        for (int k = 0; k < 8; ++k)
            _colorPointer[offset + unsigned(k)] = rgba[k];

        // Fast mode asks only for the new point's vertices, and compaction then carries them
        // along. A lone point has no direction, so the first one gets its vertices together with
        // the second, while _nuPoints is still 1.
        if (_nuPoints > 0 && _fastMode) {
            if (_nuPoints > 1)
                polylineToStrip(_pointVertexes, _stroke, _vertices, _nuPoints, 1);
            else
                polylineToStrip(_pointVertexes, _stroke, _vertices, 0, 2);
        }
        ++_nuPoints;
    }

    // Slow mode rebuilds the whole strip each update, so a changed stroke reaches old points too;
    // it runs after the append to include the new head.
    if (!_fastMode)
        polylineToStrip(_pointVertexes, _stroke, _vertices, 0, _nuPoints);

    // Texture coordinates follow the number of points.
    if (_nuPoints && _previousNuPoints != _nuPoints) {
        // The oldest point is at v = 0: four points get 0, 0.25, 0.5 and 0.75, with u at 0 on one
        // edge and 1 on the other.
        const float texDelta = 1.0f / float(_nuPoints);
        for (i = 0; i < _nuPoints; ++i) {
            _texCoords[i * 4 + 0] = 0.0f;
            _texCoords[i * 4 + 1] = texDelta * float(i);
            _texCoords[i * 4 + 2] = 1.0f;
            _texCoords[i * 4 + 3] = texDelta * float(i);
        }
        _previousNuPoints = _nuPoints;
    }
}

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_nuPoints <= 1)
        return;
    _customCommand.init(_globalZOrder);
    // The command reads the arrays when it runs, not a copy, so onDraw checks the point count
    // again.
    _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void MotionStreak::onDraw(const Mat4& transform, uint32_t)
{
    GLProgram* program = getGLProgram();
    if (!program || _nuPoints <= 1)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // No texture binds none rather than reading a null texture.
    GL::bindTexture2D(_texture ? _texture->getName() : 0);
    GL::bindClientVertices(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, false, 0, _vertices);
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, false, 0, _texCoords);
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, true, 0, _colorPointer);
    GL::drawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(_nuPoints * 2));
    if (Renderer* counter = Renderer::getCountingRenderer())
        counter->addDrawnBatches(1, int64_t(_nuPoints) * 2);
}

} // namespace cc
