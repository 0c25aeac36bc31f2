/*
 * Adds components to game objects, removes them, destroys objects and searches the hierarchy.
 * Adding has two stages: CanAddComponent plans without touching the game object, filling a list in
 * which requirements stand before whatever needs them, and AddOneComponent then creates and wakes
 * each entry in that order. Destroying goes through DestroyObjectChecked, which takes a component
 * away on its own but deactivates, notifies, detaches and batch-deletes a GameObject with its
 * whole subtree. Script classes are reached through one shared services pointer; while it is null,
 * only native components can be handled. Callbacks can destroy objects between steps, so instance
 * IDs are kept and checked again before the objects are used further.
 */
#include "objects/lifecycle/ComponentLifecycle.h"

#include <cstring>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "objects/base/ContextLog.h"
#include "objects/base/PersistentManagerServices.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/lifecycle/BatchDelete.h"
#include "objects/lifecycle/ComponentRequirements.h"
#include "objects/transform/Transform.h"
#include "objects/type/TypeManager.h"

using Tolva::Component;

namespace
{
const char kMultipleDestroy[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectActivating[] = "Cannot destroy GameObject while it is being activated or deactivated.";

bool HasComponentOf(const GameObject& go, const RuntimeTypeInfo* type) { return go.QueryComponentByType(type) != nullptr; }

// Conflict lists name base classes: a present class conflicts when it derives from one.
const RuntimeTypeInfo* FindConflict(const std::vector<const RuntimeTypeInfo*>& conflicts, const RuntimeTypeInfo* present)
{
    // The test runs from the present class up to the listed one. If the list names class A and B
    // derives from A, a present B is a conflict, but a present A is none when the list names only
    // B.
    for (const RuntimeTypeInfo* c : conflicts)
        if (present->IsDerivedFrom(c))
            return c;
    return nullptr;
}
}

// ---------------------------------------------------------------------------------------
// Adding.
namespace
{
// Borrowed, not owned: SetScriptComponentServices stores the pointer as given and nothing here
// deletes it. While it is null, ScriptClassOf reports every component as native and CanAddScript
// refuses every script class.
ScriptComponentServices* gScriptServices = nullptr;
// The class ID of the scripting layer's script behaviour, which registers above this library.
constexpr int32_t kScriptBehaviourClassID = 114;

// The script class a component runs, null for a native component (or without the services).
const void* ScriptClassOf(const Component& component)
{
    return gScriptServices != nullptr ? gScriptServices->GetScriptClassOfComponent(component) : nullptr;
}

// The script class of the first script component of the type that runs the class or one
// derived from it.
const void* FindScriptComponentOf(const GameObject& go, const RuntimeTypeInfo* type, const void* scriptClass)
{
    const Component* found = go.QueryComponentByTypeOrScriptClass(type, scriptClass);
    return found != nullptr ? ScriptClassOf(*found) : nullptr;
}

} // namespace

// Finds the first component of the type and, when a script class is given, only one that runs that
// class or a class derived from it.
Tolva::Component* GameObject::QueryComponentByTypeOrScriptClass(const RuntimeTypeInfo* type, const void* scriptClass) const
{
    // All script components share one engine type, so asking for that type without naming a script
    // class is ambiguous and finds nothing. Other types fall back to the plain type lookup.
    if (scriptClass == nullptr)
        return type->persistentTypeID == kScriptBehaviourClassID ? nullptr : QueryComponentByType(type);
    if (gScriptServices == nullptr)
        return nullptr;
    for (const ComponentPair& p : m_Component)
    {
        // The container can hold entries whose component is null. The type index stored in the
        // pair lets most mismatches be skipped before the scripting layer is asked.
        if (p.component == nullptr || !type->ContainsIndex(p.typeIndex))
            continue;
        const void* present = gScriptServices->GetScriptClassOfComponent(*p.component);
        if (present != nullptr && gScriptServices->IsScriptClassDerivedFrom(present, scriptClass))
            return p.component;
    }
    return nullptr;
}

namespace
{
// A requirement is met by a present component of the class (or a derived one) or by a class
// already considered; otherwise it must itself be addable, and is added first.
bool CanAddRequirement(GameObject& go, const ComponentClassPair& required, ComponentClassList& addList,
                       ComponentClassList& visitList, std::string& error)
{
    // A required script class is compared by script class throughout. Comparing engine types would
    // let one script component satisfy the requirement for a different script.
    if (required.scriptClass != nullptr)
    {
        if (FindScriptComponentOf(go, required.type, required.scriptClass) != nullptr)
            return true;
        // The services can be used unchecked here: pairs with a script class come only from
        // GetRequiredClassesOfScript, which CanAddScript calls after testing the pointer.
        for (const ComponentClassPair& v : visitList)
            if (v.scriptClass != nullptr && gScriptServices->IsScriptClassDerivedFrom(v.scriptClass, required.scriptClass))
                return true;
        return CanAddComponent(go, required.type, required.scriptClass, addList, visitList, error);
    }
    const RuntimeTypeInfo* r = required.type;
    if (HasComponentOf(go, r))
        return true;
    // Looking at the visited classes ends cycles. If A requires B and B requires A, adding A
    // visits A, then B; B's need for A is met by the list, and the add list becomes B, A.
    for (const ComponentClassPair& v : visitList)
        if (v.type->IsDerivedFrom(r))
            return true;
    // An abstract class cannot be created on the caller's behalf, as several concrete ones might
    // do. The request fails and the text offers the candidates, joined as 'X' or 'Y', so that one
    // can be added by hand first.
    if (r->isAbstract)
    {
        std::vector<const RuntimeTypeInfo*> derived;
        FindAllDerivedTypes(r, derived, true);
        std::string names;
        for (const RuntimeTypeInfo* d : derived)
        {
            if (!names.empty())
                names += " or ";
            names += FormatToString("'%s'", d->className);
        }
        error = FormatToString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                               names.c_str(), go.GetName());
        return false;
    }
    return CanAddComponent(go, r, nullptr, addList, visitList, error);
}

// The rules only a script component has: a usable script, at most one component of a class
// that allows one per game object, and the classes its script requires.
bool CanAddScript(GameObject& go, const RuntimeTypeInfo* type, const void* scriptClass, ComponentClassList& addList,
                  ComponentClassList& visitList, std::string& error)
{
    if (gScriptServices == nullptr)
    {
        error = "Can't add script behaviour because the script couldn't be found.";
        return false;
    }
    if (!gScriptServices->CheckScriptOfClass(scriptClass, error))
        return false;
    // The class that sets the one-per-object rule may be a base of the one being added, so the
    // search uses that class. Example: Base carries the rule, and First and Second derive from it.
    // With a First present, adding Second fails, and the longer text names Base as the class that
    // may appear once. If Base itself is present, the shorter text is enough.
    const void* single = gScriptServices->GetDisallowMultipleClass(scriptClass);
    if (const void* present = single != nullptr ? FindScriptComponentOf(go, type, single) : nullptr)
    {
        const std::string name = gScriptServices->GetScriptClassName(scriptClass);
        const std::string presentName = gScriptServices->GetScriptClassName(present);
        if (present == single)
            error = FormatToString("Can't add '%s' to %s because a '%s' is already added to the game object!", name.c_str(),
                                   go.GetName(), presentName.c_str());
        else
            error = FormatToString("Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject "
                                   "can only contain one '%s' component.",
                                   name.c_str(), go.GetName(), presentName.c_str(),
                                   gScriptServices->GetScriptClassName(single).c_str());
        return false;
    }
    // The script's requirements go through the same two lists as the engine's, so they too land in
    // the add list ahead of the script component that needs them.
    ComponentClassList required;
    gScriptServices->GetRequiredClassesOfScript(scriptClass, required);
    for (const ComponentClassPair& r : required)
        if (!CanAddRequirement(go, r, addList, visitList, error))
            return false;
    return true;
}
} // namespace

void SetScriptComponentServices(ScriptComponentServices* services) { gScriptServices = services; }
ScriptComponentServices* GetScriptComponentServices() { return gScriptServices; }

// Decides whether the pair can be added and plans the additions, calling itself through
// CanAddRequirement for each unmet requirement. On true, addList ends with the requested pair,
// preceded by what it needs. On false, error holds the reason and both lists may be partly filled,
// so the caller must discard them. The game object's components are not changed in either case.
bool CanAddComponent(GameObject& go, const RuntimeTypeInfo* type, const void* scriptClass, ComponentClassList& addList,
                     ComponentClassList& visitList, std::string& error)
{
    if (go.IsDestroying())
    {
        error = "Can't add component to object that is being destroyed.";
        return false;
    }
    // This has to come before the rest: the later checks read fields of the type, and
    // AddOneComponent casts the created object to Component without testing it.
    if (type == nullptr || !type->IsDerivedFrom(TypeOf<Component>()))
    {
        error = FormatToString("Can't add component because '%s' is not derived from Component.", type != nullptr ? type->className : "null");
        return false;
    }
    std::vector<const RuntimeTypeInfo*> conflicts;
    GetConflictingComponentClasses(type, conflicts);
    for (const ComponentPair& p : go.GetComponentContainer())
    {
        const RuntimeTypeInfo* present = GetRuntimeTypeByIndex(p.typeIndex);
        if (present != nullptr && FindConflict(conflicts, present) != nullptr)
        {
            error = FormatToString("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                           type->className, go.GetName(), present->className);
            return false;
        }
    }
    // Classes accepted earlier in the same request are not on the game object yet, so the loop
    // over its components cannot see them. If A requires B and C, then C is also checked against A
    // and B here.
    for (const ComponentClassPair& v : visitList)
    {
        if (FindConflict(conflicts, v.type) != nullptr)
        {
            error = FormatToString("Can't add component '%s' to %s because it conflicts with the '%s' derived component!", type->className,
                           go.GetName(), v.type->className);
            return false;
        }
    }
    if (HasComponentOf(go, type) && !AllowsMultipleComponents(type))
    {
        error = FormatToString("Can't add component '%s' to %s because such a component is already added to the game object!",
                       type->className, go.GetName());
        return false;
    }
    if (go.IsPersistent() && (go.GetHideFlags() & 8u) != 0)
    {
        error = FormatToString("Can't add component '%s' to %s because the game object is a generated prefab and can only be modified "
                       "through an AssetPostprocessor.",
                       type->className, go.GetName());
        return false;
    }
    if (type->isAbstract)
    {
        error = FormatToString("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from "
                       "'%s' instead.",
                       type->className, type->className);
        return false;
    }
    // The pair is entered before its requirements are examined; otherwise two classes that require
    // each other would recurse without end.
    visitList.push_back(ComponentClassPair{type, scriptClass});

    std::vector<const RuntimeTypeInfo*> required;
    GetRequiredComponentClasses(type, required);
    for (const RuntimeTypeInfo* r : required)
        if (!CanAddRequirement(go, ComponentClassPair{r, nullptr}, addList, visitList, error))
            return false;
    if (scriptClass != nullptr && !CanAddScript(go, type, scriptClass, addList, visitList, error))
        return false;
    // Appended only after all requirements have been appended, which yields the creation order. If
    // A requires B and B requires C, the list reads C, B, A.
    addList.push_back(ComponentClassPair{type, scriptClass});
    return true;
}

namespace
{
// The cast to Transform holds because AddOneComponent sets layoutHook only inside its branch for
// types derived from Transform.
void PostResetStep(Component& component, bool layoutHook)
{
    if (layoutHook)
        static_cast<Transform&>(component).LayoutResetHook();
    else
        component.ResetWithDefaults();
}

// Creates one planned component and takes it through reset, attachment, notification and awake, in
// that order. Returns null when creation is refused or fails, with error filled in, and also when
// a callback destroyed the component or its game object, in which case error is left as it was.
Component* AddOneComponent(GameObject& go, const ComponentClassPair& added, std::string* error)
{
    const RuntimeTypeInfo* type = added.type;
    if (type == TypeOf<Transform>() && go.QueryComponentByExactType(type) != nullptr)
    {
        const TextString text = FormatToString("Can't add a %s component because one is already added.", type->className);
        if (error != nullptr)
            *error = text;
        return nullptr;
    }
    Object* produced = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (produced == nullptr)
    {
        const TextString text = FormatToString("Failure to create component of type '%s' (0x%08X)", type->className,
                                        unsigned(type->persistentTypeID));
        if (error != nullptr)
            *error = text;
        return nullptr;
    }
    Component* component = static_cast<Component*>(produced);
    // A script component runs script code from here on (its constructor, Reset, Awake,
    // OnEnable), which may destroy it or its game object: both are re-checked after each.
    const int32_t id = component->GetInstanceID();
    // Both IDs are read now, while the two objects are known to exist. After a callback either
    // pointer may dangle, and the ID could no longer be read through it.
    const int32_t goID = go.GetInstanceID();
    auto stillThere = [&] { return IsObjectAlive(id, component) && IsObjectAlive(goID, &go); };
    component->Reset();
    bool layoutHook = false;
    // There are two ways for a Transform type. If the game object already has a Transform, the new
    // one takes its place and later gets LayoutResetHook instead of ResetWithDefaults. If it has
    // none, the new one goes to the front of the component list and follows the ordinary reset
    // path.
    if (type->IsDerivedFrom(TypeOf<Transform>()))
    {
        if (go.QueryTransform() != nullptr)
        {
            go.ReplaceTransform(static_cast<Transform&>(*component));
            layoutHook = true;
        }
        else
        {
            go.AddComponentAtFront(*component);
            component->Reset();
        }
    }
    else
    {
        go.AppendComponent(*component);
        // Only pairs that passed CanAddScript carry a script class, so the services exist.
        if (added.scriptClass != nullptr)
        {
            // The script is set before the second Reset and before awake, so both already work on
            // a component that knows its class. Setting it can run the script's constructor, hence
            // the check straight after.
            gScriptServices->SetScriptOfAddedComponent(*component, added.scriptClass);
            if (!stillThere())
                return nullptr;
        }
        component->Reset();
    }
    if (!stillThere())
        return nullptr;
    PostResetStep(*component, layoutHook);
    if (!stillThere())
        return nullptr;
    // The message goes out after attachment and reset but before awake, so a receiver sees a
    // component that is in the list and has not been awakened. Its handlers may destroy objects as
    // well.
    MessageData data;
    data.SetObject(TypeOf<Component>(), component);
    go.SendMessageAny(kDidAddComponent, data);
    if (!stillThere())
        return nullptr;
    component->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return stillThere() ? component : nullptr;
}
}

// Plans first and creates afterwards, so a request refused by the rules leaves the game object as
// it was. If a creation fails midway, the remaining entries are dropped and the components already
// added stay.
Component* AddComponentWithRequirements(GameObject& go, const RuntimeTypeInfo* type, const void* scriptClass, std::string* error)
{
    ComponentClassList addList;
    ComponentClassList visitList;
    std::string text;
    if (!CanAddComponent(go, type, scriptClass, addList, visitList, text))
    {
        if (error != nullptr)
            *error = text;
        return nullptr;
    }
    // After a successful plan the list has at least the requested pair, and that pair is last. The
    // value left in this variable is therefore the component asked for, not one of its
    // requirements.
    Component* last = nullptr;
    for (const ComponentClassPair& p : addList)
    {
        last = AddOneComponent(go, p, error);
        if (last == nullptr)
            return nullptr;
    }
    if (error != nullptr && last != nullptr)
        error->clear();
    return last;
}

// Engine types are looked up before script classes, so an engine type wins when both have the same
// name. An engine type that is not a component ends the search with an error, and no script class
// is tried.
Component* AddComponentByClassName(GameObject& go, const char* className, std::string* error)
{
    if (className == nullptr)
        className = "";
    static const char kPrefix[] = "TolvaEngine.";
    // sizeof counts the terminating zero, so the prefix is 12 characters of the 13-byte array.
    // "TolvaEngine.Foo" is looked up as "Foo", and the same shortened name is passed to the script
    // lookup and the error texts.
    if (strncmp(className, kPrefix, sizeof(kPrefix) - 1) == 0)
        className += sizeof(kPrefix) - 1;
    const RuntimeTypeInfo* type = FindTypeByName(className);
    if (type != nullptr)
    {
        if (!type->IsDerivedFrom(TypeOf<Component>()))
        {
            if (error != nullptr)
                *error = FormatToString("Can't add component because '%s' is not derived from Component.", className);
            return nullptr;
        }
        return AddComponentWithRequirements(go, type, nullptr, error);
    }
    ComponentClassPair script{};
    if (gScriptServices != nullptr && gScriptServices->FindScriptClassByName(className, script))
        return AddComponentWithRequirements(go, script.type, script.scriptClass, error);
    if (error != nullptr)
        *error = FormatToString("Can't add component because class '%s' doesn't exist!", className);
    return nullptr;
}

// A name that fails does not stop the ones after it. The error text is fresh for each name, so a
// null result with an empty text (the component was destroyed by a callback during the addition)
// is passed over without a log entry.
void AddComponentsByName(GameObject& go, const std::vector<std::string>& classNames)
{
    for (const std::string& name : classNames)
    {
        std::string error;
        if (AddComponentByClassName(go, name.c_str(), &error) == nullptr && !error.empty())
            LogErrorWithContext(&go, error.c_str());
    }
}

GameObject* CreateGameObjectWithComponents(const char* name, bool activate, const std::vector<std::string>& classNames)
{
    GameObject* go = static_cast<GameObject*>(
        Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (go == nullptr)
        return nullptr;
    go->Reset();
    go->SetName(name);
    go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Activation comes before the components are added. With activate set, they are added to a
    // game object that is already active; without it, to one that has not been activated here.
    if (activate)
        go->Activate();
    AddComponentsByName(*go, classNames);
    return go;
}

// Skips the planning stage: no rules are checked, no requirements are added, kDidAddComponent is
// not sent and nothing is looked up again after callbacks. The caller must pass a type derived
// from Component, since the result is cast without a test.
Component* AddComponentUnchecked(GameObject& go, const RuntimeTypeInfo* type)
{
    Object* produced = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (produced == nullptr)
        return nullptr;
    Component* component = static_cast<Component*>(produced);
    go.AppendComponent(*component);
    component->Reset();
    PostResetStep(*component, false);
    component->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

// ---------------------------------------------------------------------------------------
// Removing.
bool CanRemoveComponent(Component& component, std::string* error)
{
    // Answers whether the component can go without leaving another one's requirement unmet. A
    // component with no game object, or one not in its list, gives false with error untouched, so
    // callers must be ready for a refusal that has no text.
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr || go->GetComponentIndex(&component) < 0)
        return false;
    const RuntimeTypeInfo* type = component.GetType();
    if (type == TypeOf<Transform>())
    {
        if (error != nullptr)
            *error = FormatToString("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call "
                            "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                            go->GetName());
        return false;
    }
    // A script behaviour is told apart by its script class: only components running the same
    // script satisfy what depends on it, and the texts name the script.
    const void* script = ScriptClassOf(component);
    std::string dependents;
    // Counts components with the same exact type and the same script class, including the one to
    // be removed. A value of 1 means it is the last of its kind; from 2 on, another stays behind
    // and the dependents do not matter. The total is known only after the loop, so the verdict
    // waits until then.
    int satisfying = 0;
    std::vector<const RuntimeTypeInfo*> required;
    ComponentClassList requiredOfScript;
    for (const ComponentPair& p : go->GetComponentContainer())
    {
        if (p.component == nullptr)
            continue;
        const RuntimeTypeInfo* other = p.component->GetType();
        const void* otherScript = ScriptClassOf(*p.component);
        if (other == type && otherScript == script)
            ++satisfying;
        if (p.component == &component)
            continue;
        GetRequiredComponentClasses(other, required);
        bool needs = false;
        // Engine requirements count only when the component to be removed is native. A script
        // component does not block its own removal through its engine type.
        for (const RuntimeTypeInfo* r : required)
            if (script == nullptr && type->IsDerivedFrom(r))
                needs = true;
        if (otherScript != nullptr)
        {
            requiredOfScript.clear();
            gScriptServices->GetRequiredClassesOfScript(otherScript, requiredOfScript);
            for (const ComponentClassPair& r : requiredOfScript)
            {
                // Like is matched with like: a required script class can be met only by a script
                // component, and a required engine class only by a native one. The conditional
                // covers both halves, so a mixed pair yields false.
                if (r.scriptClass != nullptr ? script != nullptr && gScriptServices->IsScriptClassDerivedFrom(script, r.scriptClass)
                                             : script == nullptr && type->IsDerivedFrom(r.type))
                    needs = true;
            }
        }
        if (needs)
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += otherScript != nullptr ? gScriptServices->GetScriptClassName(otherScript) : std::string(other->className);
        }
    }
    if (!dependents.empty() && satisfying < 2)
    {
        const std::string name = script != nullptr ? gScriptServices->GetScriptClassName(script) + " (Script)" : std::string(type->className);
        if (error != nullptr)
            *error = FormatToString("Can't remove %s because %s depends on it", name.c_str(), dependents.c_str());
        return false;
    }
    if (error != nullptr)
        error->clear();
    return true;
}

// ---------------------------------------------------------------------------------------
// Destroying.
namespace
{
// Walks the GameObject, then its children depth-first.
template<class Visit>
void WalkPreOrder(GameObject& go, Visit&& visit)
{
    // The visitor's result controls descent: false skips everything below this game object but not
    // its siblings. Children whose Transform has no game object are passed over together with what
    // is below them.
    if (!visit(go))
        return;
    if (Transform* t = go.QueryTransform())
        for (int i = 0; i < t->GetChildrenCount(); ++i)
            if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                WalkPreOrder(*child, visit);
}

// Spreads any number of objects over batches of at most 256. With 600 objects, the 257th Add finds
// the batch full, commits it and opens another; the 513th does so again, and Close commits the
// last 88. Close must be called, because no destructor commits what is still held.
class HierarchyBatch
{
public:
    explicit HierarchyBatch(size_t count) { BeginBatchDelete(m_Batch, count); }
    HierarchyBatch(const HierarchyBatch&) = delete;
    HierarchyBatch& operator=(const HierarchyBatch&) = delete;
    void Add(Object* object)
    {
        if (!AddToBatchDelete(m_Batch, object))
        {
            CommitBatchDelete(m_Batch);
            // How many objects are still to come is not tracked, so a follow-up batch asks for the
            // full size. The failed object is then added again, since the full batch did not take
            // it.
            BeginBatchDelete(m_Batch, kMaxBatchDeleteObjects);
            AddToBatchDelete(m_Batch, object);
        }
    }
    void Close() { CommitBatchDelete(m_Batch); }

private:
    BatchDelete m_Batch;
};

// Adds children before parents and components before their game object. A full batch may be
// committed, and its objects deleted, while this walk is still running, so order matters: a
// Transform is added only after its children have been visited, and a game object only after its
// component list has been read. For a root R with component r and a child K with component k, the
// order is k, K, r, R.
void AddSubtreeChildrenFirst(GameObject& go, HierarchyBatch& batch)
{
    if (Transform* t = go.QueryTransform())
        for (int i = 0; i < t->GetChildrenCount(); ++i)
            if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                AddSubtreeChildrenFirst(*child, batch);
    if (go.IsActivating())
    {
        LogErrorWithContext(&go, kGameObjectActivating);
        return;
    }
    for (const ComponentPair& p : go.GetComponentContainer())
        if (p.component != nullptr)
            batch.Add(p.component);
    batch.Add(&go);
}

// Runs in fixed stages: deactivate from the root, notify and count, detach the root from its
// parent, then delete. Notification is finished for the walked objects before the first one is put
// in a batch, so WillDestroyGameObject runs while the others still exist.
void DestroyGameObjectHierarchy(GameObject& root)
{
    root.Deactivate(kWillDestroyGameObjectDeactivate);
    size_t count = 0;
    WalkPreOrder(root, [&](GameObject& go) {
        if (go.IsActivating())
        {
            LogErrorWithContext(&go, kGameObjectActivating);
            return false;
        }
        go.WillDestroyGameObject();
        // One for each component entry plus one for the game object. A root with 3 components and
        // a child with 2 give 4 + 3 = 7, which sizes the first batch.
        count += size_t(go.GetComponentCount()) + 1;
        return true;
    });
    if (Transform* t = root.QueryTransform())
        t->RemoveFromParentForDestroy(1);
    if (count == 0)
        return;
    HierarchyBatch batch(count);
    AddSubtreeChildrenFirst(root, batch);
    batch.Close();
}

// Returns 0 when the destruction is refused and 1 when the component is gone, including when a
// callback got there first. The refusals come before Deactivate, so a refused component has not
// been deactivated or notified by this call.
int DestroyComponent(Component& component, bool skipDependencyCheck)
{
    // A script behaviour whose OnDestroy is running stays whole until that call returns.
    ScriptComponentServices* scripts = GetScriptComponentServices();
    if (scripts != nullptr && scripts->IsScriptComponentBeingDestroyed(component))
    {
        LogErrorWithContext(nullptr, kMultipleDestroy);
        return 0;
    }
    // Without a game object there is no list to leave, no activation state and nothing that could
    // depend on the component, so it is notified and deleted directly.
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr)
    {
        component.WillDestroyGameObject();
        DestroySingleObject(&component);
        return 1;
    }
    if ((GetExecutionRestrictions() & kDisableImmediateDestruction) != 0)
    {
        LogErrorWithContext(&component, "Destroying components immediately is not permitted during physics trigger/contact, "
                                        "animation event callbacks or OnValidate. You must use Destroy instead.");
        return 0;
    }
    if (go->IsDestroying())
    {
        LogErrorWithContext(nullptr, kMultipleDestroy);
        return 0;
    }
    if (go->IsActivating())
    {
        LogErrorWithContext(go, "Cannot destroy Component while GameObject is being activated or deactivated.");
        return 0;
    }
    if (!skipDependencyCheck)
    {
        std::string error;
        if (!CanRemoveComponent(component, &error))
        {
            if (!error.empty())
                LogErrorWithContext(&component, error.c_str());
            return 0;
        }
    }
    // CanRemoveComponent turns away the exact Transform type only, and skipDependencyCheck
    // bypasses even that. This test covers both the derived types and the bypass.
    if (component.Is<Transform>())
    {
        const char* className = component.GetType()->className;
        LogErrorWithContextFormat(&component,
                                  "Can't destroy %s component of '%s'. If you want to destroy the game object, please call "
                                  "'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                                  className, go->GetName(), className);
        return 0;
    }
    // Kept because Deactivate and WillDestroyGameObject can run code that destroys this very
    // component. The ID is looked up after each call, and a null result means the work is already
    // done and the reference must not be used again.
    const int32_t id = component.GetInstanceID();
    if (go->IsActive())
    {
        // Mode 1: the component alone goes away, its game object stays.
        component.Deactivate(1);
        if (PPtrToObject(id) == nullptr)
            return 1;
    }
    component.WillDestroyGameObject();
    if (PPtrToObject(id) == nullptr)
        return 1;
    // Looked up only after the callbacks, which may have added or removed components and so
    // shifted the positions. The entry is taken out before the object is deleted, so the list does
    // not keep a pointer to freed memory.
    const int index = go->GetComponentIndex(&component);
    if (index < 0)
        LogErrorWithContext(&component, "Component Removing internal failure");
    else
        go->RemoveComponentAtIndex(index);
    DestroySingleObject(&component);
    return 1;
}
}

// Entry point for immediate destruction, chosen by the object's type. Returns 1 when nothing
// remains to be done, which includes a null object, and 0 when a component or GameObject is
// refused. skipDependencyCheck has an effect on components only; other kinds of object are deleted
// without further conditions.
int DestroyObjectChecked(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr)
        return 1;
    if (object->Is<Component>())
        return DestroyComponent(*static_cast<Component*>(object), skipDependencyCheck);
    if (object->Is<GameObject>())
    {
        GameObject& go = *static_cast<GameObject*>(object);
        if ((GetExecutionRestrictions() & kDisableImmediateDestruction) != 0)
        {
            LogErrorWithContext(&go, "Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                                     "animation event callbacks or OnValidate. You must use Destroy instead.");
            return 0;
        }
        if (go.IsDestroying())
        {
            LogErrorWithContext(nullptr, kMultipleDestroy);
            return 0;
        }
        if (go.IsActivating())
        {
            LogErrorWithContext(&go, kGameObjectActivating);
            return 0;
        }
        Transform* t = go.QueryTransform();
        // A game object without a Transform, or with one at the top of its hierarchy, has no
        // parent and skips the next test. The test is needed because destruction detaches the
        // root, which must not happen while the parent's state shows its children being activated
        // or deactivated.
        GameObject* parent = (t != nullptr && t->GetParent() != nullptr) ? t->GetParent()->GetGameObjectPtr() : nullptr;
        if (parent != nullptr && (parent->GetActivationState() & (kGameObjectActivatingChildren | kGameObjectDeactivatingChildren)) != 0)
        {
            LogErrorWithContext(&go, "Cannot destroy GameObject while it's parent is being activated or deactivated.");
            return 0;
        }
        DestroyGameObjectHierarchy(go);
        return 1;
    }
    DestroySingleObject(object);
    return 1;
}

// Tests a single flag bit, 1 << 19 (0x80000), and logs when it is set. Null is allowed, in line
// with DestroyObjectChecked, which accepts null too. DestroyObjectChecked does not consult this
// flag itself.
bool CheckDestructionAllowed(Object* object)
{
    if (object != nullptr && (object->GetFlags() & (1u << 19)) != 0)
    {
        LogErrorWithContextFormat(object, "Destroying object \"%s\" is not allowed at this time.", object->GetName());
        return false;
    }
    return true;
}

// Adapts DestroyObjectChecked to the delayed-call signature. Dependencies and activation state are
// judged when the call fires, not when it was scheduled, so a component that could not be removed
// at first may be removable by then.
int DelayedDestroyCallback(Object* object, void*)
{
    DestroyObjectChecked(object, false);
    return 0;
}

// Registers the instance ID rather than the pointer, so the address is not stored here across the
// delay. A null object, or a missing manager, makes this a no-op.
void DestroyObjectDelayed(Object* object, float delay)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (object == nullptr || manager == nullptr)
        return;
    manager->CallDelayed(&DelayedDestroyCallback, object->GetInstanceID(), nullptr, nullptr,
                         kRunFixedFrameRate | kRunDynamicFrameRate | kRunOnClearAll, delay);
}

// ---------------------------------------------------------------------------------------
// Broadcast and searches.
void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData& data)
{
    // Works on a snapshot of IDs because handlers may create, destroy or deactivate game objects.
    // Each ID is resolved again when its turn comes: destroyed objects are skipped, activity is
    // judged at that moment, and objects created during the broadcast are not reached.
    std::vector<int32_t> ids;
    Object::FindAllDerivedObjectIDs(TypeOf<GameObject>(), ids, false);
    for (int32_t id : ids)
    {
        GameObject* go = dynamic_instanceID_cast<GameObject>(id);
        if (go != nullptr && go->IsActive())
            go->SendMessageAny(message, data);
    }
}

// The search starts with the game object itself and then climbs, so the nearest match wins. It
// moves along Transforms: a game object without one yields null, and a Transform without a game
// object is stepped over.
Component* FindComponentInParents(GameObject& go, const RuntimeTypeInfo* type)
{
    for (Transform* t = go.QueryTransform(); t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        if (Component* c = owner->QueryComponentByType(type))
            return c;
    }
    return nullptr;
}

// Appends to out without clearing it, the game object's own matches first and then those of its
// children, depth-first. An inactive game object contributes nothing unless includeInactive is
// set, but its children are still visited and judged by their own state.
void GetComponentsOfTypeInChildren(GameObject& go, bool includeInactive, const RuntimeTypeInfo* type,
                                   dynamic_array<Component*>& out)
{
    if (includeInactive || go.IsActive())
    {
        for (const ComponentPair& p : go.GetComponentContainer())
            if (type->ContainsIndex(p.typeIndex))
                out.push_back(p.component);
    }
    if (Transform* t = go.QueryTransform())
        for (int i = 0; i < t->GetChildrenCount(); ++i)
            if (GameObject* child = t->GetChild(i).GetGameObjectPtr())
                GetComponentsOfTypeInChildren(*child, includeInactive, type, out);
}

// Returns the first match in the order of the list, and null when there are no lists or no match.
// Only the first of the lists is searched.
GameObject* FindGameObjectWithTag(uint16_t tag)
{
    GameObjectList* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    for (GameObjectListNode* n = lists[0].begin(); n != lists[0].end(); n = n->next)
        if (n->owner->GetTag() == tag)
            return n->owner;
    return nullptr;
}

// Matches are added after whatever out already holds, so a caller that wants only this tag passes
// an empty vector.
void FindGameObjectsWithTag(uint16_t tag, std::vector<GameObject*>& out)
{
    GameObjectList* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return;
    for (GameObjectListNode* n = lists[0].begin(); n != lists[0].end(); n = n->next)
        if (n->owner->GetTag() == tag)
            out.push_back(n->owner);
}

// ---------------------------------------------------------------------------------------
// Names for messages.
std::string GetScriptObjectDisplayName(Object* object)
{
    // A native object of class Foo named Lamp reads "Lamp (TolvaEngine.Foo)"; a script component
    // shows its script class name without that prefix.
    if (object == nullptr)
        return "null";
    // Script behaviours name their script class; natives their engine class.
    const void* script = object->Is<Component>() ? ScriptClassOf(*static_cast<Component*>(object)) : nullptr;
    const std::string classText = script != nullptr ? gScriptServices->GetScriptClassName(script)
                                                    : std::string("TolvaEngine.") + object->GetType()->className;
    return FormatToString("%s (%s)", object->GetName(), classText.c_str()).to_std();
}

// Accepts a GameObject or a component, which stands for its owner. Any other object, null, or a
// component without an owner gives an empty path. A game object without a Transform is just its
// own name.
std::string GetHierarchyPath(Object* object)
{
    GameObject* go = nullptr;
    if (object != nullptr && object->Is<GameObject>())
        go = static_cast<GameObject*>(object);
    else if (object != nullptr && object->Is<Component>())
        go = static_cast<Component*>(object)->GetGameObjectPtr();
    if (go == nullptr)
        return std::string();
    Transform* t = go->QueryTransform();
    if (t == nullptr)
        return go->GetName();
    // The separator follows every name but the first, also when a name is empty.
    std::string path;
    // Climbs from the object to the top and puts each name in front. For C under B under A, the
    // path grows from "C" to "B/C" to "A/B/C".
    for (Transform* first = t; t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        const char* name = owner != nullptr ? owner->GetName() : "";
        path = t == first ? std::string(name) : std::string(name) + "/" + path;
    }
    return path;
}

// An empty path is passed on as it is, so a caller can append the result to a message without
// getting a label around nothing.
std::string FormatSceneHierarchyPath(Object* object)
{
    const std::string path = GetHierarchyPath(object);
    if (path.empty())
        return path;
    return "Scene hierarchy path \"" + path + "\"";
}
