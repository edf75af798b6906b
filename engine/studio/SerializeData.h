#pragma once
// What a scene component's serialize receives from the scene reader: either
// the component's object in a JSON scene document, or the first member node
// of the component's node in a compact binary scene document (member k is
// child k) together with the document that owns it. Exactly one of the two
// forms is set; the record is owned by the caller and only read.

#include "base/RapidJson.h"

namespace ccs {

class CompactLoader;
struct stExpCompactNode;

struct SerializeData {
    const rapidjson::Value* _rData = nullptr;
    stExpCompactNode* _compactNode = nullptr;
    CompactLoader* _compactLoader = nullptr;
};

} // namespace ccs

namespace ccs {

// Member k of a binary component given its first member, or null when the
// record lies outside the document's node area (a component with fewer
// members than the reader expects).
const stExpCompactNode* serializeMemberAt(const CompactLoader* loader, const stExpCompactNode* first, int k);
// The value text of member k; empty when the member is missing.
const char* serializeMemberText(const CompactLoader* loader, const stExpCompactNode* first, int k);

} // namespace ccs

#include <string>

namespace ccs {

// The head every scene component description shares: the class name, the
// name, and the file data (path, plist file, resource type).
struct SerializeHead {
    std::string className;
    std::string name;
    bool hasName = false;
    std::string path;
    bool hasPath = false;
    std::string plistFile;
    bool hasPlistFile = false;
    int resourceType = -1;
};

// Reads the head from a JSON object ("classname", "name", "fileData" with
// "path", "plistFile" and "resourceType") or from a binary node (members 1
// and 2 the class name and name; member `fileDataMember` lists the path, the
// plist file and the resource type). False without data, without a class
// name in JSON, or with an absent or null "fileData" in JSON. In the binary
// form every text is present (possibly empty).
bool readSerializeHead(const SerializeData* data, int fileDataMember, SerializeHead& head);

} // namespace ccs
