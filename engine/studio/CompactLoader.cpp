/*
 * Turns a block of bytes into a checked tree of node records and answers questions about those
 * records. bindBuffer locates or inflates the data area, cuts it into four areas by the header's
 * offsets and walks the tree once; a failure after the header is set goes through unbind, so no
 * half-bound state remains. The node records hold only indices and offsets, which their methods
 * resolve through the loader's look-ups. Nodes and texts are pointers into the loader's data area,
 * so they are usable only while it stays bound.
 */
#include "studio/CompactLoader.h"

#include "base/Log.h"

#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace ccs {

namespace {

constexpr uint32_t kHeaderSize = sizeof(CompactFileHeader);
constexpr uint32_t kNodeSize = sizeof(stExpCompactNode);
// zlib's deflate cannot shrink data by more than about 1032 to 1, so a
// longer stated size is a lie; checked before anything is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;

// Only the first character counts: "0" and "01" are false, while "1" and an empty text are true.
int booleanFromText(const char* text)
{
    return text[0] == '0' ? kCompactFalse : kCompactTrue;
}

} // namespace

// Nodes

int stExpCompactNode::getType(const CompactLoader* loader) const
{
    // Both indices are tested together first, because the single-index tests below would also
    // match a member.
    if (objectIndex >= 0 && attribIndex >= 0) {
        const CompactAttribDesc* attrib = loader->getAttribDesc(loader->getObjectDesc(objectIndex), attribIndex);
        if (!attrib)
            return kCompactNull;
        // The type is the letter's distance from N: Q gives 3, an object, and S gives 5, a string.
        // Several records can share one descriptor, so for O and P the node's own text decides
        // between false and true.
        int type = int(attrib->typeLetter) - 'N';
        if (type == kCompactFalse || type == kCompactTrue)
            return booleanFromText(getValue(loader));
        return type;
    }
    if (objectIndex >= 0)
        return kCompactObject;
    if (attribIndex >= 0) {
        int type = childCountOrType;
        if (type == kCompactFalse || type == kCompactTrue)
            return booleanFromText(getValue(loader));
        return type;
    }
    return kCompactArray;
}

const char* stExpCompactNode::getValue(const CompactLoader* loader) const
{
    // The pointer leads into the pool itself, so a change made through it is seen by every record
    // that shares the offset.
    char* text = loader->getString(valueOffset);
    if (!text)
        return "";
    if (std::strcmp(text, "null") == 0) {
        // The type is read directly here, not through getType: that calls getValue for booleans
        // and would recurse without end on a boolean whose text is "null".
        bool isString = false;
        if (objectIndex >= 0 && attribIndex >= 0) {
            const CompactAttribDesc* attrib =
                loader->getAttribDesc(loader->getObjectDesc(objectIndex), attribIndex);
            isString = attrib && attrib->typeLetter == 'N' + kCompactString;
        } else if (isScalarElement()) {
            isString = childCountOrType == kCompactString;
        }
        // A string "null" stands for no text: cleared where it lies, so
        // that every later read gives the empty text too.
        if (isString)
            text[0] = '\0';
    }
    return text;
}

const char* stExpCompactNode::getName(const CompactLoader* loader) const
{
    const char* name = nullptr;
    if (objectIndex >= 0 && attribIndex >= 0) {
        const CompactAttribDesc* attrib = loader->getAttribDesc(loader->getObjectDesc(objectIndex), attribIndex);
        name = attrib ? loader->getString(attrib->nameOffset) : nullptr;
    } else if (objectIndex >= 0) {
        // An empty value text falls back to the type name. The text "null" is not cleared for an
        // object, so such an object is named "null".
        name = getValue(loader);
        if (!name[0]) {
            const CompactObjectDesc* object = loader->getObjectDesc(objectIndex);
            name = object ? loader->getString(object->typeNameOffset) : nullptr;
        }
    } else if (attribIndex >= 0) {
        name = loader->getString(childOffsetOrName);
    } else {
        name = getValue(loader);
    }
    return name ? name : "";
}

// The count is a single byte, so a container has at most 255 children.
int stExpCompactNode::getChildCount() const
{
    return isScalarElement() ? 0 : childCountOrType;
}

stExpCompactNode* stExpCompactNode::getChildren(const CompactLoader* loader) const
{
    // A scalar element keeps a string offset in this field; read as a child offset it would lead
    // to unrelated records.
    if (isScalarElement())
        return nullptr;
    // An empty container can still get a non-null pointer here, so callers go by the count and not
    // by the pointer.
    return loader->getNodes(childOffsetOrName, childCountOrType);
}

// Loader

CompactLoader::~CompactLoader()
{
    unbind();
}

void CompactLoader::unbind()
{
    // Only an inflated block is freed; a raw data area lies inside the caller's buffer. The test
    // has to come before the fields are reset, and the reset makes a second call harmless.
    if (_ownsData)
        std::free(_data);
    _header = nullptr;
    _data = nullptr;
    _dataSize = 0;
    _ownsData = false;
    _root = nullptr;
    _objectDescs = nullptr;
    _descArea = _attribArea = _nodeArea = _stringArea = Area();
}

// With the areas at 0, 120, 200 and 600 in a data area of 1000 bytes, areaAt(120) has size 80 and
// areaAt(600) has size 400. The starts may come in any order. `begin` must not exceed _dataSize,
// or the subtraction would wrap.
CompactLoader::Area CompactLoader::areaAt(uint32_t begin) const
{
    // An area runs to the next area start above it, or to the end of the
    // data area.
    uint32_t end = _dataSize;
    for (uint32_t start : {_header->attribAreaOffset, _header->nodeAreaOffset, _header->stringPoolOffset})
        if (start > begin && start < end)
            end = start;
    Area area;
    area.begin = begin;
    area.size = end - begin;
    return area;
}

bool CompactLoader::bindBuffer(char* buffer, size_t length)
{
    if (_data)
        return true;
    if (!buffer || length < kHeaderSize) {
        cc::log("compact document: %zu bytes, shorter than its header", buffer ? length : size_t(0));
        return false;
    }
    // The header is read in place even when the data area is inflated elsewhere, so the caller's
    // buffer is needed in both cases.
    _header = reinterpret_cast<const CompactFileHeader*>(buffer);
    const uint32_t dataSize = _header->dataSize;
    const uint32_t compressedSize = _header->compressedSize;
    const size_t present = length - kHeaderSize;

    // Only a shortage of bytes fails; extra bytes behind the data area are ignored.
    if (compressedSize == 0) {
        if (dataSize > present) {
            cc::log("compact document: data area of %u bytes, %zu present", dataSize, present);
            unbind();
            return false;
        }
        _data = buffer + kHeaderSize;
    } else {
        if (compressedSize > present) {
            cc::log("compact document: compressed area of %u bytes, %zu present", compressedSize, present);
            unbind();
            return false;
        }
        // For 100 compressed bytes the largest accepted size is 103200. The product is taken in 64
        // bits so that it cannot wrap.
        if (dataSize == 0 || dataSize > kMaxDataSize || dataSize > uint64_t(compressedSize) * kMaxInflateRatio) {
            cc::log("compact document: stated size %u cannot come from %u compressed bytes", dataSize,
                    compressedSize);
            unbind();
            return false;
        }
        char* block = static_cast<char*>(std::malloc(dataSize));
        if (!block) {
            unbind();
            return false;
        }
        // uncompress takes the capacity here and gives back the length written, so a stream that
        // ends early shows only in the comparison below.
        uLongf inflated = dataSize;
        int status = uncompress(reinterpret_cast<Bytef*>(block), &inflated,
                                reinterpret_cast<const Bytef*>(buffer + kHeaderSize), compressedSize);
        if (status != Z_OK || inflated != dataSize) {
            cc::log("compact document: the data area does not inflate to its stated %u bytes", dataSize);
            std::free(block);
            unbind();
            return false;
        }
        // The block passes to the loader only after it inflated fully; until then unbind does not
        // know of it, which is why the failure above frees it by hand.
        _data = block;
        _ownsData = true;
    }
    _dataSize = dataSize;

    const uint32_t attribOffset = _header->attribAreaOffset;
    const uint32_t nodeOffset = _header->nodeAreaOffset;
    const uint32_t stringOffset = _header->stringPoolOffset;
    // This has to precede areaAt, which relies on each start lying within the data area.
    if (attribOffset > dataSize || nodeOffset > dataSize || stringOffset > dataSize) {
        cc::log("compact document: an area starts beyond the data area");
        unbind();
        return false;
    }
    _descArea = areaAt(0);
    _attribArea = areaAt(attribOffset);
    _nodeArea = areaAt(nodeOffset);
    _stringArea = areaAt(stringOffset);
    // Every text of the pool ends inside it when the pool's last byte is
    // NUL; a look-up then needs only its start checked.
    if (_nodeArea.size < kNodeSize || _stringArea.size == 0 ||
        _data[_stringArea.begin + _stringArea.size - 1] != '\0') {
        cc::log("compact document: no root node or an unterminated string pool");
        unbind();
        return false;
    }
    _objectDescs = reinterpret_cast<CompactObjectDesc*>(_data);
    _root = reinterpret_cast<stExpCompactNode*>(_data + nodeOffset);
    // The walk uses the checked look-ups, so the data pointer, the areas and the root must all be
    // set before it.
    if (!checkTree()) {
        unbind();
        return false;
    }
    return true;
}

const CompactObjectDesc* CompactLoader::getObjectDesc(int index) const
{
    // A table of 30 bytes holds two whole descriptors of 12 bytes: index 1 ends at 24 and passes,
    // index 2 would end at 36 and gives null.
    if (!_data || index < 0 || uint64_t(index + 1) * sizeof(CompactObjectDesc) > _descArea.size)
        return nullptr;
    return reinterpret_cast<const CompactObjectDesc*>(_data + _descArea.begin) + index;
}

const CompactAttribDesc* CompactLoader::getAttribDesc(const CompactObjectDesc* object, int index) const
{
    if (!_data || !object || index < 0)
        return nullptr;
    // The end is summed in 64 bits so that a huge stored offset cannot wrap into range. With
    // attribOffset 16, index 1 ends at 32.
    const uint64_t end = uint64_t(object->attribOffset) + uint64_t(index + 1) * sizeof(CompactAttribDesc);
    if (end > _attribArea.size)
        return nullptr;
    return reinterpret_cast<const CompactAttribDesc*>(_data + _attribArea.begin + object->attribOffset) + index;
}

char* CompactLoader::getString(uint32_t offset) const
{
    if (!_data || offset >= _stringArea.size)
        return nullptr;
    return _data + _stringArea.begin + offset;
}

stExpCompactNode* CompactLoader::getNodes(uint32_t offset, uint32_t count) const
{
    if (!_data || uint64_t(offset) + uint64_t(count) * kNodeSize > _nodeArea.size)
        return nullptr;
    return reinterpret_cast<stExpCompactNode*>(_data + _nodeArea.begin + offset);
}

// Resolves everything the node methods will look up for this one record, without following its
// children.
bool CompactLoader::checkNode(const stExpCompactNode& node) const
{
    if (!getString(node.valueOffset))
        return false;
    if (node.objectIndex >= 0) {
        const CompactObjectDesc* object = getObjectDesc(node.objectIndex);
        if (!object || !getString(object->typeNameOffset))
            return false;
        if (node.attribIndex >= 0) {
            const CompactAttribDesc* attrib = getAttribDesc(object, node.attribIndex);
            if (!attrib || attrib->typeLetter < 'N' || attrib->typeLetter > 'N' + kCompactNumber ||
                !getString(attrib->nameOffset))
                return false;
        }
    } else if (node.attribIndex >= 0) {
        // A scalar element: a scalar type and a name in the pool.
        const int type = node.childCountOrType;
        // A scalar element typed as object or array would have no child range, since that field
        // holds its name, so such a type is refused.
        if (type == kCompactObject || type == kCompactArray || type > kCompactNumber ||
            !getString(node.childOffsetOrName))
            return false;
    }
    if (!node.isScalarElement() && node.getChildCount() > 0 && !node.getChildren(this))
        return false;
    return true;
}

bool CompactLoader::checkTree() const
{
    // Child offsets may point anywhere in the node area, backwards too, so
    // the walk is bounded twice: by depth, and by the number of records (a
    // tree visits each record once; more visits mean shared or cyclic
    // ranges).
    struct Pending {
        const stExpCompactNode* node;
        int depth;
    };
    // A node area of 160 bytes holds ten records, so an eleventh visit proves that some record was
    // reached twice.
    const uint64_t maxVisits = _nodeArea.size / kNodeSize;
    uint64_t visits = 0;
    // The list on the heap replaces recursion, so the nesting of a document does not use up the
    // call stack.
    std::vector<Pending> pending{{_root, 1}};
    while (!pending.empty()) {
        Pending at = pending.back();
        pending.pop_back();
        if (++visits > maxVisits) {
            cc::log("compact document: child ranges overlap or form a cycle");
            return false;
        }
        if (!checkNode(*at.node)) {
            cc::log("compact document: a node's index, child range or text lies outside its area");
            return false;
        }
        const int count = at.node->getChildCount();
        if (count == 0)
            continue;
        // The root is level 1, so a record at level 512 is accepted only without children.
        if (at.depth >= kMaxDepth) {
            cc::log("compact document: nested deeper than %d", kMaxDepth);
            return false;
        }
        // Every pending record is visited later: fail as soon as they
        // outnumber the records, which also bounds the list.
        if (visits + pending.size() + uint64_t(count) > maxVisits) {
            cc::log("compact document: child ranges overlap or form a cycle");
            return false;
        }
        const stExpCompactNode* children = at.node->getChildren(this);
        // Pushed from last to first, so that popping takes the children in document order.
        for (int i = count - 1; i >= 0; --i)
            pending.push_back({children + i, at.depth + 1});
    }
    return true;
}

} // namespace ccs
