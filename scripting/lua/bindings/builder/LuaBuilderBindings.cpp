// Rows of cc.CCBAnimationManager and cc.CCBReader.

#include "lua/bindings/builder/LuaBuilderModule.h"
#include "lua/bindings/builder/LuaBuilderTypes.h"

#include "lua/LuaBinderRecords.h"
#include "lua/bindings/cc/LuaCoreActionRows.h"

#include "builder/CCBAnimationManager.h"
#include "builder/CCBReader.h"
#include "builder/CCBSequence.h"
#include "builder/CCBSequenceProperty.h"

#include <new>

namespace cc {

using namespace lua;
using ccb::CCBAnimationManager;
using ccb::CCBReader;

namespace {

// The sequence, property, library, assigner, resolver and listener
// parameters have no Lua class: only nil reaches them.
using NoSequence = NilOnly<ccb::CCBSequence>;
using NoProperty = NilOnly<ccb::CCBSequenceProperty>;
using NoLibrary = NilOnly<ccb::NodeLoaderLibrary>;
using NoAssigner = NilOnly<ccb::CCBMemberVariableAssigner>;
using NoResolver = NilOnly<ccb::CCBSelectorResolver>;
using NoListener = NilOnly<ccb::NodeLoaderListener>;

// ---- cc.CCBAnimationManager ----

// A channel that is not there yields no action.
Sequence *managerActionForSoundChannel(CCBAnimationManager *, NoProperty) {
  // The parameter type lets only nil through, so there is no channel to build from and the manager
  // is never asked.
  return nullptr;
}
// Answers like the sound channel: a script can call it with nil and gets a null sequence, with no
// change to the manager.
Sequence *managerActionForCallbackChannel(CCBAnimationManager *, NoProperty) {
  return nullptr;
}

// The value is taken by value, so the manager is handed a Value made for this call and not one
// that a script still holds.
void managerSetBaseValue(CCBAnimationManager *self, Value value, Node *node,
                         const std::string &name) {
  self->setBaseValue(value, node, name);
}
// Serves objects derived from Ref, where setBaseValue takes plain values; object, node and name
// are passed on in the order the script gave them.
void managerSetObject(CCBAnimationManager *self, Ref *object, Node *node,
                      const std::string &name) {
  self->setObject(object, node, name);
}
// Opt lets a script pass nil for the node, which then reaches the manager as a null pointer.
Size managerGetContainerSize(CCBAnimationManager *self, Opt<Node *> node) {
  return self->getContainerSize(node);
}
// Returns a reference to the vector the manager hands out, so no copy is made on the C++ side. The
// elements have a Lua type name but no Lua class, so a script finds no methods of their own on
// them.
Vector<ccb::CCBSequence *> &managerGetSequences(CCBAnimationManager *self) {
  return self->getSequences();
}
// The vector is a parameter by value: it keeps its own references to the sequences until the call
// ends, so they stay alive while the manager replaces its list.
void managerSetSequences(CCBAnimationManager *self,
                         Vector<ccb::CCBSequence *> sequences) {
  self->setSequences(sequences);
}
// The row publishes this under the manager's full method name. The tween is a duration as a float
// and comes after the sequence name.
void managerRunNamedTween(CCBAnimationManager *self, const char *name,
                          float tween) {
  self->runAnimationsForSequenceNamedTweenDuration(name, tween);
}
// Same as the named form, but the sequence is chosen by its integer id; a script can get that id
// from getSequenceId.
void managerRunIdTween(CCBAnimationManager *self, int id, float tween) {
  self->runAnimationsForSequenceIdTweenDuration(id, tween);
}

// The string in each row is the name scripts call. M binds a member function directly, while F
// binds one of the free functions above, which take the manager as their first parameter. Changing
// a wrapper's parameter types therefore changes what a script may pass. The two channel rows stay
// callable although their wrappers never touch the manager.
const MethodRow kManagerRows[] = {
    constructorRow<CCBAnimationManager>(
        "cc.CCBAnimationManager:CCBAnimationManager",
        "lua_cc_ccb_CCBAnimationManager_constructor"),
    row<SINGLE>("moveAnimationsFromNode",
                M<&CCBAnimationManager::moveAnimationsFromNode>{}),
    row<SINGLE>("setAutoPlaySequenceId",
                M<&CCBAnimationManager::setAutoPlaySequenceId>{}),
    row<SINGLE>("getDocumentCallbackNames",
                M<&CCBAnimationManager::getDocumentCallbackNames>{}),
    row<SINGLE>("actionForSoundChannel", F<managerActionForSoundChannel>{}),
    row<SINGLE>("setBaseValue", F<managerSetBaseValue>{}),
    row<SINGLE>("getDocumentOutletNodes",
                M<&CCBAnimationManager::getDocumentOutletNodes>{}),
    row<SINGLE>("getLastCompletedSequenceName",
                M<&CCBAnimationManager::getLastCompletedSequenceName>{}),
    row<SINGLE>("setRootNode", M<&CCBAnimationManager::setRootNode>{}),
    row<SINGLE>("runAnimationsForSequenceNamedTweenDuration",
                F<managerRunNamedTween>{}),
    row<SINGLE>("addDocumentOutletName",
                M<&CCBAnimationManager::addDocumentOutletName>{}),
    row<SINGLE>("getSequences", F<managerGetSequences>{}),
    row<SINGLE>("getRootContainerSize",
                M<&CCBAnimationManager::getRootContainerSize>{}),
    row<SINGLE>("setDocumentControllerName",
                M<&CCBAnimationManager::setDocumentControllerName>{}),
    row<SINGLE>("setObject", F<managerSetObject>{}),
    row<SINGLE>("getContainerSize", F<managerGetContainerSize>{}),
    row<SINGLE>("actionForCallbackChannel",
                F<managerActionForCallbackChannel>{}),
    row<SINGLE>("getDocumentOutletNames",
                M<&CCBAnimationManager::getDocumentOutletNames>{}),
    row<SINGLE>("addDocumentCallbackControlEvents",
                M<&CCBAnimationManager::addDocumentCallbackControlEvents>{}),
    row<SINGLE>("init", M<&CCBAnimationManager::init>{}),
    row<SINGLE>("getKeyframeCallbacks",
                M<&CCBAnimationManager::getKeyframeCallbacks>{}),
    row<SINGLE>("getDocumentCallbackControlEvents",
                M<&CCBAnimationManager::getDocumentCallbackControlEvents>{}),
    row<SINGLE>("setRootContainerSize",
                M<&CCBAnimationManager::setRootContainerSize>{}),
    row<SINGLE>("runAnimationsForSequenceIdTweenDuration",
                F<managerRunIdTween>{}),
    row<SINGLE>("getRunningSequenceName",
                M<&CCBAnimationManager::getRunningSequenceName>{}),
    row<SINGLE>("getAutoPlaySequenceId",
                M<&CCBAnimationManager::getAutoPlaySequenceId>{}),
    row<SINGLE>("addDocumentCallbackName",
                M<&CCBAnimationManager::addDocumentCallbackName>{}),
    row<SINGLE>("getRootNode", M<&CCBAnimationManager::getRootNode>{}),
    row<SINGLE>("addDocumentOutletNode",
                M<&CCBAnimationManager::addDocumentOutletNode>{}),
    row<SINGLE>("getSequenceDuration",
                M<&CCBAnimationManager::getSequenceDuration>{}),
    row<SINGLE>("addDocumentCallbackNode",
                M<&CCBAnimationManager::addDocumentCallbackNode>{}),
    row<SINGLE>("runAnimationsForSequenceNamed",
                M<&CCBAnimationManager::runAnimationsForSequenceNamed>{}),
    row<SINGLE>("getSequenceId", M<&CCBAnimationManager::getSequenceId>{}),
    row<SINGLE>("getDocumentCallbackNodes",
                M<&CCBAnimationManager::getDocumentCallbackNodes>{}),
    row<SINGLE>("setSequences", F<managerSetSequences>{}),
    row<SINGLE>("debug", M<&CCBAnimationManager::debug>{}),
    row<SINGLE>("getDocumentControllerName",
                M<&CCBAnimationManager::getDocumentControllerName>{}),
};

// ---- cc.CCBReader ----

CCBReader *adopt(CCBReader *reader) {
  // The callers allocate with nothrow new, which gives null when memory runs out, so the pointer
  // is tested before autorelease is called on it.
  if (reader)
    reader->autorelease();
  // The autorelease pool now owns the first reference. Callers must not delete or release the
  // reader, and whoever wants to keep it has to retain it.
  return reader;
}
// A fresh reader starts with one reference, which adopt gives to the pool. The other constructors
// here end in adopt as well, so each of them returns either null or an autoreleased reader.
CCBReader *readerNew() { return adopt(new (std::nothrow) CCBReader()); }
// A copy of no reader is no reader.
CCBReader *readerCopy(Opt<CCBReader *> other) {
  // The test comes first so that the copying constructor never receives a null reader. A null
  // result therefore means either that nil was passed or that the allocation failed.
  return other ? adopt(new (std::nothrow) CCBReader(other)) : nullptr;
}
// Serves a call with one nil. The nil argument carries nothing, so the parameter has no name and
// the reader is made on a null library.
CCBReader *readerOn(NoLibrary) {
  // The cast selects the constructor that takes a library. A bare nullptr would also match the one
  // that takes another reader, and the call would be ambiguous.
  return adopt(new (std::nothrow)
                   CCBReader(static_cast<ccb::NodeLoaderLibrary *>(nullptr)));
}
// The further arguments can only be nil, so they are dropped and the one-argument form does the
// work; the empty braces build its nil parameter.
CCBReader *readerOn2(NoLibrary, NoAssigner) { return readerOn({}); }
CCBReader *readerOn3(NoLibrary, NoAssigner, NoResolver) { return readerOn({}); }
// The longest form: calling it with four nils gives the same kind of reader as calling it with
// one.
CCBReader *readerOn4(NoLibrary, NoAssigner, NoResolver, NoListener) {
  return readerOn({});
}

// No sequence takes the keyframes: nothing is read.
bool readerReadSoundKeyframes(CCBReader *, NoSequence) { return false; }
// Like the sound form, it returns false without touching the reader, so a call from a script
// changes no state.
bool readerReadCallbackKeyframes(CCBReader *, NoSequence) { return false; }

// The list is returned by value, so what the script receives is a snapshot: names added to the
// reader later do not appear in it.
ValueVector readerGetOwnerCallbackNames(CCBReader *self) {
  return self->getOwnerCallbackNames();
}
// Also a copy, for the same reason as the callback names; call it again after the reader has read
// another document.
ValueVector readerGetOwnerOutletNames(CCBReader *self) {
  return self->getOwnerOutletNames();
}
void readerSetCCBRootPath(CCBReader *self, const char *path) {
  self->setCCBRootPath(path);
}

// The new row holds six candidates. No argument means readerNew, a reader means readerCopy, and
// nils fit the forms of matching length; a single nil fits both readerCopy and readerOn. Scripts
// call setActionManager and getActionManager, while the bound members and the texts given to named
// say AnimationManager, so a search for one name misses the other. setResolutionScale is bound
// with S, as the static creators are, because it needs no reader.
const MethodRow kReaderRows[] = {
    row<OVERLOADED, 0>("new", Ctor<readerNew>{}, Ctor<readerCopy>{},
                       Ctor<readerOn>{}, Ctor<readerOn2>{}, Ctor<readerOn3>{},
                       Ctor<readerOn4>{})
        .named("cc.CCBReader:CCBReader", "lua_cc_ccb_CCBReader_constructor"),
    row<SINGLE>("addOwnerOutletName", M<&CCBReader::addOwnerOutletName>{}),
    row<SINGLE>("getOwnerCallbackNames", F<readerGetOwnerCallbackNames>{}),
    row<SINGLE>("addDocumentCallbackControlEvents",
                M<&CCBReader::addDocumentCallbackControlEvents>{}),
    row<SINGLE>("setCCBRootPath", F<readerSetCCBRootPath>{}),
    row<SINGLE>("addOwnerOutletNode", M<&CCBReader::addOwnerOutletNode>{}),
    row<SINGLE>("getOwnerCallbackNodes",
                M<&CCBReader::getOwnerCallbackNodes>{}),
    row<SINGLE>("readSoundKeyframesForSeq", F<readerReadSoundKeyframes>{}),
    row<SINGLE>("getCCBRootPath", M<&CCBReader::getCCBRootPath>{}),
    row<SINGLE>("getOwnerCallbackControlEvents",
                M<&CCBReader::getOwnerCallbackControlEvents>{}),
    row<SINGLE>("getOwnerOutletNodes", M<&CCBReader::getOwnerOutletNodes>{}),
    row<SINGLE>("readUTF8", M<&CCBReader::readUTF8>{}),
    row<SINGLE>("addOwnerCallbackControlEvents",
                M<&CCBReader::addOwnerCallbackControlEvents>{}),
    row<SINGLE>("getOwnerOutletNames", F<readerGetOwnerOutletNames>{}),
    row<SINGLE>("setActionManager", M<&CCBReader::setAnimationManager>{})
        .named("cc.CCBReader:setAnimationManager",
               "lua_cc_ccb_CCBReader_setAnimationManager"),
    row<SINGLE>("readCallbackKeyframesForSeq",
                F<readerReadCallbackKeyframes>{}),
    row<SINGLE>("getAnimationManagersForNodes",
                M<&CCBReader::getAnimationManagersForNodes>{}),
    row<SINGLE>("getNodesWithAnimationManagers",
                M<&CCBReader::getNodesWithAnimationManagers>{}),
    row<SINGLE>("getActionManager", M<&CCBReader::getAnimationManager>{})
        .named("cc.CCBReader:getAnimationManager",
               "lua_cc_ccb_CCBReader_getAnimationManager"),
    row<SINGLE>("setResolutionScale", S<&CCBReader::setResolutionScale>{}),
};

} // namespace

// Both classes name cc.Ref as their parent, so neither inherits the other's methods. The list is
// built anew on each call from the constant row tables above.
std::vector<ClassDecl> builderClassDecls() {
  return {
      declareClass<CCBAnimationManager>("cc.Ref", kManagerRows).withWord("ccb"),
      declareClass<CCBReader>("cc.Ref", kReaderRows).withWord("ccb")};
}

// Has to run before registerBuilderManualBindings, which adds load and
// setCallFuncForLuaCallbackNamed only to classes that are already registered in the state.
int registerBuilderBindings(lua_State *L) {
  registerModule(L, "cc", builderClassDecls(),
                 {"cc.CCBAnimationManager", "cc.CCBReader"});
  // The result is the same on every call and tells nothing about the registration;
  // registerLuaBuilderModule ignores it.
  return 1;
}

} // namespace cc
