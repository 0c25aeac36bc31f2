#pragma once
// The runtime type registry: collects every class's record at start-up, indexes them by
// class name and by persistent class ID, numbers the class tree, runs the class callbacks
// and hands out placeholder records for class IDs that nothing registered.
//
// Threading: registration, BuildRuntimeTypeTable and the class callbacks run on the main
// thread during start-up and shut-down, before other threads use the registry. After the
// table is built, names, indices and the table are read without locks from any thread.
// Only the placeholder table changes later, under its reader-writer lock.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/threads/ReadWriteLock.h"
#include "objects/type/RuntimeTypeInfo.h"

// Runtime types fit the 11-bit field of an object's flag word; all ones means "unset".
inline constexpr uint32_t kMaxRuntimeTypeCount = 2047;

// The type records indexed by runtime type index (its size is the type count).
typedef std::vector<RuntimeTypeInfo*> RuntimeTypeArray;

class RuntimeTypeRegistry
{
public:
    RuntimeTypeRegistry();
    ~RuntimeTypeRegistry();
    RuntimeTypeRegistry(const RuntimeTypeRegistry&) = delete;
    RuntimeTypeRegistry& operator=(const RuntimeTypeRegistry&) = delete;

    void RegisterRuntimeType(const RuntimeTypeRegistration& registration);
    void BuildRuntimeTypeTable();

    void CallClassInitCallbacks();
    void CallClassPostInitCallbacks();
    void CallClassCleanupCallbacks();

    RuntimeTypeInfo* FindTypeByName(const char* name, bool caseInsensitive = false) const;
    RuntimeTypeInfo* FindTypeByClassID(int32_t classID) const;
    // Never null: a placeholder record is made on first request and kept until shut-down.
    RuntimeTypeInfo* GetTypeForUnregisteredClassID(int32_t classID);
    // Appends `base` and every class of its subtree in runtime-index order.
    void FindAllDerivedTypes(const RuntimeTypeInfo* base, std::vector<const RuntimeTypeInfo*>& out, bool onlyConcrete) const;

    uint32_t GetRuntimeTypeCount() const { return uint32_t(m_TypeTable.size()); }
    RuntimeTypeInfo* GetRuntimeTypeByIndex(uint32_t index) const
    {
        return index < m_TypeTable.size() ? m_TypeTable[index] : nullptr;
    }
    bool IsTableBuilt() const { return m_TableBuilt; }

    // Attribute kinds whose bit sets BuildRuntimeTypeTable fills. The kind's bits are
    // cleared when it is added.
    void AddAttributeKind(RuntimeTypeAttributeKind* kind);

private:
    struct ClassCallbacks
    {
        ClassCallbackFunction onClassInit;
        ClassCallbackFunction onClassPostInit;
        ClassCallbackFunction onClassCleanup;
    };
    struct CStringLess
    {
        bool operator()(const char* a, const char* b) const;
    };

    RuntimeTypeArray m_TypeTable;
    std::map<int32_t, ClassCallbacks> m_ClassCallbacks;
    // Ordered containers keep the walks (numbering roots, case-insensitive lookups)
    // deterministic.
    std::map<const char*, RuntimeTypeInfo*, CStringLess> m_NameIndex;
    std::map<int32_t, RuntimeTypeInfo*> m_ClassIDIndex;
    ReadWriteLock m_UnregisteredLock;
    std::unordered_map<int32_t, RuntimeTypeInfo*> m_UnregisteredTypes;
    std::vector<RuntimeTypeAttributeKind*> m_AttributeKinds;
    bool m_TableBuilt = false;
};

// The global registry, created by the object model's initialisation (label BaseObject).
void CreateRuntimeTypeRegistry();
void DestroyRuntimeTypeRegistry();
RuntimeTypeRegistry* GetRuntimeTypeRegistryPtr();
RuntimeTypeRegistry& GetRuntimeTypeRegistry();

// Forwards to the global registry.
void RegisterRuntimeType(const RuntimeTypeRegistration& registration);
void RegisterNonObjectRuntimeTypes();
void BuildRuntimeTypeTable();
void CallClassInitCallbacks();
void CallClassPostInitCallbacks();
void CallClassCleanupCallbacks();
RuntimeTypeInfo* FindTypeByName(const char* name, bool caseInsensitive = false);
RuntimeTypeInfo* FindTypeByClassID(int32_t classID);
RuntimeTypeInfo* GetTypeForUnregisteredClassID(int32_t classID);
void FindAllDerivedTypes(const RuntimeTypeInfo* base, std::vector<const RuntimeTypeInfo*>& out, bool onlyConcrete);
RuntimeTypeInfo* GetRuntimeTypeByIndex(uint32_t index);

inline bool IsDerivedFrom(const RuntimeTypeInfo* type, const RuntimeTypeInfo* base)
{
    return type->IsDerivedFrom(base);
}

// Plain value types used as message parameter types (not engine objects).
struct MonoObject;
class Collision;
struct Vector3f;
struct RootMotionData;
class Collision2D;
struct AudioMixerLiveUpdateFloat;
struct AudioMixerLiveUpdateBool;
class Polygon2D;
struct SpriteTilingProperty;

// Registers the thirteen non-object types into `registry`.
void RegisterNonObjectRuntimeTypes(RuntimeTypeRegistry& registry);
