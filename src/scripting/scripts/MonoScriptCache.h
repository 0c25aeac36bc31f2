#pragma once
// The script message cache: one shared record per managed script class saying what kind of
// script the class is and which of its methods answer the engine's messages. Script
// components read the table to decide which update lists to join and what to call, so no
// message is looked up by name per call.
//
// Records are built and bound on the main thread; the MonoManager's cache registry holds
// one count of every record it maps. The count itself changes atomically.
#include <atomic>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "scripting/runtime/ScriptingTypes.h"

// The named message slots; engine message i sits at kScriptMessageEngineBase + i.
enum ScriptMessageSlot : int32_t
{
    kScriptMessageUpdate = 0,
    kScriptMessageLateUpdate = 1,
    kScriptMessageFixedUpdate = 2,
    kScriptMessageAwake = 3,
    kScriptMessageInternalAwake = 4,
    kScriptMessagePlainStart = 5, // a "Start" that is no coroutine; the engine calls slot 11
    kScriptMessagePlainMain = 6,
    kScriptMessageRenderObject = 7,
    kScriptMessageEnable = 8,
    kScriptMessageDisable = 9,
    kScriptMessageDisableInternal = 10,
    kScriptMessageStart = 11,
    kScriptMessageMain = 12,
    kScriptMessageRenderImage = 13,
    kScriptMessageDrawGizmos = 14,
    kScriptMessageGUI = 15,
    kScriptMessageValidate = 16,
    kScriptMessageSerializeNetworkView = 17,
    kScriptMessageNetworkInstantiate = 18,
    kScriptMessageDestroy = 19,
    kScriptMessageAudioFilterRead = 20,
    kScriptMessageDidApplyAnimationProperties = 21,
    kScriptMessageFirstModuleSlot = 22, // 22 to 28: registered by modules
    kScriptMessageEngineBase = 29,
};
inline constexpr int kScriptMessageNamedSlotCount = 29;

// What a script class is; the build produces 0, 1, -2, -4, -6 and -7.
enum ScriptType : int32_t
{
    kScriptTypeMonoBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeEditorScriptableObject = 2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotDerived = -2,
    kScriptTypeClassMissing = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeNothingAssigned = -7,
};
inline bool IsValidScriptType(int32_t type) { return type >= 0 && type <= 2; }
// The text a component using a cache of this type reports; "" for the valid types.
core::string FormatScriptLoadError(int32_t type, const char* fullClassName);

// The compiled field transfers of a class (src/scriptdata); the script field serialization
// installs how a record's set is freed.
struct ScriptSerializationCache;
typedef void (*ScriptSerializationCacheDeleter)(ScriptSerializationCache* cache);
void SetScriptSerializationCacheDeleter(ScriptSerializationCacheDeleter deleter);

struct MonoScriptCache
{
    std::atomic<int32_t> refCount;
    ScriptingClassPtr scriptClass;
    dynamic_array<ScriptingMethodPtr> methods;
    int32_t scriptType;
    uint64_t classKey;
    uint8_t isStateMachineBehaviour;
    uint8_t sharedBetweenAnimators;
    int32_t executionOrder;
    // The count the build gives a record is the registry's; while no registry took it (no
    // MonoManager, or another record already mapped under the key) the first holder takes it
    // over instead of adding one, so no count is left that nothing would ever release.
    bool registryCountUnclaimed;
    // Null until the class's first script field transfer builds and publishes it (any
    // thread, compare-and-swap); read-only afterwards and freed with the record.
    std::atomic<ScriptSerializationCache*> serializationCache;

    explicit MonoScriptCache(ScriptingClassPtr klass, int32_t order);
    ~MonoScriptCache();
    MonoScriptCache(const MonoScriptCache&) = delete;
    MonoScriptCache& operator=(const MonoScriptCache&) = delete;

    ScriptingMethodPtr GetMethod(int slot) const
    {
        return uint32_t(slot) < methods.size() ? methods[size_t(slot)] : nullptr;
    }

    // Takes a count and maps the record under its key unless the key already has one.
    void Retain();
    // Drops a count; when only the registry still holds the mapped record, the registry's
    // count goes too. The record is freed at 0.
    void Release();
};

inline uint64_t ScriptCacheKeyOfClass(ScriptingClassPtr klass) { return ~uint64_t(reinterpret_cast<uintptr_t>(klass)); }

// A new record for the class (null: the missing-script record); host names the object the
// build's errors are reported for. See the algorithm in MonoScriptCache.cpp.
MonoScriptCache* BuildMonoScriptCache(ScriptingClassPtr klass, Object* host, int32_t executionOrder);
// The mapped record of the class (a non-zero order overwrites its execution order), or a new
// one. The caller then takes its count with Retain.
MonoScriptCache* FindOrCreateScriptCache(ScriptingClassPtr klass, Object* host, int32_t executionOrder);

// ---- The message table --------------------------------------------------------------------
// A slot's parameter check: the method to keep for the slot, or null.
typedef ScriptingMethodPtr (*ScriptMessageCheck)(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host);
// Fills one of the slots modules own (22 to 28) before any cache is built; other slots are
// refused with false.
bool RegisterScriptMessage(int slot, ScriptMessageCheck check, const char* name);
// Empties the module slots again (module clean-up).
void UnregisterScriptMessages();
const char* GetScriptMessageName(int slot);

// The method's parameter count is n and each parameter is System.Object or a class the
// expected one derives from or implements; otherwise a logged error and false.
bool CheckScriptMessageParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                                  int n, Object* host);
// The return type is exactly System.Collections.IEnumerator.
bool ScriptingMethodReturnsEnumerator(ScriptingMethodPtr method);

// The texts of the build, for the log.
inline constexpr const char* kScriptCacheLogSource = "MonoScriptCache";
inline constexpr const char* kOnLevelWasLoadedDeprecation =
    "This message has been deprecated and will be removed in a later version of Tolva.\nAdd a delegate to "
    "SceneManager.sceneLoaded instead to get notifications after scene loading has completed";
