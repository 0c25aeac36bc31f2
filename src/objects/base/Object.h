#pragma once
// Object: the base of every engine object. It carries the instance ID (at byte 8, right
// after the virtual-table pointer, where managed code reads it through its cached native
// pointer), a packed flag word, the head of its event-callback list and the handle of its
// managed wrapper.
//
// The instance-ID map (instance ID -> Object*) is changed only under the object-creation
// lock (LockObjectCreation / UnlockObjectCreation, a recursive mutex). Readers that may skip
// the lock: PPtrToObject, Object::FindObjectsOfType and Object::FindAllDerivedObjectIDs,
// which are main-thread lookups (the main thread is the only one that destroys objects
// outside the lock-holding loading paths). Code on any other thread reads the map through
// InstanceIDToObjectThreadSafe(id, true), which takes the lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "objects/type/RuntimeTypeInfo.h"

class MessageIdentifier;
struct MessageData;
struct MonoObject;

// Transfer back ends. Every class declares one transfer slot per back end (see
// objects/transfer/ObjectTransfer.h, which defines them).
class TransferStreamWriter;
class TransferStreamReader;
class TransferPPtrRemapper;
class TransferTypeTreeBuilder;
class TransferConvertingReader;

// Why AwakeAfterLoad runs.
enum AwakeFromLoadMode : int32_t
{
    kDidLoadFromDisk = 3,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8,
    kDefaultAwakeFromLoadInactive = 0,
    kAnimationAwakeFromLoad = 16,
};

// Event kinds sent through Object::InvokeEvent.
enum ObjectEventKind : int32_t
{
    kBecameVisibleEvent = 0,
    kBecameInvisibleEvent = 1,
    kWillDestroyEvent = 2,
    kAnimatorEvent = 3,
};

class Object;
typedef void (*ObjectEventCallback)(void* userData, Object* object, int kind);

// One entry of an object's event list (a 32-byte pool block).
struct EventEntry
{
    void* userData;
    EventEntry* next;
    ObjectEventCallback callback;
    std::atomic<int32_t> referenceCount;
};

// A managed object: opaque to the engine outside the scripting layer.
typedef MonoObject* ScriptingObjectPtr;

inline constexpr uint64_t kNoScriptingHandle = ~uint64_t(0);
enum ScriptingHandleKind : int32_t
{
    kScriptingHandleNone = 0,
    kScriptingHandleWeak = 1,
    kScriptingHandleStrong = 2,
};

// The holder of a runtime GC handle, embedded in every engine object (its managed wrapper)
// and in native records that own a managed counterpart. A strong holder caches its target,
// so the frequent wrapper reads make no runtime call. The handle operations go through the
// ScriptingHandleServices the scripting layer installs; without them nothing is held.
struct ScriptingGCHandle
{
    uint64_t handle = kNoScriptingHandle; // a 32-bit runtime handle, zero-extended
    int32_t kind = kScriptingHandleNone;
    ScriptingObjectPtr cachedObject = nullptr; // the target of a strong handle

    // Takes a handle of the kind on the object (a null object empties the holder). A handle
    // the holder already held is released first.
    void Acquire(ScriptingObjectPtr object, int32_t handleKind);
    void AcquireStrong(ScriptingObjectPtr object) { Acquire(object, kScriptingHandleStrong); }
    void AcquireWeak(ScriptingObjectPtr object) { Acquire(object, kScriptingHandleWeak); }
    // Frees the runtime handle when set and empties the holder; an empty holder makes no call.
    void Release();
    // The target: the cached object of a strong holder, the handle's target otherwise, null
    // when empty or collected.
    ScriptingObjectPtr Resolve() const;
    bool HasHandle() const { return handle != kNoScriptingHandle; }
};

// Flag word layout.
inline constexpr uint32_t kObjectMemLabelMask = 0xFFFu;         // bits 0-11
inline constexpr uint32_t kObjectHideFlagsShift = 13;           // bits 13-19
inline constexpr uint32_t kObjectHideFlagsMask = 0x7Fu << 13;
inline constexpr uint32_t kObjectPersistentBit = 1u << 20;      // bit 20
inline constexpr uint32_t kObjectTypeIndexShift = 21;           // bits 21-31
inline constexpr uint32_t kObjectTypeIndexUnset = 0x7FFu;

// Declares the type plumbing of an engine class derived (directly or not) from Object,
// and its transfer slots: the class's source file defines them with
// TOLVA_IMPLEMENT_OBJECT_TRANSFER(klass) (objects/transfer/ObjectTransfer.h), or the class
// does not link.
#define TOLVA_DECLARE_OBJECT_CLASS(klass, baseClass)                              \
public:                                                                           \
    typedef baseClass Super;                                                      \
    typedef klass DeclaredClass;                                                  \
    static RuntimeTypeInfo* GetClassTypeStatic() { return TypeOf<klass>(); }      \
    const RuntimeTypeInfo* GetType() const override { return TypeOf<klass>(); }   \
    static void RegisterClass();                                                  \
    void VirtualRedirectTransfer(TransferStreamWriter& transfer) override;        \
    void VirtualRedirectTransfer(TransferStreamReader& transfer) override;        \
    void VirtualRedirectTransfer(TransferPPtrRemapper& transfer) override;        \
    void VirtualRedirectTransfer(TransferTypeTreeBuilder& transfer) override;     \
    void VirtualRedirectTransfer(TransferConvertingReader& transfer) override;    \
                                                                                  \
private:

class Object
{
public:
    Object(MemLabelId label, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in slot order.
    virtual ~Object();
    virtual void MainThreadCleanup() {}
    virtual void AwakeAfterLoad(AwakeFromLoadMode) {}
    virtual void AwakeAfterRead() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ResetWithDefaults() {}
    virtual bool HasOwnScriptInstance() const { return false; }
    virtual const RuntimeTypeInfo* GetType() const { return TypeOf<Object>(); }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char*) {}
    virtual bool SkipReferenceScan() const { return false; }
    virtual void SetHideFlags(uint32_t hideFlags);
    virtual int64_t GetMemoryFootprint() const { return 0; }
    virtual void SetCachedScriptingObject(MonoObject* managed);
    virtual bool IsScriptBehaviour() const { return false; }
    // The transfer slots: the only way any code transfers a whole object. Object itself has
    // no fields; every declared class overrides all of them (TOLVA_DECLARE_OBJECT_CLASS).
    virtual void VirtualRedirectTransfer(TransferStreamWriter&) {}
    virtual void VirtualRedirectTransfer(TransferStreamReader&) {}
    virtual void VirtualRedirectTransfer(TransferPPtrRemapper&) {}
    virtual void VirtualRedirectTransfer(TransferTypeTreeBuilder&) {}
    virtual void ReservedTransferSlot21() {}
    virtual void VirtualRedirectTransfer(TransferConvertingReader&) {}
    virtual void ReservedTransferSlot23() {}

    typedef Object DeclaredClass;
    static RuntimeTypeInfo* GetClassTypeStatic() { return TypeOf<Object>(); }
    static void RegisterClass();

    // The serialized fields of Object: none. Each class's routine starts with its base's.
    template<class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    int32_t GetInstanceID() const { return instanceID; }
    uint32_t GetFlags() const { return flags; }
    MemLabelId GetMemoryLabel() const { return MemLabelId{int32_t(flags & kObjectMemLabelMask)}; }
    uint32_t GetHideFlags() const { return (flags & kObjectHideFlagsMask) >> kObjectHideFlagsShift; }
    uint32_t GetRuntimeTypeIndex() const { return flags >> kObjectTypeIndexShift; }
    bool IsPersistent() const { return (flags & kObjectPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);

    bool IsDerivedFrom(const RuntimeTypeInfo* type) const { return type->ContainsIndex(GetRuntimeTypeIndex()); }
    template<class T>
    bool Is() const { return IsDerivedFrom(TypeOf<T>()); }

    // Production through a class factory (see the algorithm in Object.cpp).
    static Object* Produce(const RuntimeTypeInfo* requiredType, const RuntimeTypeInfo* produceType, int32_t instanceID,
                           MemLabelId label, ObjectCreationMode mode);
    static void AllocateAndAssignInstanceID(Object* object);
    static void AllocateAndAssignInstanceIDNoLock(Object* object);
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDNoLock(Object* object);
    // Runs the destructor and frees the object with its own label, without touching the
    // instance-ID map (for objects that were never registered).
    static void DeleteWithLabel(Object* object);

    static void FindObjectsOfType(const RuntimeTypeInfo* type, std::vector<Object*>& out, bool sortByInstanceID);
    static void FindAllDerivedObjectIDs(const RuntimeTypeInfo* type, std::vector<int32_t>& out, bool sort);

    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData);
    bool HasEvent(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int kind);

    const ScriptingGCHandle& GetScriptingHandle() const { return scriptingHandle; }
    ScriptingGCHandle& GetScriptingHandle() { return scriptingHandle; }
    bool HasScriptingHandle() const { return scriptingHandle.HasHandle(); }

    // Delivers a message to this one object when its class handles it (no restriction
    // check; that is the game object's delivery).
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);

protected:
    // Instance IDs are handed out and taken back only by the production, registration and
    // destroy paths, and by the loading code that restores persistent IDs.
    void SetInstanceIDRaw(int32_t id) { instanceID = id; }
    void SetRuntimeTypeIndexBits(uint32_t index);

private:
    friend void DestroySingleObject(Object* object);
    friend void DestroySingleObjectNoLock(Object* object);
    friend void PreDestroyObjectOnMainThread(Object* object);
    friend void SetObjectInstanceIDForLoading(Object* object, int32_t id);
    void ReleaseAllEvents();

    int32_t instanceID;
    uint32_t flags;
    EventEntry* eventList;
    ScriptingGCHandle scriptingHandle;
};

// Managed code reads an object's instance ID at this byte offset of the native object
// (checked at compile time in Object.cpp).
inline constexpr size_t kInstanceIDOffsetInObject = 8;
int32_t GetOffsetOfInstanceIDInCPlusPlusObject();

// EditorExtension: an empty layer between Object and most classes.
class EditorExtension : public Object
{
    TOLVA_DECLARE_OBJECT_CLASS(EditorExtension, Object)
public:
    EditorExtension(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};

// Factories used by class registration.
template<class T>
Object* ProduceObjectOfClass(MemLabelId label, ObjectCreationMode mode)
{
    return TOLVA_NEW(T, label)(label, mode);
}
inline Object* ProduceNothing(MemLabelId, ObjectCreationMode) { return nullptr; }

struct ObjectClassDescription
{
    const char* className;
    const char* classNamespace;
    int32_t classID;
    bool isAbstract;
    bool isSealed;
    ClassCallbackFunction onClassInit;
    ClassCallbackFunction onClassPostInit;
    ClassCallbackFunction onClassCleanup;
    // Attributes the class carries itself (derived classes do not inherit them).
    const RuntimeTypeAttribute* attributes = nullptr;
    uint64_t attributeCount = 0;
    // The engine module the class belongs to ("Core" when null); names its managed assembly.
    const char* module = nullptr;
};

// Builds T's registration (base, factory, size, name ...) and registers it with the global
// registry. Abstract classes get a factory that returns null.
void RegisterObjectClassWithRegistry(const ObjectClassDescription& description, RuntimeTypeInfo* destination,
                                     const RuntimeTypeInfo* base, ObjectFactoryFunction factory, int32_t size);

template<class T>
void RegisterObjectClass(const ObjectClassDescription& description)
{
    // Without its own declaration a class would run its base's type record and transfer slots.
    static_assert(std::is_same_v<typename T::DeclaredClass, T>, "declare the class with TOLVA_DECLARE_OBJECT_CLASS");
    ObjectFactoryFunction factory = &ProduceNothing;
    if constexpr (!std::is_abstract_v<T>)
    {
        if (!description.isAbstract)
            factory = &ProduceObjectOfClass<T>;
    }
    const RuntimeTypeInfo* base = nullptr;
    if constexpr (!std::is_same_v<T, Object>)
        base = TypeOf<typename T::Super>();
    RegisterObjectClassWithRegistry(description, TypeOf<T>(), base, factory, int32_t(sizeof(T)));
}

// Instance IDs and the instance-ID map.
int32_t AllocateRuntimeInstanceID();
void LockObjectCreation();
void UnlockObjectCreation();
void CreateInstanceIDMap();
void DestroyInstanceIDMap();
size_t GetInstanceIDMapSize();

// Loading code (persistent manager) sets the IDs of objects it read before they are
// entered in the map in bulk.
void SetObjectInstanceIDForLoading(Object* object, int32_t id);

Object* PPtrToObject(int32_t instanceID);
// The object registered under the ID, or null; never loads. Same locking rule as PPtrToObject.
Object* InstanceIDToLoadedObject(int32_t instanceID);
Object* InstanceIDToObjectLoading(int32_t instanceID);
Object* InstanceIDToObjectOptionalLoad(int32_t instanceID, bool onLoadingThread);
Object* InstanceIDToObjectThreadSafe(int32_t instanceID, bool lock);
bool IsInstanceIDAvailable(int32_t instanceID);
// For code that calls out to receivers (messages, callbacks) that may destroy objects: true
// while `object` is still the one registered under `instanceID`, taken before the call out.
// An object that was not registered then (ID 0, made off the main thread) counts as alive.
bool IsObjectAlive(int32_t instanceID, const Object* object);
void ClearLiveInstanceIDs(int32_t* ids, size_t count);
// Grows whenever the instance-ID map drops an entry, gives an ID to another object, or goes
// away: while it stays the same, every object found under its ID before is still found
// under it. Changed under the object-creation lock; may be read without it. Only Object.cpp
// writes the counter; it is visible here because the remembering lookups read it on every
// call, where a call would cost more than the read.
extern std::atomic<uint64_t> gInstanceIDMapChanges;
inline uint64_t GetInstanceIDMapChangeCount() { return gInstanceIDMapChanges.load(std::memory_order_relaxed); }
// A hint only: the map's place for this ID is about to be used (looked up or filled).
void PrefetchInstanceIDMapEntry(int32_t instanceID);

struct PPtrLocalIdentifier
{
    int32_t fileID;
    int64_t pathID;
};
PPtrLocalIdentifier InstanceIDToPPtrLocalIdentifier(int32_t instanceID);
int32_t PPtrLocalIdentifierToInstanceID(const PPtrLocalIdentifier& identifier);

void DestroySingleObject(Object* object);
// PreDestroyObjectOnMainThread, then the destructor and the release with the object's label.
void DestroySingleObjectNoLock(Object* object);
// The part of destroying that must run on the main thread, under the object-creation lock:
// the will-destroy event callbacks, the event list released, the entry taken out of the
// instance-ID map, the destroyed callback, MainThreadCleanup, the instance ID set to 0 and
// the managed wrapper's link cleared. Afterwards the object is unreachable and only its
// destructor and memory release remain (Object::DeleteWithLabel), which may run on any thread.
void PreDestroyObjectOnMainThread(Object* object);

// Told the instance ID of every object as it leaves the instance-ID map through the destroy
// paths (main thread, under the object-creation lock). Null by default.
typedef void (*ObjectDestroyedCallback)(int32_t instanceID);
void SetObjectDestroyedCallback(ObjectDestroyedCallback callback);
ObjectDestroyedCallback GetObjectDestroyedCallback();

// Execution restrictions: one global bit set, saved and restored by callers.
enum ExecutionRestrictions : uint32_t
{
    kNoRestriction = 0,
    kDisableImmediateDestruction = 1u << 0,
    kDisableSendMessage = 1u << 2,
};
uint32_t GetExecutionRestrictions();
uint32_t SetExecutionRestrictions(uint32_t restrictions);

// Sets the saved restrictions back however the scope is left, e.g.
// RestoreExecutionRestrictions restore(SetExecutionRestrictions(GetExecutionRestrictions() | bits));
class RestoreExecutionRestrictions
{
public:
    explicit RestoreExecutionRestrictions(uint32_t saved) : m_Saved(saved) {}
    ~RestoreExecutionRestrictions() { SetExecutionRestrictions(m_Saved); }
    RestoreExecutionRestrictions(const RestoreExecutionRestrictions&) = delete;
    RestoreExecutionRestrictions& operator=(const RestoreExecutionRestrictions&) = delete;

private:
    uint32_t m_Saved;
};

bool IsGameWorldRunning();
void SetIsGameWorldRunning(bool running);

// Managed-wrapper services, installed by the scripting layer.
class ScriptingHandleServices
{
public:
    virtual ~ScriptingHandleServices() = default;
    // A strong, pinned handle.
    virtual uint64_t NewStrongHandle(MonoObject* managed) = 0;
    // A weak handle without resurrection tracking.
    virtual uint64_t NewWeakHandle(MonoObject* managed) = 0;
    virtual MonoObject* GetHandleTarget(uint64_t handle) = 0;
    virtual void FreeHandle(uint64_t handle) = 0;
    // Clears the native-object pointer that the managed object caches in its first field.
    virtual void ClearCachedNativePointer(MonoObject* managed) = 0;
};
void SetScriptingHandleServices(ScriptingHandleServices* services);
ScriptingHandleServices* GetScriptingHandleServices();

template<class T>
T* dynamic_instanceID_cast(int32_t instanceID)
{
    Object* o = PPtrToObject(instanceID);
    return (o != nullptr && o->Is<T>()) ? static_cast<T*>(o) : nullptr;
}
