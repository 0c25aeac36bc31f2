/*
 * Destroys loaded objects that nothing reaches, by mark and sweep. UnloadUnusedAssets lists the
 * live objects, drops scene game objects and transforms, turns the remaining scene components and
 * kept objects into roots, and maps the instance IDs of the rest to their entries. Marking then
 * starts from managers, bundles and callbacks and spreads as ScanEntry runs an object's transfer
 * routine, whose references come back through MarkInstanceIDReachable. Entries still unmarked at
 * the end are deleted in batches. The collector holds raw object pointers, so no object may be
 * destroyed before the marking is over.
 */
#include "files/unload/UnloadUnusedAssets.h"

#include <cstring>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "files/persistent/LoadListOrdering.h"
#include "files/preload/AsyncOperation.h"
#include "objects/base/Object.h"
#include "objects/gameobject/Component.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/BatchDelete.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "objects/type/NoReferencesAttribute.h"
#include "objects/type/TypeManager.h"
#include "serialize/transfer/TransferPPtrRemapper.h"

namespace
{
// While this is null, managed scripts are left out even if the caller asks for them.
ManagedHeapLivenessWalk* gManagedWalk = nullptr;
BatchDeleteObjectsFunction gBatchDelete = nullptr;

class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(UnusedAssetCollector& collector) : m_Collector(collector) {}
    // Called by the remapper for the references an object declares. Returning the ID unchanged
    // keeps the scan from altering the object.
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        m_Collector.MarkInstanceIDReachable(instanceID);
        return instanceID;
    }

private:
    UnusedAssetCollector& m_Collector;
};

void ReportManaged(int32_t instanceID, void* collector)
{
    static_cast<UnusedAssetCollector*>(collector)->MarkInstanceIDReachable(instanceID);
}

void DefaultBatchDelete(const int32_t* ids, int32_t count)
{
    if (count > 0)
        BatchDeleteObjects(ids, size_t(count), true);
}
} // namespace

void SetManagedHeapLivenessWalk(ManagedHeapLivenessWalk* walk) { gManagedWalk = walk; }
void SetBatchDeleteObjectsFunction(BatchDeleteObjectsFunction function) { gBatchDelete = function; }

void UnusedAssetCollector::MarkInstanceIDReachable(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    // The mapping holds only entries that were unmarked when it was built, so roots and removed
    // scene objects end here just like unknown IDs.
    auto it = m_Mapping.find(instanceID);
    if (it == m_Mapping.end())
        return;
    MarkEntry(it->second);
}

void UnusedAssetCollector::MarkEntry(uint32_t index)
{
    Entry& e = m_Objects[index];
    if (e.info & kMarkedBit)
        return;
    // Marked before it is queued, so an entry is queued at most once and cycles end: if A and B
    // refer to each other, the second visit to A returns above.
    e.info |= kMarkedBit;
    // Types flagged as having no references survive but are not queued, which saves a scan that
    // could reach nothing.
    if (!HasNoReferencesAttribute(e.object->GetType()))
        m_Pending.push_back(index);
}

void UnusedAssetCollector::ScanEntry(uint32_t index)
{
    // Every class, the game objects and transforms of prefabs included, is scanned through
    // its own reference-remapper slot: what its routine declares is what it reaches (a
    // component's game object, a game object's components, a transform's children and father).
    Object* object = m_Objects[index].object;
    if (m_IncludeScripts && object->IsScriptBehaviour() && gManagedWalk != nullptr)
        gManagedWalk->AddRoot(object);
    GenericSlowGarbageCollector functor(*this);
    TransferPPtrRemapper remapper(kTransferUnusedAssetCollection | kTransferForComparison, functor, false);
    object->VirtualRedirectTransfer(remapper);
}

void UnloadUnusedAssets(bool includeScripts)
{
    const uint64_t start = GetMachTicks();
    // Taken before any work, as the baseline for both the check after marking and the unload count
    // in the log.
    const size_t startCount = GetInstanceIDMapSize();
    UnusedAssetCollector c;
    c.m_IncludeScripts = includeScripts && gManagedWalk != nullptr;

    // Find live objects.
    std::vector<int32_t> ids;
    Object::FindAllDerivedObjectIDs(TypeOf<Object>(), ids, false);
    c.m_Objects.reserve(ids.size());
    for (int32_t id : ids)
    {
        Object* o = PPtrToObject(id);
        if (o == nullptr)
            continue;
        // The type index fills the low 29 bits and the three flags sit above it: index 5 on a
        // persistent object gives 0x40000005.
        uint32_t info = o->GetRuntimeTypeIndex() & UnusedAssetCollector::kTypeIndexMask;
        if (o->IsPersistent())
            info |= UnusedAssetCollector::kPersistentBit;
        if (o->GetHideFlags() & 32u)
            info |= UnusedAssetCollector::kKeepBit;
        c.m_Objects.push_back({o, info});
    }
    const uint64_t afterFind = GetMachTicks();

    // Filter: scene objects never enter; components and kept objects are roots.
    const RuntimeTypeInfo* monoBehaviour = FindTypeByName("MonoBehaviour");
    // There is no increment in the loop header, because removing an entry moves the last one into
    // slot i, and that one must be examined too. With four entries, dropping slot 1 puts entry 3
    // there and slot 1 is tested again. Slots already passed never move, so the indices stored in
    // m_Roots stay valid.
    for (size_t i = 0; i < c.m_Objects.size();)
    {
        UnusedAssetCollector::Entry& e = c.m_Objects[i];
        const RuntimeTypeInfo* type = e.object->GetType();
        const bool keep = (e.info & UnusedAssetCollector::kKeepBit) != 0;
        bool root = false;
        // Being persistent does not save an object: without the keep bit it has to be reached from
        // somewhere else.
        if (e.info & UnusedAssetCollector::kPersistentBit)
            root = keep;
        else if (type == TypeOf<GameObject>() || type == TypeOf<Transform>())
        {
            // Out of the list, the object can be neither marked nor deleted by this pass.
            e = c.m_Objects.back();
            c.m_Objects.pop_back();
            continue;
        }
        else if (monoBehaviour != nullptr && type == monoBehaviour &&
                 static_cast<Tolva::Component*>(e.object)->GetGameObjectPtr() != nullptr)
            root = true;
        else if (type != monoBehaviour && e.object->IsDerivedFrom(TypeOf<Tolva::Component>()))
            root = true;
        else
            root = keep;
        if (root)
        {
            // Roots are marked directly, bypassing MarkEntry, and wait in their own list to be
            // scanned.
            e.info |= UnusedAssetCollector::kMarkedBit;
            c.m_Roots.push_back(uint32_t(i));
        }
        ++i;
    }
    c.m_Mapping.reserve(c.m_Objects.size() * 2);
    // Built only after filtering, since the removals above change which index an entry has.
    for (uint32_t i = 0; i < c.m_Objects.size(); ++i)
        if (!(c.m_Objects[i].info & UnusedAssetCollector::kMarkedBit))
            c.m_Mapping.emplace(c.m_Objects[i].object->GetInstanceID(), i);
    const uint64_t afterMapping = GetMachTicks();

    // Mark.
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        if (GameManager* m = GetGameManagerByIndex(slot))
            c.MarkInstanceIDReachable(m->GetInstanceID());
    if (AssetBundleManager* bundles = GetAssetBundleManager())
    {
        std::vector<int32_t> held;
        bundles->CollectBundleObjects(held);
        for (int32_t id : held)
            c.MarkInstanceIDReachable(id);
    }
    if (c.m_IncludeScripts)
        gManagedWalk->Begin(&ReportManaged, &c);
    GlobalCallbacks::Get().collectUnusedAssetRoots.Invoke(c);
    if (c.m_IncludeScripts)
        gManagedWalk->Finish();
    for (;;)
    {
        // Pending entries go before the next root, so everything reachable from one root is
        // followed before another starts. If root R refers to A and A to B, the order is R, A, B,
        // then the next root.
        if (!c.m_Pending.empty())
        {
            const uint32_t index = c.m_Pending.back();
            c.m_Pending.pop_back();
            c.ScanEntry(index);
            continue;
        }
        if (c.m_Roots.empty())
            break;
        const uint32_t index = c.m_Roots.back();
        c.m_Roots.pop_back();
        c.ScanEntry(index);
    }
    if (c.m_IncludeScripts)
        gManagedWalk->Release();
    const uint64_t afterMark = GetMachTicks();

    // Marking should only look at loaded objects. A different count means that following
    // references changed the set of objects, which the list gathered at the start does not
    // reflect.
    if (GetInstanceIDMapSize() != startCount)
        ErrorStringMsg("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    // Delete.
    std::vector<int32_t> doomed;
    // IDs are gathered up front because the entry pointers go stale once the first batch is
    // destroyed.
    for (const UnusedAssetCollector::Entry& e : c.m_Objects)
        if (!(e.info & UnusedAssetCollector::kMarkedBit))
            doomed.push_back(e.object->GetInstanceID());
    for (size_t i = 0; i < doomed.size(); i += 256)
    {
        // The last batch takes what is left: 600 objects go as 256, 256 and 88.
        const int32_t n = int32_t(std::min<size_t>(256, doomed.size() - i));
        (gBatchDelete != nullptr ? gBatchDelete : &DefaultBatchDelete)(doomed.data() + i, n);
    }
    const uint64_t end = GetMachTicks();

    const size_t nowCount = GetInstanceIDMapSize();
    // Reports how far the instance ID map shrank, not how many objects were selected for deletion.
    LogStringMsg("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", int(startCount - nowCount),
                 int(nowCount));
    LogStringMsg("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                 MachTicksToMilliseconds(end - start), MachTicksToMilliseconds(afterFind - start),
                 MachTicksToMilliseconds(afterMapping - afterFind), MachTicksToMilliseconds(afterMark - afterMapping),
                 MachTicksToMilliseconds(end - afterMark));
}
