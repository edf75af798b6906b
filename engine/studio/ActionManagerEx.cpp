/*
 * Keeps the loaded UI animations in one map, a list of them per file key, and finds, plays and
 * stops them by name. The two loaders build a whole list first and then move it into the map, so a
 * second load of a key replaces the first. Pointers handed out are borrowed from the map: they
 * hold only until the key is loaded again or releaseActions runs.
 */
#include "studio/ActionManagerEx.h"

#include "studio/ActionObject.h"
#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"

#include <cstring>

namespace ccs {

namespace {
ActionManagerEx* s_sharedActionManager = nullptr;
}

ActionManagerEx* ActionManagerEx::getInstance()
{
    if (!s_sharedActionManager)
        s_sharedActionManager = new ActionManagerEx();
    return s_sharedActionManager;
}

void ActionManagerEx::destroyInstance()
{
    if (!s_sharedActionManager)
        return;
    // Needed before the delete: the destructor only clears the map, and an ActionObject that dies
    // does not stop the actions of widgets still on stage.
    s_sharedActionManager->releaseActions();
    delete s_sharedActionManager;
    // A later getInstance then builds a fresh, empty manager.
    s_sharedActionManager = nullptr;
}

ActionManagerEx::~ActionManagerEx()
{
    _actionDic.clear();
}

std::string ActionManagerEx::fileKey(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    // "ui/menu/Main.json" gives "Main.json", and so does "hd/Main.json": files that differ only in
    // their directory share one entry.
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

void ActionManagerEx::initWithDictionary(const char* jsonName, const rapidjson::Value& dic, cc::Ref* root)
{
    DictionaryHelper* h = DictionaryHelper::getInstance();
    const std::string key = fileKey(jsonName ? jsonName : "");
    cc::Vector<ActionObject*> actions;
    const int count = h->getArrayCount_json(dic, "actionlist");
    for (int i = 0; i < count; ++i) {
        ActionObject* action = ActionObject::create();
        action->initWithDictionary(h->getSubDictionary_json(dic, "actionlist", i), root);
        actions.pushBack(action);
    }
    // The animations of an earlier load of the key go without being
    // stopped: the widgets of the earlier copy finish what they play.
    _actionDic[key] = std::move(actions);
}

void ActionManagerEx::initWithBinary(const char* file, cc::Ref* root, CompactLoader* loader, stExpCompactNode* node)
{
    const std::string key = fileKey(file ? file : "");
    cc::Vector<ActionObject*> actions;

    stExpCompactNode* children = node ? node->getChildren(loader) : nullptr;
    // The count is read only when there are children, so a null node or an empty one skips the
    // loop.
    const int childCount = children ? node->getChildCount() : 0;
    stExpCompactNode* list = nullptr;
    for (int i = 0; i < childCount && !list; ++i) {
        if (std::strcmp(children[i].getName(loader), "actionlist") == 0)
            list = &children[i];
    }
    stExpCompactNode* items = list ? list->getChildren(loader) : nullptr;
    const int itemCount = items ? list->getChildCount() : 0;
    for (int i = 0; i < itemCount; ++i) {
        ActionObject* action = ActionObject::create();
        action->initWithBinary(loader, &items[i], root);
        actions.pushBack(action);
    }
    // Reached without an "actionlist" too: the key then holds an empty list in place of its
    // earlier one.
    _actionDic[key] = std::move(actions);
}

ActionObject* ActionManagerEx::getActionByName(const char* jsonName, const char* actionName)
{
    if (!jsonName || !actionName)
        return nullptr;
    auto it = _actionDic.find(fileKey(jsonName));
    if (it == _actionDic.end())
        return nullptr;
    // Names may repeat within a file; the first in file order wins.
    for (ActionObject* action : it->second) {
        if (std::strcmp(actionName, action->getName()) == 0)
            return action;
    }
    return nullptr;
}

const cc::Vector<ActionObject*>* ActionManagerEx::getActionsOfFile(const char* jsonName) const
{
    if (!jsonName)
        return nullptr;
    auto it = _actionDic.find(fileKey(jsonName));
    return it == _actionDic.end() ? nullptr : &it->second;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName)
{
    ActionObject* action = getActionByName(jsonName, actionName);
    // An animation already running restarts, since play stops it first.
    if (action)
        action->play();
    return action;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName, cc::CallFunc* func)
{
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action)
        action->play(func);
    return action;
}

void ActionManagerEx::releaseActions()
{
    // The registry is emptied first; the animations are released after.
    auto files = std::move(_actionDic);
    // A moved-from map is valid but its content is unspecified; clearing makes it surely empty.
    _actionDic.clear();
    for (auto& entry : files) {
        for (ActionObject* action : entry.second)
            action->stop();
    }
}

} // namespace ccs
