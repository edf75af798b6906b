/*
 * Keeps an array of textured quads in CPU memory and draws a range of it with one glDrawElements
 * call. Initialisation allocates the arrays and creates the GL buffers, so it has to succeed
 * before anything is drawn. Editing methods work on the CPU array; while the dirty flag is set,
 * the next draw first copies the quads in use to the vertex buffer. Indices depend on the capacity
 * alone and are rebuilt only when it is set. The count in use stays within 0..capacity, and edits
 * outside their permitted range are logged and dropped whole.
 */
#include "renderer/TextureAtlas.h"

#include "base/Configuration.h"
#include "renderer/RenderContext.h"
#include "base/Log.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cc {

namespace {

constexpr size_t kQuadSize = sizeof(V3F_C4B_T2F_Quad);
constexpr size_t kIndicesPerQuad = 6;
// Indices are 16 bits wide, so a quad takes 6 x 2 = 12 bytes of the index buffer.
constexpr size_t kQuadIndexBytes = kIndicesPerQuad * sizeof(uint16_t);

// Points the three attributes at the bound array buffer's quads.
void setVertexPointers()
{
    // The pointers below are byte offsets into the buffer bound to GL_ARRAY_BUFFER at the time of
    // the call, so the vertex buffer must be bound first. The stride is one vertex, as a quad is
    // four vertices in a row.
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}

bool vaoAvailable()
{
    // Both the configuration and the GL extension have to agree; otherwise the atlas sets up its
    // attributes on every draw.
    return Configuration::getInstance()->supportsShareableVAO() && GLExtensions::supportsVertexArrayObject();
}

} // namespace

TextureAtlas::TextureAtlas() = default;

// Deletes GL objects through releaseBuffers, so the GL context must still be current when the last
// reference goes.
TextureAtlas::~TextureAtlas()
{
    freeArrays();
    releaseBuffers();
    if (_texture)
        _texture->release();
}

// Clearing the pointers lets this run again on an atlas that is already empty, as initWithTexture
// does before its first allocation.
void TextureAtlas::freeArrays()
{
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
}

void TextureAtlas::releaseBuffers()
{
    // glDeleteBuffers skips zero names, so one call serves even if only one of the two buffers
    // exists.
    if (_buffersVBO[0] || _buffersVBO[1])
        glDeleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    // _useVAO still describes how the current buffers were made, which is why initWithTexture
    // calls this before choosing the mode again.
    if (_useVAO && _VAOname) {
        GLExtensions::deleteVertexArrays(1, &_VAOname);
        GL::bindVAO(0);
    }
    _VAOname = 0;
}

std::string TextureAtlas::getDescription() const
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return buf;
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    // Retaining before releasing keeps the texture alive when the same one is set again and the
    // atlas holds its last reference.
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads()
{
    // The caller may write through the returned pointer unnoticed, so the quads are marked for
    // upload in advance. Writes made after a later draw need another call, since that draw clears
    // the flag. The pointer does not outlast resizeCapacity or a new initialisation, which can
    // move or free the array.
    _dirty = true;
    return _quads;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (capacity < 0 || capacity > MAX_QUADS) {
        log("TextureAtlas: capacity %ld is outside 0..%ld", static_cast<long>(capacity),
            static_cast<long>(MAX_QUADS));
        return false;
    }
    // A second initialisation starts over instead of leaking the first.
    freeArrays();
    releaseBuffers();

    _totalQuads = 0;
    _capacity = capacity;
    setTexture(texture);

    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(static_cast<size_t>(capacity), kQuadSize));
    _indices = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(capacity) * kIndicesPerQuad, sizeof(uint16_t)));
    // calloc may return null for a size of 0, so null counts as a failure only for a positive
    // capacity.
    if (capacity > 0 && (!_quads || !_indices)) {
        // Leaves an empty atlas without GL buffers and without a texture reference; drawing it
        // returns at once.
        freeArrays();
        setTexture(nullptr);
        _capacity = 0;
        return false;
    }

    setupIndices();
    // The choice is stored so that drawing and releasing follow the path the buffers were created
    // for.
    _useVAO = vaoAvailable();
    if (_useVAO)
        setupVBOandVAO();
    else
        setupVBO();
    _dirty = true;
    return true;
}

void TextureAtlas::setupIndices()
{
    if (!_indices)
        return;
    for (ssize_t i = 0; i < _capacity; ++i) {
        // Quad i owns vertices 4i to 4i + 3. The index type holds at most 65535, so quad 16383 is
        // the last one that can be addressed without wrapping.
        const uint16_t base = static_cast<uint16_t>(i * 4);
        uint16_t* out = _indices + i * kIndicesPerQuad;
        // Quad 2 gets 8, 9, 10 and 11, 10, 9. The triangles share the edge between the second and
        // third vertex and run along it in opposite directions, which gives both the same winding.
        out[0] = base;
        out[1] = static_cast<uint16_t>(base + 1);
        out[2] = static_cast<uint16_t>(base + 2);
        out[3] = static_cast<uint16_t>(base + 3);
        out[4] = static_cast<uint16_t>(base + 2);
        out[5] = static_cast<uint16_t>(base + 1);
    }
}

void TextureAtlas::setupVBOandVAO()
{
    // While the VAO is bound it records the enabled attributes, their pointers with the vertex
    // buffer behind them, and the index buffer. A draw then needs only to bind the VAO.
    GLExtensions::genVertexArrays(1, &_VAOname);
    GL::bindVAO(_VAOname);

    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Reserves room for the full capacity, not just the quads in use, so later uploads can
    // overwrite the storage without reallocating it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadSize * _capacity), _quads, GL_DYNAMIC_DRAW);

    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setVertexPointers();

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadIndexBytes * _capacity), _indices,
                 GL_STATIC_DRAW);

    // The element binding belongs to the VAO: unbind the VAO first.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TextureAtlas::setupVBO()
{
    // Without a VAO only the buffers are prepared here; drawNumberOfQuads sets the attribute
    // pointers each time.
    glGenBuffers(2, _buffersVBO);
    mapBuffers();
}

// Gives both buffers new storage for the current capacity and fills it from the CPU arrays. The
// buffer names stay the same, so a VAO that refers to them remains valid after a resize.
void TextureAtlas::mapBuffers()
{
    // Only the default vertex array state may be touched here.
    GL::bindVAO(0);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadSize * _capacity), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadIndexBytes * _capacity), _indices,
                 GL_STATIC_DRAW);
    // With the atlas's VAO still bound, this would detach its index buffer, which is why the VAO
    // is unbound at the top.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::logBadIndex(const char* operation, ssize_t index) const
{
    log("TextureAtlas: %s index %ld is outside the capacity %ld", operation, static_cast<long>(index),
        static_cast<long>(_capacity));
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    // The total is checked as well as the index, because a full atlas has no room for the quads
    // that move up.
    if (!quad || index < 0 || index >= _capacity || _totalQuads >= _capacity) {
        log("TextureAtlas: insertQuad at %ld does not fit (total %ld, capacity %ld)", static_cast<long>(index),
            static_cast<long>(_totalQuads), static_cast<long>(_capacity));
        return;
    }
    ++_totalQuads;
    // Quads from index to the old end move up by one.
    const ssize_t remaining = (_totalQuads - 1) - index;
    // Inserting at 1 with 4 quads in use moves 3 quads, from 1..3 to 2..4. The ranges overlap, so
    // memmove is required.
    if (remaining > 0)
        std::memmove(&_quads[index + 1], &_quads[index], kQuadSize * static_cast<size_t>(remaining));
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index)
{
    if (index < 0 || index >= _totalQuads) {
        log("TextureAtlas: removeQuadAtIndex %ld is outside the %ld quads in use", static_cast<long>(index),
            static_cast<long>(_totalQuads));
        return;
    }
    // Removing quad 1 of 4 moves the 2 quads behind it down; removing the last one moves nothing.
    const ssize_t remaining = (_totalQuads - 1) - index;
    if (remaining > 0)
        std::memmove(&_quads[index], &_quads[index + 1], kQuadSize * static_cast<size_t>(remaining));
    --_totalQuads;
    _dirty = true;
}

void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount)
{
    // The amount is compared with what is left after index, because index + amount could overflow
    // for huge values. An index equal to the total is accepted with an amount of 0.
    if (index < 0 || amount < 0 || index > _totalQuads || amount > _totalQuads - index) {
        log("TextureAtlas: removeQuadsAtIndex %ld x %ld is outside the %ld quads in use", static_cast<long>(index),
            static_cast<long>(amount), static_cast<long>(_totalQuads));
        return;
    }
    // With 10 quads in use, removing 3 at index 2 leaves 5 behind the gap, and quads 5..9 move to
    // 2..6.
    const ssize_t remaining = _totalQuads - (index + amount);
    _totalQuads -= amount;
    if (remaining > 0)
        std::memmove(&_quads[index], &_quads[index + amount], kQuadSize * static_cast<size_t>(remaining));
    _dirty = true;
}

void TextureAtlas::removeAllQuads()
{
    // Only the count is reset; the capacity, the quad data and the GL buffers stay for reuse.
    _totalQuads = 0;
}

void TextureAtlas::increaseTotalQuadsWith(ssize_t amount)
{
    // A negative amount lowers the count: with 3 quads in use and a capacity of 8, the range is
    // -3..5. The quads that newly count as used are not initialised here.
    if (amount < -_totalQuads || amount > _capacity - _totalQuads) {
        log("TextureAtlas: %ld more quads than the %ld in use leave the capacity %ld", static_cast<long>(amount),
            static_cast<long>(_totalQuads), static_cast<long>(_capacity));
        return;
    }
    _totalQuads += amount;
}

void TextureAtlas::moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex)
{
    // Both the block's old place and its new place must lie within the quads in use, so this
    // overload only reorders them and the total stays the same.
    if (oldIndex < 0 || newIndex < 0 || amount < 0 || oldIndex > _totalQuads || newIndex > _totalQuads ||
        amount > _totalQuads - oldIndex || amount > _totalQuads - newIndex) {
        log("TextureAtlas: moving %ld quads from %ld to %ld leaves the %ld quads in use", static_cast<long>(amount),
            static_cast<long>(oldIndex), static_cast<long>(newIndex), static_cast<long>(_totalQuads));
        return;
    }
    if (oldIndex == newIndex || amount == 0)
        return;

    const size_t blockBytes = kQuadSize * static_cast<size_t>(amount);
    V3F_C4B_T2F_Quad* saved = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(blockBytes));
    if (!saved) {
        log("TextureAtlas: out of memory moving %ld quads", static_cast<long>(amount));
        return;
    }
    // The block is saved first because the shift below overwrites part or all of it. Moving 2
    // quads from 1 to 3 in A B C D E saves B C, shifts D E down to give A D E D E, then writes B C
    // at 3 for A D E B C. newIndex is therefore where the block starts afterwards.
    std::memcpy(saved, &_quads[oldIndex], blockBytes);
    if (newIndex > oldIndex) {
        // The quads between the block and its destination move down.
        std::memmove(&_quads[oldIndex], &_quads[oldIndex + amount],
                     kQuadSize * static_cast<size_t>(newIndex - oldIndex));
    } else {
        // The quads between the destination and the block move up.
        std::memmove(&_quads[newIndex + amount], &_quads[newIndex],
                     kQuadSize * static_cast<size_t>(oldIndex - newIndex));
    }
    std::memcpy(&_quads[newIndex], saved, blockBytes);
    std::free(saved);
    _dirty = true;
}

void TextureAtlas::moveQuadsFromIndex(ssize_t index, ssize_t newIndex)
{
    // Moves the whole tail, and may move it past the quads in use as long as it fits the capacity.
    // A newIndex beyond the capacity makes the right side negative and is refused too.
    if (index < 0 || newIndex < 0 || index > _totalQuads || _totalQuads - index > _capacity - newIndex) {
        log("TextureAtlas: moving the quads from %ld to %ld leaves the capacity %ld", static_cast<long>(index),
            static_cast<long>(newIndex), static_cast<long>(_capacity));
        return;
    }
    // With 5 quads in use, moving from 2 to 4 copies quads 2..4 to 4..6 and leaves the old
    // contents in 2 and 3. The total is not adjusted, so that is left to the caller.
    const ssize_t count = _totalQuads - index;
    if (count > 0 && index != newIndex)
        std::memmove(&_quads[newIndex], &_quads[index], kQuadSize * static_cast<size_t>(count));
}

void TextureAtlas::fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount)
{
    // Checked against the capacity and not the total, so spare room can be cleared before it is
    // counted as used.
    if (index < 0 || amount < 0 || index > _capacity || amount > _capacity - index) {
        log("TextureAtlas: %ld empty quads from %ld leave the capacity %ld", static_cast<long>(amount),
            static_cast<long>(index), static_cast<long>(_capacity));
        return;
    }
    // A zeroed quad has all four corners at the same point, so its triangles cover no area and
    // draw nothing.
    if (amount > 0)
        std::memset(static_cast<void*>(&_quads[index]), 0, kQuadSize * static_cast<size_t>(amount));
}

bool TextureAtlas::resizeCapacity(ssize_t newCapacity)
{
    if (newCapacity == _capacity)
        return true;
    if (newCapacity < 0 || newCapacity > MAX_QUADS) {
        log("TextureAtlas: capacity %ld is outside 0..%ld", static_cast<long>(newCapacity),
            static_cast<long>(MAX_QUADS));
        return false;
    }
    const ssize_t oldCapacity = _capacity;
    // Shrinking drops the quads at the end: going to 4 with 7 in use keeps the first 4.
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;

    bool failed = false;
    if (newCapacity == 0) {
        freeArrays();
    } else {
        const size_t quadBytes = kQuadSize * static_cast<size_t>(newCapacity);
        const size_t indexBytes = kQuadIndexBytes * static_cast<size_t>(newCapacity);
        void* quads = std::realloc(_quads, quadBytes);
        if (quads) {
            _quads = static_cast<V3F_C4B_T2F_Quad*>(quads);
            // realloc leaves the added part uninitialised; zeroing it makes the new quads empty.
            if (newCapacity > oldCapacity)
                std::memset(static_cast<void*>(&_quads[oldCapacity]), 0,
                            kQuadSize * static_cast<size_t>(newCapacity - oldCapacity));
        }
        // _quads already holds its new address here, so if this second allocation fails,
        // freeArrays still frees the right block. If the first one failed, realloc has left the
        // old block untouched and freeArrays frees that.
        void* indices = quads ? std::realloc(_indices, indexBytes) : nullptr;
        if (indices) {
            _indices = static_cast<uint16_t*>(indices);
            std::memset(_indices, 0, indexBytes);
        }
        failed = !quads || !indices;
    }
    if (failed) {
        // A failed resize loses the quads as well. With a capacity of 0, each later draw returns
        // early, so the old index buffer is not used with missing arrays.
        freeArrays();
        _totalQuads = 0;
        _capacity = 0;
        log("TextureAtlas: out of memory for %ld quads", static_cast<long>(newCapacity));
        return false;
    }

    // Reads the new _capacity and has to come before mapBuffers, which uploads the indices.
    setupIndices();
    mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::writeQuads(ptrdiff_t usedBytes)
{
    if (usedBytes <= 0)
        return;
    // Into the bound buffer's storage as it stands: storage made anew for
    // every upload is memory the driver faults in again each time (and Mesa's
    // threaded no-op driver keeps every old one). Mapped rather than
    // sub-data, which some drivers stage in a second copy.
    if (GLExtensions::supportsMapBuffer()) {
        if (void* mapped = GLExtensions::mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES)) {
            std::memcpy(mapped, _quads, static_cast<size_t>(usedBytes));
            // Any result but GL_TRUE means the buffer's contents were lost while it was mapped, so
            // the quads are sent again below.
            if (GLExtensions::unmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE)
                return;
        }
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(usedBytes), _quads);
}

void TextureAtlas::drawQuads()
{
    drawNumberOfQuads(_totalQuads, 0);
}

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start)
{
    // A zero buffer name means the atlas was never successfully initialised.
    if (numberOfQuads <= 0 || start < 0 || start >= _capacity || !_buffersVBO[0])
        return;
    // Never read past the index buffer.
    numberOfQuads = std::min(numberOfQuads, _capacity - start);

    GL::bindTexture2D(_texture ? _texture->getName() : 0);
#if defined(__SSE2__)
    _mm_sfence(); // quads of a large atlas were stored around the cache
#endif

    const GLsizei indexCount = static_cast<GLsizei>(numberOfQuads * static_cast<ssize_t>(kIndicesPerQuad));
    // The offset is in bytes into the index buffer: start 3 skips 3 x 12 = 36 bytes.
    const GLvoid* indexOffset = reinterpret_cast<const GLvoid*>(static_cast<size_t>(start) * kQuadIndexBytes);
    // Covers all quads in use even when a smaller range is drawn, because the single dirty flag is
    // cleared afterwards and a later draw of another range relies on the upload.
    const GLsizeiptr usedBytes = static_cast<GLsizeiptr>(kQuadSize * static_cast<size_t>(_totalQuads));

    if (_useVAO) {
        if (_dirty) {
            // The array buffer binding is not part of VAO state, so the upload can happen before
            // the VAO is bound and does not alter it.
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            writeQuads(usedBytes);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GL::bindVAO(_VAOname);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indexOffset);
        // Left bound, the VAO would take whatever index buffer or attribute
        // pointers the next code sets up (a tile layer's index upload): the
        // next draw of this atlas would read the wrong indices.
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            writeQuads(usedBytes);
            _dirty = false;
        }
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        // Must follow the binding of the vertex buffer above. It is repeated on every draw because
        // other code shares these attribute pointers when no VAO keeps them apart.
        setVertexPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indexOffset);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // Counts one batch per call, with the clamped number of indices and not the number asked for.
    if (Renderer* renderer = RenderContext::getInstance()->getRenderer())
        renderer->addDrawnBatches(1, static_cast<int64_t>(indexCount));
}

} // namespace cc
