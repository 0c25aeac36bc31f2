#include "objects/clone/CloneObject.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/logging/Log.h"
#include "objects/base/PersistentManagerServices.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "objects/transform/TransformHierarchy.h"
#include "serialize/cache/MemoryCacher.h"

using Tolva::Component;

namespace
{
// Owner links are skipped both ways (the hierarchy is built above); the read side also marks
// the data as coming from a duplicate, and neither side calls script serialization callbacks.
constexpr uint32_t kCloneWriteFlags = kTransferSkipOwnerLinks;
constexpr uint32_t kCloneReadFlags = kTransferCloneRead | kTransferSkipOwnerLinks | kTransferNoScriptCallbacks;
constexpr uint32_t kCloneRemapFlags = kTransferSkipOwnerLinks | kTransferNoScriptCallbacks;

class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const CloneRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override { return RemapCloneInstanceID(m_Table, instanceID); }

private:
    const CloneRemapTable& m_Table;
};

// The source's serialized state into the copy (same class), through 256-byte memory blocks.
void CopyObjectData(Object& source, Object& copy)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    TransferStreamWriter writer(kCloneWriteFlags);
    writer.GetCachedWriter().InitWrite(blocks);
    source.VirtualRedirectTransfer(writer);
    const uint64_t size = writer.GetCachedWriter().GetPosition();
    if (!writer.GetCachedWriter().CompleteWriting())
    {
        ErrorStringMsg("Error while writing serialized data.");
        return;
    }
    MemoryCacherReadBlocks reader(blocks.Blocks(), size, kMemoryCacheBlockSize);
    TransferStreamReader transfer(kCloneReadFlags, copy.GetMemoryLabel());
    transfer.GetCachedReader().InitRead(reader, 0, size);
    copy.VirtualRedirectTransfer(transfer);
    const uint64_t end = transfer.GetCachedReader().End();
    if (end > size || transfer.GetCachedReader().IsOutOfBounds())
        ErrorStringMsg("Error while reading serialized data.");
}

// Every reference of the copy through the clone's table.
void RemapReferences(Object& copy, const CloneRemapTable& table)
{
    RemapFunctorTempRemapTable functor(table);
    TransferPPtrRemapper remapper(kCloneRemapFlags, functor, true);
    copy.VirtualRedirectTransfer(remapper);
}

Object* ProduceCopyOf(const Object& source)
{
    const RuntimeTypeInfo* type = source.GetType();
    return Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefaultNoLock);
}

void Record(CloneRemapTable& table, const Object& source, const Object& copy)
{
    table.push_back(CloneRemapPair{source.GetInstanceID(), copy.GetInstanceID()});
}

// Hierarchy order (parents before children, children in order), with each entry's parent
// position (-1 for the root).
void CollectSubtree(Transform& root, int32_t parentPosition, dynamic_array<Transform*>& out, dynamic_array<int32_t>& parents)
{
    const int32_t position = int32_t(out.size());
    out.push_back(&root);
    parents.push_back(parentPosition);
    for (int i = 0; i < root.GetChildrenCount(); ++i)
        CollectSubtree(root.GetChild(i), position, out, parents);
}

struct CloneSlotLookup
{
    std::unordered_map<const Transform*, int32_t> slots;
};

int32_t CloneSlotOf(void* userData, const Transform* source)
{
    const CloneSlotLookup& lookup = *static_cast<const CloneSlotLookup*>(userData);
    const auto it = lookup.slots.find(source);
    return it != lookup.slots.end() ? it->second : -1;
}

// The copies' hierarchy is the source subtree's run of slots copied as it is: the same
// depth-first order, local values and scale types, and of the change systems only the
// transform's own and the layout's (whose interest follows the class, not other objects).
// The own change flag is set as on any new transform. False, with nothing changed, when a
// transform of the subtree has no copy or the source's slots do not follow its tree; the
// caller then builds the hierarchy from the copies' values instead.
bool CopySourceSlots(Transform& sourceRoot, const dynamic_array<Transform*>& sources, const dynamic_array<int32_t>& parents,
                     dynamic_array<Transform*>& copies)
{
    sourceRoot.EnsureHierarchy();
    const TransformHierarchy* source = sourceRoot.GetHierarchy();
    const uint32_t n = uint32_t(sources.size());
    if (source == nullptr || n == 0 || source->subtreeSizes[sourceRoot.GetHierarchyIndex()] != n)
        return false;
    int32_t slot = int32_t(sourceRoot.GetHierarchyIndex());
    for (uint32_t i = 0; i < n; ++i)
    {
        if (copies[i] == nullptr || copies[i]->GetHierarchy() != nullptr || slot < 0 || source->transforms[slot] != sources[i])
            return false;
        slot = source->nextIndices[slot];
    }
    TransformHierarchy* h = TransformHierarchy::Create(n, copies[0]->GetMemoryLabel());
    TransformHierarchy::CopySubtreeCompact(source, sourceRoot.GetHierarchyIndex(), h, GetCloneKeptInterestMask(),
                                           GetOwnChangeFlagMask(), GetCloneKeptHierarchyInterestMask(), true);
    CloneSlotLookup lookup;
    lookup.slots.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        h->transforms[i] = copies[i];
        h->parentIndices[i] = parents[i];
        lookup.slots.emplace(sources[i], int32_t(i));
    }
    TransformHierarchy::RebindClonedTransforms(h, sources.data(), &CloneSlotOf, &lookup, 0);
    QueueTransformHierarchyChanges(copies[0]);
    return true;
}

// Copies the game objects and components of the subtree under `sourceRoot`; returns the copy
// of the root Transform (null when a copy could not be produced).
Transform* CloneHierarchy(Transform& sourceRoot, CloneRemapTable& table)
{
    dynamic_array<Transform*> sources(kMemTempAlloc);
    dynamic_array<int32_t> parents(kMemTempAlloc);
    CollectSubtree(sourceRoot, -1, sources, parents);
    dynamic_array<Transform*> copies(kMemTempAlloc);
    copies.resize_initialized(sources.size(), nullptr);

    for (size_t i = 0; i < sources.size(); ++i)
    {
        Transform& sourceTransform = *sources[i];
        GameObject* sourceGO = sourceTransform.GetGameObjectPtr();
        if (sourceGO == nullptr)
            continue;
        GameObject* go = static_cast<GameObject*>(ProduceCopyOf(*sourceGO));
        if (go == nullptr)
            continue;
        Record(table, *sourceGO, *go);
        go->CopyPropertiesFrom(*sourceGO);
        go->GetComponentContainerInternal().reserve(size_t(sourceGO->GetComponentCount()));
        for (int c = 0; c < sourceGO->GetComponentCount(); ++c)
        {
            Component& sourceComponent = sourceGO->GetComponentAtIndex(c);
            Component* copy = static_cast<Component*>(ProduceCopyOf(sourceComponent));
            if (copy == nullptr)
            {
                ErrorStringMsg("Failure to create component of type '%s' while cloning.", sourceComponent.GetType()->className);
                continue;
            }
            go->AddComponentNoNotify(*copy);
            Record(table, sourceComponent, *copy);
            if (&sourceComponent == &sourceTransform)
                copies[i] = static_cast<Transform*>(copy);
        }
    }

    if (CopySourceSlots(sourceRoot, sources, parents, copies))
        return copies[0];

    // Same shape and local values; the copied root has no parent.
    for (size_t i = 0; i < sources.size(); ++i)
    {
        Transform* copy = copies[i];
        if (copy == nullptr)
            continue;
        const Transform& source = *sources[i];
        copy->m_LocalPosition = source.GetLocalPosition();
        copy->m_LocalRotation = source.GetLocalRotation();
        copy->m_LocalScale = source.GetLocalScale();
        copy->SetParentInternal(nullptr);
    }
    // Parents come first in hierarchy order, so appending keeps the children's order.
    for (size_t i = 1; i < sources.size(); ++i)
    {
        Transform* copy = copies[i];
        Transform* parent = copies[size_t(parents[i])];
        if (copy == nullptr || parent == nullptr)
            continue;
        parent->GetChildrenInternal().push_back(copy);
        copy->SetParentInternal(parent);
    }
    Transform* root = copies.empty() ? nullptr : copies[0];
    if (root != nullptr)
        root->RebuildHierarchyFromRoot();
    return root;
}
}

int32_t RemapCloneInstanceID(const CloneRemapTable& table, int32_t instanceID)
{
    const CloneRemapPair* it = std::lower_bound(table.begin(), table.end(), instanceID,
                                                [](const CloneRemapPair& p, int32_t id) { return p.source < id; });
    if (it != table.end() && it->source == instanceID)
        return it->copy;
    return instanceID;
}

Object* CloneObjectImpl(Object& source, CloneRemapTable& table)
{
    table.reserve(64);
    LockObjectCreation();
    GameObject* sourceGO = nullptr;
    if (source.Is<GameObject>())
        sourceGO = static_cast<GameObject*>(&source);
    else if (source.Is<Component>())
        sourceGO = static_cast<Component&>(source).GetGameObjectPtr();
    if (sourceGO != nullptr && sourceGO->QueryTransform() != nullptr)
    {
        CloneHierarchy(*sourceGO->QueryTransform(), table);
    }
    else
    {
        if (Object* copy = ProduceCopyOf(source))
            Record(table, source, *copy);
    }
    UnlockObjectCreation();
    std::sort(table.begin(), table.end(), [](const CloneRemapPair& a, const CloneRemapPair& b) { return a.source < b.source; });

    // Game objects were copied with their properties; every other object, transforms
    // included, takes its data through its transfer slots. All copies take their data before
    // any reference is remapped: a script component's managed instance exists only once its
    // data is in, so a reference to a copy later in the table would otherwise remap to none.
    for (const CloneRemapPair& pair : table)
    {
        Object* from = PPtrToObject(pair.source);
        Object* to = PPtrToObject(pair.copy);
        if (from == nullptr || to == nullptr || from->Is<GameObject>())
            continue;
        CopyObjectData(*from, *to);
    }
    for (const CloneRemapPair& pair : table)
    {
        Object* from = PPtrToObject(pair.source);
        Object* to = PPtrToObject(pair.copy);
        if (from == nullptr || to == nullptr || from->Is<GameObject>())
            continue;
        RemapReferences(*to, table);
    }
    return PPtrToObject(RemapCloneInstanceID(table, source.GetInstanceID()));
}

void AwakeAndActivateClonedObjects(Object*& copy, const CloneRemapTable& table)
{
    const int32_t copyID = copy != nullptr ? copy->GetInstanceID() : 0;
    GameObject* copyGameObject = copy != nullptr && copy->Is<Transform>() ? static_cast<Transform*>(copy)->GetGameObjectPtr() : nullptr;
    const int32_t copyGameObjectID = copyGameObject != nullptr ? copyGameObject->GetInstanceID() : 0;
    dynamic_array<Object*> copies(kMemTempAlloc);
    copies.reserve(table.size());
    for (const CloneRemapPair& pair : table)
        if (Object* o = PPtrToObject(pair.copy))
        {
            o->SetHideFlags(0);
            copies.push_back(o);
        }
    // The copies awake as loaded objects do, class by class (game objects, which activates
    // them, then transforms, ..., script behaviours last in execution order). Without a
    // persistent manager: game objects, then transforms, then every other copy.
    PersistentManagerServices* services = GetPersistentManagerServices();
    if (services == nullptr || !services->AwakeInLoadOrder(copies.data(), copies.size(), kInstantiateOrCreateFromCodeAwakeFromLoad))
    {
        dynamic_array<int32_t> order(kMemTempAlloc);
        order.reserve(copies.size());
        for (int pass = 0; pass < 3; ++pass)
            for (Object* o : copies)
            {
                const int kind = o->Is<GameObject>() ? 0 : (o->Is<Transform>() ? 1 : 2);
                if (kind == pass)
                    order.push_back(o->GetInstanceID());
            }
        for (int32_t id : order)
            if (Object* o = PPtrToObject(id))
                o->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }
    // Awake steps run script code: the copy is found again by ID. A Transform may have been
    // replaced by the awake step; the one its game object has now is the copy.
    if (copy != nullptr && copyGameObjectID != 0)
    {
        Object* go = PPtrToObject(copyGameObjectID);
        copy = go != nullptr && go->Is<GameObject>() ? static_cast<GameObject*>(go)->QueryTransform() : nullptr;
    }
    else if (copy != nullptr)
        copy = PPtrToObject(copyID);
}

namespace
{
Object* CloneAndName(Object& source, CloneRemapTable& table)
{
    Object* copy = CloneObjectImpl(source, table);
    if (copy != nullptr)
    {
        const std::string name = std::string(source.GetName()) + "(Clone)";
        copy->SetName(name.c_str());
    }
    return copy;
}
}

Object* CloneObject(Object& source)
{
    CloneRemapTable table(kMemTempAlloc);
    Object* copy = CloneAndName(source, table);
    AwakeAndActivateClonedObjects(copy, table);
    return copy;
}

Object* CloneObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation, CloneRemapTable& table)
{
    Object* copy = CloneAndName(source, table);
    Transform* transform = nullptr;
    if (copy != nullptr && copy->Is<GameObject>())
        transform = static_cast<GameObject*>(copy)->QueryTransform();
    else if (copy != nullptr && copy->Is<Component>())
        transform = static_cast<Component*>(copy)->QueryTransform();
    if (transform != nullptr)
    {
        if (transform->IsRectTransform())
            transform->AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return copy;
}

Object* CloneObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneRemapTable table(kMemTempAlloc);
    Object* copy = CloneObjectAt(source, position, rotation, table);
    AwakeAndActivateClonedObjects(copy, table);
    return copy;
}
