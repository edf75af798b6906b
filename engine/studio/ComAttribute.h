#pragma once
// The attribute component of scene objects: a key/value store of plain
// values, optionally backed by a JSON document read from a file named in the
// scene file. Look-ups try the stored values first, then the document's
// members, then the caller's default.

#include "2d/Component.h"
#include "base/RapidJson.h"
#include "base/Value.h"
#include "studio/SerializeData.h"

#include <string>

namespace ccs {

class ComAttribute : public cc::Component {
public:
    ComAttribute();
    ~ComAttribute() override;

    // A new component named "CCComAttribute", empty, autoreleased.
    static ComAttribute* create();
    // The object factory's maker, registered under "ComAttribute".
    static cc::Ref* createInstance();

    bool init() override;
    // Reads a scene component description (a SerializeData*): resource type
    // 0 and a "path" whose JSON file parses.
    bool serialize(void* r) override;

    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);

    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    // From the document only JSON true counts as true.
    bool getBool(const std::string& key, bool def = false) const;
    std::string getString(const std::string& key, const std::string& def = "") const;

    // Reads the file as text and parses it into the document, replacing it;
    // false (the document then holds no value) when it does not parse.
    bool parse(const std::string& jsonFile);

    // The stored values (not the document's).
    const cc::ValueMap& getDict() const { return _dict; }

private:
    // The document member `key`, or null when there is no parsed object or
    // no such member.
    const rapidjson::Value* documentMember(const std::string& key) const;

    cc::ValueMap _dict;
    rapidjson::Document _doc;
    bool _docParsed = false;
};

} // namespace ccs
