#pragma once
// The process-wide registry of the UI animations read from UI files, filed
// by the last path component of the file name and looked up by name.

#include "2d/actions/ActionInstant.h"
#include "base/RapidJson.h"
#include "base/Ref.h"
#include "base/Vector.h"

#include <string>
#include <unordered_map>

namespace ccs {

class ActionObject;
class CompactLoader;
struct stExpCompactNode;

class ActionManagerEx : public cc::Ref {
public:
    static ActionManagerEx* getInstance();
    // releaseActions, then deletes the manager.
    static void destroyInstance();

    // Builds the animations of the "actionlist" of a JSON "animation" object
    // and files them under the file's key, replacing what it held.
    void initWithDictionary(const char* jsonName, const rapidjson::Value& dic, cc::Ref* root);
    // The same from the "animation" node of a compact document.
    void initWithBinary(const char* file, cc::Ref* root, CompactLoader* loader, stExpCompactNode* node);

    // The first animation of that name in the file, or null.
    ActionObject* getActionByName(const char* jsonName, const char* actionName);
    // getActionByName, then play; the animation or null.
    ActionObject* playActionByName(const char* jsonName, const char* actionName);
    ActionObject* playActionByName(const char* jsonName, const char* actionName, cc::CallFunc* func);
    // The animations filed under the file's key, in file order; null when
    // the key holds none.
    const cc::Vector<ActionObject*>* getActionsOfFile(const char* jsonName) const;
    // Stops every animation and forgets every file.
    void releaseActions();

    // The text after the last "/" (the whole name without one).
    static std::string fileKey(const std::string& fileName);

private:
    ActionManagerEx() = default;
    ~ActionManagerEx() override;

    std::unordered_map<std::string, cc::Vector<ActionObject*>> _actionDic;
};

} // namespace ccs
