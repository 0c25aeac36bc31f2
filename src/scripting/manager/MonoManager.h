#pragma once
// The MonoManager: the global game manager (table slot 5) that owns the list of script
// assemblies and their loaded images, the class-library classes engine code uses, and the
// maps between native engine types and the managed classes that wrap them. Loading it
// from the global settings (AwakeAfterLoad) is what makes scripting usable.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "core/threads/Mutex.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "scripting/manager/CommonScriptingClasses.h"
#include "scripting/runtime/ScriptingTypes.h"

class MonoScript;
struct MonoScriptCache;
template<>
inline const char* ObjectReferenceField<MonoScript>::GetTypeString() { return "PPtr<MonoScript>"; }

// The script assets of a build: kept sorted by instance ID; serialized as a "set".
struct MonoScriptSet : std::vector<ObjectReferenceField<MonoScript>>
{
};

inline constexpr int32_t kMonoManagerClassID = 116;

// The manager's state and queries. Its only concrete class is MonoManager, which is what
// the type registry knows (class ID 116, based on GlobalGameManager).
class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // The native type of exactly this managed class (a binary search), or null.
    const RuntimeTypeInfo* FindNativeTypeForClass(ScriptingClassPtr klass) const;
    // The managed wrapper class of a native type (one indexed load), or null.
    ScriptingClassPtr GetClassForNativeType(const RuntimeTypeInfo* type) const;
    ScriptingClassPtr GetClassForRuntimeTypeIndex(uint32_t index) const
    {
        return index < m_ClassByType.size() ? m_ClassByType[index] : nullptr;
    }
    ScriptingObjectPtr InstantiateClass(ScriptingClassPtr klass) const;
    int GetAssemblyIndexOfImage(ScriptingImagePtr image) const;

    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }
    const std::vector<core::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<core::string>& names, const dynamic_array<int32_t>& types);
    const dynamic_array<int32_t>& GetAssemblyTypes() const { return m_AssemblyTypes; }
    const std::vector<ScriptingImagePtr>& GetImages() const { return m_Images; }
    const MonoScriptSet& GetScripts() const { return m_Scripts; }
    // Inserts in instance-ID order; an ID already present is not added twice.
    void AddScript(int32_t instanceID);
    const std::vector<std::pair<ScriptingClassPtr, const RuntimeTypeInfo*>>& GetTypeByClass() const
    {
        return m_TypeByClass;
    }

    // Fills the class-by-type and type-by-class maps from the registered native types.
    void RebuildNativeTypeToScriptingClassMaps();

    // Step 1 of loading: the image of each assembly name, null for an empty or missing one.
    void LoadAssemblyImages();

    // The registry of script caches, keyed by the complement of the class pointer; it holds
    // one count of every record it maps. Guarded by a lock: script assets read on the
    // loading thread bind their caches there.
    MonoScriptCache* FindScriptCache(uint64_t key) const;
    // Maps the record under its key unless a record is already mapped there; returns the
    // mapped record.
    MonoScriptCache* InsertScriptCache(MonoScriptCache* cache);
    // When only the registry still holds the record mapped under the key, unmaps it and
    // drops the registry's count.
    void ReleaseScriptCacheIfUnused(uint64_t key);
    size_t GetScriptCacheCount() const;

protected:
    MonoScriptSet m_Scripts;
    CommonScriptingClasses m_CommonClasses{};
    std::map<uint64_t, MonoScriptCache*> m_ScriptCaches;
    mutable Mutex m_ScriptCacheLock;
    std::vector<ScriptingClassPtr> m_ClassByType;
    std::vector<std::pair<ScriptingClassPtr, const RuntimeTypeInfo*>> m_TypeByClass;
    std::vector<core::string> m_AssemblyNames;
    dynamic_array<int32_t> m_AssemblyTypes;
    std::vector<ScriptingImagePtr> m_Images;
};

class MonoManager : public ScriptingManager
{
    TOLVA_DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager)
public:
    MonoManager(MemLabelId label, ObjectCreationMode mode);
    ~MonoManager() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // Serialized form (defined in the source file, instantiated there for every back end).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool m_RegisteredTransferTables = false;
};

// Changes whenever what FindNativeTypeForClass answers may change (a manager made or gone,
// its maps rebuilt), so callers may cache its answers; never 0.
extern uint32_t gNativeTypeMapGeneration;
inline uint32_t GetNativeTypeMapGeneration() { return gNativeTypeMapGeneration; }

// The manager in table slot 5, or null before the global managers are loaded.
ScriptingManager* GetScriptingManagerPtr();
MonoManager* GetMonoManager();
// The common classes of the loaded MonoManager; all null without one.
CommonScriptingClasses& GetCommonScriptingClasses();

// Step 8 of AwakeAfterLoad: the script field transfer tables register themselves here; the
// release function frees them when the manager that registered them is destroyed.
typedef void (*RegisterScriptTransferTablesFunction)();
typedef void (*ReleaseScriptTransferTablesFunction)();
void SetRegisterScriptTransferFunctionTables(RegisterScriptTransferTablesFunction function,
                                            ReleaseScriptTransferTablesFunction release = nullptr);

// Registration of the native bindings (the build's binding list unless replaced), run first
// of all by the runtime start.
typedef void (*RegisterNativeBindingsFunction)();
void SetRegisterNativeBindings(RegisterNativeBindingsFunction function);

// Start and shutdown of the managed runtime. Start returns false when the runtime could not
// start (its reason is logged); the caller prints its own line and ends start-up.
bool InitializeScriptingRuntime(const char* configDir, const char* dataDir, int argc, const char* const argv[]);
void ShutdownScriptingRuntime();

// Class predicates and texts of script serialization.
bool IsCorlibGenericList(ScriptingClassPtr klass);
bool IsCorlibGenericDictionary(ScriptingClassPtr klass);
// The backing array field of a class-library list class; null for other classes.
ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass);
core::string FormatUnsupportedEnumFieldMessage(ScriptingFieldPtr field);
