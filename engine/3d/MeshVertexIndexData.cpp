/*
 * Turns loaded mesh data into GPU buffers shared by the parts of a mesh: one vertex buffer with
 * its stream layout, and an index buffer for each part that has indices. MeshVertexData::create
 * checks the data first, then uploads the vertices, then builds the parts, which reach the vertex
 * buffer through a plain back pointer. The vertex data retains its parts but not the other way
 * round, so no reference cycle keeps both alive.
 */
#include "3d/MeshVertexIndexData.h"

#include "3d/Bundle3D.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"

#include <new>

namespace cc {

MeshIndexData* MeshIndexData::create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexbuffer,
                                     const AABB& aabb)
{
    auto* data = new (std::nothrow) MeshIndexData();
    if (!data)
        return nullptr;
    data->_id = id;
    data->_vertexData = vertexData;
    data->_indexBuffer = indexbuffer;
    data->_aabb = aabb;
    if (indexbuffer)
        indexbuffer->retain();
    data->autorelease();
    return data;
}

const VertexBuffer* MeshIndexData::getVertexBuffer() const
{
    return _vertexData ? _vertexData->getVertexBuffer() : nullptr;
}

MeshIndexData::~MeshIndexData()
{
    if (_indexBuffer)
        _indexBuffer->release();
}

int MeshVertexData::getSizePerVertex() const
{
    int size = 0;
    for (const MeshVertexAttrib& a : _attribs)
        size += a.byteSize;
    return size;
}

MeshIndexData* MeshVertexData::getMeshIndexDataById(const std::string& id) const
{
    for (MeshIndexData* index : _indexs)
        if (index->getId() == id)
            return index;
    return nullptr;
}

bool MeshVertexData::hasVertexAttrib(int attrib) const
{
    for (const MeshVertexAttrib& a : _attribs)
        if (a.slot == attrib)
            return true;
    return false;
}

MeshVertexData* MeshVertexData::create(const MeshData& meshdata)
{
    // Whole vertices of 1..4-component attributes, and indices inside them:
    // checked here rather than trusted, since GL buffers are sized from them.
    for (const MeshVertexAttrib& a : meshdata.attribs)
        if (a.size < 1 || a.size > 4 || a.byteSize != a.size * 4)
            return nullptr;
    const int stride = meshdata.getPerVertexSize();
    const size_t vertexCount = meshdata.getVertexCount();
    // The stride is in bytes and vertices holds 4-byte values, so a stride of 24 with 10 vertices
    // needs exactly 10 * 6 = 60 values. The count is limited to 0x7fffffff because it is passed on
    // as an int.
    if (stride <= 0 || vertexCount == 0 || vertexCount > 0x7fffffff
        || meshdata.vertices.size() != vertexCount * size_t(stride / 4) || !meshdata.indicesInRange())
        return nullptr;

    auto* data = new (std::nothrow) MeshVertexData();
    if (!data)
        return nullptr;
    // Autoreleased before anything is built, so every later early return leaves the half-built
    // object to the pool, and its destructor releases what was retained by then.
    data->autorelease();

    data->_vertexBuffer = VertexBuffer::create(stride, int(vertexCount));
    data->_vertexData = VertexData::create();
    if (!data->_vertexBuffer || !data->_vertexData) {
        // Neither object is retained yet, so the pointers are cleared to keep the destructor from
        // releasing a reference it does not own.
        data->_vertexBuffer = nullptr;
        data->_vertexData = nullptr;
        return nullptr;
    }
    data->_vertexBuffer->retain();
    data->_vertexData->retain();

    int offset = 0;
    for (const MeshVertexAttrib& a : meshdata.attribs) {
        // Attributes outside the program's slots (slot -1) get no stream, as a
        // stream without a program input cannot be bound; their bytes stay.
        if (a.slot >= 0)
            data->_vertexData->setStream(data->_vertexBuffer,
                                         VertexStreamAttribute(offset, a.slot, a.type, a.size, false));
        // The offset also advances past skipped attributes: with attributes of 12, 12 and 8 bytes,
        // the last starts at byte 24 even if the second has slot -1.
        offset += a.byteSize;
    }
    data->_attribs = meshdata.attribs;
    data->_vertexBuffer->updateVertices(meshdata.vertices.data(), int(vertexCount), 0);

    for (size_t i = 0; i < meshdata.partIndices.size(); ++i) {
        const MeshData::IndexArray& indices = meshdata.partIndices[i];
        // An empty part gets no index buffer rather than one of no bytes.
        IndexBuffer* indexBuffer = nullptr;
        if (!indices.empty()) {
            indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, int(indices.size()));
            if (!indexBuffer)
                return nullptr;
            indexBuffer->updateIndices(indices.data(), int(indices.size()), 0);
        }
        // There may be fewer ids than parts; the remaining parts get an empty id.
        const std::string id = i < meshdata.partIds.size() ? meshdata.partIds[i] : std::string();
        // Stored boxes are used only when there is one for each part, otherwise index i could not
        // be relied on to pair them.
        const AABB aabb = meshdata.partAABBs.size() == meshdata.partIndices.size()
                              ? meshdata.partAABBs[i]
                              : Bundle3D::calculateAABB(meshdata.vertices, stride, indices);
        MeshIndexData* indexData = MeshIndexData::create(id, data, indexBuffer, aabb);
        if (!indexData)
            return nullptr;
        data->_indexs.pushBack(indexData);
    }
    return data;
}

MeshVertexData::~MeshVertexData()
{
    // Parts retained elsewhere outlive this object, so their back pointers are cleared while the
    // list still names them.
    for (MeshIndexData* index : _indexs)
        index->_vertexData = nullptr;
    if (_vertexData)
        _vertexData->release();
    if (_vertexBuffer)
        _vertexBuffer->release();
    _indexs.clear();
}

} // namespace cc
