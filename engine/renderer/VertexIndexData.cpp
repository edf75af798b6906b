/*
 * Keeps a map from attribute location to a vertex buffer and the format read from it, and sets up
 * GL from that map before a draw. Each entry holds one reference to its buffer, taken in setStream
 * and given back on replacement or destruction.
 */
#include "renderer/VertexIndexData.h"

#include "base/Log.h"
#include "renderer/GLStateCache.h"
#include "renderer/VertexIndexBuffer.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace cc {

VertexData* VertexData::create()
{
    auto* data = new (std::nothrow) VertexData();
    if (data)
        data->autorelease();
    return data;
}

VertexData::~VertexData()
{
    for (auto& entry : _vertexStreams)
        entry.second._buffer->release();
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream)
{
    if (!buffer)
        return false;
    if (stream._semantic < 0 || stream._semantic > 15) {
        log("VertexData: attribute location %d out of range", stream._semantic);
        return false;
    }
    // Retaining before the old buffer is released keeps a buffer alive when it is set again on the
    // same semantic and the map holds its last reference.
    buffer->retain();
    auto it = _vertexStreams.find(stream._semantic);
    if (it == _vertexStreams.end()) {
        _vertexStreams[stream._semantic] = BufferAttribute{buffer, stream};
    } else {
        it->second._buffer->release();
        it->second._buffer = buffer;
        it->second._stream = stream;
    }
    return true;
}

VertexBuffer* VertexData::getStreamBuffer(int semantic) const
{
    auto it = _vertexStreams.find(semantic);
    return it == _vertexStreams.end() ? nullptr : it->second._buffer;
}

const VertexStreamAttribute* VertexData::getStreamAttribute(int semantic) const
{
    auto it = _vertexStreams.find(semantic);
    // Points into the map entry: a later setStream for this semantic overwrites the value in
    // place.
    return it == _vertexStreams.end() ? nullptr : &it->second._stream;
}

int VertexData::getVertexNumber() const
{
    // -1 means no stream seen yet, so a buffer's count can't be confused with the empty case.
    int count = -1;
    for (const auto& entry : _vertexStreams) {
        const int n = entry.second._buffer->getVertexNumber();
        if (count < 0 || n < count)
            count = n;
    }
    return count < 0 ? 0 : count;
}

void VertexData::use()
{
    uint32_t flags = 0;
    // One bit per location: streams at 0, 1 and 3 give 1 + 2 + 8 = 11.
    for (const auto& entry : _vertexStreams)
        flags |= 1u << (entry.first % 32);
    GL::enableVertexAttribs(flags);

    for (const auto& entry : _vertexStreams) {
        const VertexStreamAttribute& s = entry.second._stream;
        VertexBuffer* buffer = entry.second._buffer;
        // glVertexAttribPointer captures the buffer bound at the time of the call, so each stream
        // binds its own first. The last one stays bound on return.
        glBindBuffer(GL_ARRAY_BUFFER, buffer->getVBO());
        glVertexAttribPointer(static_cast<GLuint>(s._semantic), s._size, s._type, s._normalize ? GL_TRUE : GL_FALSE,
                              buffer->getSizePerVertex(),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(s._offset)));
    }
}

} // namespace cc
