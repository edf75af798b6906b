#pragma once
// Which vertex attributes are read from which vertex buffer, at which offset
// and in which format.

#include "base/Ref.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace cc {

class VertexBuffer;

struct VertexStreamAttribute {
    bool _normalize = false;
    // Byte offset within one vertex.
    int _offset = 0;
    // The generic attribute location (a_position 0, a_color 1, ...).
    int _semantic = 0;
    // GL component type, e.g. GL_FLOAT.
    uint32_t _type = 0;
    // Number of components.
    int _size = 0;

    VertexStreamAttribute() = default;
    VertexStreamAttribute(int offset, int semantic, uint32_t type, int size, bool normalize = false)
        : _normalize(normalize), _offset(offset), _semantic(semantic), _type(type), _size(size)
    {
    }
};

class VertexData : public Ref {
public:
    static VertexData* create();
    ~VertexData() override;

    // Retains the buffer and sets the stream of its semantic, replacing (and
    // releasing the buffer of) an earlier stream with the same semantic.
    // False for a null buffer or a semantic outside 0..15 (the generic attributes the state cache tracks).
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);
    // Null when the semantic has no stream.
    VertexBuffer* getStreamBuffer(int semantic) const;
    const VertexStreamAttribute* getStreamAttribute(int semantic) const;
    size_t getVertexStreamCount() const { return _vertexStreams.size(); }
    // The vertices every stream can supply: the smallest vertex count among
    // the buffers, 0 without streams.
    int getVertexNumber() const;

    // Enables exactly the attributes of the streams (through the state cache)
    // and points each at its buffer, in ascending semantic order.
    void use();

protected:
    VertexData() = default;

    struct BufferAttribute {
        VertexBuffer* _buffer = nullptr;
        VertexStreamAttribute _stream;
    };
    std::map<int, BufferAttribute> _vertexStreams;
};

} // namespace cc
