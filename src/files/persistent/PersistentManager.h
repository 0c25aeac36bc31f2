#pragma once
// The persistent manager: gives every file path a file index, opens the serialized file of
// an index on first use, maps every object of a file to an instance ID, produces and reads
// objects on demand, and hands objects loaded away from the main thread over to the main
// thread (integration). It also unloads files, re-reads objects from disk and detaches
// objects from their files.
//
// Locks, always in this order: the loading lock (streams, file maps, remapper, every read
// of object data), the integration lock (the thread-loaded map), the object-creation lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/IntToPointerHashMap.h"
#include "core/strings/String.h"
#include "files/persistent/InstanceIDRemapper.h"
#include "files/persistent/LoadingLocks.h"
#include "files/serialized/FileIdentifier.h"
#include "files/serialized/SerializedFile.h"
#include "objects/base/Object.h"
#include "objects/base/PersistentManagerServices.h"

class TypeTree;

typedef void (*LoadProgressCallback)(void* userData, Object* object);

// What a load operation reports its progress through.
struct LoadProgress
{
    // Written by the loading thread while the main thread reads it.
    std::atomic<float>* progressValue = nullptr;
    float progressScale = 1.0f;
    float totalCount = 0.0f;
    float doneCount = 0.0f;
    std::vector<std::pair<LoadProgressCallback, void*>> callbacks;
};

// The after-load order of a loaded object (instance ID, its type): lower runs first. The
// scripting layer installs its script execution order; without it every order is 0.
typedef int32_t (*AfterLoadExecutionOrderFunction)(int32_t instanceID, const RuntimeTypeInfo* type);
void SetAfterLoadExecutionOrderFunction(AfterLoadExecutionOrderFunction function);

// The awake queue the scripting layer's per-class load-order table gives a class (0 to 17),
// or 18 (or any value outside 0..17) when the table has no entry for it. It is asked before
// the queues' own class rules; without it every class follows those rules.
typedef int32_t (*LoadQueueOverrideFunction)(const RuntimeTypeInfo* type);
void SetLoadQueueOverrideFunction(LoadQueueOverrideFunction function);

// The 18 awake queues of integrated objects, by category.
class LoadedObjectQueues
{
public:
    static constexpr int kQueueCount = 18;
    struct Item
    {
        Object* object;
        int32_t instanceID;
        const RuntimeTypeInfo* type;
    };

    explicit LoadedObjectQueues(MemLabelId label = kMemManager);

    void Add(Object* object);
    // Add for each object, in the given order.
    void AddAll(Object* const* objects, size_t count);
    // The same for objects whose instance ID and type the caller knows (each item's type
    // must be its object's GetType()): the objects themselves are not read.
    void AddAll(const Item* items, size_t count);
    // Enters every queued object in the instance-ID map (the caller holds the
    // object-creation lock).
    void RegisterAllInstanceIDs();
    // The load-time repairs (RepairLoadedObjects) over the whole batch, then
    // AwakeAfterLoad(3) queue by queue, each sorted by instance ID; SendMessage is
    // forbidden while game objects awake.
    void AwakeAll();
    // Component entries the repairs of AwakeAll found resolving to nothing, since the last Clear.
    size_t GetUnresolvedComponentCount() const { return m_UnresolvedComponents; }
    // Used for objects that were cloned or activated: with check, the consistency checks
    // first; then AwakeAfterLoad(mode) queue by queue, behaviours in script execution order
    // (ties by instance ID, highest first), the other queues in the order of adding. An
    // object that an earlier awake destroyed is skipped.
    void CheckConsistencyAndAwake(AwakeFromLoadMode mode, bool check);
    void Clear();
    // Appends every item of `from`, queue by queue, and leaves `from` empty.
    void TakeAll(LoadedObjectQueues& from);

    int GetQueueIndex(const RuntimeTypeInfo* type) const;

    // A class that stands for a category class by name ("GameObject", "Transform", ...)
    // in a program that has no class of that name (tools and tests); null removes it.
    static void SetCategoryClassOverride(const char* className, const RuntimeTypeInfo* type);
    const std::vector<Item>& GetQueue(int index) const { return m_Queues[index]; }
    size_t GetTotalCount() const;

private:
    // True while every queued object is the one registered under its ID: set by a
    // registration that changed no other entry, as long as the instance-ID map has not
    // changed since (then the awake needs no lookup per object).
    bool AllStillRegistered() const
    {
        return m_RegisteredAtChange != kNotRegistered && GetInstanceIDMapChangeCount() == m_RegisteredAtChange;
    }
    static constexpr uint64_t kNotRegistered = ~uint64_t(0);

    MemLabelId m_Label;
    std::vector<Item> m_Queues[kQueueCount];
    uint64_t m_RegisteredAtChange = kNotRegistered;
    size_t m_UnresolvedComponents = 0;
    // Category classes, looked up by name (null when this build has no such class).
    const RuntimeTypeInfo* m_Transform;
    const RuntimeTypeInfo* m_MonoBehaviour;
    const RuntimeTypeInfo* m_GameObject;
    const RuntimeTypeInfo* m_Animator;
    const RuntimeTypeInfo* m_Rigidbody;
    const RuntimeTypeInfo* m_Rigidbody2D;
    const RuntimeTypeInfo* m_Collider2D;
    const RuntimeTypeInfo* m_Canvas;
    const RuntimeTypeInfo* m_Component;
    const RuntimeTypeInfo* m_GameManager;
    const RuntimeTypeInfo* m_Material;
    const RuntimeTypeInfo* m_Shader;
    const RuntimeTypeInfo* m_Texture;
};

class PersistentManager : public PersistentManagerServices
{
public:
    struct StreamRecord
    {
        SerializedFile* file = nullptr;
        int64_t highestLocalIdentifier = 0;
        std::vector<int64_t>* destroyedLocalIdentifiers = nullptr;
        int32_t loadError = 0;
        // Why the file was refused (the reader's words, or the load's), empty when it opened.
        core::string loadErrorReason;
    };

    PersistentManager();
    ~PersistentManager() override;

    // File naming (the path table lives in the concrete class).
    virtual int32_t InsertFileIdentifier(const FileIdentifier& identifier, bool create) = 0;
    virtual int32_t InsertPathName(const char* path, bool create) = 0;
    virtual core::string IndexToPathName(int32_t fileIndex) = 0;
    virtual FileIdentifier IndexToFileIdentifier(int32_t fileIndex) = 0;
    // The path to open for a path name.
    virtual core::string RemapPath(const core::string& path) = 0;

    // Queries.
    StreamRecord& GetStream(int32_t fileIndex);
    SerializedFile* GetSerializedFile(const char* path);
    SerializedFile* GetSerializedFileWithObject(const SerializedObjectIdentifier& identifier);
    bool IsObjectAvailable(int32_t instanceID);
    const RuntimeTypeInfo* GetRuntimeTypeOfInstanceID(int32_t instanceID);
    void GetRuntimeTypesOfInstanceIDs(const std::vector<int32_t>& ids, std::vector<const RuntimeTypeInfo*>& types,
                                      std::vector<SerializedObjectIdentifier>& identifiers);
    void GetLoadableLocalIdentifiers(const char* path, std::vector<int64_t>& out);
    // Empty while the path's file opened (or was never tried); otherwise one line naming the
    // path and, when known, why the file was refused.
    core::string GetLoadError(const char* path);
    // GetLoadError, or for a path that names no file (a missing file is never opened, so it
    // has no load error of its own) "Failed to load '<path>': the file does not exist.".
    core::string GetFileLoadError(const char* path);
    bool InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier);

    // Remapping.
    int32_t GetInstanceIDFromPathAndLocalID(const char* path, int64_t localIdentifier);
    int32_t PPtrLocalIdentifierToInstanceID(int32_t fileID, int64_t pathID);
    PPtrLocalIdentifier InstanceIDToPPtrLocalIdentifier(int32_t instanceID);
    void SetActiveWritingFile(int32_t fileIndex) { m_ActiveWritingFile = fileIndex; }

    // Loading.
    Object* ReadObject(int32_t instanceID) override;
    Object* ReadObjectThreaded(int32_t instanceID) override;
    Object* ReadObjectHeadThreaded(int32_t instanceID) override;
    void LoadObjectsThreaded(const int32_t* instanceIDs, int32_t count, LoadProgress* progress, bool sort);
    // True on failure: the file cannot be opened, or (preallocating) an identifier of it lies
    // beyond every instance-ID range, which refuses the file whole (see GetLoadError).
    bool LoadFileCompletelyThreaded(const char* path, const int64_t* localIdentifiers, int32_t* outInstanceIDs, int32_t count,
                                    bool preallocate, LoadProgress* progress);
    // True on failure.
    bool LoadFileCompletely(const char* path);
    bool ReloadFromDisk(Object* object);
    void MakeObjectUnpersistent(int32_t instanceID, int mode);
    Object* FindCompletedThreadedObject(int32_t instanceID);

    // Integration (main thread).
    // The caller holds the integration lock; this always releases it.
    Object* IntegrateThreadedObject(int32_t instanceID);
    void IntegrateAllThreadedObjects();
    void MoveThreadedObjectsToQueues(const int32_t* instanceIDs, int32_t count, LoadedObjectQueues& queues);
    void ListThreadedObjects(std::vector<int32_t>& out);
    size_t GetThreadedObjectCount();

    void LockLoading() { m_LoadingLock.Lock(); }
    void UnlockLoading() { m_LoadingLock.Unlock(); }
    void LockIntegration() { m_IntegrationLock.Lock(); }
    // The main thread's slice integration never waits for the loading thread.
    bool TryLockIntegration() { return m_IntegrationLock.TryLock(); }
    void UnlockIntegration() { m_IntegrationLock.Unlock(); }

    // Unloading.
    void UnloadStream(const char* path, bool freeDestroyedList);
    void UnloadUnusedSerializedFiles();
    size_t GetLoadedFileCount();

    InstanceIDRemapper& GetRemapper() { return m_Remapper; }
    int32_t GetActiveLoadingFile() const { return m_ActiveLoadingFile; }

    // The object model's questions.
    void MakeObjectUnpersistent(int32_t instanceID, bool destroying) override
    {
        MakeObjectUnpersistent(instanceID, destroying ? 1 : 0);
    }
    Object* FindLoadedNotIntegrated(int32_t instanceID) override { return FindCompletedThreadedObject(instanceID); }
    bool IsInstanceIDAvailableOnDisk(int32_t instanceID) override { return IsObjectAvailable(instanceID); }
    PPtrLocalIdentifier InstanceIDToLocalIdentifier(int32_t instanceID) override
    {
        return InstanceIDToPPtrLocalIdentifier(instanceID);
    }
    int32_t LocalIdentifierToInstanceID(const PPtrLocalIdentifier& identifier) override
    {
        return PPtrLocalIdentifierToInstanceID(identifier.fileID, identifier.pathID);
    }
    int32_t GetInstanceIDFromPathAndLocalIdentifier(const char* path, int64_t localIdentifier) override
    {
        return GetInstanceIDFromPathAndLocalID(path, localIdentifier);
    }
    void LoadPreloadDataObjects(Object* preloadData) override;
    bool LoadAndIntegrateAllObjects(const char* path) override { return !LoadFileCompletely(path); }
    bool AwakeInLoadOrder(Object* const* objects, size_t count, AwakeFromLoadMode mode) override;

protected:
    RankedMutex& GetLoadingLock() { return m_LoadingLock; }
    // A new path index gets its stream record and an empty pair of file maps.
    void AddStreamForNewIndex();

private:
    struct ThreadLoadedEntry
    {
        int32_t instanceID = 0;
        TypeTree* oldType = nullptr;
        Object* object = nullptr;
        const RuntimeTypeInfo* type = nullptr; // the object's GetType(), kept for its queue
        bool layoutDiffers = false;
        bool completed = false;
        bool loadRequested = false;
    };

    Object* ProduceThreadedObject(SerializedFile& file, int32_t fileIndex, int64_t localIdentifier, int32_t instanceID);
    // Under the integration lock: enters a freshly produced object as a thread-loaded entry.
    ThreadLoadedEntry* EnterThreadedObject(Object* object, int32_t instanceID, bool loadRequested);
    Object* FindOrProduceThreadedEntry(int32_t instanceID, const SerializedObjectIdentifier& identifier, SerializedFile& file,
                                       bool loadRequested);
    // The object of a thread-loaded entry whose load was asked for, else the ID's object read
    // into the thread-loaded map; the caller holds the loading lock.
    Object* LoadObjectLocked(int32_t instanceID);
    Object* LoadThreadedObject(int32_t instanceID, const SerializedObjectIdentifier& identifier, SerializedFile* file,
                               bool persistent);
    void LoadRemainingThreadedObjects();
    void LoadAndIntegrateAll();
    void LoadIDsInOrder(const std::vector<int32_t>& ids, LoadProgress* progress, bool persistent);
    void ZeroExistingIDs(std::vector<int32_t>& ids);
    bool IsDestroyed(const StreamRecord& stream, int64_t localIdentifier) const;
    void UnloadStreamLocked(int32_t fileIndex, bool freeDestroyedList);

    std::vector<StreamRecord> m_Streams;
    std::vector<std::map<int32_t, int32_t>> m_GlobalToLocal;
    std::vector<std::map<int32_t, int32_t>> m_LocalToGlobal;
    InstanceIDRemapper m_Remapper;
    int32_t m_ActiveLoadingFile = -1;
    int32_t m_ActiveWritingFile = -1;
    RankedMutex m_LoadingLock{kLoadingLockRank};
    RankedMutex m_IntegrationLock{kIntegrationLockRank};
    // The thread-loaded map: instance ID -> entry. The entries live in blocks that never
    // move, so an entry's address stays valid until it is erased; erased entries are
    // recycled (a load enters and removes one per object). Loaded objects have the remapper's
    // IDs (positive, even, handed out in order), so lookups go through pages indexed by
    // ID / 2; other IDs through a small map. The bucket order that walks follow is that of
    // an open-addressing map of the instance-ID map's kind; only those walks need it, so
    // that map is brought up to date from a log of the insertions and erasures when one is
    // asked for (a load that is integrated at once never builds it).
    class ThreadLoadedTable
    {
    public:
        ThreadLoadedTable() : m_BucketOrder(kMemManager) {}
        ThreadLoadedTable(const ThreadLoadedTable&) = delete;
        ThreadLoadedTable& operator=(const ThreadLoadedTable&) = delete;

        ThreadLoadedEntry* Find(int32_t instanceID) const
        {
            if (instanceID <= 0 || (instanceID & 1) != 0)
                return FindOther(instanceID);
            const size_t index = size_t(instanceID) >> 1;
            const size_t page = index >> kPageShift;
            if (page >= m_Pages.size() || !m_Pages[page])
                return nullptr;
            ThreadLoadedEntry* entry = m_Pages[page][index & (kPageEntries - 1)];
            return entry != nullptr && entry->instanceID == instanceID ? entry : nullptr;
        }
        // The instance ID must not be in the table yet.
        ThreadLoadedEntry* Insert(const ThreadLoadedEntry& entry);
        void Erase(ThreadLoadedEntry* entry);
        // Erases every entry.
        void Clear();
        size_t Size() const { return m_Count; }
        // Grows with every erase: an entry address taken before is still valid while it is
        // unchanged.
        uint64_t GetEraseCount() const { return m_EraseCount; }
        // Every entry in the order of the places they occupy: about the order in which they
        // were entered, so the objects of a load come in the order they were made.
        template<class Function>
        void ForEachInPlaceOrder(Function&& function)
        {
            for (size_t i = 0; i < m_Handed; ++i)
            {
                ThreadLoadedEntry& entry = m_Blocks[i / kBlockEntries][i % kBlockEntries];
                if (entry.instanceID != 0)
                    function(entry);
            }
        }
        // Every entry in bucket order; the function must not change the table.
        template<class Function>
        void ForEachInBucketOrder(Function&& function)
        {
            BringBucketOrderUpToDate();
            for (auto& bucket : m_BucketOrder)
                function(*Find(bucket.key));
        }

    private:
        ThreadLoadedEntry* FindOther(int32_t instanceID) const;
        void SetPageSlot(int32_t instanceID, ThreadLoadedEntry* entry);
        void BringBucketOrderUpToDate();
        static constexpr size_t kBlockEntries = 1024;
        static constexpr int kPageShift = 12;
        static constexpr size_t kPageEntries = size_t(1) << kPageShift;

        std::vector<std::unique_ptr<ThreadLoadedEntry*[]>> m_Pages;
        std::map<int32_t, ThreadLoadedEntry*> m_OtherIDs;
        std::vector<std::unique_ptr<ThreadLoadedEntry[]>> m_Blocks;
        std::vector<ThreadLoadedEntry*> m_Free;
        size_t m_Handed = 0; // entries handed out of the blocks in order, recycled ones aside
        size_t m_Count = 0;
        uint64_t m_EraseCount = 0;
        // Keys only (the entries are found through Find); (ID, true) enters, (ID, false)
        // erases. An emptied table starts again from an empty map.
        IntToPointerHashMap m_BucketOrder;
        std::vector<std::pair<int32_t, bool>> m_BucketOrderLog;
    };
    ThreadLoadedTable m_ThreadedObjects;
    // Entries without load requested (placeholders), under the integration lock.
    size_t m_UnrequestedCount = 0;

    // Sets load requested and keeps the placeholder count; every change of the flag and
    // every removal of an entry goes through these two.
    void RequestLoad(ThreadLoadedEntry& entry);
    void EraseThreadedEntry(ThreadLoadedEntry* entry);
};

class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager() = default;

    int32_t InsertFileIdentifier(const FileIdentifier& identifier, bool create) override
    {
        return InsertPathName(identifier.pathName.c_str(), create);
    }
    int32_t InsertPathName(const char* path, bool create) override;
    core::string IndexToPathName(int32_t fileIndex) override;
    FileIdentifier IndexToFileIdentifier(int32_t fileIndex) override;
    core::string RemapPath(const core::string& path) override;

    // An empty target removes the path's entry; an existing entry is kept unchanged.
    void SetPathRemap(const char* path, const char* target);
    size_t GetPathCount();

private:
    std::map<std::string, int32_t> m_PathToIndex;
    std::vector<core::string> m_PathNames;
    std::vector<std::pair<core::string, core::string>> m_PathRemap;
};

// The one instance of the running system.
void CreatePersistentManager();
void ReleasePersistentManager();
PathNamePersistentManager* GetPersistentManagerPtr();
PathNamePersistentManager& GetPersistentManager();

// Set, for the rest of the process, once a file was refused on opening or a file the build's
// lists name was missing when an object of it was asked for: a run that met damaged data ends
// with a failure status, though it may go on without what the file held.
void NoteUnreadableDataFile();
bool WasDataFileUnreadable();
// The path of the file an object was read from, for the errors that damaged data causes;
// empty for an object made at run time, and where asking would take the loading lock out of
// its order.
core::string PathNameOfObject(int32_t instanceID);
