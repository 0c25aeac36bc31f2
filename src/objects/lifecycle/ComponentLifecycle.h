#pragma once
// The rules for changing what a game object is made of: which components may be added
// (uniqueness, conflicts, required components), which may be removed, and when an object
// may be destroyed (never twice, never while its game object is being activated, never
// immediately while immediate destruction is restricted). Also the component searches, the
// broadcast to every active game object, tag look-ups and the names used in messages.
//
// Every refusal is put into words; script-facing calls return the text for the caller to
// log. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "objects/gameobject/GameObject.h"

// One {class, script class} pair of the add and visit lists. Script classes are opaque here
// (the scripting layer owns them); native components carry null.
struct ComponentClassPair
{
    const RuntimeTypeInfo* type;
    const void* scriptClass;
};
typedef std::vector<ComponentClassPair> ComponentClassList;

// What the add rules ask of the scripting layer about script classes, which this library
// sees only as opaque pointers. The scripting layer installs it when it loads; without it
// no script class is known and script components cannot be added by class.
class ScriptComponentServices
{
public:
    virtual ~ScriptComponentServices() = default;
    // The script component class and script class of a script named "Class" or
    // "Name.Space.Class"; false when no script has that name.
    virtual bool FindScriptClassByName(const char* name, ComponentClassPair& out) = 0;
    // False with the refusal when the class's script asset cannot be added; a class without
    // a script asset passes.
    virtual bool CheckScriptOfClass(const void* scriptClass, std::string& error) = 0;
    virtual std::string GetScriptClassName(const void* scriptClass) = 0;
    // The class itself or the base that allows only one component of it per game object, or
    // null.
    virtual const void* GetDisallowMultipleClass(const void* scriptClass) = 0;
    virtual bool IsScriptClassDerivedFrom(const void* scriptClass, const void* base) = 0;
    // The script class of a component that runs a script, else null.
    virtual const void* GetScriptClassOfComponent(const Tolva::Component& component) = 0;
    // The classes the script class requires on its game object, as native classes or as
    // script component pairs; script classes without a script asset are left out.
    virtual void GetRequiredClassesOfScript(const void* scriptClass, ComponentClassList& out) = 0;
    // Gives a script component just added to its game object its script; this may run
    // script code that destroys the component.
    virtual void SetScriptOfAddedComponent(Tolva::Component& component, const void* scriptClass) = 0;
    // Whether a script component's destruction has begun (its OnDestroy may be running).
    virtual bool IsScriptComponentBeingDestroyed(const Tolva::Component& component) = 0;
};
void SetScriptComponentServices(ScriptComponentServices* services);
ScriptComponentServices* GetScriptComponentServices();

bool CanAddComponent(GameObject& go, const RuntimeTypeInfo* type, const void* scriptClass, ComponentClassList& addList,
                     ComponentClassList& visitList, std::string& error);
// Adds the class after the checks, with every missing requirement first; returns the
// requested component or null (the reason in `error`).
Tolva::Component* AddComponentWithRequirements(GameObject& go, const RuntimeTypeInfo* type, const void* scriptClass,
                                                std::string* error);
// A leading "TolvaEngine." is dropped; a name that is no native class names a script.
Tolva::Component* AddComponentByClassName(GameObject& go, const char* className, std::string* error);
void AddComponentsByName(GameObject& go, const std::vector<std::string>& classNames);
GameObject* CreateGameObjectWithComponents(const char* name, bool activate, const std::vector<std::string>& classNames);
// No checks: create, append, reset, post-reset step, awake.
Tolva::Component* AddComponentUnchecked(GameObject& go, const RuntimeTypeInfo* type);

bool CanRemoveComponent(Tolva::Component& component, std::string* error);

// Returns 1 when the object was destroyed (or already null), 0 when refused.
int DestroyObjectChecked(Object* object, bool skipDependencyCheck = false);
bool CheckDestructionAllowed(Object* object);
// Destruction through the delayed calls (mode 67: fixed and update passes, also at shutdown).
void DestroyObjectDelayed(Object* object, float delay);
// The callback DestroyObjectDelayed schedules (for cancelling and queries).
int DelayedDestroyCallback(Object* object, void* userData);

void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData& data);

Tolva::Component* FindComponentInParents(GameObject& go, const RuntimeTypeInfo* type);
void GetComponentsOfTypeInChildren(GameObject& go, bool includeInactive, const RuntimeTypeInfo* type,
                                   dynamic_array<Tolva::Component*>& out);

GameObject* FindGameObjectWithTag(uint16_t tag);
void FindGameObjectsWithTag(uint16_t tag, std::vector<GameObject*>& out);

std::string GetScriptObjectDisplayName(Object* object);
std::string GetHierarchyPath(Object* object);
std::string FormatSceneHierarchyPath(Object* object);
