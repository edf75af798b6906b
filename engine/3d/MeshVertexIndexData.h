#pragma once
// GPU data of a loaded mesh: one vertex buffer per MeshData (MeshVertexData)
// and one 16-bit index buffer per mesh part (MeshIndexData).

#include "3d/AABB.h"
#include "3d/Bundle3DData.h"
#include "base/Ref.h"
#include "base/Vector.h"

#include <string>
#include <vector>

namespace cc {

class IndexBuffer;
class MeshVertexData;
class VertexBuffer;
class VertexData;

// A part's index buffer. Its vertex data owns it (retained in the vertex
// data's list); the link back is not retained, and is cleared when the vertex
// data goes, so a part kept alone sees null instead of a freed object. A user
// of a part keeps its vertex data retained as well.
class MeshIndexData : public Ref {
    friend class MeshVertexData;

public:
    // Retains the index buffer; the index buffer may be null for an empty part.
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexbuffer,
                                 const AABB& aabb);

    const IndexBuffer* getIndexBuffer() const { return _indexBuffer; }
    IndexBuffer* getIndexBuffer() { return _indexBuffer; }
    const VertexBuffer* getVertexBuffer() const;
    const MeshVertexData* getMeshVertexData() const { return _vertexData; }
    MeshVertexData* getMeshVertexData() { return _vertexData; }

    void setAABB(const AABB& aabb) { _aabb = aabb; }
    const AABB& getAABB() const { return _aabb; }
    void setId(const std::string& id) { _id = id; }
    const std::string& getId() const { return _id; }
    // GL_TRIANGLES.
    unsigned int getPrimitiveType() const { return _primitiveType; }
    void setPrimitiveType(unsigned int primitive) { _primitiveType = primitive; }

    ~MeshIndexData() override;

protected:
    MeshIndexData() = default;

    IndexBuffer* _indexBuffer = nullptr;
    MeshVertexData* _vertexData = nullptr;
    AABB _aabb;
    std::string _id;
    unsigned int _primitiveType = 4; // GL_TRIANGLES
};

class MeshVertexData : public Ref {
public:
    // Builds the buffers of a mesh; null when the mesh has no whole vertex,
    // an attribute is malformed, or an index names a vertex past the end.
    static MeshVertexData* create(const MeshData& meshdata);

    VertexData* getVertexData() const { return _vertexData; }
    const VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    VertexBuffer* getVertexBuffer() { return _vertexBuffer; }

    ssize_t getMeshVertexAttribCount() const { return ssize_t(_attribs.size()); }
    const MeshVertexAttrib& getMeshVertexAttrib(ssize_t index) const { return _attribs[size_t(index)]; }
    // Bytes per vertex.
    int getSizePerVertex() const;

    ssize_t getMeshIndexDataCount() const { return _indexs.size(); }
    MeshIndexData* getMeshIndexDataByIndex(ssize_t index) const
    {
        return index >= 0 && index < _indexs.size() ? _indexs.at(index) : nullptr;
    }
    // The first part with that id, or null.
    MeshIndexData* getMeshIndexDataById(const std::string& id) const;

    bool hasVertexAttrib(int attrib) const;

    ~MeshVertexData() override;

protected:
    MeshVertexData() = default;

    VertexData* _vertexData = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    Vector<MeshIndexData*> _indexs;
    std::vector<MeshVertexAttrib> _attribs;
};

} // namespace cc
