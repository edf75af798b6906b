#pragma once
// A read-only view over one compact binary JSON document in memory: the
// editors' binary export of their JSON files (armatures, UI layouts,
// scenes). The document keeps the JSON tree (objects with named members,
// arrays, scalars stored as text) as 16-byte node records that every binary
// reader walks.
//
// Layout, little-endian: an 88-byte header, then the data area (raw, or a
// zlib stream inflating to it) holding the object descriptor table at
// offset 0, the attribute descriptor area, the node area (the root is its
// first record; the children of a container are consecutive records) and
// the string pool of NUL-terminated texts.
//
// bindBuffer checks the whole document before it reports success: the
// header against the bytes present, the inflated size, and every record
// reachable from the root (its indices, child range and texts inside their
// areas, the tree no deeper than kMaxDepth and no larger than the node
// area). A reader that walks a bound document from the root by
// getChildren/getChildCount therefore stays inside the buffer and ends.

#include <cstddef>
#include <cstdint>

namespace ccs {

class CompactLoader;

// Value types of a node, in the order the type letters count from "N".
enum CompactValueType {
    kCompactNull = 0,
    kCompactFalse = 1,
    kCompactTrue = 2,
    kCompactObject = 3,
    kCompactArray = 4,
    kCompactString = 5,
    kCompactNumber = 6,
};

#pragma pack(push, 1)

struct CompactFileHeader {
    uint8_t reserved[64];
    // Size of the data area (after inflation when compressed).
    uint32_t dataSize;
    // 0 when the data area follows raw; else the length of the zlib stream.
    uint32_t compressedSize;
    uint32_t reserved2;
    // Offsets from the start of the data area.
    uint32_t attribAreaOffset;
    uint32_t nodeAreaOffset;
    uint32_t stringPoolOffset;
};

struct CompactObjectDesc {
    uint32_t reserved;
    // The object's type name, in the string pool.
    uint32_t typeNameOffset;
    // Its attribute descriptor array, relative to the attribute area.
    uint32_t attribOffset;
};

struct CompactAttribDesc {
    // "N" null, "O" false, "P" true, "Q" object, "R" array, "S" string,
    // "T" number.
    uint8_t typeLetter;
    uint8_t reserved[3];
    // The member name, in the string pool.
    uint32_t nameOffset;
};

// One node. Its kind follows from the signs of the two indices:
// - object index >= 0, attribute index >= 0: member (attribute index) of an
//   object of that class, typed and named by the attribute descriptor;
// - object index >= 0, attribute index < 0: an object (the root or an array
//   element), named by its value text or else its class's type name;
// - object index < 0, attribute index >= 0: a scalar array element, with its
//   type in byte 4 and its name's offset in bytes 12 to 15;
// - both negative: an array, named by its value text.
struct stExpCompactNode {
    int16_t objectIndex;
    int16_t attribIndex;
    // The child count of an object or array; the type of a scalar element.
    uint8_t childCountOrType;
    uint8_t reserved[3];
    uint32_t valueOffset;
    // First child, relative to the node area; for a scalar element the
    // offset of its name in the string pool.
    uint32_t childOffsetOrName;

    // The value type 0 to 6; false and true are decided by the value text
    // ("0" at its start is false).
    int getType(const CompactLoader* loader) const;
    // The value text, never null. A string whose text is exactly "null"
    // is cleared in the data area and reads as empty text from then on.
    const char* getValue(const CompactLoader* loader) const;
    const char* getName(const CompactLoader* loader) const;
    // The number of children (0 for a scalar array element, whose byte 4
    // is its type).
    int getChildCount() const;
    // The first of getChildCount consecutive child records; null when the
    // range lies outside the node area.
    stExpCompactNode* getChildren(const CompactLoader* loader) const;

    bool isScalarElement() const { return objectIndex < 0 && attribIndex >= 0; }
};

#pragma pack(pop)

static_assert(sizeof(CompactFileHeader) == 88, "compact header is 88 bytes");
static_assert(sizeof(CompactObjectDesc) == 12, "object descriptor is 12 bytes");
static_assert(sizeof(CompactAttribDesc) == 8, "attribute descriptor is 8 bytes");
static_assert(sizeof(stExpCompactNode) == 16, "node record is 16 bytes");

class CompactLoader {
public:
    // Deepest chain of nested records from the root (the root is level 1);
    // readers walking recursively may rely on it.
    static constexpr int kMaxDepth = 512;
    // Largest data area a document may state.
    static constexpr uint32_t kMaxDataSize = 256u << 20;

    CompactLoader() = default;
    ~CompactLoader();
    CompactLoader(const CompactLoader&) = delete;
    CompactLoader& operator=(const CompactLoader&) = delete;

    // Binds the loader to the `length` bytes of a whole document and
    // returns true; false (with a log line), leaving the loader unbound, when
    // the document is broken. A bound loader keeps its binding and returns
    // true. The caller keeps the buffer alive (and writable: empty-text
    // rewrites of raw documents land in it) while the loader is used.
    bool bindBuffer(char* buffer, size_t length);

    bool isBound() const { return _data != nullptr; }
    // Null when unbound.
    stExpCompactNode* getRootNode() const { return _root; }
    const CompactFileHeader* getHeader() const { return _header; }
    const CompactObjectDesc* getObjectDescs() const { return _objectDescs; }
    // Whether the data area was inflated (and belongs to the loader).
    bool ownsData() const { return _ownsData; }
    const char* getDataArea() const { return _data; }

    // Checked look-ups into the areas; null when outside them.
    const CompactObjectDesc* getObjectDesc(int index) const;
    const CompactAttribDesc* getAttribDesc(const CompactObjectDesc* object, int index) const;
    char* getString(uint32_t offset) const;
    stExpCompactNode* getNodes(uint32_t offset, uint32_t count) const;

private:
    struct Area {
        uint32_t begin = 0;
        uint32_t size = 0;
    };

    void unbind();
    bool checkTree() const;
    bool checkNode(const stExpCompactNode& node) const;
    Area areaAt(uint32_t begin) const;

    const CompactFileHeader* _header = nullptr;
    char* _data = nullptr;
    uint32_t _dataSize = 0;
    bool _ownsData = false;
    stExpCompactNode* _root = nullptr;
    CompactObjectDesc* _objectDescs = nullptr;
    Area _descArea;
    Area _attribArea;
    Area _nodeArea;
    Area _stringArea;
};

} // namespace ccs
