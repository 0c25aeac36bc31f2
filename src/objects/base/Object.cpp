/*
 * Keeps the process-wide map from instance ID to live object, and builds creation, lookup,
 * destruction, events and managed wrappers around it. Produce makes an object through its type's
 * factory and gives it an ID; once registered, PPtrToObject finds it in the map before turning to
 * the persistent manager. Destruction fires the events, removes the map entry, clears the ID, cuts
 * off the wrapper and then frees the memory. The creation mutex guards the map, and functions
 * ending in NoLock leave it to the caller to hold it. Replacing or removing an entry bumps a
 * change count that tells remembered lookups they are stale.
 */
#include "objects/base/Object.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>
#include <type_traits>

#include "core/containers/IntToPointerHashMap.h"
#include "core/containers/dynamic_array.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryPool.h"
#include "core/threads/Mutex.h"
#include "objects/base/PersistentManagerServices.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/TypeManager.h"

std::atomic<uint64_t> gInstanceIDMapChanges{0};

namespace
{
typedef IntToPointerHashMap InstanceIDToObjectMap;

// Created with the object model (label BaseObject).
InstanceIDToObjectMap* gInstanceIDToObjectMap = nullptr;

// Called when an ID stops leading to the object it led to. InstanceIDCastCache saves the count
// with each object it finds and reuses that object while the count is unchanged. Adding a new ID
// needs no call, because a miss is not remembered there.
void NoteInstanceIDMapChange()
{
    gInstanceIDMapChanges.fetch_add(1, std::memory_order_relaxed);
}

// Takes no lock and loads nothing. Null means either that the ID is not registered or that the map
// does not exist.
Object* LookupLive(int32_t id)
{
    if (gInstanceIDToObjectMap == nullptr)
        return nullptr;
    return static_cast<Object*>(gInstanceIDToObjectMap->lookup(id, nullptr));
}

Mutex& ObjectCreationMutex()
{
    static Mutex mutex;
    return mutex;
}

// The last run-time ID handed out. IDs go down in steps of two: the first call returns -10 - 2 =
// -12, the next -14. Being negative, they are turned away by InstanceIDToObjectLoading, which asks
// the persistent manager only for positive IDs.
std::atomic<int64_t> gLowestInstanceID{-10};
uint32_t gExecutionRestrictions = kNoRestriction;
bool gIsGameWorldRunning = true;
ScriptingHandleServices* gScriptingHandleServices = nullptr;
PersistentManagerServices* gPersistentManagerServices = nullptr;
ObjectDestroyedCallback gObjectDestroyedCallback = nullptr;

static_assert(sizeof(EventEntry) == 32, "event entries are 32-byte pool blocks");

// Event entries are blocks of one pool, "EventManager" (32-byte blocks in 4096-byte bubbles,
// label Manager). The pool belongs to the process rather than to a runtime window: an object
// may keep its entries past the runtime clean-up, or be torn down after it, and must still
// find the pool its entries came from. So that nothing stays allocated between windows, the
// pool exists only while an entry is out: the first entry makes it, the last one released
// hands its bubbles back. Every object shares it, whatever thread the object is torn down
// or its events invoked on, hence the lock.
struct EventEntryPool
{
    std::mutex mutex;
    alignas(MemoryPool) unsigned char storage[sizeof(MemoryPool)] = {};
    MemoryPool* pool = nullptr;
    size_t liveEntries = 0;
};
// Constant-initialised and never destroyed, so it is there for objects made before the
// runtime starts and for those released during process exit.
static_assert(std::is_trivially_destructible<EventEntryPool>::value, "the event-entry pool must outlive every object");
constinit EventEntryPool gEventEntryPool;

constexpr int kEventEntryBubbleSize = 4096;

EventEntry* AllocateEventEntry()
{
    std::lock_guard<std::mutex> lock(gEventEntryPool.mutex);
    if (gEventEntryPool.pool == nullptr)
        gEventEntryPool.pool = new (gEventEntryPool.storage)
            MemoryPool(false, "EventManager", int(sizeof(EventEntry)), kEventEntryBubbleSize, 16, kMemManager);
    void* block = gEventEntryPool.pool->Allocate();
    if (block == nullptr)
    {
        // The pool may have been made for this very request. With no entry out, no later release
        // would tear it down, so that happens here.
        if (gEventEntryPool.liveEntries == 0)
        {
            gEventEntryPool.pool->~MemoryPool();
            gEventEntryPool.pool = nullptr;
        }
        return nullptr;
    }
    ++gEventEntryPool.liveEntries;
    return new (block) EventEntry();
}

void ReleaseEventEntry(EventEntry* entry)
{
    // The subtraction returns the count from before it, so 1 means this was the last reference.
    // Any other value leaves the entry to whoever still holds it.
    if (entry->referenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    entry->~EventEntry();
    std::lock_guard<std::mutex> lock(gEventEntryPool.mutex);
    gEventEntryPool.pool->Deallocate(entry);
    if (--gEventEntryPool.liveEntries == 0)
    {
        gEventEntryPool.pool->~MemoryPool();
        gEventEntryPool.pool = nullptr;
    }
}

void InsertInMap(Object* object)
{
    if (gInstanceIDToObjectMap == nullptr)
    {
        ErrorStringMsg("Object registered before the instance-ID map was created.");
        return;
    }
    // An insertion leaves an existing entry alone and reports false in second. Registering the
    // same object twice therefore changes nothing, while a different object under the same ID
    // takes over the entry and counts as a change.
    auto result = gInstanceIDToObjectMap->insert(object->GetInstanceID(), object);
    if (!result.second && result.first->value != object)
    {
        result.first->value = object;
        NoteInstanceIDMapChange();
    }
}

// Removes the object's entry only when the entry is this object: a stale or foreign ID
// must not unregister another live object.
void RemoveFromMap(Object* object)
{
    if (gInstanceIDToObjectMap == nullptr)
        return;
    auto it = gInstanceIDToObjectMap->find(object->GetInstanceID());
    if (it != gInstanceIDToObjectMap->end() && it->value == object)
    {
        gInstanceIDToObjectMap->erase(it);
        NoteInstanceIDMapChange();
    }
}
}

// An object starts with ID 0 and an unset type index. Both are filled in together when an ID is
// assigned, after the whole object has been constructed.
Object::Object(MemLabelId label, ObjectCreationMode)
    : instanceID(0)
    , flags((kObjectTypeIndexUnset << kObjectTypeIndexShift) | (uint32_t(label.identifier) & kObjectMemLabelMask))
    , eventList(nullptr)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(Object, instanceID) == kInstanceIDOffsetInObject,
                  "managed code reads the instance ID at byte 8 of every engine object");
    static_assert(offsetof(Object, flags) == 12, "the flag word follows the instance ID");
#pragma GCC diagnostic pop
}

Object::~Object()
{
    // Entries left by objects that were never destroyed through the destroy sequence.
    ReleaseAllEvents();
}

int32_t GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return int32_t(kInstanceIDOffsetInObject);
}

void Object::SetHideFlags(uint32_t hideFlags)
{
    // Only the low seven bits of the argument are kept, so 0x81 is stored as 0x01. The old hide
    // flags are cleared first, and the rest of the word is kept.
    flags = (flags & ~kObjectHideFlagsMask) | ((hideFlags & 0x7Fu) << kObjectHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        flags |= kObjectPersistentBit;
    else
        flags &= ~kObjectPersistentBit;
}

void Object::SetRuntimeTypeIndexBits(uint32_t index)
{
    // The index takes the bits from kObjectTypeIndexShift upwards, and the first mask keeps
    // everything stored below it. kObjectTypeIndexUnset doubles as the mask that cuts the index to
    // the width of its field.
    flags = (flags & ((1u << kObjectTypeIndexShift) - 1)) | ((index & kObjectTypeIndexUnset) << kObjectTypeIndexShift);
}

void Object::RegisterClass()
{
    RegisterObjectClass<Object>(ObjectClassDescription{"Object", "", 0, true, false, nullptr, nullptr, nullptr});
}

void EditorExtension::RegisterClass()
{
    RegisterObjectClass<EditorExtension>(ObjectClassDescription{"EditorExtension", "", 18, true, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(EditorExtension)

void RegisterObjectClassWithRegistry(const ObjectClassDescription& d, RuntimeTypeInfo* destination,
                                     const RuntimeTypeInfo* base, ObjectFactoryFunction factory, int32_t size)
{
    RuntimeTypeRegistration registration{};
    // Starting from the unregistered state gives the fields not set below a defined value. A
    // missing namespace becomes an empty string and a missing module becomes "Core"; the attribute
    // count is forced to 0 without an attribute array, so it cannot describe a null one.
    registration.info = RuntimeTypeInfo TOLVA_UNREGISTERED_TYPE_INFO;
    registration.info.base = base;
    registration.info.factory = factory;
    registration.info.className = d.className;
    registration.info.classNamespace = d.classNamespace ? d.classNamespace : "";
    registration.info.module = d.module != nullptr ? d.module : "Core";
    registration.info.persistentTypeID = d.classID;
    registration.info.size = size;
    registration.info.isAbstract = d.isAbstract;
    registration.info.isSealed = d.isSealed;
    registration.info.attributes = d.attributes;
    registration.info.attributeCount = d.attributes != nullptr ? d.attributeCount : 0;
    registration.destination = destination;
    registration.onClassInit = d.onClassInit;
    registration.onClassPostInit = d.onClassPostInit;
    registration.onClassCleanup = d.onClassCleanup;
    RegisterRuntimeType(registration);
}

// Instance IDs ---------------------------------------------------------------------------

int32_t AllocateRuntimeInstanceID()
{
    // The value the atomic operation returns is the ID, so concurrent callers never share one.
    return int32_t(gLowestInstanceID.fetch_sub(2, std::memory_order_relaxed) - 2);
}

void LockObjectCreation() { ObjectCreationMutex().Lock(); }
void UnlockObjectCreation() { ObjectCreationMutex().Unlock(); }

void CreateInstanceIDMap()
{
    Mutex::AutoLock lock(ObjectCreationMutex());
    // A second call keeps the existing map and its entries.
    if (gInstanceIDToObjectMap != nullptr)
        return;
    gInstanceIDToObjectMap = TOLVA_NEW(InstanceIDToObjectMap, kMemBaseObject)(kMemBaseObject);
    // Large enough up front that loading a big scene does not rehash the map.
    gInstanceIDToObjectMap->reserve(262144);
}

void DestroyInstanceIDMap()
{
    Mutex::AutoLock lock(ObjectCreationMutex());
    TOLVA_DELETE(gInstanceIDToObjectMap, kMemBaseObject);
    // Only the table is deleted, not the objects it pointed to. No ID leads to an object any more,
    // so remembered lookups have to become stale here too.
    NoteInstanceIDMapChange();
}

size_t GetInstanceIDMapSize()
{
    return gInstanceIDToObjectMap ? size_t(gInstanceIDToObjectMap->size()) : 0;
}

// Sets the ID and the type index but does not enter the object in the map, so lookups by ID do not
// find it until it is registered.
void SetObjectInstanceIDForLoading(Object* object, int32_t id)
{
    object->instanceID = id;
    object->SetRuntimeTypeIndexBits(object->GetType()->runtimeTypeIndex);
}

void Object::AllocateAndAssignInstanceID(Object* object)
{
    Mutex::AutoLock lock(ObjectCreationMutex());
    AllocateAndAssignInstanceIDNoLock(object);
}

void Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    // The ID has to be set before the insertion, which uses it as the key.
    object->instanceID = AllocateRuntimeInstanceID();
    object->SetRuntimeTypeIndexBits(object->GetType()->runtimeTypeIndex);
    InsertInMap(object);
}

void Object::RegisterInstanceID(Object* object)
{
    Mutex::AutoLock lock(ObjectCreationMutex());
    RegisterInstanceIDNoLock(object);
}

void Object::RegisterInstanceIDNoLock(Object* object)
{
    InsertInMap(object);
}

Object* Object::Produce(const RuntimeTypeInfo* requiredType, const RuntimeTypeInfo* produceType, int32_t id,
                        MemLabelId label, ObjectCreationMode mode)
{
    if (produceType == nullptr || produceType->factory == nullptr)
        return nullptr;
    Object* object = produceType->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    // A given ID is entered in the map only in the two default modes. In any other mode the object
    // carries its ID but stays unregistered. Without a given ID a fresh one is allocated and
    // registered in every mode.
    if (id != 0)
    {
        object->instanceID = id;
        object->SetRuntimeTypeIndexBits(object->GetType()->runtimeTypeIndex);
        if (mode == kCreateObjectDefault)
            RegisterInstanceID(object);
        else if (mode == kCreateObjectDefaultNoLock)
            RegisterInstanceIDNoLock(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
        AllocateAndAssignInstanceIDNoLock(object);
    else
        AllocateAndAssignInstanceID(object);

    // A null required type fails here just as a mismatch does. The object may already be in the
    // map, so it goes through the destroy sequence; plain deletion would leave an entry pointing
    // to freed memory.
    if (requiredType == nullptr || !object->IsDerivedFrom(requiredType))
    {
        object->Reset();
        DestroySingleObject(object);
        return nullptr;
    }
    return object;
}

void Object::DeleteWithLabel(Object* object)
{
    if (object == nullptr)
        return;
    // The label is kept in the object itself, so it has to be read before the object is destroyed.
    MemLabelId label = object->GetMemoryLabel();
    DeleteLabelled(object, label);
}

void Object::FindObjectsOfType(const RuntimeTypeInfo* type, std::vector<Object*>& out, bool sortByInstanceID)
{
    if (gInstanceIDToObjectMap == nullptr || type == nullptr)
        return;
    // Results are appended. Whatever the caller already had in the vector stays in front and is
    // left out of the sort.
    size_t first = out.size();
    for (auto& entry : *gInstanceIDToObjectMap)
    {
        Object* object = static_cast<Object*>(entry.value);
        if (object != nullptr && object->IsDerivedFrom(type))
            out.push_back(object);
    }
    if (sortByInstanceID)
        std::sort(out.begin() + ptrdiff_t(first), out.end(),
                  [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindAllDerivedObjectIDs(const RuntimeTypeInfo* type, std::vector<int32_t>& out, bool sort)
{
    if (gInstanceIDToObjectMap == nullptr || type == nullptr)
        return;
    size_t first = out.size();
    for (auto& entry : *gInstanceIDToObjectMap)
    {
        Object* object = static_cast<Object*>(entry.value);
        if (object != nullptr && object->IsDerivedFrom(type))
            out.push_back(entry.key);
    }
    // The order is ascending, so run-time IDs, which are negative, come before the positive ones.
    if (sort)
        std::sort(out.begin() + ptrdiff_t(first), out.end());
}

// Lookups --------------------------------------------------------------------------------

Object* PPtrToObject(int32_t id)
{
    if (id == 0)
        return nullptr;
    // The map is asked first, so an object already in memory is not read again. A run-time ID that
    // misses ends as null, because loading refuses it.
    if (Object* live = LookupLive(id))
        return live;
    return InstanceIDToObjectLoading(id);
}

Object* InstanceIDToLoadedObject(int32_t id)
{
    return id == 0 ? nullptr : LookupLive(id);
}

// ID 0 answers true without a lookup. For other IDs the pointer is only compared and not
// dereferenced, so the object may already be gone.
bool IsObjectAlive(int32_t id, const Object* object)
{
    return id == 0 || LookupLive(id) == object;
}

Object* InstanceIDToObjectLoading(int32_t id)
{
    // Objects made at run time are never on disk.
    if (id <= 0 || gPersistentManagerServices == nullptr)
        return nullptr;
    return gPersistentManagerServices->ReadObject(id);
}

Object* InstanceIDToObjectOptionalLoad(int32_t id, bool onLoadingThread)
{
    // On the loading thread the request goes straight to the threaded read, without a look in the
    // live map.
    if (!onLoadingThread)
        return PPtrToObject(id);
    if (id == 0 || gPersistentManagerServices == nullptr)
        return nullptr;
    return gPersistentManagerServices->ReadObjectThreaded(id);
}

Object* InstanceIDToObjectThreadSafe(int32_t id, bool lock)
{
    // Without the lock this is a full PPtrToObject, which may load the object.
    if (!lock)
        return PPtrToObject(id);
    if (id == 0)
        return nullptr;
    {
        // The mutex covers only the map lookup and is released before the persistent manager is
        // called, so whatever the manager locks is not taken inside it.
        Mutex::AutoLock guard(ObjectCreationMutex());
        if (Object* live = LookupLive(id))
            return live;
    }
    return gPersistentManagerServices ? gPersistentManagerServices->FindLoadedNotIntegrated(id) : nullptr;
}

bool IsInstanceIDAvailable(int32_t id)
{
    if (LookupLive(id) != nullptr)
        return true;
    return gPersistentManagerServices != nullptr && gPersistentManagerServices->IsInstanceIDAvailableOnDisk(id);
}

void ClearLiveInstanceIDs(int32_t* ids, size_t count)
{
    if (gInstanceIDToObjectMap == nullptr || ids == nullptr)
        return;
    // Every lookup is a cache miss in a large table: the home buckets of the IDs a few places
    // ahead are fetched while the current one is looked up.
    constexpr size_t kAhead = 8;
    const InstanceIDToObjectMap& map = *gInstanceIDToObjectMap;
    // Primes the first eight places; the main loop then stays eight ahead. With 20 IDs this loop
    // fetches 0 to 7, the main loop fetches 8 at i = 0 and 19 at i = 11, and from i = 12 on there
    // is nothing left to fetch.
    for (size_t i = 0; i < count && i < kAhead; ++i)
        __builtin_prefetch(&map.bucket_at(map.home_index(ids[i])));
    for (size_t i = 0; i < count; ++i)
    {
        if (i + kAhead < count)
            __builtin_prefetch(&map.bucket_at(map.home_index(ids[i + kAhead])));
        // Live IDs are overwritten with 0 in place, so the array keeps its length and order and
        // the values left are those not in the map.
        if (LookupLive(ids[i]) != nullptr)
            ids[i] = 0;
    }
}

void PrefetchInstanceIDMapEntry(int32_t instanceID)
{
    // The last argument asks for the bucket in order to write to it, which suits a caller about to
    // change the entry. This is only a hint and leaves the map as it is.
    if (const InstanceIDToObjectMap* map = gInstanceIDToObjectMap)
        __builtin_prefetch(&map->bucket_at(map->home_index(instanceID)), 1);
}

PPtrLocalIdentifier InstanceIDToPPtrLocalIdentifier(int32_t id)
{
    if (gPersistentManagerServices == nullptr)
        return PPtrLocalIdentifier{0, 0};
    return gPersistentManagerServices->InstanceIDToLocalIdentifier(id);
}

int32_t PPtrLocalIdentifierToInstanceID(const PPtrLocalIdentifier& identifier)
{
    if (gPersistentManagerServices == nullptr)
        return 0;
    return gPersistentManagerServices->LocalIdentifierToInstanceID(identifier);
}

// Destroy --------------------------------------------------------------------------------

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    // This comes before the destroy sequence because the manager is given the object's ID, which
    // that sequence sets to 0. It also runs before the creation mutex is taken.
    if (object->IsPersistent() && gPersistentManagerServices != nullptr)
        gPersistentManagerServices->MakeObjectUnpersistent(object->GetInstanceID(), true);
    Mutex::AutoLock lock(ObjectCreationMutex());
    DestroySingleObjectNoLock(object);
}

void DestroySingleObjectNoLock(Object* object)
{
    if (object == nullptr)
        return;
    PreDestroyObjectOnMainThread(object);
    Object::DeleteWithLabel(object);
}

// The order matters. Events run while the object can still be found and still has its ID. Removing
// the map entry and the destroyed callback both use the ID, so it is cleared only after them. The
// object's memory remains, and freeing it is left to the caller.
void PreDestroyObjectOnMainThread(Object* object)
{
    if (object == nullptr)
        return;
    if (object->eventList != nullptr)
    {
        object->InvokeEvent(kWillDestroyEvent);
        object->ReleaseAllEvents();
    }
    RemoveFromMap(object);
    if (gObjectDestroyedCallback != nullptr)
        gObjectDestroyedCallback(object->GetInstanceID());
    object->MainThreadCleanup();
    object->instanceID = 0;
    if (GetGameManagerByIndex(kScriptManagerIndex) != nullptr && object->HasScriptingHandle())
        object->SetCachedScriptingObject(nullptr);
}

void SetObjectDestroyedCallback(ObjectDestroyedCallback callback) { gObjectDestroyedCallback = callback; }
ObjectDestroyedCallback GetObjectDestroyedCallback() { return gObjectDestroyedCallback; }

// Events ---------------------------------------------------------------------------------

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    EventEntry* entry = AllocateEventEntry();
    if (entry == nullptr)
    {
        ErrorString("Object::AddEvent: no memory for the event entry; the callback is not added.");
        return;
    }
    entry->userData = userData;
    entry->callback = callback;
    entry->referenceCount.store(1, std::memory_order_relaxed);
    // New entries go to the front, so callbacks run newest first. Adding the same pair twice gives
    // two entries. The count of 1 set above is the list's own reference.
    entry->next = eventList;
    eventList = entry;
}

void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    // Walking by the address of the link means the first entry needs no special case. One call
    // removes one match, the most recently added.
    EventEntry** link = &eventList;
    while (*link != nullptr)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            ReleaseEventEntry(entry);
            return;
        }
        link = &entry->next;
    }
}

bool Object::HasEvent(ObjectEventCallback callback, void* userData) const
{
    for (EventEntry* e = eventList; e != nullptr; e = e->next)
        if (e->callback == callback && e->userData == userData)
            return true;
    return false;
}

void Object::InvokeEvent(int kind)
{
    // Every entry is pinned (and remembered) before any callback runs, so a callback may
    // remove itself or any other entry: a removed entry drops back to one reference, is
    // skipped, and is freed here when the walk releases it. Walking the pinned set rather
    // than the live links means an entry unlinked mid-walk is still released.
    EventEntry* inlineEntries[16];
    std::vector<EventEntry*> moreEntries;
    size_t count = 0;
    for (EventEntry* e = eventList; e != nullptr; e = e->next)
    {
        e->referenceCount.fetch_add(1, std::memory_order_acq_rel);
        // Up to 16 entries need no heap memory. The 17th, at index 16, becomes moreEntries[0],
        // which the loop below reads back with i - 16.
        if (count < 16)
            inlineEntries[count] = e;
        else
            moreEntries.push_back(e);
        ++count;
    }
    for (size_t i = 0; i < count; ++i)
    {
        EventEntry* e = i < 16 ? inlineEntries[i] : moreEntries[i - 16];
        // A count above 1 means that something besides this walk's pin still holds the entry. If
        // the first callback removes the second entry, that count goes from 2 to 1 and the second
        // is not called. An entry added by a callback is not in the pinned set and waits for the
        // next event.
        if (e->referenceCount.load(std::memory_order_acquire) > 1)
            e->callback(e->userData, this, kind);
        ReleaseEventEntry(e);
    }
}

void Object::ReleaseAllEvents()
{
    // The list is detached before the first release, so the object no longer refers to entries
    // that are being freed. The next pointer is read before each release because the release may
    // destroy the entry.
    EventEntry* e = eventList;
    eventList = nullptr;
    while (e != nullptr)
    {
        EventEntry* next = e->next;
        ReleaseEventEntry(e);
        e = next;
    }
}

// Managed wrapper ------------------------------------------------------------------------

void ScriptingGCHandle::Acquire(ScriptingObjectPtr object, int32_t handleKind)
{
    // An earlier handle is freed first, so two are not held at once. With a null object or no
    // services the kind is still recorded, but there is no handle and Resolve gives null.
    Release();
    kind = handleKind;
    ScriptingHandleServices* services = gScriptingHandleServices;
    if (object == nullptr || services == nullptr)
        return;
    if (handleKind == kScriptingHandleWeak)
    {
        handle = services->NewWeakHandle(object);
        return;
    }
    handle = services->NewStrongHandle(object);
    // Kept for strong handles only: Resolve returns this pointer without calling the services,
    // while a weak handle is looked up each time because its target may have been collected.
    cachedObject = object;
}

void ScriptingGCHandle::Release()
{
    // The fields are reset even when the services are gone, so a second call finds no handle and
    // frees nothing twice.
    if (handle != kNoScriptingHandle && gScriptingHandleServices != nullptr)
        gScriptingHandleServices->FreeHandle(handle);
    handle = kNoScriptingHandle;
    kind = kScriptingHandleNone;
    cachedObject = nullptr;
}

ScriptingObjectPtr ScriptingGCHandle::Resolve() const
{
    if (kind == kScriptingHandleStrong)
        return cachedObject;
    if (handle == kNoScriptingHandle || gScriptingHandleServices == nullptr)
        return nullptr;
    return gScriptingHandleServices->GetHandleTarget(handle);
}

void Object::SetCachedScriptingObject(MonoObject* managed)
{
    ScriptingHandleServices* services = gScriptingHandleServices;
    if (managed != nullptr)
    {
        if (services == nullptr)
        {
            ErrorStringMsg("Cannot bind a managed wrapper to %s: the scripting runtime is not initialised.", GetType()->className);
            return;
        }
        scriptingHandle.AcquireStrong(managed);
        return;
    }
    // Clearing an object that has no handle does nothing, so the call can be repeated.
    if (!scriptingHandle.HasHandle())
        return;
    // Destroying the native object comes through here: the wrapper loses its native pointer,
    // which is what makes managed code treat it as destroyed.
    MonoObject* target = scriptingHandle.Resolve();
    // The target has to be resolved before the handle is released, since the handle is the way to
    // it. A weak handle whose target is gone gives null, and then only the handle is freed.
    if (target != nullptr && services != nullptr)
        services->ClearCachedNativePointer(target);
    scriptingHandle.Release();
}

void SetScriptingHandleServices(ScriptingHandleServices* services) { gScriptingHandleServices = services; }
ScriptingHandleServices* GetScriptingHandleServices() { return gScriptingHandleServices; }
void SetPersistentManagerServices(PersistentManagerServices* services) { gPersistentManagerServices = services; }
PersistentManagerServices* GetPersistentManagerServices() { return gPersistentManagerServices; }

void PersistentManagerServices::AwakeObjectsInOrder(Object* const* objects, size_t count, AwakeFromLoadMode mode)
{
    // Instance IDs first: an awake may destroy objects queued after it.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(count);
    for (size_t i = 0; i < count; ++i)
        ids.push_back(objects[i]->GetInstanceID());
    // An object destroyed by an earlier awake is no longer found and is skipped: with A, B and C,
    // where A destroys B, only A and C are awakened. Objects have to be registered before this
    // call for the same reason.
    for (int32_t id : ids)
        if (Object* o = LookupLive(id))
            o->AwakeAfterLoad(mode);
}

// Execution restrictions -----------------------------------------------------------------

uint32_t GetExecutionRestrictions() { return gExecutionRestrictions; }
uint32_t SetExecutionRestrictions(uint32_t restrictions)
{
    // The new value replaces the whole set rather than adding to it. The old one is returned so
    // that the caller can put it back.
    uint32_t previous = gExecutionRestrictions;
    gExecutionRestrictions = restrictions;
    return previous;
}

bool IsGameWorldRunning() { return gIsGameWorldRunning; }
void SetIsGameWorldRunning(bool running) { gIsGameWorldRunning = running; }
