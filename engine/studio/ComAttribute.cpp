/*
 * Stores typed values under string keys and answers look-ups from two layers: the dictionary
 * filled by the setters, then the members of a JSON document. serialize checks a scene description
 * and hands its file to parse, which replaces the document and records whether it can be used. The
 * dictionary is not touched by parsing, so a value set earlier still hides a document member with
 * the same key.
 */
#include "studio/ComAttribute.h"

#include "studio/DictionaryHelper.h"

#include "platform/FileUtils.h"

#include <new>

namespace ccs {

ComAttribute::ComAttribute()
{
    _name = "CCComAttribute";
}

ComAttribute::~ComAttribute() = default;

ComAttribute* ComAttribute::create()
{
    auto* attribute = new (std::nothrow) ComAttribute();
    if (attribute && attribute->init()) {
        attribute->autorelease();
        return attribute;
    }
    delete attribute;
    return nullptr;
}

cc::Ref* ComAttribute::createInstance()
{
    return create();
}

bool ComAttribute::init()
{
    return true;
}

void ComAttribute::setInt(const std::string& key, int value)
{
    _dict[key] = cc::Value(value);
}

void ComAttribute::setFloat(const std::string& key, float value)
{
    _dict[key] = cc::Value(value);
}

void ComAttribute::setBool(const std::string& key, bool value)
{
    _dict[key] = cc::Value(value);
}

void ComAttribute::setString(const std::string& key, const std::string& value)
{
    _dict[key] = cc::Value(value);
}

const rapidjson::Value* ComAttribute::documentMember(const std::string& key) const
{
    // FindMember requires an object, so a file that parses to an array or a bare number must be
    // stopped here; its look-ups then end at the caller's default.
    if (!_docParsed || !_doc.IsObject())
        return nullptr;
    auto it = _doc.FindMember(key.c_str());
    return it != _doc.MemberEnd() ? &it->value : nullptr;
}

int ComAttribute::getInt(const std::string& key, int def) const
{
    auto it = _dict.find(key);
    if (it != _dict.end())
        return it->second.asInt();
    // The member is looked up first only to learn that it exists; the helper then does the
    // conversion and gets the default as well.
    if (documentMember(key))
        return DictionaryHelper::getInstance()->getIntValue_json(_doc, key.c_str(), def);
    return def;
}

float ComAttribute::getFloat(const std::string& key, float def) const
{
    auto it = _dict.find(key);
    if (it != _dict.end())
        return it->second.asFloat();
    if (documentMember(key))
        return DictionaryHelper::getInstance()->getFloatValue_json(_doc, key.c_str(), def);
    return def;
}

bool ComAttribute::getBool(const std::string& key, bool def) const
{
    auto it = _dict.find(key);
    if (it != _dict.end())
        return it->second.asBool();
    // A member that exists decides the result even when it is not a boolean: with a member of 1
    // and a default of true the answer is false, not the default.
    if (const rapidjson::Value* member = documentMember(key))
        return member->IsTrue();
    return def;
}

std::string ComAttribute::getString(const std::string& key, const std::string& def) const
{
    auto it = _dict.find(key);
    if (it != _dict.end())
        return it->second.asString();
    const rapidjson::Value* member = documentMember(key);
    // A member of another type falls through to the default. Passing the length keeps text that
    // contains a zero character whole.
    if (member && member->IsString())
        return std::string(member->GetString(), member->GetStringLength());
    return def;
}

bool ComAttribute::parse(const std::string& jsonFile)
{
    std::string content = cc::FileUtils::getInstance()->getStringFromFile(jsonFile);
    // Parsed without recursion and with a nesting limit; a failure leaves a
    // null document.
    _docParsed = cc::parseJsonDocument(_doc, content);
    return _docParsed;
}

// The description names a JSON file (resource type 0) whose members back the
// look-ups; the component takes the description's name, or its class name.
bool ComAttribute::serialize(void* r)
{
    SerializeHead head;
    if (!readSerializeHead(static_cast<SerializeData*>(r), 3, head))
        return false;
    if (!head.hasPath)
        return false;
    // The name is set before the resource type is checked, so a description refused below has
    // already renamed the component.
    setName(head.hasName ? head.name : head.className);
    if (head.resourceType != 0)
        return false;
    return parse(cc::FileUtils::getInstance()->fullPathForFilename(head.path));
}

} // namespace ccs
