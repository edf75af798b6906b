/*
 * Looks up a group's properties and objects by name, returning copies, so edits to a result do not
 * reach the group.
 */
#include "2d/tilemaps/TMXObjectGroup.h"

namespace cc {

Value TMXObjectGroup::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const
{
    for (const Value& v : _objects) {
        // Only a map can be searched for a name, so entries of other types are passed over before
        // asValueMap.
        if (v.getType() != Value::Type::MAP)
            continue;
        const ValueMap& object = v.asValueMap();
        auto it = object.find("name");
        if (it != object.end() && it->second.asString() == objectName)
            return object;
    }
    return ValueMap();
}

std::string TMXObjectGroup::getDescription() const
{
    return "<TMXObjectGroup | name = " + _groupName + ", objects = " + std::to_string(_objects.size()) + ">";
}

} // namespace cc
