#pragma once
// A drawable made of vertex data and an optional index buffer: one GL
// primitive type over a range of indices (or of vertices without indices).

#include "base/Ref.h"

#include <cstdint>

namespace cc {

class IndexBuffer;
class VertexData;

class Primitive : public Ref {
public:
    // Null when the vertex data is null. The index buffer may be null.
    static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);
    ~Primitive() override;

    const VertexData* getVertexData() const { return _verts; }
    const IndexBuffer* getIndexData() const { return _indices; }
    int getType() const { return _type; }

    // The drawn range: indices with an index buffer, vertices without.
    void setStart(int start) { _start = start; }
    void setCount(int count) { _count = count; }
    int getStart() const { return _start; }
    int getCount() const { return _count; }

    // Sets up the vertex streams and issues one draw over the range, cut to
    // the indices the index buffer holds (or the vertices every stream
    // holds). Unbinds both buffer targets.
    void draw();

protected:
    Primitive() = default;
    bool init(VertexData* verts, IndexBuffer* indices, int type);

    VertexData* _verts = nullptr;
    IndexBuffer* _indices = nullptr;
    int _start = 0;
    int _count = 0;
    int _type = 0;
};

} // namespace cc
