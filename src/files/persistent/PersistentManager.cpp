/*
 * Opens serialized files by path index and brings their objects to life in two stages. On the
 * loading side objects are produced and read into the thread-loaded table; references met on the
 * way may add placeholders, which are read afterwards. Integration then takes the completed
 * entries out, registers their instance IDs and awakes them category by category through
 * LoadedObjectQueues. The loading lock guards the streams, the remapper and the active file, the
 * integration lock guards the table, and a thread that needs both takes the loading lock first.
 */
#include "files/persistent/PersistentManager.h"

#include <algorithm>
#include <atomic>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/text/StringUtilities.h"
#include "files/cache/FileCacherRead.h"
#include "files/preload/PreloadData.h"
#include "files/vfs/DirectoryUtility.h"
#include "objects/base/ContextLog.h"
#include "objects/base/Object.h"
#include "objects/gameobject/LoadedObjectRepairs.h"
#include "objects/managers/GameManager.h"
#include "objects/type/TypeManager.h"
#include "serialize/transfer/TransferConversions.h"

namespace
{
PathNamePersistentManager* gPersistentManager = nullptr;
std::atomic<bool> gDataFileUnreadable{false};

// Makes the key under which a path is looked up; null counts as the empty string. Only the letters
// A to Z change, so other bytes, such as those of multi-byte characters, pass through untouched.
std::string ToLowerAscii(const char* text)
{
    std::string lowered(text ? text : "");
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lowered;
}

// Folds the same letters as ToLowerAscii and returns a negative, zero or positive number. Bytes
// are compared unsigned, so those above 127 sort after ASCII. The sorted path remap list is built
// and searched with this order, so a change here has to suit both. Neither string may be null.
int CompareCaseInsensitive(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = char(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = char(cb - 'A' + 'a');
        if (ca != cb || ca == 0)
            return int((unsigned char)ca) - int((unsigned char)cb);
    }
}

// Built on first use, so an override can be set before any other part of this code has run.
std::map<std::string, const RuntimeTypeInfo*>& CategoryOverrides()
{
    static std::map<std::string, const RuntimeTypeInfo*> overrides;
    return overrides;
}

// An override wins even when there is no type registry. The result can be null, and the category
// tests have to cope with that.
const RuntimeTypeInfo* TypeByName(const char* name)
{
    auto it = CategoryOverrides().find(name);
    if (it != CategoryOverrides().end())
        return it->second;
    return GetRuntimeTypeRegistryPtr() ? FindTypeByName(name) : nullptr;
}

// Null on either side answers false, so a category whose class is not registered takes no object.
bool IsOfType(const RuntimeTypeInfo* type, const RuntimeTypeInfo* base)
{
    return type != nullptr && base != nullptr && type->IsDerivedFrom(base);
}

// An object in the instance-ID map (not one that is only thread-loaded): one lookup under
// the object-creation lock.
Object* FindLiveObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    ObjectCreationAutoLock lock;
    return InstanceIDToLoadedObject(instanceID);
}
} // namespace

// Loaded-object queues -----------------------------------------------------------------

LoadedObjectQueues::LoadedObjectQueues(MemLabelId label)
    : m_Label(label), m_Transform(TypeByName("Transform")), m_MonoBehaviour(TypeByName("MonoBehaviour")),
      m_GameObject(TypeByName("GameObject")), m_Animator(TypeByName("Animator")), m_Rigidbody(TypeByName("Rigidbody")),
      m_Rigidbody2D(TypeByName("Rigidbody2D")), m_Collider2D(TypeByName("Collider2D")), m_Canvas(TypeByName("Canvas")),
      m_Component(TypeByName("Component")), m_GameManager(TypeOf<GameManager>()), m_Material(TypeByName("Material")),
      m_Shader(TypeByName("Shader")), m_Texture(TypeByName("Texture"))
{
}

// The queues look their classes up once, in the constructor, so an override affects only queues
// constructed after this call. A null type removes the override again.
void LoadedObjectQueues::SetCategoryClassOverride(const char* className, const RuntimeTypeInfo* type)
{
    if (type == nullptr)
        CategoryOverrides().erase(className);
    else
        CategoryOverrides()[className] = type;
}

namespace
{
LoadQueueOverrideFunction gLoadQueueOverride = nullptr;
}

void SetLoadQueueOverrideFunction(LoadQueueOverrideFunction function) { gLoadQueueOverride = function; }

// The first test that matches decides, so the order of the tests matters: classes with a queue of
// their own must leave before the general Component test, which takes whatever else derives from
// it. The index is also the awake order, so managers (0) awake before game objects (1), and these
// before transforms (2). Tests with == take only the class itself, while IsOfType takes derived
// classes too. Whatever matches nothing, a null type included, goes to queue 7.
int LoadedObjectQueues::GetQueueIndex(const RuntimeTypeInfo* type) const
{
    if (gLoadQueueOverride != nullptr && type != nullptr)
    {
        const int32_t queue = gLoadQueueOverride(type);
        // An answer outside 0 .. kQueueCount - 1, such as -1, leaves the decision to the rules
        // below.
        if (queue >= 0 && queue < kQueueCount)
            return queue;
    }
    if (IsOfType(type, m_Transform))
        return 2;
    // The second half of the test is needed because a class that is not registered leaves the
    // member null, and a null type would then match it. The other exact tests guard against the
    // same.
    if (type == m_MonoBehaviour && type)
        return 17;
    if (type == m_GameObject && type)
        return 1;
    if (type == m_Animator && type)
        return 15;
    if (type && (type == m_Rigidbody || type == m_Rigidbody2D))
        return 11;
    if (IsOfType(type, m_Collider2D))
        return 13;
    if (type == m_Canvas && type)
        return 8;
    if (IsOfType(type, m_Component))
        return 14;
    if (IsOfType(type, m_GameManager))
        return 0;
    if (type == m_Material && type)
        return 5;
    if (type == m_Shader && type)
        return 4;
    if (IsOfType(type, m_Texture))
        return 3;
    return 7;
}

// The ID and type are stored next to the pointer, so that later steps can ask whether the object
// still exists without touching it.
void LoadedObjectQueues::Add(Object* object)
{
    const RuntimeTypeInfo* type = object->GetType();
    m_Queues[GetQueueIndex(type)].push_back(Item{object, object->GetInstanceID(), type});
    // The new item is not covered by an earlier registration, so that result no longer counts for
    // the queues as a whole.
    m_RegisteredAtChange = kNotRegistered;
}

void LoadedObjectQueues::AddAll(Object* const* objects, size_t count)
{
    std::vector<Item> items(count);
    for (size_t i = 0; i < count; ++i)
        items[i] = Item{objects[i], objects[i]->GetInstanceID(), objects[i]->GetType()};
    AddAll(items.data(), count);
}

void LoadedObjectQueues::AddAll(const Item* items, size_t count)
{
    m_RegisteredAtChange = kNotRegistered;
    // Each queue grows once: the objects are sorted into their queues after counting. A
    // load's objects come in runs of one class, so the category is decided once per run.
    std::vector<uint8_t> queueOf(count);
    size_t sizes[kQueueCount] = {};
    for (size_t i = 0; i < count; ++i)
    {
        const RuntimeTypeInfo* type = items[i].type;
        // For a run of types A, A, B the category is worked out for the first A and for B; the
        // second A copies its neighbour's.
        queueOf[i] = i > 0 && type == items[i - 1].type ? queueOf[i - 1] : uint8_t(GetQueueIndex(type));
        ++sizes[queueOf[i]];
    }
    // Room is made for exactly what was counted, added to what the queue holds already, so the
    // pushes below do not reallocate.
    for (int q = 0; q < kQueueCount; ++q)
        if (sizes[q] != 0)
            m_Queues[q].reserve(m_Queues[q].size() + sizes[q]);
    for (size_t i = 0; i < count; ++i)
        m_Queues[queueOf[i]].push_back(items[i]);
}

// Enters each queued object in the instance-ID map. The NoLock call leaves locking to the caller,
// so the object-creation lock has to be held throughout. Besides registering, it works out whether
// the whole batch can be taken as present under its IDs, which spares AwakeAll a lookup for each
// object.
void LoadedObjectQueues::RegisterAllInstanceIDs()
{
    // Compared with the count after the loop; a difference means that registering disturbed the
    // map and the shortcut must not be used.
    const uint64_t before = GetInstanceIDMapChangeCount();
    bool underTheirIDs = true;
    size_t count = 0;
    for (auto& queue : m_Queues)
        for (size_t i = 0; i < queue.size(); ++i)
        {
            // Each registration misses the cache in the large map: the entries of the IDs a
            // few places ahead are fetched meanwhile.
            if (i + 8 < queue.size())
                PrefetchInstanceIDMapEntry(queue[i + 8].instanceID);
            Item& item = queue[i];
            Object::RegisterInstanceIDNoLock(item.object);
            // One object without an ID, or under another ID than the queued one, turns this false
            // for the whole batch.
            underTheirIDs = underTheirIDs && item.instanceID != 0 && item.object->GetInstanceID() == item.instanceID;
            ++count;
        }
    // Registering gave no ID of another object to a queued one, and every object went in
    // under the ID it is queued with: each is now found under that ID.
    const uint64_t after = GetInstanceIDMapChangeCount();
    // The size test refuses the shortcut when objects were queued but the map is empty; an empty
    // batch needs no such proof.
    const bool registered = after == before && underTheirIDs && (count == 0 || GetInstanceIDMapSize() != 0);
    m_RegisteredAtChange = registered ? after : kNotRegistered;
}

namespace
{
AfterLoadExecutionOrderFunction gAfterLoadExecutionOrder = nullptr;

// Script behaviours awake in execution order; equal orders keep the queue's order.
void SortByExecutionOrder(std::vector<LoadedObjectQueues::Item>& queue)
{
    // Without an order function the queue stays as it was sorted before.
    if (gAfterLoadExecutionOrder == nullptr)
        return;
    // The order is asked once per item and kept beside it, rather than on each comparison of the
    // sort. Orders 0, -100, 0 put the second item first and leave the other two as they stood.
    std::vector<std::pair<int32_t, LoadedObjectQueues::Item>> keyed;
    keyed.reserve(queue.size());
    for (const LoadedObjectQueues::Item& item : queue)
        keyed.emplace_back(gAfterLoadExecutionOrder(item.instanceID, item.type), item);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        queue[i] = keyed[i].second;
}
} // namespace

namespace
{
// The file a loaded object came from, for the errors its load-time repairs log.
bool LoadedFileNameOf(int32_t instanceID, core::string& fileName)
{
    // On false the name is left as it was. The lookup takes the loading lock, so whoever starts
    // the repairs must not hold only a lock of a later rank.
    PathNamePersistentManager* manager = GetPersistentManagerPtr();
    SerializedObjectIdentifier identifier;
    if (manager == nullptr || !manager->InstanceIDToIdentifier(instanceID, identifier))
        return false;
    fileName = manager->IndexToPathName(identifier.fileIndex);
    return true;
}
} // namespace

void SetAfterLoadExecutionOrderFunction(AfterLoadExecutionOrderFunction function) { gAfterLoadExecutionOrder = function; }

// Awakes a whole batch: each queue is sorted by instance ID, script behaviours are then put in
// execution order, the repairs see every object at once, and only then do the queues awake from
// index 0 upwards. An object that is no longer live under its queued ID is passed over.
void LoadedObjectQueues::AwakeAll()
{
    // A load's objects mostly arrive in instance-ID order already.
    const auto byInstanceID = [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; };
    for (std::vector<Item>& queue : m_Queues)
        if (!std::is_sorted(queue.begin(), queue.end(), byInstanceID))
            std::sort(queue.begin(), queue.end(), byInstanceID);
    // Comes after the sort by ID, so behaviours of equal execution order still awake with the
    // lower ID first.
    SortByExecutionOrder(m_Queues[17]);

    // Every loaded batch reaches its awake here, so this is the one place the load-time
    // repairs run: the whole batch is read and its references resolved, and nothing has
    // awoken yet (a game object without a Transform or a NaN transform must not get that far).
    std::vector<Object*> batch;
    batch.reserve(GetTotalCount());
    for (const std::vector<Item>& queue : m_Queues)
        for (const Item& item : queue)
            batch.push_back(item.object);
    {
        // A repair means the file was damaged: its errors name the file.
        const ScopedContextFileNamer naming(&LoadedFileNameOf);
        m_UnresolvedComponents += RepairLoadedObjects(batch.data(), batch.size());
    }

    for (int q = 0; q < kQueueCount; ++q)
    {
        std::vector<Item>& queue = m_Queues[q];
        // Sending messages is restricted while queue 1 awakes, since the later queues, transforms
        // and scripts among them, have not awoken yet. The previous restrictions come back right
        // after that queue.
        const uint32_t previous = q == 1 ? SetExecutionRestrictions(kDisableSendMessage) : 0;
        // The stored ID is looked up and the result compared with the stored pointer. The pointer
        // itself is not followed before that, because the object behind it may be gone.
        for (const Item& item : queue)
        {
            // An earlier awake may have destroyed the object.
            if (AllStillRegistered() || FindLiveObject(item.instanceID) == item.object)
                item.object->AwakeAfterLoad(kDidLoadFromDisk);
        }
        if (q == 1)
            SetExecutionRestrictions(previous);
    }
}

// Awakes objects without the load-time repairs and without sorting the queues by ID, except for
// behaviours; the others keep the order in which they were added. With check set, queues 1 and 2
// are checked completely before anything awakes, and every other object directly before its own
// awake.
void LoadedObjectQueues::CheckConsistencyAndAwake(AwakeFromLoadMode mode, bool check)
{
    if (check)
        for (int q : {1, 2})
            for (const Item& item : m_Queues[q])
                item.object->CheckConsistency();
    for (int q = 0; q < kQueueCount; ++q)
    {
        std::vector<Item>& queue = m_Queues[q];
        // Behaviours awake in script execution order; ties go by instance ID, highest first.
        if (q == 17)
        {
            // Behaviours with IDs 4, 8 and 6 and equal execution order awake as 8, 6, 4. The sort
            // by execution order is stable and keeps this order among equals.
            std::stable_sort(queue.begin(), queue.end(), [](const Item& a, const Item& b) { return a.instanceID > b.instanceID; });
            SortByExecutionOrder(queue);
        }
        for (const Item& item : queue)
        {
            // An earlier awake (a script's Awake) may have destroyed the object.
            if (FindLiveObject(item.instanceID) != item.object)
                continue;
            if (check && q != 1 && q != 2)
                item.object->CheckConsistency();
            // Looked up a second time, as the consistency check may itself have destroyed the
            // object.
            if (FindLiveObject(item.instanceID) == item.object)
                item.object->AwakeAfterLoad(mode);
        }
    }
}

// The queues keep their memory, so an instance can be filled again cheaply.
void LoadedObjectQueues::Clear()
{
    m_RegisteredAtChange = kNotRegistered;
    m_UnresolvedComponents = 0;
    for (auto& queue : m_Queues)
        queue.clear();
}

void LoadedObjectQueues::TakeAll(LoadedObjectQueues& from)
{
    // Taking from itself would append the items to their own queue and then lose them all in the
    // clear below.
    if (&from == this)
        return;
    m_RegisteredAtChange = kNotRegistered;
    for (int q = 0; q < kQueueCount; ++q)
    {
        std::vector<Item>& into = m_Queues[q];
        std::vector<Item>& taken = from.m_Queues[q];
        // An empty queue takes the other's storage without copying; otherwise the items are
        // appended behind those already there, in their order.
        if (into.empty())
            into.swap(taken);
        else
            into.insert(into.end(), taken.begin(), taken.end());
        taken.clear();
    }
    from.m_RegisteredAtChange = kNotRegistered;
}

size_t LoadedObjectQueues::GetTotalCount() const
{
    size_t n = 0;
    for (const auto& queue : m_Queues)
        n += queue.size();
    return n;
}

// Persistent manager ---------------------------------------------------------------------

PersistentManager::ThreadLoadedEntry* PersistentManager::ThreadLoadedTable::Insert(const ThreadLoadedEntry& entry)
{
    // An entry keeps its address until it is erased, because blocks are never moved;
    // LoadThreadedObject holds on to such a pointer across a read. Erased places are used again
    // first, then the next unused place of the blocks.
    ThreadLoadedEntry* slot;
    if (!m_Free.empty())
    {
        slot = m_Free.back();
        m_Free.pop_back();
    }
    else
    {
        // True when every place of the existing blocks has been handed out. Clear sets m_Handed
        // back but keeps the blocks, so the next load fills them again before allocating.
        if (m_Handed == m_Blocks.size() * kBlockEntries)
            m_Blocks.emplace_back(new ThreadLoadedEntry[kBlockEntries]);
        slot = &m_Blocks[m_Handed / kBlockEntries][m_Handed % kBlockEntries];
        ++m_Handed;
    }
    *slot = entry;
    ++m_Count;
    SetPageSlot(entry.instanceID, slot);
    // Only noted here; BringBucketOrderUpToDate applies the changes later, so inserting stays
    // cheap for loads that never ask for that order.
    m_BucketOrderLog.emplace_back(entry.instanceID, true);
    return slot;
}

// Serves the IDs that have no place in the pages: those that are negative or odd.
PersistentManager::ThreadLoadedEntry* PersistentManager::ThreadLoadedTable::FindOther(int32_t instanceID) const
{
    auto it = m_OtherIDs.find(instanceID);
    return it != m_OtherIDs.end() ? it->second : nullptr;
}

void PersistentManager::ThreadLoadedTable::SetPageSlot(int32_t instanceID, ThreadLoadedEntry* entry)
{
    // ID 10 goes to index 5 of the pages, while -14 or 7 goes to the map. Unlike page slots, map
    // entries are removed when their entry is erased.
    if (instanceID <= 0 || (instanceID & 1) != 0)
    {
        if (entry != nullptr)
            m_OtherIDs[instanceID] = entry;
        else
            m_OtherIDs.erase(instanceID);
        return;
    }
    // A page slot is never cleared: once its entry is erased, the entry's ID no longer
    // matches (the blocks live as long as the table).
    if (entry == nullptr)
        return;
    const size_t index = size_t(instanceID) >> 1;
    const size_t page = index >> kPageShift;
    if (page >= m_Pages.size())
        m_Pages.resize(page + 1);
    // The parentheses set all pointers of the new page to null, so a place that was never used
    // reads as no entry.
    if (!m_Pages[page])
        m_Pages[page].reset(new ThreadLoadedEntry*[kPageEntries]());
    m_Pages[page][index & (kPageEntries - 1)] = entry;
}

// Removes the entry but not its object, which the caller has taken over or deleted. The pointer
// must not be used afterwards, as the place may be given to another object.
void PersistentManager::ThreadLoadedTable::Erase(ThreadLoadedEntry* entry)
{
    // A pointer to an entry is known to be good only while this count stands still, so it also
    // moves when the table is cleared. Just the change matters, not the amount.
    ++m_EraseCount;
    --m_Count;
    // Erasing the last entry starts the table afresh: the free list and the pending log are
    // dropped instead of growing from load to load.
    if (m_Count == 0)
    {
        Clear();
        return;
    }
    // The ID is needed for both calls, so it is zeroed only after them. Zero then makes a page
    // slot that still points here fail its comparison.
    SetPageSlot(entry->instanceID, nullptr);
    m_BucketOrderLog.emplace_back(entry->instanceID, false);
    entry->instanceID = 0;
    m_Free.push_back(entry);
}

void PersistentManager::ThreadLoadedTable::Clear()
{
    ++m_EraseCount;
    // Page slots keep pointing at these places, so without zeroed IDs an old ID would still be
    // found. The objects are not deleted; whoever clears the table has taken them.
    ForEachInPlaceOrder([](ThreadLoadedEntry& entry) { entry.instanceID = 0; });
    m_OtherIDs.clear();
    m_Free.clear();
    m_Handed = 0;
    m_Count = 0;
    m_BucketOrder.clear();
    m_BucketOrderLog.clear();
}

void PersistentManager::ThreadLoadedTable::BringBucketOrderUpToDate()
{
    // Replayed in the order in which the changes happened, so an ID that was added, erased and
    // added again ends up present.
    for (const auto& change : m_BucketOrderLog)
    {
        if (change.second)
            m_BucketOrder.insert(change.first, nullptr);
        else
            m_BucketOrder.erase(change.first);
    }
    m_BucketOrderLog.clear();
}

PersistentManager::PersistentManager() = default;

PersistentManager::~PersistentManager()
{
    // The manager holds one reference to each open file and owns the lists of destroyed
    // identifiers.
    for (StreamRecord& stream : m_Streams)
    {
        if (stream.file != nullptr)
            stream.file->Release();
        delete stream.destroyedLocalIdentifiers;
    }
    // Objects that were never integrated still belong to the table, so they are deleted here.
    m_ThreadedObjects.ForEachInPlaceOrder([](ThreadLoadedEntry& entry) { Object::DeleteWithLabel(entry.object); });
}

// The three lists run parallel to the path table: one record per path index, added together, so
// that an index valid for one is valid for all.
void PersistentManager::AddStreamForNewIndex()
{
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// Opens the file on first use and fills the tables that translate its file numbers. The record is
// returned in any case; its file stays null when the path is empty, the file does not exist or its
// content is refused, and the next call then tries again. The index must be one that
// InsertPathName has handed out.
PersistentManager::StreamRecord& PersistentManager::GetStream(int32_t fileIndex)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    StreamRecord& stream = m_Streams[size_t(fileIndex)];
    if (stream.file != nullptr)
        return stream;
    const core::string path = IndexToPathName(fileIndex);
    if (path.empty())
        return stream;
    const core::string resolved = RemapPath(path);
    // A missing file leaves loadError as it was, which is why GetFileLoadError tests for existence
    // itself.
    if (!FileExists(PathString(resolved.c_str())))
        return stream;
    uint32_t options = 0;
    // Decided by the name in the path table, not by the resolved one, so a remapped built-in file
    // is still recognised.
    if (CompareCaseInsensitive(path.c_str(), "library/tolva default resources") == 0 ||
        CompareCaseInsensitive(path.c_str(), "library/tolva editor resources") == 0)
        options = kSerializedFileOptionBuiltinResources;

    SerializedFile* file = TOLVA_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    static const char* const kExtensions[2] = {"resG", "res"};
    for (int i = 0; i < 2; ++i)
    {
        // The companion files are named by the resolved path plus an extension; one that does not
        // exist leaves its image null, and so does the third place.
        const PathString side = PathAppendExtension(PathString(resolved.c_str()), PathString(kExtensions[i]));
        if (FileExists(side))
            images[i] = TOLVA_NEW(ResourceImage, kMemResource)(side);
    }
    const int result = file->InitializeRead(resolved.c_str(), images, kSerializedFileCacheBlockSize, false, options, 0, -1);
    m_Streams[size_t(fileIndex)].loadError = result;
    // Copied into the record before a refused file is released below, since the reason is asked
    // from the file itself.
    m_Streams[size_t(fileIndex)].loadErrorReason = result == kSerializedFileLoadSuccess ? core::string() : file->GetRefusal();
    if (result != kSerializedFileLoadSuccess)
    {
        NoteUnreadableDataFile();
        file->Release();
        return m_Streams[size_t(fileIndex)];
    }
    m_Streams[size_t(fileIndex)].file = file;
    // Only ever raised, so a higher value noted earlier for this index survives reopening the
    // file.
    m_Streams[size_t(fileIndex)].highestLocalIdentifier =
        std::max(m_Streams[size_t(fileIndex)].highestLocalIdentifier, file->GetHighestLocalIdentifier());
    // Externals join the path table (which may grow the stream list).
    for (size_t n = 1; n <= file->GetExternalCount(); ++n)
    {
        // Inside the file its externals are numbered from 1 in their stored order. If the second
        // one has path index 7, local number 2 leads to 7 and 7 leads back to 2.
        const int32_t global = InsertFileIdentifier(file->GetExternal(n - 1), true);
        m_GlobalToLocal[size_t(fileIndex)][global] = int32_t(n);
        m_LocalToGlobal[size_t(fileIndex)][int32_t(n)] = global;
    }
    // Number 0 is the file itself. Written after the loop, so a file that lists itself as an
    // external is still written as 0.
    m_GlobalToLocal[size_t(fileIndex)][fileIndex] = 0;
    m_LocalToGlobal[size_t(fileIndex)][0] = fileIndex;
    // Looked up by index again instead of through the reference from the top, which may not have
    // survived the growth of the list.
    return m_Streams[size_t(fileIndex)];
}

// The path gets an index even if no such file exists; the result is null when the file cannot be
// opened.
SerializedFile* PersistentManager::GetSerializedFile(const char* path)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    const int32_t index = InsertPathName(path, true);
    return index < 0 ? nullptr : GetStream(index).file;
}

// A plain search through the list, which exists only for files from which an object was destroyed;
// for the others the null test settles it.
bool PersistentManager::IsDestroyed(const StreamRecord& stream, int64_t localIdentifier) const
{
    const std::vector<int64_t>* destroyed = stream.destroyedLocalIdentifiers;
    return destroyed != nullptr && std::find(destroyed->begin(), destroyed->end(), localIdentifier) != destroyed->end();
}

// Opens the file if need be. Null means that the index is out of range, the file cannot be opened,
// it holds no such object, or the object was marked as destroyed in it.
SerializedFile* PersistentManager::GetSerializedFileWithObject(const SerializedObjectIdentifier& identifier)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    if (identifier.fileIndex < 0 || size_t(identifier.fileIndex) >= m_Streams.size())
        return nullptr;
    StreamRecord& stream = GetStream(identifier.fileIndex);
    if (stream.file == nullptr || !stream.file->HasObject(identifier.localIdentifier) || IsDestroyed(stream, identifier.localIdentifier))
        return nullptr;
    return stream.file;
}

bool PersistentManager::InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    return m_Remapper.InstanceIDToIdentifier(instanceID, identifier);
}

// May open the file but reads no object. The type has to pass the same test as in
// ProduceThreadedObject, so a true answer does not name a class that cannot be created.
bool PersistentManager::IsObjectAvailable(int32_t instanceID)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return false;
    SerializedFile* file = GetSerializedFileWithObject(identifier);
    if (file == nullptr)
        return false;
    const RuntimeTypeInfo* type = file->GetRuntimeType(identifier.localIdentifier);
    return type != nullptr && type->factory != nullptr && !type->isAbstract;
}

// Answers from the file's own table without creating the object, and may open the file for it.
// Objects marked as destroyed still report their type.
const RuntimeTypeInfo* PersistentManager::GetRuntimeTypeOfInstanceID(int32_t instanceID)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier) || identifier.fileIndex < 0 ||
        size_t(identifier.fileIndex) >= m_Streams.size())
        return nullptr;
    SerializedFile* file = GetStream(identifier.fileIndex).file;
    return file ? file->GetRuntimeType(identifier.localIdentifier) : nullptr;
}

// Takes the lock once for the whole batch. Both results have one place per ID, in the order of
// ids; an ID without a mapping keeps a null type and file index -1, so callers can walk the three
// lists side by side.
void PersistentManager::GetRuntimeTypesOfInstanceIDs(const std::vector<int32_t>& ids, std::vector<const RuntimeTypeInfo*>& types,
                                                     std::vector<SerializedObjectIdentifier>& identifiers)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    types.assign(ids.size(), nullptr);
    identifiers.assign(ids.size(), SerializedObjectIdentifier());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        SerializedObjectIdentifier identifier;
        if (!m_Remapper.InstanceIDToIdentifier(ids[i], identifier))
            continue;
        identifiers[i] = identifier;
        if (identifier.fileIndex >= 0 && size_t(identifier.fileIndex) < m_Streams.size())
            if (SerializedFile* file = GetStream(identifier.fileIndex).file)
                types[i] = file->GetRuntimeType(identifier.localIdentifier);
    }
}

// Appends to out without clearing it, and leaves out what was marked as destroyed. When the file
// cannot be opened, out stays as it is.
void PersistentManager::GetLoadableLocalIdentifiers(const char* path, std::vector<int64_t>& out)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    const int32_t index = InsertPathName(path, true);
    StreamRecord& stream = GetStream(index);
    if (stream.file == nullptr)
        return;
    std::vector<int64_t> all;
    stream.file->GetAllLocalIdentifiers(all);
    for (int64_t id : all)
        if (!IsDestroyed(stream, id))
            out.push_back(id);
}

// Reports what the last attempt left in the record and does not open the file itself, so a path
// that was never tried gives an empty text. A newer version has a message of its own, then a
// stored reason is used, and the general message comes last. A text longer than the buffer is cut
// off.
core::string PersistentManager::GetLoadError(const char* path)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    const int32_t index = InsertPathName(path, true);
    const int32_t error = m_Streams[size_t(index)].loadError;
    const core::string& reason = m_Streams[size_t(index)].loadErrorReason;
    char buffer[1024];
    if (error == kSerializedFileLoadNewerVersion)
        snprintf(buffer, sizeof(buffer), "Failed to load '%s' because its serialized file version is higher than what this version of Tolva supports.", path);
    else if (error != kSerializedFileLoadSuccess && !reason.empty())
        snprintf(buffer, sizeof(buffer), "Failed to load '%s': %s.", path, reason.c_str());
    else if (error == kSerializedFileLoadInvalid)
        snprintf(buffer, sizeof(buffer), "Unknown error occurred while loading '%s'.", path);
    else
        buffer[0] = 0;
    return core::string(buffer);
}

// Adds the case that leaves no trace in the record: a file that is not there.
core::string PersistentManager::GetFileLoadError(const char* path)
{
    core::string error = GetLoadError(path);
    if (error.empty() && !FileExists(PathString(RemapPath(core::string(path)).c_str())))
        error = core::string("Failed to load '") + path + "': the file does not exist.";
    return error;
}

// Remapping --------------------------------------------------------------------------------

int32_t PersistentManager::GetInstanceIDFromPathAndLocalID(const char* path, int64_t localIdentifier)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    // Neither the file nor the object has to exist: the path is entered, and the identifier gets
    // an ID that can be resolved later.
    const int32_t index = InsertPathName(path, true);
    return m_Remapper.IdentifierToInstanceID(SerializedObjectIdentifier(index, localIdentifier));
}

// Translates a reference as stored in a file. File numbers mean something only relative to the
// file being read, so m_ActiveLoadingFile must be set; otherwise the result is 0, as it is for a
// null reference or an unknown file number. The object need not be loaded: its identifier gets an
// ID if it has none.
int32_t PersistentManager::PPtrLocalIdentifierToInstanceID(int32_t fileID, int64_t pathID)
{
    if (pathID == 0)
        return 0;
    RankedMutex::AutoLock lock(m_LoadingLock);
    const int32_t active = m_ActiveLoadingFile;
    if (active < 0 || size_t(active) >= m_LocalToGlobal.size())
        return 0;
    // With path index 3 active and its external 2 at path index 7, the reference (2, 50) names
    // object 50 of file 7, and (0, 50) names object 50 of file 3.
    int32_t global = active;
    if (fileID != 0)
    {
        const auto& map = m_LocalToGlobal[size_t(active)];
        auto it = map.find(fileID);
        if (it == map.end())
            return 0;
        global = it->second;
    }
    const SerializedObjectIdentifier identifier(global, pathID);
    // The file being read under its reserved range holds nothing past the range: the
    // reference names no object (the load-time repairs report what misses it).
    if (m_Remapper.IsOutsideRange(identifier))
        return 0;
    return m_Remapper.IdentifierToInstanceID(identifier);
}

// The way back, for writing: the file number is relative to m_ActiveWritingFile. The null
// reference (0, 0) stands for an ID without a mapping, for no active file, and for a file that
// would need a new external while the target is not open.
PPtrLocalIdentifier PersistentManager::InstanceIDToPPtrLocalIdentifier(int32_t instanceID)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    SerializedObjectIdentifier identifier;
    const int32_t writing = m_ActiveWritingFile;
    if (instanceID == 0 || writing < 0 || size_t(writing) >= m_Streams.size() ||
        !m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return PPtrLocalIdentifier{0, 0};
    auto& globalToLocal = m_GlobalToLocal[size_t(writing)];
    auto it = globalToLocal.find(identifier.fileIndex);
    if (it != globalToLocal.end())
        return PPtrLocalIdentifier{it->second, identifier.localIdentifier};
    SerializedFile* file = m_Streams[size_t(writing)].file;
    if (file == nullptr)
        return PPtrLocalIdentifier{0, 0};
    // The first reference to a file adds it to the externals. Both tables are updated at once, so
    // the next reference finds the number instead of adding the file again.
    const int32_t fileID = file->AddExternal(IndexToFileIdentifier(identifier.fileIndex));
    m_GlobalToLocal[size_t(writing)][identifier.fileIndex] = fileID;
    m_LocalToGlobal[size_t(writing)][fileID] = identifier.fileIndex;
    return PPtrLocalIdentifier{fileID, identifier.localIdentifier};
}

// Loading ----------------------------------------------------------------------------------

Object* PersistentManager::ProduceThreadedObject(SerializedFile& file, int32_t fileIndex, int64_t localIdentifier, int32_t instanceID)
{
    (void)fileIndex;
    const RuntimeTypeInfo* type = nullptr;
    SerializedScriptType script;
    MemLabelId label = kMemSerialization;
    if (!file.GetProduceData(localIdentifier, type, script, label))
        return nullptr;
    if (type == nullptr)
    {
        ErrorStringMsg("Could not produce class with NULL type.");
        return nullptr;
    }
    Object* object = nullptr;
    // A class without a factory, or an abstract one, leaves the object null and ends in the error
    // below. The new object is not yet live under its ID; integration registers it.
    if (type->factory != nullptr && !type->isAbstract)
        object = Object::Produce(TypeOf<Object>(), type, instanceID, label, kCreateObjectFromNonMainThread);
    if (object == nullptr)
    {
        ErrorStringMsg("Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build even though "
                       "it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                       type->persistentTypeID);
        return nullptr;
    }
    return object;
}

// m_UnrequestedCount is the number of entries whose flag is still false, so it goes down only when
// the flag really changes. LoadRemainingThreadedObjects relies on it to know whether anything is
// left to read.
void PersistentManager::RequestLoad(ThreadLoadedEntry& entry)
{
    if (!entry.loadRequested)
    {
        entry.loadRequested = true;
        --m_UnrequestedCount;
    }
}

void PersistentManager::EraseThreadedEntry(ThreadLoadedEntry* entry)
{
    // Done before the erase, after which the entry may not be read any more. Entries are taken out
    // through here so that the count stays right.
    if (!entry->loadRequested)
        --m_UnrequestedCount;
    m_ThreadedObjects.Erase(entry);
}

Object* PersistentManager::FindOrProduceThreadedEntry(int32_t instanceID, const SerializedObjectIdentifier& identifier,
                                                      SerializedFile& file, bool loadRequested)
{
    RankedMutex::AutoLock lock(m_IntegrationLock);
    // At most one object exists per ID: a second reference gets the object that the first one
    // produced, read or not.
    if (ThreadLoadedEntry* existing = m_ThreadedObjects.Find(instanceID))
    {
        if (loadRequested)
            RequestLoad(*existing);
        return existing->object;
    }
    Object* object = ProduceThreadedObject(file, identifier.fileIndex, identifier.localIdentifier, instanceID);
    if (object == nullptr)
        return nullptr;
    EnterThreadedObject(object, instanceID, loadRequested);
    return object;
}

// Needs the integration lock. A false loadRequested makes the entry a placeholder: it is counted,
// and its data is read later.
PersistentManager::ThreadLoadedEntry* PersistentManager::EnterThreadedObject(Object* object, int32_t instanceID, bool loadRequested)
{
    ThreadLoadedEntry entry;
    entry.instanceID = instanceID;
    entry.object = object;
    entry.type = object->GetType();
    entry.loadRequested = loadRequested;
    if (!loadRequested)
        ++m_UnrequestedCount;
    return m_ThreadedObjects.Insert(entry);
}

// Produces and reads one object, or returns it when it was read before. The loading lock is held
// throughout, but the integration lock only before and after the read, so that another thread can
// integrate finished objects meanwhile. Without a file given, the identifier's own file is used.
// The result is null for ID 0, for an object that the file does not offer, and for a class that
// cannot be created.
Object* PersistentManager::LoadThreadedObject(int32_t instanceID, const SerializedObjectIdentifier& identifier, SerializedFile* file,
                                              bool persistent)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    if (file == nullptr)
    {
        // The file is usually open already: then its stream answers without a further lookup.
        const StreamRecord* stream = identifier.fileIndex >= 0 && size_t(identifier.fileIndex) < m_Streams.size()
                                         ? &m_Streams[size_t(identifier.fileIndex)]
                                         : nullptr;
        if (stream != nullptr && stream->file != nullptr)
            file = stream->file->HasObject(identifier.localIdentifier) && !IsDestroyed(*stream, identifier.localIdentifier)
                       ? stream->file
                       : nullptr;
        else
            file = GetSerializedFileWithObject(identifier);
    }
    if (file == nullptr || instanceID == 0)
        return nullptr;
    Object* object;
    ThreadLoadedEntry* entry;
    uint64_t erasures;
    {
        // One pass under the integration lock, one lookup: an object already read is the
        // result; a placeholder is read now; otherwise the object is produced and entered.
        RankedMutex::AutoLock integration(m_IntegrationLock);
        entry = m_ThreadedObjects.Find(instanceID);
        if (entry != nullptr)
        {
            RequestLoad(*entry);
            if (entry->completed)
                return entry->object;
            object = entry->object;
        }
        else
        {
            object = ProduceThreadedObject(*file, identifier.fileIndex, identifier.localIdentifier, instanceID);
            if (object == nullptr)
                return nullptr;
            entry = EnterThreadedObject(object, instanceID, true);
        }
        // Taken while the lock is still held, so that any erase after this point shows up as a
        // difference below.
        erasures = m_ThreadedObjects.GetEraseCount();
    }
    TypeTree* oldType = nullptr;
    bool layoutDiffers = false;
    // References inside the object resolve against this file, and ReadObject uses the value to
    // refuse a load within a load. It must be back at -1 once the read is over.
    m_ActiveLoadingFile = identifier.fileIndex;
    file->ReadObjectData(identifier.localIdentifier, 1, persistent, &oldType, &layoutDiffers, *object);
    m_ActiveLoadingFile = -1;

    RankedMutex::AutoLock integration(m_IntegrationLock);
    // Runs before the entry is marked completed; integration takes only completed entries, so it
    // cannot pick up the object too early.
    object->AwakeAfterRead();
    // The entry may have been handed over (and its place reused) meanwhile: then it is
    // looked up again.
    if (m_ThreadedObjects.GetEraseCount() != erasures)
        entry = m_ThreadedObjects.Find(instanceID);
    if (entry != nullptr)
    {
        entry->oldType = oldType;
        entry->layoutDiffers = layoutDiffers;
        entry->completed = true;
    }
    return object;
}

Object* PersistentManager::ReadObject(int32_t instanceID)
{
    // Locked by hand rather than by a guard, because IntegrateThreadedObject releases the lock on
    // both of its ways out. An object that is already read is thus delivered without waiting for
    // the loading lock.
    m_IntegrationLock.Lock();
    if (Object* integrated = IntegrateThreadedObject(instanceID))
        return integrated;

    RankedMutex::AutoLock lock(m_LoadingLock);
    // The loading lock is recursive and would let the loading thread in again, so the active file
    // is what shows that a read is going on.
    if (m_ActiveLoadingFile != -1)
    {
        ErrorStringMsg("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
                       "classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = LoadObjectLocked(instanceID);
    // The object may refer to others that are only placeholders so far; they are read and
    // integrated with it.
    if (object != nullptr)
        LoadAndIntegrateAll();
    return object;
}

// Needs the loading lock, as it uses the remapper directly. An entry whose load was requested is
// returned as it stands; a placeholder goes on to be read.
Object* PersistentManager::LoadObjectLocked(int32_t instanceID)
{
    {
        RankedMutex::AutoLock integration(m_IntegrationLock);
        const ThreadLoadedEntry* entry = m_ThreadedObjects.Find(instanceID);
        if (entry != nullptr && entry->loadRequested && entry->object != nullptr)
            return entry->object;
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return nullptr;
    return LoadThreadedObject(instanceID, identifier, nullptr, true);
}

// Answers a reference followed on the loading side: first a live object, then one in the table,
// and otherwise a new placeholder. The object returned may therefore have no data yet;
// LoadRemainingThreadedObjects reads it later. Not reading it here keeps long chains of references
// from nesting.
Object* PersistentManager::ReadObjectThreaded(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    RankedMutex::AutoLock integration(m_IntegrationLock);
    if (Object* live = FindLiveObject(instanceID))
        return live;
    if (const ThreadLoadedEntry* entry = m_ThreadedObjects.Find(instanceID))
        return entry->object;
    if (!IsLockHeldByThisThread(kLoadingLockRank))
    {
        // Only a load that holds the loading lock may produce placeholders.
        ErrorStringMsg("Objects can only be read on the loading side while a load is in progress.");
        return nullptr;
    }
    // Taken after the integration lock, yet in keeping with the lock order: the test above makes
    // sure that this is only a re-entry.
    RankedMutex::AutoLock lock(m_LoadingLock);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetSerializedFileWithObject(identifier);
    if (file == nullptr)
        return nullptr;
    return FindOrProduceThreadedEntry(instanceID, identifier, *file, false);
}

// Gives a placeholder the first part of its data early, for a reader that needs it at once. The
// entry is not marked as completed or requested, so the object is still read in full later.
// Returns null for an object that is not in the table or is already read, and for a thread without
// the loading lock.
Object* PersistentManager::ReadObjectHeadThreaded(int32_t instanceID)
{
    if (instanceID == 0 || !IsLockHeldByThisThread(kLoadingLockRank))
        return nullptr;
    RankedMutex::AutoLock lock(m_LoadingLock);
    Object* object = nullptr;
    {
        RankedMutex::AutoLock integration(m_IntegrationLock);
        const ThreadLoadedEntry* entry = m_ThreadedObjects.Find(instanceID);
        // Only a placeholder: an object whose data was read has its head already.
        if (entry == nullptr || entry->completed)
            return nullptr;
        object = entry->object;
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetSerializedFileWithObject(identifier);
    if (file == nullptr)
        return nullptr;
    // This read runs inside the read of the object that holds the reference: references in
    // the head resolve against the placeholder's own file, then the outer file is active again.
    const int32_t outerFile = m_ActiveLoadingFile;
    m_ActiveLoadingFile = identifier.fileIndex;
    file->ReadObjectData(identifier.localIdentifier, 1, true, nullptr, nullptr, *object, kTransferReadHeadOnly);
    m_ActiveLoadingFile = outerFile;
    return object;
}

// Reads placeholders until none is left. Reading one can create others, hence the outer loop. It
// comes to an end for the placeholders of a round because each is either read, which marks it as
// requested, or dropped.
void PersistentManager::LoadRemainingThreadedObjects()
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    for (;;)
    {
        std::vector<int32_t> pending;
        {
            RankedMutex::AutoLock integration(m_IntegrationLock);
            // The count of placeholders spares the walk over every entry when there is none.
            if (m_UnrequestedCount != 0)
                // Any order: the placeholders are sorted by identifier below.
                m_ThreadedObjects.ForEachInPlaceOrder([&pending](const ThreadLoadedEntry& entry) {
                    if (!entry.loadRequested)
                        pending.push_back(entry.instanceID);
                });
        }
        if (pending.empty())
            return;
        // Sorting by identifier reads the placeholders of one file together and in ascending local
        // identifiers. An ID whose mapping has gone gets file index -1 and is dropped below
        // without an attempt to read it.
        std::vector<std::pair<SerializedObjectIdentifier, int32_t>> ordered;
        for (int32_t id : pending)
        {
            SerializedObjectIdentifier identifier;
            if (m_Remapper.InstanceIDToIdentifier(id, identifier))
                ordered.emplace_back(identifier, id);
            else
                ordered.emplace_back(SerializedObjectIdentifier(-1, 0), id);
        }
        std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& item : ordered)
        {
            Object* loaded = item.first.fileIndex >= 0 ? LoadThreadedObject(item.second, item.first, nullptr, true) : nullptr;
            if (loaded == nullptr)
            {
                // A placeholder that cannot be read any more (its file went away): drop it
                // rather than keep asking for it.
                RankedMutex::AutoLock integration(m_IntegrationLock);
                ThreadLoadedEntry* entry = m_ThreadedObjects.Find(item.second);
                if (entry != nullptr && !entry->completed)
                {
                    // The object was never handed to anyone for integration, so the table's side
                    // deletes it before the entry goes.
                    Object::DeleteWithLabel(entry->object);
                    EraseThreadedEntry(entry);
                }
            }
        }
    }
}

// Blanks the IDs that need no loading but keeps their places, so the list stays parallel to other
// lists and progress still counts each place. With 6 in the table, 4, 6, 8 becomes 4, 0, 8; live
// objects are then treated alike.
void PersistentManager::ZeroExistingIDs(std::vector<int32_t>& ids)
{
    {
        RankedMutex::AutoLock integration(m_IntegrationLock);
        for (int32_t& id : ids)
            if (id != 0 && m_ThreadedObjects.Find(id) != nullptr)
                id = 0;
    }
    // Taken after the integration lock has been released; the two lookups do not need both locks
    // at once.
    ObjectCreationAutoLock creation;
    ClearLiveInstanceIDs(ids.data(), ids.size());
}

// Reads the objects in the order given, under the loading lock of the caller. IDs that are 0 or
// have no mapping are skipped, but still move the progress on.
void PersistentManager::LoadIDsInOrder(const std::vector<int32_t>& ids, LoadProgress* progress, bool persistent)
{
    for (int32_t id : ids)
    {
        if (progress != nullptr)
        {
            // The value is stored before the object is read. With a total of 4 and a scale of 0.9
            // the first object gives 0.9 * 1 / 4 = 0.225. The minimum keeps the count from passing
            // the total, and a total of 0 is shown as 1 instead of being divided by.
            progress->doneCount = std::min(progress->doneCount + 1.0f, progress->totalCount);
            if (progress->progressValue != nullptr)
                progress->progressValue->store(
                    progress->totalCount == 0.0f ? 1.0f : progress->progressScale * progress->doneCount / progress->totalCount,
                    std::memory_order_relaxed);
        }
        if (id == 0)
            continue;
        SerializedObjectIdentifier identifier;
        if (!m_Remapper.InstanceIDToIdentifier(id, identifier))
            continue;
        Object* object = LoadThreadedObject(id, identifier, nullptr, persistent);
        // Called only for objects that were delivered, on the loading thread and before
        // integration, so they have not awoken yet.
        if (object != nullptr && progress != nullptr)
            for (auto& callback : progress->callbacks)
                callback.first(callback.second, object);
    }
}

void PersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, int32_t count, LoadProgress* progress, bool sort)
{
    if (count <= 0 || instanceIDs == nullptr)
        return;
    RankedMutex::AutoLock lock(m_LoadingLock);
    std::vector<int32_t> ids(instanceIDs, instanceIDs + count);
    // Done on a copy of the caller's list, which stays unchanged.
    ZeroExistingIDs(ids);
    if (sort)
    {
        std::vector<std::pair<SerializedObjectIdentifier, int32_t>> ordered;
        ordered.reserve(ids.size());
        for (int32_t id : ids)
        {
            SerializedObjectIdentifier identifier;
            // The result is not tested: an ID that is 0 or unmapped leaves file index -1, sorts to
            // the front and is skipped when loading.
            m_Remapper.InstanceIDToIdentifier(id, identifier);
            ordered.emplace_back(identifier, id);
        }
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = ordered[i].second;
    }
    LoadIDsInOrder(ids, progress, true);
    // Also reads what the listed objects refer to, so the batch is complete when it is integrated.
    LoadRemainingThreadedObjects();
}

// Loads a list of objects of one file, or all of them when count is -1 or no list is given, and
// leaves them in the table for integration. It returns true on failure. With preallocate set, the
// objects get fresh IDs in one block, so loading the file again makes new objects; otherwise they
// get their lasting IDs, and objects that already exist are left out.
bool PersistentManager::LoadFileCompletelyThreaded(const char* path, const int64_t* localIdentifiers, int32_t* outInstanceIDs,
                                                   int32_t count, bool preallocate, LoadProgress* progress)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    const int32_t fileIndex = InsertPathName(path, true);
    if (fileIndex < 0)
        return true;
    SerializedFile* file = GetStream(fileIndex).file;
    if (file == nullptr)
        return true;
    // The file is open: only this load can refuse it now (an earlier refusal is forgotten).
    m_Streams[size_t(fileIndex)].loadError = kSerializedFileLoadSuccess;
    m_Streams[size_t(fileIndex)].loadErrorReason.clear();
    std::vector<int64_t> locals;
    if (count == -1 || localIdentifiers == nullptr)
    {
        GetLoadableLocalIdentifiers(path, locals);
        // Only raised when the list is made here; with a list from the caller, the total is the
        // caller's to set.
        if (progress != nullptr)
            progress->totalCount += float(locals.size());
    }
    else if (count > 0)
        locals.assign(localIdentifiers, localIdentifiers + count);

    std::vector<int32_t> ids(locals.size(), 0);
    bool preallocated = false;
    if (preallocate && !locals.empty())
    {
        // The range covers every local identifier of the file, so references to objects
        // outside the list get IDs inside it too and no ID is handed out twice.
        int64_t highest = std::max<int64_t>(0, file->GetHighestLocalIdentifier());
        // A requested identifier above the file's own highest one widens the range too, so that
        // each listed object lies inside it.
        for (int64_t local : locals)
            highest = std::max(highest, local);
        // With 100 as the highest ID and 50 as the highest local identifier, the range would take
        // 102 to 202. It is tested first, so that a refusal leaves a readable reason behind.
        if (!m_Remapper.RangeFits(highest))
        {
            // Refused whole: part of a scene would load under IDs of their own and the rest not.
            m_Streams[size_t(fileIndex)].loadError = kSerializedFileLoadInvalid;
            m_Streams[size_t(fileIndex)].loadErrorReason = FormatToString(
                "its object table gives local identifier %lld, for which no instance ID can be reserved", (long long)highest);
            return true;
        }
        preallocated = m_Remapper.PreallocateRange(fileIndex, highest);
    }
    // Only saves growing step by step; the IDs themselves are assigned below.
    if (!preallocated && !locals.empty())
        m_Remapper.ReserveForFile(fileIndex, *std::max_element(locals.begin(), locals.end()), locals.size());
    for (size_t i = 0; i < locals.size(); ++i)
        ids[i] = m_Remapper.IdentifierToInstanceID(SerializedObjectIdentifier(fileIndex, locals[i]));
    // IDs from a new range cannot belong to an existing object, so the check is needed only for
    // lasting ones.
    if (!preallocated)
        ZeroExistingIDs(ids);
    // Written after the blanking above, so an object that existed already shows as 0 to the
    // caller. At most count places are filled.
    if (outInstanceIDs != nullptr && count > 0)
        for (size_t i = 0; i < ids.size() && i < size_t(count); ++i)
            outInstanceIDs[i] = ids[i];

    // Objects of a range are read as not persistent: their IDs are no longer mapped to the file
    // once the range is released.
    LoadIDsInOrder(ids, progress, !preallocated);
    LoadRemainingThreadedObjects();
    // Must wait for the placeholders, since their IDs are traced back to the file through the
    // range.
    if (preallocated)
        m_Remapper.ReleaseRange();
    return false;
}

// Passes on the reversed result: true means that the file was not loaded. Integration runs in
// either case and also takes completed objects of other loads.
bool PersistentManager::LoadFileCompletely(const char* path)
{
    const bool failed = LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr);
    IntegrateAllThreadedObjects();
    return failed;
}

// Only looks: the object stays in the table and is still to be integrated.
Object* PersistentManager::FindCompletedThreadedObject(int32_t instanceID)
{
    RankedMutex::AutoLock integration(m_IntegrationLock);
    const ThreadLoadedEntry* entry = m_ThreadedObjects.Find(instanceID);
    return entry != nullptr && entry->completed ? entry->object : nullptr;
}

// Must be entered with the integration lock held once, and returns with it released, whether or
// not there was a completed object. ReadObject counts on this.
Object* PersistentManager::IntegrateThreadedObject(int32_t instanceID)
{
    ThreadLoadedEntry* entry = m_ThreadedObjects.Find(instanceID);
    if (entry == nullptr || !entry->completed)
    {
        m_IntegrationLock.Unlock();
        return nullptr;
    }
    Object* object = entry->object;
    EraseThreadedEntry(entry);
    LoadedObjectQueues queues(kMemTempAlloc);
    queues.Add(object);
    {
        // Registered while the integration lock is still held: a thread that looks under that lock
        // finds the object either in the table or live, with no gap between.
        ObjectCreationAutoLock creation;
        queues.RegisterAllInstanceIDs();
    }
    // Released before the awake, which runs foreign code and whose repairs may take the loading
    // lock, a lock of an earlier rank.
    m_IntegrationLock.Unlock();
    // A batch of one: the same repairs and awake as a whole batch.
    queues.AwakeAll();
    return object;
}

// Hands over all completed objects as one batch, so that the repairs and the awake order span all
// of them. Registration and awake happen after the integration lock has been released.
void PersistentManager::IntegrateAllThreadedObjects()
{
    LoadedObjectQueues queues(kMemManager);
    {
        RankedMutex::AutoLock integration(m_IntegrationLock);
        // Only objects whose data is read are handed over; a placeholder still waits for
        // its load. The awake queues are sorted by instance ID, so the objects are taken in
        // the order they were made (next to each other in memory), not in bucket order.
        std::vector<LoadedObjectQueues::Item> completed;
        completed.reserve(m_ThreadedObjects.Size());
        size_t waiting = 0;
        m_ThreadedObjects.ForEachInPlaceOrder([&](ThreadLoadedEntry& entry) {
            if (entry.completed)
                completed.push_back(LoadedObjectQueues::Item{entry.object, entry.instanceID, entry.type});
            else
                ++waiting;
        });
        // The common case after a finished load, and much cheaper than erasing entry by entry.
        if (waiting == 0)
        {
            // Every entry goes: the map is emptied at once (a completed entry has its load
            // requested, so no placeholder is counted).
            m_ThreadedObjects.Clear();
        }
        else
        {
            // The pointers are gathered first, so that the walk does not run over a table that is
            // being changed. They stay good as others are erased, because entries do not move.
            std::vector<ThreadLoadedEntry*> handedOver;
            m_ThreadedObjects.ForEachInPlaceOrder([&](ThreadLoadedEntry& entry) {
                if (entry.completed)
                    handedOver.push_back(&entry);
            });
            for (ThreadLoadedEntry* entry : handedOver)
                EraseThreadedEntry(entry);
        }
        // Uses the copies made above, as the entries themselves are gone by now.
        queues.AddAll(completed.data(), completed.size());
    }
    if (queues.GetTotalCount() == 0)
        return;
    {
        ObjectCreationAutoLock creation;
        queues.RegisterAllInstanceIDs();
    }
    queues.AwakeAll();
}

// Repeats because an awake may itself start reads that put new objects into the table.
void PersistentManager::LoadAndIntegrateAll()
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    for (;;)
    {
        LoadRemainingThreadedObjects();
        const size_t before = GetThreadedObjectCount();
        if (before == 0)
            return;
        IntegrateAllThreadedObjects();
        // If integration did not shrink the table, say 5 entries before and 5 after, another round
        // would hardly do better; stopping here prevents an endless loop.
        if (GetThreadedObjectCount() >= before)
            return;
    }
}

// Hands the objects to the caller's queues without registering or awaking them, which is left to
// the caller. IDs that are not in the table are passed over.
void PersistentManager::MoveThreadedObjectsToQueues(const int32_t* instanceIDs, int32_t count, LoadedObjectQueues& queues)
{
    RankedMutex::AutoLock integration(m_IntegrationLock);
    for (int32_t i = 0; i < count; ++i)
    {
        ThreadLoadedEntry* entry = m_ThreadedObjects.Find(instanceIDs[i]);
        if (entry == nullptr)
            continue;
        queues.Add(entry->object);
        EraseThreadedEntry(entry);
    }
}

void PersistentManager::ListThreadedObjects(std::vector<int32_t>& out)
{
    RankedMutex::AutoLock integration(m_IntegrationLock);
    // The queues serve only to sort: IDs come out by category and, inside a category, in bucket
    // order. The table keeps its entries, and out is appended to.
    LoadedObjectQueues queues(kMemTempAlloc);
    m_ThreadedObjects.ForEachInBucketOrder([&queues](const ThreadLoadedEntry& entry) { queues.Add(entry.object); });
    for (int q = 0; q < LoadedObjectQueues::kQueueCount; ++q)
        for (const auto& item : queues.GetQueue(q))
            out.push_back(item.instanceID);
}

size_t PersistentManager::GetThreadedObjectCount()
{
    RankedMutex::AutoLock integration(m_IntegrationLock);
    return m_ThreadedObjects.Size();
}

// Reads the stored data over the existing object, which keeps its address and ID. Returns false,
// with an error logged unless the object is null, when it has no mapping or the file does not
// offer it.
bool PersistentManager::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    RankedMutex::AutoLock lock(m_LoadingLock);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(object->GetInstanceID(), identifier))
    {
        LogMessage("Trying to reload asset from disk that is not stored on disk", 0, "", __LINE__, kLogError, object->GetInstanceID());
        return false;
    }
    SerializedFile* file = GetSerializedFileWithObject(identifier);
    if (file == nullptr)
    {
        LogMessage("Trying to reload asset but can't find object on disk", 0, "", __LINE__, kLogError, object->GetInstanceID());
        return false;
    }
    m_ActiveLoadingFile = identifier.fileIndex;
    file->ReadObjectData(identifier.localIdentifier, 1, true, nullptr, nullptr, *object);
    object->AwakeAfterRead();
    m_ActiveLoadingFile = -1;
    // The object is already live, so nothing is registered here; AwakeAll then looks it up before
    // awaking it.
    LoadedObjectQueues queues(kMemTempAlloc);
    queues.Add(object);
    queues.AwakeAll();
    // The data just read may refer to objects that were not loaded before.
    LoadAndIntegrateAll();
    return true;
}

// Cuts the tie between an object and its file. A live object that is not persistent is left alone;
// if no object is live, the mapping is still removed. With mode 1 the file also stops offering the
// object, so that it is not loaded from there again.
void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, int mode)
{
    Object* object = FindLiveObject(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    RankedMutex::AutoLock lock(m_LoadingLock);
    SerializedObjectIdentifier identifier;
    if (m_Remapper.InstanceIDToIdentifier(instanceID, identifier) && mode == 1 && identifier.fileIndex >= 0 &&
        size_t(identifier.fileIndex) < m_Streams.size())
    {
        StreamRecord& stream = m_Streams[size_t(identifier.fileIndex)];
        if (stream.destroyedLocalIdentifiers == nullptr)
            stream.destroyedLocalIdentifiers = new std::vector<int64_t>();
        // The list is consulted by IsDestroyed, and its existence also keeps
        // UnloadUnusedSerializedFiles from closing the file.
        stream.destroyedLocalIdentifiers->push_back(identifier.localIdentifier);
    }
    // From here on the ID no longer leads to the file; the same identifier would get a new ID if
    // asked for again.
    m_Remapper.RemoveInstanceID(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

// Neither registers nor repairs the objects: they have to be live already, and one that is not is
// passed over. The result is true in every case.
bool PersistentManager::AwakeInLoadOrder(Object* const* objects, size_t count, AwakeFromLoadMode mode)
{
    LoadedObjectQueues queues(kMemTempAlloc);
    queues.AddAll(objects, count);
    queues.CheckConsistencyAndAwake(mode, false);
    return true;
}

void PersistentManager::LoadPreloadDataObjects(Object* preloadData)
{
    // Anything but preload data is ignored, which also makes the cast below valid.
    if (preloadData == nullptr || !preloadData->Is<PreloadData>())
        return;
    const dynamic_array<int32_t>& assets = static_cast<PreloadData*>(preloadData)->GetAssets();
    // A copy: loading may run code that touches the preload data.
    std::vector<int32_t> ids(assets.begin(), assets.end());
    // Loaded on the loading side only; the caller's LoadAndIntegrateAllObjects integrates
    // them together with the rest of the file.
    LoadObjectsThreaded(ids.data(), int32_t(ids.size()), nullptr, true);
}

// Unloading --------------------------------------------------------------------------------

void PersistentManager::UnloadStreamLocked(int32_t fileIndex, bool freeDestroyedList)
{
    // Needs the loading lock. The path index and the remapper's entries stay, so IDs keep their
    // meaning and GetStream can open the file again.
    StreamRecord& stream = m_Streams[size_t(fileIndex)];
    if (stream.file == nullptr)
        return;
    if (freeDestroyedList)
    {
        delete stream.destroyedLocalIdentifiers;
        stream.destroyedLocalIdentifiers = nullptr;
    }
    stream.file->Release();
    stream.file = nullptr;
    // The numbers belong to the open file's list of externals; GetStream fills both tables anew
    // when it reopens the file.
    m_GlobalToLocal[size_t(fileIndex)].clear();
    m_LocalToGlobal[size_t(fileIndex)].clear();
}

void PersistentManager::UnloadStream(const char* path, bool freeDestroyedList)
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    // Looks only for a known path: a path never used has nothing to unload and should not get an
    // index for it.
    const int32_t index = InsertPathName(path, false);
    if (index >= 0)
        UnloadStreamLocked(index, freeDestroyedList);
}

void PersistentManager::UnloadUnusedSerializedFiles()
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    int unloaded = 0;
    int stillOpen = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_Streams[i].file == nullptr)
            continue;
        // A file counts as unused unless objects were destroyed in it; such a file stays open
        // together with its list.
        if (m_Streams[i].destroyedLocalIdentifiers == nullptr)
        {
            UnloadStreamLocked(int32_t(i), false);
            ++unloaded;
        }
        else
            ++stillOpen;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, stillOpen);
}

size_t PersistentManager::GetLoadedFileCount()
{
    RankedMutex::AutoLock lock(m_LoadingLock);
    size_t n = 0;
    for (const StreamRecord& stream : m_Streams)
        n += stream.file != nullptr ? 1 : 0;
    return n;
}

// Path names ---------------------------------------------------------------------------------

int32_t PathNamePersistentManager::InsertPathName(const char* path, bool create)
{
    RankedMutex::AutoLock lock(GetLoadingLock());
    // Lower-cased only for the lookup, so "Data/A" and "data/a" share one index; the path table
    // keeps the spelling that came first.
    const std::string key = ToLowerAscii(path);
    auto it = m_PathToIndex.find(key);
    if (it != m_PathToIndex.end())
        return it->second;
    if (!create)
        return -1;
    // The index is the position in the path table. Entries are not removed, so an index stays
    // valid as long as the manager lives. The stream record is added in the same step, because the
    // other methods use the index on both.
    const int32_t index = int32_t(m_PathNames.size());
    m_PathNames.emplace_back(path ? path : "");
    m_PathToIndex.emplace(key, index);
    AddStreamForNewIndex();
    return index;
}

// Returns a copy, which stays good after the lock is released. An index out of range gives an
// empty path, and GetStream treats that as no file.
core::string PathNamePersistentManager::IndexToPathName(int32_t fileIndex)
{
    RankedMutex::AutoLock lock(GetLoadingLock());
    if (fileIndex < 0 || size_t(fileIndex) >= m_PathNames.size())
        return core::string();
    return m_PathNames[size_t(fileIndex)];
}

FileIdentifier PathNamePersistentManager::IndexToFileIdentifier(int32_t fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = IndexToPathName(fileIndex);
    return identifier;
}

size_t PathNamePersistentManager::GetPathCount()
{
    RankedMutex::AutoLock lock(GetLoadingLock());
    return m_PathNames.size();
}

void PathNamePersistentManager::SetPathRemap(const char* path, const char* target)
{
    RankedMutex::AutoLock lock(GetLoadingLock());
    auto less = [](const std::pair<core::string, core::string>& entry, const char* key) {
        return CompareCaseInsensitive(entry.first.c_str(), key) < 0;
    };
    // The list is kept sorted by path, without regard to case; the position found is also the one
    // where a new entry has to go.
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, less);
    const bool found = it != m_PathRemap.end() && CompareCaseInsensitive(it->first.c_str(), path) == 0;
    // An empty or null target takes the entry out, and does nothing if there is none.
    if (target == nullptr || target[0] == 0)
    {
        if (found)
            m_PathRemap.erase(it);
        return;
    }
    if (!found)
        m_PathRemap.insert(it, std::make_pair(core::string(path), core::string(target)));
}

core::string PathNamePersistentManager::RemapPath(const core::string& path)
{
    RankedMutex::AutoLock lock(GetLoadingLock());
    auto less = [](const std::pair<core::string, core::string>& entry, const char* key) {
        return CompareCaseInsensitive(entry.first.c_str(), key) < 0;
    };
    // The same comparison as in SetPathRemap, or the search would miss entries. A target is
    // returned as it was given and not looked up again; a path without an entry is made absolute.
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path.c_str(), less);
    if (it != m_PathRemap.end() && CompareCaseInsensitive(it->first.c_str(), path.c_str()) == 0)
        return it->second;
    return core::string(PathToAbsolute(PathString(path.c_str())).c_str());
}

// The global instance ------------------------------------------------------------------------

void CreatePersistentManager()
{
    // A second call changes nothing, so the manager and its loaded files are kept.
    if (gPersistentManager != nullptr)
        return;
    gPersistentManager = TOLVA_NEW(PathNamePersistentManager, kMemManager)();
    RegisterTypeConversions();
    // Published only after the manager is constructed and the type conversions are registered.
    SetPersistentManagerServices(gPersistentManager);
}

void ReleasePersistentManager()
{
    if (gPersistentManager == nullptr)
        return;
    // Withdrawn before the manager is deleted, so the services do not keep pointing at it.
    // Services that someone else has installed meanwhile are left in place.
    if (GetPersistentManagerServices() == gPersistentManager)
        SetPersistentManagerServices(nullptr);
    TOLVA_DELETE(gPersistentManager, kMemManager);
}

// Only ever set, so one refused file is remembered for the rest of the run.
void NoteUnreadableDataFile() { gDataFileUnreadable.store(true); }
bool WasDataFileUnreadable() { return gDataFileUnreadable.load(); }

// Null before the manager is created, so code that may run that early has to test the result.
PathNamePersistentManager* GetPersistentManagerPtr()
{
    return gPersistentManager;
}

// Finds the path for an object's ID, or an empty string when there is no manager or no mapping.
core::string PathNameOfObject(int32_t instanceID)
{
    if (gPersistentManager == nullptr)
        return core::string();
    // The lookup takes the loading lock. A thread that holds a later lock without it would break
    // the lock order, so it gets an empty name instead; a thread that already holds the loading
    // lock merely re-enters it.
    if (!IsLockHeldByThisThread(kLoadingLockRank) &&
        (IsLockHeldByThisThread(kIntegrationLockRank) || IsLockHeldByThisThread(kObjectCreationLockRank)))
        return core::string();
    SerializedObjectIdentifier identifier;
    if (!gPersistentManager->InstanceIDToIdentifier(instanceID, identifier))
        return core::string();
    return gPersistentManager->IndexToPathName(identifier.fileIndex);
}

// Does not test for null: valid only between CreatePersistentManager and ReleasePersistentManager.
PathNamePersistentManager& GetPersistentManager()
{
    return *gPersistentManager;
}
