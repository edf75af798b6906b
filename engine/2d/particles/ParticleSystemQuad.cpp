/*
 * Turns particles into textured quads and keeps them in one of two places: in its own calloc'ed
 * array, mirrored into GL buffers, or in a block of the batch node's atlas. For each particle
 * updateQuadWithParticle writes colour and corners, postStep copies the own quads to the vertex
 * buffer, and draw submits them as one command. Texture coordinates are written apart from that,
 * when the texture or the storage changes. _totalParticles is the limit in use and
 * _allocatedParticles the capacity behind it, so the limit can fall and rise again without a new
 * allocation.
 */
#include "2d/particles/ParticleSystemQuad.h"

#include "2d/particles/ParticleBatchNode.h"
#include "2d/SpriteFrame.h"
#include "base/Configuration.h"
#include "2d/SceneContext.h"
#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cc {

namespace {

// A quad is four vertices, drawn as two triangles through six 16-bit indices, 12 bytes of index
// data per quad.
constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
constexpr size_t kIndexBytes = 6 * sizeof(uint16_t);

// The quads' vertices as the buffers record them: 2-D positions (z is not
// read), byte colours, texture coordinates.
constexpr VertexLayout kQuadLayout{
    GLsizei(sizeof(V3F_C4B_T2F)),
    GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX,
    3,
    {{GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, offsetof(V3F_C4B_T2F, vertices)},
     {GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(V3F_C4B_T2F, colors)},
     {GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, offsetof(V3F_C4B_T2F, texCoords)},
     {}}};

// A colour component 0..1 (or beyond) as a byte, truncated toward zero; out
// of range values saturate, where a plain byte store would wrap (and is
// undefined for floats past 255).
inline uint8_t colorByte(float v)
{
    const float scaled = v * 255.0f;
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0 and does
    // not reach the cast.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    // Truncation makes 0.5 * 255 = 127.5 come out as 127.
    return static_cast<uint8_t>(scaled);
}

} // namespace

ParticleSystemQuad* ParticleSystemQuad::create()
{
    return createWith<ParticleSystemQuad>([](ParticleSystemQuad* p) { return p->init(); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile)
{
    return createWith<ParticleSystemQuad>([&](ParticleSystemQuad* p) { return p->initWithFile(plistFile); });
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary)
{
    return createWith<ParticleSystemQuad>([&](ParticleSystemQuad* p) { return p->initWithDictionary(dictionary, ""); });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles)
{
    return createWith<ParticleSystemQuad>(
        [&](ParticleSystemQuad* p) { return p->initWithTotalParticles(numberOfParticles); });
}

ParticleSystemQuad::~ParticleSystemQuad()
{
    // Inside a batch the quads belong to the batch's block, and setBatchNode has already given up
    // the own arrays and buffers.
    if (!_batchNode) {
        freeMemory();
        releaseBuffers();
    }
}

std::string ParticleSystemQuad::getDescription() const
{
    char buf[96];
    std::snprintf(buf, sizeof(buf), "<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag, _totalParticles);
    return buf;
}

// The order matters: the base class sets the particle count that sizes the arrays, and the arrays
// must exist and hold their indices before setupBuffers copies them to GL.
bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles)
{
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles))
        return false;
    if (!allocMemory())
        return false;
    initIndices();
    setupBuffers();
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

bool ParticleSystemQuad::allocMemory()
{
    // Freeing first lets a repeated init or a return from a batch replace the arrays without
    // leaking them.
    freeMemory();
    // At least one element is requested, because calloc may return null for a size of zero and
    // that would look like a failure.
    const size_t n = static_cast<size_t>(_totalParticles > 0 ? _totalParticles : 1);
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(n, kQuadBytes));
    _indices = static_cast<uint16_t*>(std::calloc(n * 6, sizeof(uint16_t)));
    if (!_quads || !_indices) {
        log("ParticleSystemQuad: not enough memory for %d quads", _totalParticles);
        freeMemory();
        return false;
    }
    return true;
}

void ParticleSystemQuad::freeMemory()
{
    std::free(_quads);
    std::free(_indices);
    // Nulled so that a second call is harmless and the null checks in postStep and draw hold.
    _quads = nullptr;
    _indices = nullptr;
}

void ParticleSystemQuad::initIndices()
{
    if (!_indices)
        return;
    // Only the renderer's own buffer is drawn from; past 16 384 quads the
    // 16-bit pattern of this buffer wraps, which nothing reads.
    for (int i = 0; i < _totalParticles; ++i) {
        // Quad 2 has base 8 and gets the indices 8, 9, 10 and 11, 10, 9: two triangles that share
        // the edge between vertices 9 and 10.
        const uint16_t base = static_cast<uint16_t>(i * 4);
        uint16_t* out = _indices + i * 6;
        out[0] = base;
        out[1] = static_cast<uint16_t>(base + 1);
        out[2] = static_cast<uint16_t>(base + 2);
        out[3] = static_cast<uint16_t>(base + 3);
        out[4] = static_cast<uint16_t>(base + 2);
        out[5] = static_cast<uint16_t>(base + 1);
    }
}

void ParticleSystemQuad::releaseBuffers()
{
    _buffers.release();
    _bufferQuads = 0;
}

void ParticleSystemQuad::setupBuffers()
{
    releaseBuffers();
    // The buffers are sized by the current limit, not by the allocated capacity. If creation
    // fails, _bufferQuads stays 0 from releaseBuffers and postStep uploads nothing.
    if (_buffers.create(kQuadLayout, _quads, kQuadBytes * size_t(_totalParticles), GL_DYNAMIC_DRAW, _indices,
                        kIndexBytes * size_t(_totalParticles)))
        _bufferQuads = _totalParticles;
}

void ParticleSystemQuad::listenRendererRecreated(EventCustom*)
{
    // The old names died with the old context.
    _buffers.forget();
    // The names have to be forgotten before setupBuffers runs, since its first step releases
    // whatever names are still held, and in the new context those numbers could belong to other
    // objects.
    _bufferQuads = 0;
    if (!_batchNode)
        setupBuffers();
}

// ---- texture ----

void ParticleSystemQuad::setTexture(Texture2D* texture)
{
    if (!texture) {
        // Without a texture the system draws nothing.
        ParticleSystem::setTexture(nullptr);
        return;
    }
    const Size s = texture->getContentSize();
    setTextureWithRect(texture, Rect(0, 0, s.width, s.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect)
{
    if (!texture)
        return;
    // Textures are compared by GL name, so the base class is told only of a real change. It must
    // happen before the coordinates are computed, because they are divided by the pixel size of
    // _texture.
    if (!_texture || texture->getName() != _texture->getName())
        ParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame || !spriteFrame->getTexture())
        return;
    if (!_texture || spriteFrame->getTexture()->getName() != _texture->getName())
        setTexture(spriteFrame->getTexture());
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect)
{
    // The rect arrives in points and the texture is measured in pixels. With a scale of 2, a rect
    // 32 points wide at x = 0 in a 128-pixel texture ends at 64 / 128 = 0.5.
    const float scale = SceneContext::getInstance()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);

    float wide = rect.size.width;
    float high = rect.size.height;
    // With no texture the rect's own size is the divisor, so a rect at the origin maps to 0..1.
    if (_texture) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    const float left = rect.origin.x / wide;
    const float vTop = rect.origin.y / high;
    const float right = left + rect.size.width / wide;
    const float vBottom = vTop + rect.size.height / high;

    V3F_C4B_T2F_Quad* quads = nullptr;
    if (_batchNode) {
        quads = _batchNode->blockQuads(this);
    } else {
        quads = _quads;
    }
    if (!quads)
        return;
    // Covers every quad up to the limit, not just the live ones, because updateQuadWithParticle
    // leaves texture coordinates alone and a new particle may take any of these slots.
    for (int i = 0; i < _totalParticles; ++i) {
        V3F_C4B_T2F_Quad& q = quads[i];
        // Image rows run top to bottom: the top vertices take the smaller v.
        q.tl.texCoords = Tex2F(left, vTop);
        q.bl.texCoords = Tex2F(left, vBottom);
        q.tr.texCoords = Tex2F(right, vTop);
        q.br.texCoords = Tex2F(right, vBottom);
    }
}

void ParticleSystemQuad::updateTexCoords()
{
    // Without a texture the coordinates wait for setTexture, which fills them in.
    if (_texture) {
        const Size s = _texture->getContentSize();
        initTexCoordsWithRect(Rect(0, 0, s.width, s.height));
    }
}

// ---- quads ----

void ParticleSystemQuad::updateQuadWithParticle(Particle* particle, const Vec2& newPosition)
{
    V3F_C4B_T2F_Quad* quad = nullptr;
    // In a batch the particle's atlasIndex selects the quad. Standing alone, the quad is the slot
    // _particleIdx points at, and a particle past the limit is skipped.
    if (_batchNode) {
        quad = _batchNode->quadForParticle(this, particle->atlasIndex);
    } else if (_particleIdx < _totalParticles) {
        quad = &_quads[_particleIdx];
    }
    if (!quad)
        return;

    const Color4F& c = particle->color;
    Color4B color;
    // Premultiplied colour: the product is taken in floats before conversion, so red 1.0 at alpha
    // 0.5 is stored as red 127 and alpha 127.
    if (_opacityModifyRGB) {
        color = Color4B(colorByte(c.r * c.a), colorByte(c.g * c.a), colorByte(c.b * c.a), colorByte(c.a));
    } else {
        color = Color4B(colorByte(c.r), colorByte(c.g), colorByte(c.b), colorByte(c.a));
    }
    quad->bl.colors = color;
    quad->br.colors = color;
    quad->tl.colors = color;
    quad->tr.colors = color;

    const float h = particle->size / 2.0f;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (particle->rotation != 0.0f) {
        // Degrees to radians, negated because a positive rotation turns clockwise while the
        // formula turns counter-clockwise. At 90 degrees with h = 1, the bottom-left corner (-1,
        // -1) moves to (-1, 1).
        const float a = -particle->rotation * 0.017453292f;
        const float cr = std::cos(a);
        const float sr = std::sin(a);
        // Corner (dx, dy) -> (dx·c − dy·s + x, dx·s + dy·c + y)
        const float x1 = -h, y1 = -h, x2 = h, y2 = h;
        quad->bl.vertices.x = x1 * cr - y1 * sr + x;
        quad->bl.vertices.y = x1 * sr + y1 * cr + y;
        quad->br.vertices.x = x2 * cr - y1 * sr + x;
        quad->br.vertices.y = x2 * sr + y1 * cr + y;
        quad->tr.vertices.x = x2 * cr - y2 * sr + x;
        quad->tr.vertices.y = x2 * sr + y2 * cr + y;
        quad->tl.vertices.x = x1 * cr - y2 * sr + x;
        quad->tl.vertices.y = x1 * sr + y2 * cr + y;
    } else {
        quad->bl.vertices.x = x - h;
        quad->bl.vertices.y = y - h;
        quad->br.vertices.x = x + h;
        quad->br.vertices.y = y - h;
        quad->tl.vertices.x = x - h;
        quad->tl.vertices.y = y + h;
        quad->tr.vertices.x = x + h;
        quad->tr.vertices.y = y + h;
    }
}

void ParticleSystemQuad::postStep()
{
    if (!_quads || !_buffers.isCreated())
        return;
    // The limit can change without the buffer being remade. A buffer made for 100 quads with the
    // limit lowered to 40 uploads 40; a limit above the buffer's size is cut to what it holds.
    const int count = std::min(_totalParticles, _bufferQuads);
    if (count <= 0)
        return;
    _buffers.update(0, _quads, kQuadBytes * size_t(count));
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    // Nothing to show without a texture or without particles written.
    if (_particleIdx < 1 || !_texture || !_quads || _batchNode)
        return;
    // The command is a member because the renderer is given its address, which must stay valid
    // after draw returns. Only the first _particleIdx quads are submitted.
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, _quads, _particleIdx,
                      transform);
    renderer->addCommand(&_quadCommand);
}

// ---- capacity ----

void ParticleSystemQuad::setTotalParticles(int tp)
{
    if (!validTotal(tp, "setTotalParticles"))
        return;

    // Memory grows only past the highest capacity so far. Going from 100 to 40 and then to 80
    // reuses the arrays, while 150 reallocates them.
    if (tp > _allocatedParticles) {
        const size_t n = static_cast<size_t>(tp);
        auto* particles = static_cast<Particle*>(std::realloc(_particles, sizeof(Particle) * n));
        if (particles)
            _particles = particles;
        V3F_C4B_T2F_Quad* quads = _quads;
        uint16_t* indices = _indices;
        if (!_batchNode) {
            // A failed realloc leaves the old block alive, so the member is replaced only when the
            // result is not null.
            quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, kQuadBytes * n));
            if (quads)
                _quads = quads;
            indices = static_cast<uint16_t*>(std::realloc(_indices, kIndexBytes * n));
            if (indices)
                _indices = indices;
        }
        // Blocks that were obtained are kept (none is lost); the counts stay.
        if (!particles || (!_batchNode && (!quads || !indices))) {
            log("ParticleSystemQuad: not enough memory for %d particles", tp);
            return;
        }
        // Done before anything is cleared or counted, so if the batch cannot resize its block, the
        // old limit and the live particles remain.
        if (!resizeBatchBlock(tp))
            return;

        // Everything is wiped, so the live count drops to 0 and the atlas indices or quad indices
        // and the texture coordinates must all be written again below.
        std::memset(static_cast<void*>(_particles), 0, sizeof(Particle) * n);
        if (!_batchNode) {
            std::memset(static_cast<void*>(_quads), 0, kQuadBytes * n);
            std::memset(_indices, 0, kIndexBytes * n);
        }
        _allocatedParticles = tp;
        _totalParticles = tp;
        _particleCount = 0;
        if (_batchNode) {
            numberAtlasIndices(tp);
        } else {
            initIndices();
            // The old GL buffers still have the previous size, so they are remade after the
            // indices are refilled.
            setupBuffers();
        }
        updateTexCoords();
    } else {
        const int oldTotal = _totalParticles;
        if (!resizeBatchBlock(tp))
            return;
        _totalParticles = tp;
        // Live particles past the new limit are dropped now: their quads
        // would lie outside the quads this system may write.
        _particleCount = std::min(_particleCount, _totalParticles);
        if (_batchNode) {
            numberAtlasIndices(_allocatedParticles);
            // A grown batch block gets blank quads, which need coordinates.
            if (tp > oldTotal)
                updateTexCoords();
        }
    }

    // This rate keeps the system about full: 200 particles that live 4 seconds need 50 new ones a
    // second.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode)
{
    if (_batchNode == batchNode)
        return;
    ParticleBatchNode* oldBatch = _batchNode;
    ParticleSystem::setBatchNode(batchNode);

    if (!batchNode) {
        // Back to drawing itself: fresh own quads for the whole capacity.
        const int saved = _totalParticles;
        // allocMemory takes its size from _totalParticles, so the capacity is put there for the
        // call. With 100 allocated and a limit of 40, 100 quads are made, and setTotalParticles
        // can later go back to 100 without reallocating. The limit is restored before a failure
        // returns.
        _totalParticles = _allocatedParticles;
        const bool ok = allocMemory();
        _totalParticles = saved;
        if (!ok)
            return;
        initIndices();
        if (oldBatch && oldBatch->getTexture())
            setTexture(oldBatch->getTexture());
        // Last, so that the new buffers start with the indices and texture coordinates just
        // written.
        setupBuffers();
    } else if (!oldBatch) {
        // The quads are copied before the own arrays are freed, which carries their texture
        // coordinates into the block. A move straight from one batch to another takes neither
        // branch, as there are no own arrays to convert.
        if (V3F_C4B_T2F_Quad* block = batchNode->blockQuads(this); block && _quads)
            std::memcpy(static_cast<void*>(block), _quads, kQuadBytes * size_t(_totalParticles));
        freeMemory();
        releaseBuffers();
    }
}

} // namespace cc
