#pragma once
// A texture plus a growable array of textured quads, drawn in one
// glDrawElements call per run of quads. The owner edits the quad array; the
// atlas uploads it to its vertex buffer lazily, at the next draw after a
// change (the dirty flag). Each quad i uses the indices 4i, 4i+1, 4i+2,
// 4i+3, 4i+2, 4i+1, kept in a static element buffer; with 16-bit indices
// one atlas holds at most MAX_QUADS quads.
//
// Indices and counts given to the editing functions are checked: a call
// outside the quads in use (or the capacity) logs and changes nothing.
//
// Main (GL) thread only.

#include "base/Ref.h"
#include "renderer/VertexTransform.h"
#include "renderer/VertexTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace cc {

class Texture2D;

class TextureAtlas : public Ref {
public:
    // 65536 vertices addressable with 16-bit indices, four per quad.
    static constexpr ssize_t MAX_QUADS = 16384;

    TextureAtlas();
    ~TextureAtlas() override;

    // Allocates capacity zeroed quads and the index pattern, makes the GL
    // buffers (and a vertex array object when the context has them) and
    // retains the texture. False for a capacity outside 0..MAX_QUADS or
    // when memory runs out (the atlas is then empty and holds no texture).
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    std::string getDescription() const;

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    // Retains the new texture, releases the old one.
    void setTexture(Texture2D* texture);

    // The quad array, for the caller to write into: marks the atlas dirty.
    V3F_C4B_T2F_Quad* getQuads();
    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

    // Copies the quad to index (< capacity); the total grows to index + 1.
    // Inline: a batch node's sprites call it for every move.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
    {
        if (!quad || index < 0 || index >= _capacity) {
            logBadIndex("updateQuad", index);
            return;
        }
        if (index >= _totalQuads)
            _totalQuads = index + 1;
        // A large atlas (a batch of many sprites) is rewritten by the
        // thousand each frame and read once, by the upload.
        if (_capacity >= kStreamedCapacity)
            streamQuad(&_quads[index], *quad);
        else
            _quads[index] = *quad;
        _dirty = true;
    }
    static constexpr ssize_t kStreamedCapacity = 4096;
    // Moves the quads from index on up by one and stores the quad at index.
    // Needs a free slot (total < capacity).
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // The later quads move down; the total drops.
    void removeQuadAtIndex(ssize_t index);
    void removeQuadsAtIndex(ssize_t index, ssize_t amount);
    // Total 0 (nothing is drawn until quads are added again).
    void removeAllQuads();
    // Total + amount; the result must stay within 0..capacity.
    void increaseTotalQuadsWith(ssize_t amount);
    // Moves the block of amount quads at oldIndex to newIndex, shifting the
    // quads in between (the block and its destination lie within the total).
    void moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex);
    // Moves every quad from index to the end so that they start at newIndex
    // (they must fit in the capacity); total and dirty are unchanged.
    void moveQuadsFromIndex(ssize_t index, ssize_t newIndex);
    void moveQuadFromIndex(ssize_t index, ssize_t newIndex) { moveQuadsFromIndex(index, newIndex); }
    // Writes amount all-zero quads from index on (within the capacity).
    void fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount);

    // Reallocates to newCapacity quads, keeping the first ones (the total is
    // cut to the new capacity); new quads are zero. False for a capacity
    // outside 0..MAX_QUADS (nothing changes) or when memory runs out (the
    // atlas is then empty: no quads, total and capacity 0).
    bool resizeCapacity(ssize_t newCapacity);

    // Draws the quads in use; count quads from start. The texture is bound
    // on unit 0; the caller has set the program and blending.
    void drawQuads();
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start = 0);

    // Whether this atlas draws through a vertex array object.
    bool usesVAO() const { return _useVAO; }

private:
    // Logs an index outside the capacity (kept out of the inline callers).
    void logBadIndex(const char* operation, ssize_t index) const;
    void setupIndices();
    void setupVBOandVAO();
    void setupVBO();
    void mapBuffers();
    // Writes the first usedBytes of the quads into the bound array buffer.
    void writeQuads(ptrdiff_t usedBytes);
    void releaseBuffers();
    void freeArrays();

    uint16_t* _indices = nullptr;
    unsigned int _VAOname = 0;
    unsigned int _buffersVBO[2] = {0, 0};
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;
    // Decided when the GL objects are made, so drawing and teardown match them.
    bool _useVAO = false;
};

} // namespace cc
