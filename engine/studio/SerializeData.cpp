/*
 * Gives scene components one way to read their description, whichever form the scene file had. The
 * member helpers reach a compact member by its index and go through the loader's range check
 * instead of plain pointer arithmetic. readSerializeHead builds on them for compact data and on
 * the JSON accessors otherwise, and fills the same record from both.
 */
#include "studio/SerializeData.h"

#include "studio/CompactLoader.h"

#include <cstdint>

namespace ccs {

const stExpCompactNode* serializeMemberAt(const CompactLoader* loader, const stExpCompactNode* first, int k)
{
    if (!loader || !first || k < 0)
        return nullptr;
    const CompactFileHeader* header = loader->getHeader();
    if (!header || !loader->getDataArea())
        return nullptr;
    const char* nodeArea = loader->getDataArea() + header->nodeAreaOffset;
    const char* at = reinterpret_cast<const char*>(first);
    if (at < nodeArea)
        return nullptr;
    // The loader addresses nodes by their byte offset in the node area, so the pointer is turned
    // back into one. It is held in 64 bits and tested before the cast, since a larger offset would
    // be cut to 32 bits and point at a wrong node.
    uint64_t offset = uint64_t(at - nodeArea);
    if (offset > UINT32_MAX)
        return nullptr;
    // Asks for the whole run from the first member through member k, so k = 4 requests 5 nodes,
    // and the result is indexed only if the loader granted them all.
    const stExpCompactNode* run = loader->getNodes(uint32_t(offset), uint32_t(k + 1));
    return run ? run + k : nullptr;
}

const char* serializeMemberText(const CompactLoader* loader, const stExpCompactNode* first, int k)
{
    const stExpCompactNode* member = serializeMemberAt(loader, first, k);
    return member ? member->getValue(loader) : "";
}

} // namespace ccs

#include "studio/DictionaryHelper.h"

#include <cstdlib>

namespace ccs {

// The JSON form wins if both are set. On a false result the head may already hold the class name
// and name, so callers should not use it then.
bool readSerializeHead(const SerializeData* data, int fileDataMember, SerializeHead& head)
{
    if (!data)
        return false;
    if (data->_rData) {
        DictionaryHelper* dic = DictionaryHelper::getInstance();
        const rapidjson::Value& object = *data->_rData;
        const char* classText = dic->getStringValue_json(object, "classname");
        if (!classText)
            return false;
        head.className = classText;
        // In JSON an absent text leaves its flag false, which lets a component tell "not given"
        // from "given but empty".
        if (const char* nameText = dic->getStringValue_json(object, "name")) {
            head.name = nameText;
            head.hasName = true;
        }
        if (!dic->checkObjectExist_json(object, "fileData"))
            return false;
        const rapidjson::Value& fileData = dic->getSubDictionary_json(object, "fileData");
        if (fileData.IsNull())
            return false;
        if (const char* path = dic->getStringValue_json(fileData, "path")) {
            head.path = path;
            head.hasPath = true;
        }
        if (const char* plist = dic->getStringValue_json(fileData, "plistFile")) {
            head.plistFile = plist;
            head.hasPlistFile = true;
        }
        head.resourceType = dic->getIntValue_json(fileData, "resourceType", -1);
        return true;
    }
    if (data->_compactNode && data->_compactLoader) {
        const CompactLoader* loader = data->_compactLoader;
        const stExpCompactNode* first = data->_compactNode;
        head.className = serializeMemberText(loader, first, 1);
        head.name = serializeMemberText(loader, first, 2);
        head.hasName = true;
        const stExpCompactNode* fileData = serializeMemberAt(loader, first, fileDataMember);
        // Each item is read only if the count reaches it: with two items, the path and the plist
        // file are taken and the third is treated as missing.
        const stExpCompactNode* items = fileData ? fileData->getChildren(loader) : nullptr;
        int count = items ? fileData->getChildCount() : 0;
        head.path = count > 0 ? items[0].getValue(loader) : "";
        head.hasPath = true;
        head.plistFile = count > 1 ? items[1].getValue(loader) : "";
        head.hasPlistFile = true;
        head.resourceType = std::atoi(count > 2 ? items[2].getValue(loader) : "");
        return true;
    }
    return false;
}

} // namespace ccs
