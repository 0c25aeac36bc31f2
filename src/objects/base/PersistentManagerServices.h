#pragma once
// What the object model asks of the persistent manager (the file-to-object mapping of the
// files library). The files library installs an implementation at start-up; until then
// every question answers "not on disk".
#include <cstddef>
#include <cstdint>

#include "objects/base/Object.h"

class PersistentManagerServices
{
public:
    virtual ~PersistentManagerServices() = default;

    // Forget the file mapping of an object that is being destroyed.
    virtual void MakeObjectUnpersistent(int32_t instanceID, bool destroying) = 0;
    // Load the object now under the loading lock (refusing recursive loads); null when it
    // cannot be loaded.
    virtual Object* ReadObject(int32_t instanceID) = 0;
    // On the loading thread: in memory, loaded but not yet integrated, or read now without
    // integration.
    virtual Object* ReadObjectThreaded(int32_t instanceID) = 0;
    // On the loading thread: a placeholder handed out by ReadObjectThreaded gets its leading
    // fields read now (a script component makes its managed instance from them), so that a
    // reference read before the object's own data can already be bound to it. The object, or
    // null when there is none to read.
    virtual Object* ReadObjectHeadThreaded(int32_t instanceID)
    {
        (void)instanceID;
        return nullptr;
    }
    // A loaded but not yet integrated object, or null.
    virtual Object* FindLoadedNotIntegrated(int32_t instanceID) = 0;
    // Whether the ID names an object that can be loaded.
    virtual bool IsInstanceIDAvailableOnDisk(int32_t instanceID) = 0;
    virtual PPtrLocalIdentifier InstanceIDToLocalIdentifier(int32_t instanceID) = 0;
    virtual int32_t LocalIdentifierToInstanceID(const PPtrLocalIdentifier& identifier) = 0;

    // The instance ID of the object with this local identifier in the file at `path`.
    virtual int32_t GetInstanceIDFromPathAndLocalIdentifier(const char* path, int64_t localIdentifier) = 0;
    // Loads, on the loading side, the objects that a preload-data object lists.
    virtual void LoadPreloadDataObjects(Object* preloadData) = 0;
    // Loads and integrates every remaining object of a file; false on failure.
    virtual bool LoadAndIntegrateAllObjects(const char* path) = 0;
    // Runs AwakeAfterLoad(mode) of the objects class by class, in the order loaded objects
    // awake (script behaviours last, in script execution order); false when this manager
    // keeps no such order and the caller awakes them itself.
    virtual bool AwakeInLoadOrder(Object* const* objects, size_t count, AwakeFromLoadMode mode)
    {
        (void)objects;
        (void)count;
        (void)mode;
        return false;
    }
    // Awakes the objects in the order given, skipping any an earlier awake destroyed: the
    // order without a persistent manager.
    static void AwakeObjectsInOrder(Object* const* objects, size_t count, AwakeFromLoadMode mode);
};

void SetPersistentManagerServices(PersistentManagerServices* services);
PersistentManagerServices* GetPersistentManagerServices();
