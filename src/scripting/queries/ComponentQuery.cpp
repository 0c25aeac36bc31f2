/*
 * Finds components on a game object, its parents or its children for a managed type.
 * ResolveComponentQueryType turns the type into one of three kinds, the Collect functions walk the
 * hierarchy, and Matches tests each component by that kind. An Output decides whether a walk stops
 * at the first hit or gathers all of them. FindComponentsForScripting converts the hits to
 * wrappers, an array or a filled list. GetComponentFastPath avoids this machinery for native types
 * through a small cache of type index ranges, and falls back to the full query for the rest.
 */
#include "scripting/queries/ComponentQuery.h"

#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"
#include "objects/type/TypeManager.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// The managed class of a native type: its own wrapper class or that of its nearest base.
ScriptingClassPtr WrapperClassOfTypeIndex(uint32_t typeIndex)
{
    const ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // Starts at the type itself, so the most derived wrapper class wins. The walk ends with null
    // when no type up to the root has a managed class.
    for (const RuntimeTypeInfo* type = GetRuntimeTypeByIndex(typeIndex); type != nullptr; type = type->base)
        if (ScriptingClassPtr klass = manager->GetClassForRuntimeTypeIndex(type->runtimeTypeIndex))
            return klass;
    return nullptr;
}

// Tests one component by index. Native queries need only its type index; script and interface
// queries also need a managed class, which comes from the script itself or, for a native component
// in an interface query, from its wrapper class.
bool Matches(const GameObject& gameObject, int index, const ComponentQueryType& type)
{
    const uint32_t typeIndex = gameObject.GetComponentTypeIndexAtIndex(index);
    switch (type.kind)
    {
        // A type and its descendants occupy one contiguous index range, so this accepts derived
        // components as well.
        case kComponentQueryNative: return type.nativeType->ContainsIndex(typeIndex);
        case kComponentQueryScript:
        {
            // The cast below is valid only for script components, so any other type index is
            // turned away first.
            if (typeIndex != TypeOf<MonoBehaviour>()->runtimeTypeIndex)
                return false;
            // A missing script has no class and never matches.
            ScriptingClassPtr klass = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(index)).GetClass();
            return klass != nullptr && ScriptingClassHasParent(klass, type.klass);
        }
        case kComponentQueryInterface:
        {
            ScriptingClassPtr klass = typeIndex == TypeOf<MonoBehaviour>()->runtimeTypeIndex
                                          ? static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(index)).GetClass()
                                          : WrapperClassOfTypeIndex(typeIndex);
            // Reached for interfaces, where the class has to implement the requested type; a
            // component without a managed class does not match.
            return klass != nullptr && ScriptingClassIsSubclassOf(klass, type.klass);
        }
    }
    return false;
}

// Where a collector puts what it finds: the first match, or every match.
struct Output
{
    // Exactly one of the two pointers is set. When first is null, CollectInObject writes through
    // all without checking it.
    Tolva::Component** first;
    ComponentMatches* all;
};

// The components of one object, in component order. True when something was found.
bool CollectInObject(GameObject& gameObject, const ComponentQueryType& type, const Output& out)
{
    bool found = false;
    // Reading the count once is enough, since matching and storing pointers leave the component
    // list unchanged.
    const int count = gameObject.GetComponentCount();
    for (int i = 0; i < count; ++i)
    {
        if (!Matches(gameObject, i, type))
            continue;
        Tolva::Component* component = &gameObject.GetComponentAtIndex(i);
        // In first-match mode the output is written once and the search ends here. When nothing
        // matches, the caller's variable keeps its earlier value, so it should be initialised or
        // the return value checked.
        if (out.first != nullptr)
        {
            *out.first = component;
            return true;
        }
        out.all->push_back(component);
        found = true;
    }
    return found;
}

bool CollectObject(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type, const Output& out)
{
    // Uses the object's overall active state, unlike the child walk, which looks at each child's
    // own flag.
    if (!includeInactive && !gameObject.IsActive())
        return false;
    return CollectInObject(gameObject, type, out);
}

// Null at the root or for an object without a transform, which is what ends the upward walk.
GameObject* ParentObject(const GameObject& gameObject)
{
    Transform* transform = gameObject.QueryTransform();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

// Goes from the object towards the root, so the nearest match comes first. An inactive level adds
// nothing unless includeInactive is set, but the climb continues above it.
bool CollectObjectAndParents(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type, const Output& out)
{
    bool found = false;
    for (GameObject* level = &gameObject; level != nullptr; level = ParentObject(*level))
    {
        // The |= always evaluates the call, so when all matches are wanted the levels above a hit
        // are still searched.
        found |= CollectObject(*level, includeInactive, type, out);
        if (found && out.first != nullptr)
            return true;
    }
    return found;
}

// The object whatever its state, then pre-order each child whose own active flag is set (any
// child with includeInactive); a skipped child's subtree is skipped too.
bool CollectObjectAndChildren(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type, const Output& out)
{
    // Calls CollectInObject directly, which skips the active test for the starting object;
    // children are filtered below before the recursion reaches them.
    bool found = CollectInObject(gameObject, type, out);
    if (found && out.first != nullptr)
        return true;
    Transform* transform = gameObject.QueryTransform();
    if (transform == nullptr)
        return found;
    const int count = transform->GetChildrenCount();
    for (int i = 0; i < count; ++i)
    {
        GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        // Suppose root R has children A and B, A has child X, B has child Y, and only B's own flag
        // is off. The visit order is R, A, X; B and Y are left out, or follow as B, Y with
        // includeInactive.
        if (child == nullptr || (!includeInactive && !child->IsSelfActive()))
            continue;
        found |= CollectObjectAndChildren(*child, includeInactive, type, out);
        if (found && out.first != nullptr)
            return true;
    }
    return found;
}

// A typed result array has the requested class as its element class, otherwise the general
// component class. Null when the core module's table is not there, and NewWrapperArray then
// returns null too.
ScriptingClassPtr ResultElementClass(const ComponentQuery& query, const ComponentQueryType& type)
{
    if (query.typedResultArray != 0)
        return type.klass;
    const ModuleClassTable* core = GetCoreModuleClassTable();
    return core != nullptr ? core->GetClass(CoreModuleClass::kComponent) : nullptr;
}

ScriptingArrayPtr NewWrapperArray(ScriptingClassPtr elementClass, size_t length)
{
    return elementClass != nullptr ? ScriptingArrayNew(elementClass, sizeof(void*), length) : nullptr;
}

// Returns a pointer into the list object itself, so writing through it changes the managed field.
// Null when the class has no field of that name.
int32_t* ListIntField(ScriptingObjectPtr list, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(list), name);
    return field != nullptr ? reinterpret_cast<int32_t*>(ScriptingObjectBytes(list) + ScriptingFieldGetOffset(field))
                            : nullptr;
}

// Fills the class-library list in place: its backing array is reused when long enough.
void FillResultList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const ComponentMatches& matches)
{
    ScriptingFieldPtr itemsField = GetGenericListItemsField(ScriptingObjectGetClass(list));
    int32_t* size = ListIntField(list, "_size");
    int32_t* version = ListIntField(list, "_version");
    // All three fields are resolved before anything is written, so a list class with another
    // layout is left untouched.
    if (itemsField == nullptr || size == nullptr || version == nullptr)
        return;
    ScriptingArrayPtr* items =
        reinterpret_cast<ScriptingArrayPtr*>(ScriptingObjectBytes(list) + ScriptingFieldGetOffset(itemsField));
    const uint32_t count = uint32_t(matches.size());
    // A longer array is kept. With 3 matches and a backing array of 8, slots 0 to 2 receive
    // wrappers, slots 3 to 7 become null and the size is 3; with 10 matches a new array of exactly
    // 10 replaces it.
    if (*items == nullptr || ScriptingArrayLength(*items) < count)
    {
        ScriptingArrayPtr replacement = NewWrapperArray(elementClass, count);
        if (replacement == nullptr)
            return;
        *items = replacement;
    }
    ScriptingArrayPtr array = *items;
    for (uint32_t i = 0; i < count; ++i)
        ScriptingArraySetObject(array, i, GetScriptingWrapper(matches[i]));
    // Clears the unused tail, because references left there would keep objects from earlier
    // queries alive for the garbage collector.
    for (uint32_t i = count, length = ScriptingArrayLength(array); i < length; ++i)
        ScriptingArraySetObject(array, i, nullptr);
    *size = int32_t(count);
    *version += 1;
}

// The native type of each searched System.Type, cached by the Type object (one per class,
// kept alive by the runtime) until the managers' maps change.
struct NativeTypeCacheEntry
{
    ScriptingObjectPtr type;
    // The map generation at fill time. A changed generation makes the entry stale, so the table
    // never has to be cleared.
    uint32_t generation;
    // The native type's descendant range (count 0 when the class has no native type).
    uint32_t firstIndex;
    uint32_t indexCount;
};
constexpr size_t kNativeTypeCacheSize = 64;
// Each type has one possible slot, so two types that share a slot replace each other. Empty slots
// hold a null type, which cannot hit because GetComponentFastPath looks up non-null types only.
NativeTypeCacheEntry gNativeTypeCache[kNativeTypeCacheSize];

__attribute__((noinline)) const NativeTypeCacheEntry& RefillNativeType(NativeTypeCacheEntry& entry, ScriptingObjectPtr type, uint32_t generation)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    const ScriptingManager* manager = GetScriptingManagerPtr();
    // Only the class itself is looked up, not its bases. A script class must end with count 0
    // here: with its base's range it would match unrelated scripts.
    const RuntimeTypeInfo* native = klass != nullptr && manager != nullptr ? manager->FindNativeTypeForClass(klass) : nullptr;
    entry.type = type;
    entry.generation = generation;
    entry.firstIndex = native != nullptr ? native->runtimeTypeIndex : 0;
    entry.indexCount = native != nullptr ? native->descendantCount : 0;
    return entry;
}

inline const NativeTypeCacheEntry& CachedNativeType(ScriptingObjectPtr type)
{
    // Drops the low four address bits before taking the remainder, as they vary little between
    // aligned objects. For address 0x1230 the shift gives 291, and 291 % 64 selects slot 35.
    NativeTypeCacheEntry& entry = gNativeTypeCache[(uintptr_t(type) >> 4) % kNativeTypeCacheSize];
    const uint32_t generation = GetNativeTypeMapGeneration();
    if (__builtin_expect(entry.type == type && entry.generation == generation, 1))
        return entry;
    return RefillNativeType(entry, type, generation);
}

// The query GetComponent runs for types without a native type (kept out of line, so the
// native walk stays small).
__attribute__((noinline)) ScriptingObjectPtr FindFirstComponentInObjectForScripting(GameObject& gameObject,
                                                                                    ScriptingObjectPtr type);

// The live wrapper a component already has (its cached strong reference or its handle's
// target), made when it has none yet.
inline ScriptingObjectPtr LiveWrapper(Object* object)
{
    // Reads the cached strong reference directly and leaves the other handle kinds to
    // GetScriptingWrapper.
    const ScriptingGCHandle& handle = object->GetScriptingHandle();
    if (handle.kind == kScriptingHandleStrong && handle.cachedObject != nullptr)
        return handle.cachedObject;
    return GetScriptingWrapper(object);
}
} // namespace

// Native types are tested first, so a class with a native type is searched by index range. A type
// without a class also ends as the interface kind, with klass null, so klass has to be checked
// before searching, as FindComponentsForScripting does.
void ResolveComponentQueryType(ScriptingObjectPtr type, ComponentQueryType& out)
{
    out = ComponentQueryType{};
    out.klass = ScriptingClassFromSystemType(type);
    const ScriptingManager* manager = GetScriptingManagerPtr();
    out.nativeType = out.klass != nullptr && manager != nullptr ? manager->FindNativeTypeForClass(out.klass) : nullptr;
    if (out.nativeType != nullptr)
        out.kind = kComponentQueryNative;
    else if (out.klass != nullptr && !ScriptingClassIsInterface(out.klass))
        out.kind = kComponentQueryScript;
    else
        out.kind = kComponentQueryInterface;
}

bool FindFirstComponentInObject(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type,
                                Tolva::Component*& out)
{
    return CollectObject(gameObject, includeInactive, type, Output{&out, nullptr});
}

bool FindFirstComponentInObjectAndParents(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type,
                                          Tolva::Component*& out)
{
    return CollectObjectAndParents(gameObject, includeInactive, type, Output{&out, nullptr});
}

bool FindFirstComponentInObjectAndChildren(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type,
                                           Tolva::Component*& out)
{
    return CollectObjectAndChildren(gameObject, includeInactive, type, Output{&out, nullptr});
}

bool FindAllComponentsInObject(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type,
                               ComponentMatches& out)
{
    return CollectObject(gameObject, includeInactive, type, Output{nullptr, &out});
}

bool FindAllComponentsInObjectAndParents(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type,
                                         ComponentMatches& out)
{
    return CollectObjectAndParents(gameObject, includeInactive, type, Output{nullptr, &out});
}

bool FindAllComponentsInObjectAndChildren(GameObject& gameObject, bool includeInactive, const ComponentQueryType& type,
                                          ComponentMatches& out)
{
    return CollectObjectAndChildren(gameObject, includeInactive, type, Output{nullptr, &out});
}

ScriptingObjectPtr FindComponentsForScripting(const ComponentQuery& query)
{
    if (query.type == nullptr)
        RaiseArgumentException("Type cannot be null.");
    ComponentQueryType type;
    ResolveComponentQueryType(query.type, type);
    if (type.klass == nullptr || query.gameObject == nullptr)
        return nullptr;
    GameObject& gameObject = *query.gameObject;
    // A query of the object alone also finds components of an inactive object.
    const bool includeInactive = query.recursive == 0 || query.includeInactive != 0;
    // When recursive is set, searchParents picks the direction: 1 goes up, 0 goes down. Another
    // value, such as 2, leaves known false, so no walk runs and the result is empty.
    const bool parents = query.recursive != 0 && query.searchParents == 1;
    const bool children = query.recursive != 0 && query.searchParents == 0;
    const bool known = query.recursive == 0 || parents || children;

    if (query.firstOnly != 0)
    {
        // Must start as null, since the walks leave it alone when nothing matches.
        Tolva::Component* found = nullptr;
        const Output out{&found, nullptr};
        if (parents)
            CollectObjectAndParents(gameObject, includeInactive, type, out);
        else if (children)
            CollectObjectAndChildren(gameObject, includeInactive, type, out);
        else if (known)
            CollectObject(gameObject, includeInactive, type, out);
        return GetScriptingWrapper(found);
    }

    ComponentMatches matches;
    matches.reserve(10);
    const Output out{nullptr, &matches};
    if (parents)
        CollectObjectAndParents(gameObject, includeInactive, type, out);
    else if (children)
        CollectObjectAndChildren(gameObject, includeInactive, type, out);
    else if (known)
        CollectObject(gameObject, includeInactive, type, out);

    ScriptingClassPtr elementClass = ResultElementClass(query, type);
    // The caller's list carries the result, so the null returned here does not signal a failure.
    if (query.resultList != nullptr)
    {
        FillResultList(query.resultList, elementClass, matches);
        return nullptr;
    }
    // No matches give an empty array, not null; null means that no element class or array was
    // available.
    ScriptingArrayPtr array = NewWrapperArray(elementClass, matches.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < matches.size(); ++i)
        ScriptingArraySetObject(array, uint32_t(i), GetScriptingWrapper(matches[i]));
    return array;
}

// Answers from the component list alone when the type has a native range. A null type, or one with
// count 0, takes the full query, which also raises the exception for null.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr type)
{
    if (type != nullptr)
    {
        const NativeTypeCacheEntry& native = CachedNativeType(type);
        // The range test below relies on unsigned wrap-around. With firstIndex 10 and indexCount
        // 3, index 12 gives 2 and matches, 13 gives 3 and fails, and 9 wraps to 4294967295 and
        // fails too.
        if (native.indexCount != 0)
        {
            // GameObject::QueryComponentByType, inline: one subtraction and one comparison per entry.
            for (const ComponentPair& pair : gameObject.GetComponentContainer())
                if (pair.typeIndex - native.firstIndex < native.indexCount)
                    return LiveWrapper(pair.component);
            // The range already covers derived types, so a miss is final and the full query is not
            // needed.
            return nullptr;
        }
    }
    return FindFirstComponentInObjectForScripting(gameObject, type);
}

namespace
{
ScriptingObjectPtr FindFirstComponentInObjectForScripting(GameObject& gameObject, ScriptingObjectPtr type)
{
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.type = type;
    // Returns a single wrapper; the query leaves through its first-match branch before
    // typedResultArray is looked at.
    query.firstOnly = 1;
    query.includeInactive = 1;
    query.typedResultArray = 1;
    return FindComponentsForScripting(query);
}
} // namespace
