#pragma once
// Component queries by managed type: the first component of a type or all of them, in a game
// object alone, with its children or with its parents, counting inactive objects or not,
// into a new array or into a list the script owns. The searched type may be a native engine
// class, a script class or an interface; each matches differently (ComponentQueryKind).
//
// Main thread only, like all game-object access.
#include <cstdint>
#include <vector>

#include "scripting/runtime/ScriptingTypes.h"

class GameObject;
namespace Tolva
{
class Component;
}

// One query, built by the calling binding on its stack.
struct ComponentQuery
{
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr type = nullptr;       // a System.Type; must not be null
    ScriptingObjectPtr resultList = nullptr; // a class-library List<T> to fill, or null
    uint8_t recursive = 0;                   // search beyond the start object
    uint8_t firstOnly = 0;
    uint8_t includeInactive = 0;
    int32_t searchParents = 0;               // 0 the object and its descendants, 1 it and its ancestors
    uint8_t typedResultArray = 0;            // a new array has the searched class as element class
};

enum ComponentQueryKind : int32_t
{
    kComponentQueryNative = 0,    // the class has a native type: its descendant range matches
    kComponentQueryScript = 1,    // a script class: script components of it or a derived class
    kComponentQueryInterface = 2, // the component's class implements it
};

struct ComponentQueryType
{
    ComponentQueryKind kind = kComponentQueryNative;
    ScriptingClassPtr klass = nullptr;
    const RuntimeTypeInfo* nativeType = nullptr;
};

// A null type raises ArgumentException "Type cannot be null." into the calling script.
// First-only: the wrapper found or null; without a list: a new array of the wrappers; with a
// list: null (the list holds the results).
ScriptingObjectPtr FindComponentsForScripting(const ComponentQuery& query);
// GetComponent: the first-only, self-only, typed query, with a direct walk for native types.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr type);
void ResolveComponentQueryType(ScriptingObjectPtr type, ComponentQueryType& out);

// The collectors: (game object, include inactive, query type, output) → whether something
// was found. The first-match members stop at the first match.
typedef std::vector<Tolva::Component*> ComponentMatches;
bool FindFirstComponentInObject(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type,
                                Tolva::Component*& out);
bool FindFirstComponentInObjectAndParents(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type,
                                          Tolva::Component*& out);
bool FindFirstComponentInObjectAndChildren(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type,
                                           Tolva::Component*& out);
bool FindAllComponentsInObject(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type,
                               ComponentMatches& out);
bool FindAllComponentsInObjectAndParents(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type,
                                         ComponentMatches& out);
bool FindAllComponentsInObjectAndChildren(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type,
                                          ComponentMatches& out);
