#pragma once
// Collects textured, coloured triangles that share one texture and draws
// them with one GL call; a texture change or a full buffer draws what is
// pending first.

#include "base/Ref.h"
#include "base/Types.h"
#include "renderer/VertexTypes.h"

namespace cc {
class Texture2D;
}

namespace spine {

class PolygonBatch : public cc::Ref {
public:
    // Room for capacity vertices and 3 x capacity indices (capacity is at
    // most 65536: indices are 16-bit). Autoreleased; null for a bad capacity.
    static PolygonBatch* create(int capacity);
    ~PolygonBatch() override;

    // points and uvs hold floatCount floats (x, y pairs); triangles hold
    // trianglesCount indices into those points. Geometry that can never fit
    // (more points than the capacity, or an index past the points) is
    // refused: false, nothing added.
    bool add(cc::Texture2D* texture, const float* points, const float* uvs, int floatCount,
             const unsigned short* triangles, int trianglesCount, const cc::Color4B& color);
    // Draws the pending triangles (attributes position 0, colour 1,
    // texture coordinates 2; the caller has set the program and blending).
    void flush();

    int getCapacity() const { return _capacity; }
    int getVerticesCount() const { return _verticesCount; }
    int getTrianglesCount() const { return _trianglesCount; }
    const cc::V2F_C4B_T2F* getVertices() const { return _vertices; }

    PolygonBatch() = default;
    bool initWithCapacity(int capacity);

private:

    int _capacity = 0;
    cc::V2F_C4B_T2F* _vertices = nullptr;
    int _verticesCount = 0;
    unsigned short* _triangles = nullptr;
    int _trianglesCount = 0;
    cc::Texture2D* _texture = nullptr;
};

} // namespace spine
