/*
 * Connects animation curves to the objects they drive, and moves values between the two in both
 * directions. A build walks the transform hierarchy into a temporary path list, matches binding
 * hashes to its entries or to avatar nodes, may drop trailing constant transform curves that would
 * change nothing, and then captures default values. The hierarchy form keeps a record per kept
 * transform curve; the optimized form keeps none and relies on a map from avatar nodes to value
 * indices. Value indices follow from record order, which the build, capture and write walks
 * recount in the same way. Records hold raw object pointers, so destroy events clear them, and the
 * destroy functions unregister those events before freeing memory.
 */
#include "animation/animator/AnimatorBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/bindings/TransformPathHash.h"
#include "animation/clips/AnimationClipBindingConstant.h"
#include "animation/runtime/AnimationSet.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/ClipBindingRecord.h"
#include "animation/runtime/SkeletonPose.h"
#include "animation/runtime/TransformValueKernels.h"
#include "animation/runtime/ValueArray.h"
#include "core/hash/CRC32.h"
#include "core/math/FloatToInt32.h"
#include "core/math/Quaternionf.h"
#include "core/memory/MemoryManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"

using kinetor::ValueArray;
using kinetor::ValueArrayConstant;
using kinetor::ValueConstant;
using kinetor::animation::AnimationSet;
using kinetor::animation::AvatarConstant;
using kinetor::animation::TransformBinding;
using kinetor::math::float4;
using kinetor::math::xform;
using kinetor::skeleton::Skeleton;
using kinetor::skeleton::SkeletonPose;

namespace
{
// One absolute tolerance serves positions, scales, quaternion components and degrees alike.
// Against a constant of 1, a current value of 1.000005 counts as equal and 1.00002 as different.
constexpr float kConstantTolerance = 1e-5f;
constexpr float kRadiansToDegrees = 57.2957763671875f;
constexpr int32_t kEulerOrderForComparison = 4;
constexpr uint32_t kNoValue = 0xFFFFFFFFu;

const Skeleton* AvatarSkeleton(const AvatarConstant& avatar)
{
    // An avatar may come without a skeleton. The helpers below turn that into a node count of 0 or
    // a node of -1, so their callers need no test of their own.
    return avatar.m_AvatarSkeleton.IsNull() ? nullptr : avatar.m_AvatarSkeleton.Get();
}

uint32_t AvatarNodeCount(const AvatarConstant& avatar)
{
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    return skeleton != nullptr ? skeleton->m_NodeCount : 0;
}

// The avatar node whose ID is the hash, -1 for none.
int32_t NodeByID(const AvatarConstant& avatar, uint32_t hash)
{
    const Skeleton* skeleton = AvatarSkeleton(avatar);
    return skeleton != nullptr && !skeleton->m_ID.IsNull() ? kinetor::skeleton::FindNodeById(*skeleton, hash) : -1;
}

// Linear search in which the lowest index wins when two nodes share a hash. An avatar without the
// hash table gives -1, the same answer as a hash that is not found.
int32_t NodeByNameHash(const AvatarConstant& avatar, uint32_t hash)
{
    const uint32_t* hashes = avatar.m_NodeNameHashes.IsNull() ? nullptr : avatar.m_NodeNameHashes.Get();
    for (uint32_t i = 0; hashes != nullptr && i < avatar.m_NodeNameHashCount; ++i)
        if (hashes[i] == hash)
            return int32_t(i);
    return -1;
}

bool IsHumanNode(const AvatarConstant& avatar, int32_t node)
{
    // The range test must come before the map is read: the map has its own count, so a valid
    // skeleton node can lie beyond its end. An entry of -1 means that the node belongs to no human
    // bone.
    return node >= 0 && uint32_t(node) < avatar.m_AvatarToHumanCount && avatar.m_AvatarToHuman.Get()[node] != -1;
}

// The value count of a transform binding type.
uint32_t TypeValueCount(int32_t type)
{
    // CountKeptTransformBindings uses these counts to step through the packed constant values, so
    // a wrong count here would shift the values of all later bindings. Euler bindings take three
    // values there, although at runtime they use one quaternion.
    switch (type)
    {
        case kBoundTransformPosition:
        case kBoundTransformScale:
        case kBoundTransformEuler:
            return 3;
        case kBoundTransformRotation:
            return 4;
        default:
            return 1;
    }
}

// The running index of each value array over transform records or bindings.
struct RunningIndices
{
    // Rotation and Euler records share one counter because both end up in the quaternion values.
    // The types position, Euler, position, rotation get the indices 0, 0, 1, 1. Since a result
    // depends on the records before it, a walk calls Next for a record before deciding to skip it.
    int32_t position = 0, rotation = 0, scale = 0;
    // The index the type takes now (advancing it), or -1 for a type of no array.
    int32_t Next(int32_t type)
    {
        switch (type)
        {
            case kBoundTransformPosition:
                return position++;
            case kBoundTransformRotation:
            case kBoundTransformEuler:
                return rotation++;
            case kBoundTransformScale:
                return scale++;
            default:
                return -1;
        }
    }
};

// The path list entry of a hash, -1 for none.
int32_t FindPathEntry(const dynamic_array<TransformPathEntry>& paths, uint32_t hash)
{
    // The list is in depth-first order, so when siblings of the same name produce equal hashes,
    // the first one met in the hierarchy is taken.
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i].pathHash == hash)
            return int32_t(i);
    return -1;
}

// Entries without a node carry -1, so a search for -1 would return the first unrelated transform.
// Callers must filter negative nodes out first.
int32_t FindPathEntryOfNode(const dynamic_array<TransformPathEntry>& paths, int32_t node)
{
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i].skeletonNode == node)
            return int32_t(i);
    return -1;
}

// Matches of the animation set's transform bindings in the hierarchy form; human bones are
// cleared, the human pose moves them.
void MatchTransformBindings(const AnimationSet& set, const dynamic_array<TransformPathEntry>& paths, const AvatarConstant& avatar,
                            dynamic_array<int32_t>& matches)
{
    const bool humanoid = kinetor::animation::HasHuman(avatar);
    // Each element is written by the loop below, which is why the array can be resized without
    // initialization.
    matches.resize_uninitialized(set.m_TransformBindingCount);
    for (uint32_t i = 0; i < set.m_TransformBindingCount; ++i)
    {
        int32_t match = FindPathEntry(paths, set.m_TransformBindings[i].m_PathHash);
        // The path entry itself stays in the list; just the match is cleared. Property curves look
        // the path up on their own and can still bind to a human bone's transform.
        if (match >= 0 && humanoid && IsHumanNode(avatar, paths[match].skeletonNode))
            match = -1;
        matches[i] = match;
    }
}

// Fills as many elements as TypeValueCount gives for the type and leaves the rest alone, so the
// caller must not read further. An unknown type yields a single zero.
void ReadTransformValues(Transform& transform, int32_t type, float out[4])
{
    switch (type)
    {
        case kBoundTransformPosition:
        {
            const Vector3f p = transform.GetLocalPosition();
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            break;
        }
        case kBoundTransformRotation:
        {
            const Quaternionf q = transform.GetLocalRotation();
            out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
            break;
        }
        case kBoundTransformScale:
        {
            const Vector3f s = transform.GetLocalScale();
            out[0] = s.x, out[1] = s.y, out[2] = s.z;
            break;
        }
        case kBoundTransformEuler:
        {
            // The constant set stores Euler curves in degrees, so the current rotation is
            // converted to the same unit before the comparison.
            const Vector3f e = QuaternionToEuler(transform.GetLocalRotation(), kEulerOrderForComparison);
            out[0] = e.x * kRadiansToDegrees, out[1] = e.y * kRadiansToDegrees, out[2] = e.z * kRadiansToDegrees;
            break;
        }
        default:
            out[0] = 0.0f;
            break;
    }
}

// The avatar pose values of a node; false for Euler bindings, which are always kept (the
// pose holds no degrees to compare with).
bool ReadPoseValues(const AvatarConstant& avatar, int32_t node, int32_t type, float out[4])
{
    // A node that the pose does not cover is reported like an Euler binding: no values, which
    // makes the caller keep the curve.
    if (avatar.m_AvatarSkeletonPose.IsNull() || node < 0 || uint32_t(node) >= avatar.m_AvatarSkeletonPose->m_Count)
        return false;
    const xform& x = avatar.m_AvatarSkeletonPose->m_X.Get()[node];
    const float4* v = nullptr;
    switch (type)
    {
        case kBoundTransformPosition:
            v = &x.t;
            break;
        case kBoundTransformRotation:
            v = &x.q;
            break;
        case kBoundTransformScale:
            v = &x.s;
            break;
        default:
            return false;
    }
    // Four floats are copied for three-value types too; the caller compares just the first
    // TypeValueCount of them.
    out[0] = v->x, out[1] = v->y, out[2] = v->z, out[3] = v->w;
    return true;
}

// Rounds up to the next multiple of 8: 13 becomes 16, and 16 stays 16.
size_t Align8(size_t n) { return (n + 7) & ~size_t(7); }

// The binding set's block: header, flags (optimized form), then the transform, float,
// object-reference and integer records, each part aligned to 8 and every record zeroed.
AnimatorBindingSet* AllocateBindingSet(uint64_t transformCount, uint64_t floatCount, uint64_t integerCount, uint64_t objectCount,
                                       uint64_t flagCount, kinetor::memory::Allocator& allocator)
{
    // This sum must cover what is carved below. Each part is rounded up on its own because each
    // carve asks for 8-byte alignment; a new part needs both a term here and a carve there.
    const size_t size = Align8(sizeof(AnimatorBindingSet)) + Align8(size_t(flagCount)) +
                        Align8(sizeof(BoundCurve) * size_t(transformCount)) + Align8(sizeof(BoundCurve) * size_t(floatCount)) +
                        Align8(sizeof(BoundCurve) * size_t(objectCount)) + Align8(sizeof(BoundCurve) * size_t(integerCount));
    void* block = allocator.Allocate(size, 64);
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, size);
    kinetor::memory::InPlaceAllocator carve(block, size);
    AnimatorBindingSet* set = new (carve.Allocate(sizeof(AnimatorBindingSet), 8)) AnimatorBindingSet();
    // An empty kind gets a null pointer and takes no room in the block. The loops over records
    // stay correct because their count is then 0.
    auto records = [&carve](uint64_t count) -> BoundCurve* {
        return count == 0 ? nullptr : static_cast<BoundCurve*>(carve.Allocate(sizeof(BoundCurve) * size_t(count), 8));
    };
    if (flagCount != 0)
        set->scaledNodeFlags = static_cast<uint8_t*>(carve.Allocate(size_t(flagCount), 8));
    set->transformCount = transformCount;
    set->transforms = records(transformCount);
    set->floatCount = floatCount;
    set->floats = records(floatCount);
    set->objectReferenceCount = objectCount;
    set->objectReferences = records(objectCount);
    set->integerCount = integerCount;
    set->integers = records(integerCount);
    return set; // every record starts unbound: the block is zeroed
}

void ZeroRecords(BoundCurve* records, uint64_t count)
{
    // The cast to void pointer states that overwriting the record's raw bytes is intended. A
    // zeroed record has a null target and reads as unbound.
    if (records != nullptr)
        std::memset(static_cast<void*>(records), 0, sizeof(BoundCurve) * size_t(count));
}

// Binds the property records of one kind; entryOf gives the path list entry of a binding.
template<class EntryOf>
void BindPropertyRecords(const GenericBinding* bindings, uint64_t count, BoundCurve* records, bool objectReferences,
                         const dynamic_array<TransformPathEntry>& paths, EntryOf entryOf)
{
    // A binding whose entry is negative, or a call without a registry, leaves the record as
    // allocated, which is unbound. Record i still belongs to binding i and value i, so unmatched
    // bindings leave gaps and are not compacted away.
    AnimationBindingRegistry* registry = GetAnimationBindingRegistry();
    for (uint64_t i = 0; i < count; ++i)
    {
        const int32_t entry = entryOf(bindings[i]);
        if (entry < 0 || registry == nullptr)
            continue;
        Transform& transform = *paths[size_t(entry)].transform;
        if (objectReferences)
            registry->BindObjectReferenceCurve(bindings[i], transform, records[i]);
        else
            registry->BindFloatCurve(bindings[i], transform, records[i]);
    }
}

uint32_t FullConstantCount(const AnimationSet& set)
{
    // Gives 0 for a set without clip bindings or without a value constant. FinishBindingSet then
    // creates no value arrays at all, which is a valid result and not a failure.
    return set.m_ClipBindings != nullptr && set.m_ClipBindings->m_ValueConstant != nullptr ? set.m_ClipBindings->m_ValueConstant->m_Count : 0;
}

// Value arrays, map, destroy tracking and default values: the end of both forms.
bool FinishBindingSet(AnimatorBindingSet& result, const AnimationSet& set, const AvatarConstant& avatar, uint32_t kept,
                      const int32_t* matches, const dynamic_array<TransformPathEntry>& paths, bool hierarchy, bool allow,
                      kinetor::memory::Allocator& allocator)
{
    const uint32_t full = FullConstantCount(set);
    // Every transform binding accounts for one entry of the value constant, whatever its type.
    // With 10 entries, 6 transform bindings and 4 of them kept, 2 are dropped and 8 entries
    // remain. The comparison in the next step keeps the unsigned subtraction from wrapping.
    const uint32_t dropped = set.m_TransformBindingCount - kept;
    const uint32_t entries = full >= dropped ? full - dropped : 0;
    if (set.m_ClipBindings != nullptr && set.m_ClipBindings->m_ValueConstant != nullptr)
    {
        result.valueArrays = CreateBoundValueArrays(set.m_ClipBindings, *set.m_ClipBindings->m_ValueConstant, entries, avatar, allocator);
        if (result.valueArrays == nullptr)
            return false;
        // The map has to be filled before CaptureDefaultValues runs, because the optimized form
        // reads the avatar pose through it.
        if (result.valueArrays->skeletonValueIndexMap != nullptr)
            BuildSkeletonValueIndexMap(set, avatar, kept, matches, paths, hierarchy, result.valueArrays->skeletonValueIndexMap);
    }
    // Comes after the property and transform records are bound, since it registers on the targets
    // they hold at this moment. A record bound later would not be cleared when its target is
    // destroyed.
    RegisterBindingSetTargets(result);
    if (result.valueArrays != nullptr)
        CaptureDefaultValues(result, avatar, hierarchy);
    // True when dropping was allowed and the kept range ends exactly where the constant curves
    // begin. With the first constant at 5, a kept count of 5 gives true and 6 gives false.
    result.allConstantsRemoved = allow && kept == set.m_FirstConstantTransformIndex;
    return true;
}

void OnBoundTargetEvent(void* userData, Object* object, int kind)
{
    // Objects send other events through the same callback; just the destroy event concerns the
    // records.
    if (kind != kWillDestroyEvent)
        return;
    // The registration passes the set's own address as user data, so the set must stay at that
    // address for as long as it is registered.
    AnimatorBindingSet& set = *static_cast<AnimatorBindingSet*>(userData);
    const std::pair<BoundCurve*, uint64_t> arrays[] = {{set.transforms, set.transformCount},
                                                       {set.floats, set.floatCount},
                                                       {set.objectReferences, set.objectReferenceCount},
                                                       {set.integers, set.integerCount}};
    // One object can be the target of several records and of several kinds, so the search goes on
    // after the first hit and covers all four arrays.
    for (const auto& [records, count] : arrays)
        for (uint64_t i = 0; i < count; ++i)
            if (records[i].targetObject == object)
                ZeroRecords(records + i, 1);
}

void OnSkeletonBindingTargetEvent(void* userData, Object* object, int kind)
{
    if (kind != kWillDestroyEvent)
        return;
    SkeletonBindings& bindings = *static_cast<SkeletonBindings*>(userData);
    // The exposed form has no node array, hence the null test inside the loop condition. Both
    // lists are searched because the registration covers both.
    for (uint32_t i = 0; bindings.nodeTransforms != nullptr && i < bindings.nodeCount; ++i)
        if (bindings.nodeTransforms[i] == object)
            bindings.nodeTransforms[i] = nullptr;
    for (uint64_t i = 0; i < bindings.exposedCount; ++i)
        if (bindings.exposed[i].transform == object)
            bindings.exposed[i].transform = nullptr;
}

// Visits unbound records as well, so a visitor has to test targetObject before using it. The
// record is passed by reference and may be changed in place.
template<class Visit>
void ForEachRecord(AnimatorBindingSet& set, Visit visit)
{
    const std::pair<BoundCurve*, uint64_t> arrays[] = {{set.transforms, set.transformCount},
                                                       {set.floats, set.floatCount},
                                                       {set.objectReferences, set.objectReferenceCount},
                                                       {set.integers, set.integerCount}};
    for (const auto& [records, count] : arrays)
        for (uint64_t i = 0; i < count; ++i)
            visit(records[i]);
}

// The property write-back walk: notify each changed target once per run of records that
// share it.
template<class Write>
void WritePropertyRecords(const BoundCurve* records, uint64_t count, Write write)
{
    // Holds the target that still needs its notification. If records on A, A, B, A all change
    // something, A is notified when B's change arrives, B when A returns, and A again at the end.
    // Records sorted by target therefore cost one notification per object.
    Object* lastChanged = nullptr;
    for (uint64_t i = 0; i < count; ++i)
    {
        const BoundCurve& record = records[i];
        if (record.kind == kUnboundCurve)
            continue;
        // A write that changed nothing neither notifies nor ends the run: changes on A with an
        // unchanged B between them still give a single notification for A.
        if (!write(record, i))
            continue;
        if (lastChanged != nullptr && lastChanged != record.targetObject)
            lastChanged->AwakeAfterLoad(kAnimationAwakeFromLoad);
        lastChanged = record.targetObject;
    }
    // The last run has no following record to trigger its notification, so it is sent here.
    if (lastChanged != nullptr)
        lastChanged->AwakeAfterLoad(kAnimationAwakeFromLoad);
}
} // namespace

// Appends the transform and its descendants in depth-first order, parent before children. The
// entries hold raw transform pointers, so a list is valid just while the hierarchy stays as it is;
// the builders here use it as a temporary.
void CollectTransformPaths(Transform& transform, uint32_t pathRegister, dynamic_array<TransformPathEntry>& paths,
                           const AvatarConstant& avatar, bool byNodeID)
{
    // Children continue from the unfinished register, while the entry stores the finished hash.
    // Passing the finished hash down instead would give wrong hashes for all deeper paths.
    const uint32_t hash = CRC32End(pathRegister);
    // The hash is computed in the same way in both modes. The flag chooses the table it is looked
    // up in: the skeleton's node IDs or the avatar's node name hashes. Transforms without a node
    // are listed too, with -1, because property curves can target them.
    paths.push_back(TransformPathEntry{hash, &transform, byNodeID ? NodeByID(avatar, hash) : NodeByNameHash(avatar, hash)});
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        GameObject* go = child.GetGameObjectPtr();
        const uint32_t childRegister = AppendTransformPathHash(pathRegister, go != nullptr ? go->GetName() : "");
        CollectTransformPaths(child, childRegister, paths, avatar, byNodeID);
    }
}

// Ties avatar nodes to transforms for the human pose and records their current local pose. The
// result is null when memory runs out; the caller releases it with DestroySkeletonBindings and the
// same allocator.
SkeletonBindings* BuildSkeletonBindings(Transform& root, const AvatarConstant& avatar, kinetor::memory::Allocator& allocator)
{
    dynamic_array<TransformPathEntry> paths(kMemTempAlloc);
    CollectTransformPaths(root, kEmptyPathRegister, paths, avatar, true);
    SkeletonBindings* bindings = allocator.Construct<SkeletonBindings>();
    if (bindings == nullptr)
        return nullptr;
    bindings->nodeCount = AvatarNodeCount(avatar);
    // An avatar without nodes still gets an object, just with nothing in it, so callers can tell
    // this case from a failed allocation.
    if (bindings->nodeCount == 0)
        return bindings;
    const Skeleton& skeleton = *AvatarSkeleton(avatar);
    bindings->nodeTransforms = static_cast<Transform**>(allocator.Allocate(sizeof(Transform*) * bindings->nodeCount, alignof(Transform*)));
    bindings->capturedPose = kinetor::skeleton::CreatePose(skeleton, allocator);
    if (bindings->nodeTransforms == nullptr || bindings->capturedPose == nullptr)
    {
        DestroySkeletonBindings(bindings, allocator);
        return nullptr;
    }
    std::fill_n(bindings->nodeTransforms, bindings->nodeCount, nullptr);

    // A generic rig is moved by its transform curves; only the human's nodes and the
    // ancestors of its first node need transforms here.
    dynamic_array<uint8_t> marked(bindings->nodeCount, uint8_t(0), kMemTempAlloc);
    if (avatar.m_HumanToAvatarCount != 0)
    {
        // Climbs from the first human node to the skeleton root by way of parent indices and ends
        // at a negative parent. If node 4 has parent 2 and node 2 has parent 0, then 4, 2 and 0
        // are marked, even where no human bone stands on them.
        for (int32_t node = avatar.m_HumanToAvatar.Get()[0]; node >= 0 && uint32_t(node) < bindings->nodeCount;
             node = skeleton.m_Node.Get()[node].m_ParentId)
            marked[size_t(node)] = 1;
        for (uint32_t i = 0; i < avatar.m_HumanToAvatarCount; ++i)
        {
            const int32_t node = avatar.m_HumanToAvatar.Get()[i];
            // The human map can hold -1 for bones that the avatar lacks, so the index is tested
            // before it is used.
            if (node >= 0 && uint32_t(node) < bindings->nodeCount)
                marked[size_t(node)] = 1;
        }
    }
    // When several transforms match one node, the first in depth-first order keeps it. Unmarked
    // nodes and nodes without a transform stay null, and the capture and write loops skip them.
    for (const TransformPathEntry& entry : paths)
        if (entry.skeletonNode >= 0 && marked[size_t(entry.skeletonNode)] && bindings->nodeTransforms[entry.skeletonNode] == nullptr)
            bindings->nodeTransforms[entry.skeletonNode] = entry.transform;
    // The pose is read here, before animation writes to these transforms through the bindings, so
    // that WriteDefaultValues can restore it later.
    CaptureSkeletonBindingPose(*bindings, *bindings->capturedPose);
    RegisterSkeletonBindingTargets(*bindings);
    return bindings;
}

// Collects the transforms that stand for skeleton nodes when the full hierarchy is not present.
// Node lookup goes through the name hashes, and the result has neither node transforms nor a
// captured pose.
SkeletonBindings* BuildExposedSkeletonBindings(Transform& root, const AvatarConstant& avatar, kinetor::memory::Allocator& allocator)
{
    dynamic_array<TransformPathEntry> paths(kMemTempAlloc);
    CollectTransformPaths(root, kEmptyPathRegister, paths, avatar, false);
    SkeletonBindings* bindings = allocator.Construct<SkeletonBindings>();
    if (bindings == nullptr)
        return nullptr;
    dynamic_array<ExposedTransform> exposed(kMemTempAlloc);
    for (const TransformPathEntry& entry : paths)
    {
        // Just the direct children of the root can be exposed. Deeper transforms are in the list
        // too, because the walk is shared, and are passed over here.
        if (entry.transform->GetParent() != &root)
            continue;
        ExposedTransform e{entry.transform, entry.skeletonNode, entry.skeletonNode};
        // The system has no skinned renderer, so no renderer's root bone names another pose
        // node: the entry's own node is its pose node.
        if (e.poseNode != -1)
            exposed.push_back(e);
    }
    if (!exposed.empty())
    {
        bindings->exposed = static_cast<ExposedTransform*>(allocator.Allocate(sizeof(ExposedTransform) * exposed.size(), alignof(ExposedTransform)));
        if (bindings->exposed == nullptr)
        {
            DestroySkeletonBindings(bindings, allocator);
            return nullptr;
        }
        std::copy(exposed.begin(), exposed.end(), bindings->exposed);
        // The count is set once the array exists and is filled, so on the failure path above the
        // cleanup does not walk a null array.
        bindings->exposedCount = exposed.size();
    }
    RegisterSkeletonBindingTargets(*bindings);
    return bindings;
}

void DestroySkeletonBindings(SkeletonBindings* bindings, kinetor::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // Must come first: it finds the registered transforms through the two arrays freed below. If
    // the events stayed registered, a later destroy event would reach freed memory.
    UnregisterSkeletonBindingTargets(*bindings);
    if (bindings->nodeTransforms != nullptr)
        allocator.Deallocate(bindings->nodeTransforms);
    if (bindings->exposed != nullptr)
        allocator.Deallocate(bindings->exposed);
    kinetor::skeleton::DestroyPose(bindings->capturedPose, allocator);
    allocator.Deallocate(bindings);
}

// Returns how many leading transform bindings must be kept. The bindings from
// m_FirstConstantTransformIndex on are constant; those at the tail whose constants equal the
// current values can go. In the optimized form matches is not read and may be null.
uint32_t CountKeptTransformBindings(const AnimationSet& set, const dynamic_array<TransformPathEntry>& paths, const int32_t* matches,
                                    const AvatarConstant& avatar, bool hierarchy)
{
    const uint32_t first = set.m_FirstConstantTransformIndex;
    const uint32_t count = set.m_TransformBindingCount;
    if (first >= count)
        return first;
    // Kept bindings form a prefix, so that indices counted in binding order stay valid. Suppose
    // constants start at 5 and there are 8 bindings: if 6 differs and 5 and 7 are equal, the
    // result is 7. Binding 5 stays although it is equal, and just 7 is dropped.
    uint32_t kept = first;
    uint64_t offset = 0;
    for (uint32_t i = first; i < count; ++i)
    {
        const int32_t type = set.m_TransformBindings[i].m_Type;
        const uint32_t n = TypeValueCount(type);
        const uint64_t at = offset;
        // The offset advances before any of the exits below, since a skipped binding still
        // occupies its constant values. A position, a rotation and a scale in a row start at
        // offsets 0, 3 and 7.
        offset += n;
        float current[4] = {0, 0, 0, 0};
        if (hierarchy)
        {
            // A curve with no transform to move gives no reason to extend the kept range; it
            // survives just when a later binding differs.
            if (matches[i] < 0)
                continue;
            ReadTransformValues(*paths[size_t(matches[i])].transform, type, current);
        }
        else
        {
            const int32_t node = NodeByID(avatar, set.m_TransformBindings[i].m_PathHash);
            if (node < 0)
                continue;
            if (!ReadPoseValues(avatar, node, type, current))
            {
                kept = i + 1; // compared in no common unit: kept
                continue;
            }
        }
        for (uint32_t k = 0; k < n; ++k)
        {
            // Constant values the set does not hold make the binding count as differing.
            const bool missing = at + k >= set.m_ConstantValueCount;
            // The comparison is per component, so a rotation whose quaternion has the opposite
            // sign counts as different although it is the same rotation. That merely keeps a curve
            // that could have been dropped.
            if (missing || std::fabs(current[k] - set.m_ConstantValues[at + k]) > kConstantTolerance)
            {
                kept = i + 1;
                break;
            }
        }
    }
    return kept;
}

// Records, for each avatar node, which position, rotation and scale value belongs to it. Nodes
// without a binding keep the entry they were created with, and if two bindings name the same node
// and kind, the later one wins.
void BuildSkeletonValueIndexMap(const AnimationSet& set, const AvatarConstant& avatar, uint32_t keptCount, const int32_t* matches,
                                const dynamic_array<TransformPathEntry>& paths, bool hierarchy, TransformBinding* map)
{
    const uint32_t nodeCount = AvatarNodeCount(avatar);
    RunningIndices running;
    for (uint32_t i = 0; i < keptCount && i < set.m_TransformBindingCount; ++i)
    {
        const int32_t type = set.m_TransformBindings[i].m_Type;
        // Taken before the node is known, so that a binding without a node still uses up its
        // index. With positions for a missing node and then for node 3, node 3 gets index 1.
        const int32_t index = running.Next(type);
        int32_t node = -1;
        if (hierarchy)
            node = matches[i] >= 0 ? paths[size_t(matches[i])].skeletonNode : -1;
        else
            node = NodeByID(avatar, set.m_TransformBindings[i].m_PathHash);
        if (node < 0 || uint32_t(node) >= nodeCount || index < 0)
            continue;
        TransformBinding& entry = map[node];
        if (type == kBoundTransformPosition)
            entry.m_Position = uint32_t(index);
        else if (type == kBoundTransformScale)
            entry.m_Scale = uint32_t(index);
        else
            entry.m_Rotation = uint32_t(index);
    }
}

// Creates the trimmed constant, the default values laid out by it, and the node map. The clip
// binding pointer is just stored, and DestroyBoundValueArrays does not free it.
BoundValueArrays* CreateBoundValueArrays(kinetor::animation::ClipBindingRecord* clipBindings, const ValueArrayConstant& fullConstant,
                                         uint32_t entryCount, const AvatarConstant& avatar, kinetor::memory::Allocator& allocator)
{
    BoundValueArrays* arrays = allocator.Construct<BoundValueArrays>();
    if (arrays == nullptr)
        return nullptr;
    arrays->clipBindings = clipBindings;
    const uint32_t n = std::min(entryCount, fullConstant.m_Count);
    arrays->trimmedConstant = kinetor::CreateValueArrayConstant(kinetor::kLastType, n, allocator);
    // A constant with another count is refused as well, because the copy below writes exactly n
    // entries.
    if (arrays->trimmedConstant == nullptr || arrays->trimmedConstant->m_Count != n)
    {
        DestroyBoundValueArrays(arrays, allocator);
        return nullptr;
    }
    // Takes the leading n entries unchanged; trimming cuts from the end.
    for (uint32_t i = 0; i < n; ++i)
        arrays->trimmedConstant->m_ValueArray.Get()[i] = fullConstant.m_ValueArray.Get()[i];
    arrays->defaultValues = kinetor::CreateValueArray(arrays->trimmedConstant, allocator);
    const uint32_t nodes = AvatarNodeCount(avatar);
    if (nodes != 0)
    {
        void* memory = allocator.Allocate(sizeof(TransformBinding) * nodes, alignof(TransformBinding));
        if (memory != nullptr)
        {
            arrays->skeletonValueIndexMap = static_cast<TransformBinding*>(memory);
            std::fill_n(arrays->skeletonValueIndexMap, nodes, TransformBinding{});
        }
    }
    // A missing map is an error just when the avatar has nodes. Without nodes it stays null, and
    // FinishBindingSet then skips filling it.
    if (arrays->defaultValues == nullptr || (nodes != 0 && arrays->skeletonValueIndexMap == nullptr))
    {
        DestroyBoundValueArrays(arrays, allocator);
        return nullptr;
    }
    return arrays;
}

void DestroyBoundValueArrays(BoundValueArrays* arrays, kinetor::memory::Allocator& allocator)
{
    if (arrays == nullptr)
        return;
    // The default values were created from the trimmed constant, so they are released before it.
    kinetor::DestroyValueArray(arrays->defaultValues, allocator);
    kinetor::DestroyValueArrayConstant(arrays->trimmedConstant, allocator);
    if (arrays->skeletonValueIndexMap != nullptr)
        allocator.Deallocate(arrays->skeletonValueIndexMap);
    allocator.Deallocate(arrays);
}

// Fills the defaults that WriteDefaultValues restores. The hierarchy form reads the live
// transforms, whereas the optimized form takes the avatar's pose; property values come from the
// bound objects in both forms.
void CaptureDefaultValues(AnimatorBindingSet& set, const AvatarConstant& avatar, bool hierarchy)
{
    if (set.valueArrays == nullptr || set.valueArrays->defaultValues == nullptr)
        return;
    ValueArray& values = *set.valueArrays->defaultValues;
    if (hierarchy)
    {
        RunningIndices running;
        for (uint64_t i = 0; i < set.transformCount; ++i)
        {
            const BoundCurve& record = set.transforms[i];
            // An unmatched record still has its kind and so advances the counter before it is
            // skipped; otherwise the next record would write into its slot.
            const int32_t index = running.Next(record.kind);
            if (record.targetObject == nullptr || index < 0)
                continue;
            const Transform& transform = *static_cast<const Transform*>(record.targetObject);
            // The value arrays come from the set's value constant and can hold fewer values than
            // there are records, so each index is checked against its own array.
            if (record.kind == kBoundTransformPosition && uint32_t(index) < values.m_PositionCount)
            {
                const Vector3f p = transform.GetLocalPosition();
                values.m_PositionValues.Get()[index] = {p.x, p.y, p.z, 0};
            }
            else if (record.kind == kBoundTransformScale && uint32_t(index) < values.m_ScaleCount)
            {
                const Vector3f s = transform.GetLocalScale();
                values.m_ScaleValues.Get()[index] = {s.x, s.y, s.z, 0};
            }
            else if ((record.kind == kBoundTransformRotation || record.kind == kBoundTransformEuler) && uint32_t(index) < values.m_QuaternionCount)
            {
                const Quaternionf q = transform.GetLocalRotation();
                values.m_QuaternionValues.Get()[index] = {q.x, q.y, q.z, q.w};
            }
        }
    }
    else if (set.valueArrays->skeletonValueIndexMap != nullptr && !avatar.m_AvatarSkeletonPose.IsNull())
        kinetor::animation::PoseToValues(AvatarNodeCount(avatar), *avatar.m_AvatarSkeletonPose, set.valueArrays->skeletonValueIndexMap, values);

    for (uint64_t i = 0; i < set.floatCount && i < values.m_FloatCount; ++i)
        if (set.floats[i].kind != kUnboundCurve)
            values.m_FloatValues.Get()[i] = GetBoundCurveFloatValue(set.floats[i]);
    // Object references share the integer array and start behind the integer curves. With 3
    // integer curves and 2 references, the references use the integer values 3 and 4.
    // WriteObjectReferenceCurves must use the same offset.
    for (uint64_t i = 0; i < set.objectReferenceCount && set.integerCount + i < values.m_IntCount; ++i)
        if (set.objectReferences[i].kind != kUnboundCurve)
            values.m_IntValues.Get()[set.integerCount + i] = GetBoundCurveObjectReference(set.objectReferences[i]);
    // Integer properties are read through the float path and converted back, mirroring
    // WriteIntegerCurves, which passes them on as floats.
    for (uint64_t i = 0; i < set.integerCount && i < values.m_IntCount; ++i)
        if (set.integers[i].kind != kUnboundCurve)
            values.m_IntValues.Get()[i] = FloatToInt32(GetBoundCurveFloatValue(set.integers[i]));
}

// Stores position and rotation but no scale, the same two parts that WriteSkeletonPoseToTransforms
// writes. Nodes without a transform keep what the pose already held.
void CaptureSkeletonBindingPose(const SkeletonBindings& bindings, SkeletonPose& pose)
{
    for (uint32_t i = 0; i < bindings.nodeCount && i < pose.m_Count; ++i)
    {
        const Transform* transform = bindings.nodeTransforms[i];
        if (transform == nullptr)
            continue;
        const Vector3f p = transform->GetLocalPosition();
        const Quaternionf q = transform->GetLocalRotation();
        pose.m_X.Get()[i].t = {p.x, p.y, p.z, 0};
        pose.m_X.Get()[i].q = {q.x, q.y, q.z, q.w};
    }
}

// Builds the hierarchy form, in which transform curves write straight to transforms. With allow
// false every transform binding is kept. The result is null when memory runs out, and otherwise
// belongs to the caller, who frees it with DestroyBindingSet.
AnimatorBindingSet* BuildBindingSet(const AnimationSet& set, Transform& root, const AvatarConstant& avatar, bool allow,
                                    kinetor::memory::Allocator& allocator)
{
    dynamic_array<TransformPathEntry> paths(kMemTempAlloc);
    CollectTransformPaths(root, kEmptyPathRegister, paths, avatar, true);
    dynamic_array<int32_t> matches(kMemTempAlloc);
    MatchTransformBindings(set, paths, avatar, matches);
    const uint32_t kept = allow ? CountKeptTransformBindings(set, paths, matches.data(), avatar, true) : set.m_TransformBindingCount;

    AnimatorBindingSet* result = AllocateBindingSet(kept, set.m_FloatBindingCount, set.m_IntegerBindingCount,
                                                    set.m_ObjectReferenceBindingCount, 0, allocator);
    if (result == nullptr)
        return nullptr;
    RunningIndices running;
    for (uint32_t i = 0; i < kept; ++i)
    {
        BoundCurve& record = result->transforms[i];
        // The kind is stored even when no transform matched, because later walks count value
        // indices from it. The null target is what prevents a write.
        record.kind = set.m_TransformBindings[i].m_Type;
        record.targetObject = matches[i] >= 0 ? paths[size_t(matches[i])].transform : nullptr;
        const int32_t index = running.Next(record.kind);
        // Curves on the root itself get their value indices noted on the set. An Euler curve on
        // the root sets the rotation index, since it uses a quaternion value too.
        if (record.targetObject != &root || index < 0)
            continue;
        if (record.kind == kBoundTransformPosition)
            result->rootPositionIndex = index;
        else if (record.kind == kBoundTransformScale)
            result->rootScaleIndex = index;
        else
            result->rootRotationIndex = index;
    }

    // Searches the path list directly and not the match list, from which human bones were cleared,
    // so a property curve on a human bone's object still binds.
    auto entryOf = [&paths](const GenericBinding& binding) { return FindPathEntry(paths, binding.path); };
    BindPropertyRecords(set.m_FloatBindings, set.m_FloatBindingCount, result->floats, false, paths, entryOf);
    BindPropertyRecords(set.m_ObjectReferenceBindings, set.m_ObjectReferenceBindingCount, result->objectReferences, true, paths, entryOf);
    // Integer properties bind and write as integer kinds through the float binder.
    BindPropertyRecords(set.m_IntegerBindings, set.m_IntegerBindingCount, result->integers, false, paths, entryOf);

    // On failure the set is already bound in part, so it goes through DestroyBindingSet and not a
    // plain deallocation.
    if (!FinishBindingSet(*result, set, avatar, kept, matches.data(), paths, true, allow, allocator))
    {
        DestroyBindingSet(result, allocator);
        return nullptr;
    }
    return result;
}

// Builds the form without transform records: the transform count is 0, and transform curves reach
// their nodes through the node map. One scale flag is kept per exposed transform, so the flags
// follow the order of skeleton.exposed at build time.
AnimatorBindingSet* BuildBindingSetOptimized(const AnimationSet& set, Transform& root, const AvatarConstant& avatar,
                                             const SkeletonBindings& skeleton, bool allow, kinetor::memory::Allocator& allocator)
{
    dynamic_array<TransformPathEntry> paths(kMemTempAlloc);
    CollectTransformPaths(root, kEmptyPathRegister, paths, avatar, false);
    // No match list exists here; constants are compared with the avatar pose and not with live
    // transforms.
    const uint32_t kept = allow ? CountKeptTransformBindings(set, paths, nullptr, avatar, false) : set.m_TransformBindingCount;

    AnimatorBindingSet* result = AllocateBindingSet(0, set.m_FloatBindingCount, set.m_IntegerBindingCount,
                                                    set.m_ObjectReferenceBindingCount, skeleton.exposedCount, allocator);
    if (result == nullptr)
        return nullptr;

    // Scaled nodes: a scale curve on the node or an ancestor up to the nearest human bone.
    const uint32_t nodeCount = AvatarNodeCount(avatar);
    if (result->scaledNodeFlags != nullptr && nodeCount != 0)
    {
        const Skeleton& sk = *AvatarSkeleton(avatar);
        const bool humanoid = kinetor::animation::HasHuman(avatar);
        dynamic_array<uint8_t> scaled(nodeCount, uint8_t(0), kMemTempAlloc);
        // Scans all transform bindings, including constant ones that were dropped from the kept
        // range.
        for (uint32_t i = 0; i < set.m_TransformBindingCount; ++i)
        {
            const int32_t node = set.m_TransformBindings[i].m_Type == kBoundTransformScale ? NodeByID(avatar, set.m_TransformBindings[i].m_PathHash) : -1;
            if (node >= 0)
                scaled[size_t(node)] = 1;
        }
        // A single pass works because it relies on parents having lower indices than their
        // children. In a chain 1, 2, 3, 4 with a scale curve on 1 and a human bone at 3, nodes 1
        // and 2 are flagged, 3 is cleared even if it has its own scale curve, and 4 inherits
        // nothing from 3.
        for (uint32_t node = 1; node < nodeCount; ++node)
        {
            const int32_t parent = sk.m_Node.Get()[node].m_ParentId;
            if (humanoid && IsHumanNode(avatar, int32_t(node)))
                scaled[node] = 0;
            else if (parent >= 0 && scaled[size_t(parent)] == 1)
                scaled[node] = 1;
        }
        for (uint64_t i = 0; i < skeleton.exposedCount; ++i)
        {
            const int32_t node = skeleton.exposed[i].skeletonNode;
            // An exposed transform whose node lies outside the skeleton is treated as unscaled.
            result->scaledNodeFlags[i] = node >= 0 && uint32_t(node) < nodeCount ? scaled[size_t(node)] : 0;
        }
    }

    // A property curve binds on the transform that stands for its avatar node; a path that
    // names no avatar node stays unbound (any other transform would be unrelated to it).
    auto entryOf = [&paths, &avatar](const GenericBinding& binding) {
        const int32_t node = NodeByID(avatar, binding.path);
        // The negative test matters: FindPathEntryOfNode would take -1 as a match for the first
        // transform that has no node.
        return node < 0 ? -1 : FindPathEntryOfNode(paths, node);
    };
    BindPropertyRecords(set.m_FloatBindings, set.m_FloatBindingCount, result->floats, false, paths, entryOf);
    BindPropertyRecords(set.m_ObjectReferenceBindings, set.m_ObjectReferenceBindingCount, result->objectReferences, true, paths, entryOf);
    BindPropertyRecords(set.m_IntegerBindings, set.m_IntegerBindingCount, result->integers, false, paths, entryOf);

    if (!FinishBindingSet(*result, set, avatar, kept, nullptr, paths, false, allow, allocator))
    {
        DestroyBindingSet(result, allocator);
        return nullptr;
    }
    return result;
}

void DestroyBindingSet(AnimatorBindingSet* set, kinetor::memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    // Reads the targets out of the records, which live in the block freed last. The flags and all
    // record arrays are part of that one block and need no release of their own; the value arrays
    // are separate allocations.
    UnregisterBindingSetTargets(*set);
    DestroyBoundValueArrays(set->valueArrays, allocator);
    allocator.Deallocate(set);
}

void RegisterBindingSetTargets(AnimatorBindingSet& set)
{
    ForEachRecord(set, [&set](BoundCurve& record) {
        // A target shared by several records is registered once per set. The pair of callback and
        // set address identifies the registration, so two sets can watch the same object
        // independently.
        if (record.targetObject != nullptr && !record.targetObject->HasEvent(&OnBoundTargetEvent, &set))
            record.targetObject->AddEvent(&OnBoundTargetEvent, &set);
    });
}

void UnregisterBindingSetTargets(AnimatorBindingSet& set)
{
    ForEachRecord(set, [&set](BoundCurve& record) {
        // Records cleared by a destroy event have a null target, so an object that is already gone
        // is not touched.
        if (record.targetObject != nullptr)
            record.targetObject->RemoveEvent(&OnBoundTargetEvent, &set);
    });
}

void RegisterSkeletonBindingTargets(SkeletonBindings& bindings)
{
    // A transform can be both a node transform and an exposed one; the HasEvent test keeps it at
    // one registration per binding object.
    auto add = [&bindings](Transform* transform) {
        if (transform != nullptr && !transform->HasEvent(&OnSkeletonBindingTargetEvent, &bindings))
            transform->AddEvent(&OnSkeletonBindingTargetEvent, &bindings);
    };
    for (uint32_t i = 0; bindings.nodeTransforms != nullptr && i < bindings.nodeCount; ++i)
        add(bindings.nodeTransforms[i]);
    for (uint64_t i = 0; i < bindings.exposedCount; ++i)
        add(bindings.exposed[i].transform);
}

// Walks the same two lists as the registration. Entries cleared by a destroy event are null and
// are passed over.
void UnregisterSkeletonBindingTargets(SkeletonBindings& bindings)
{
    for (uint32_t i = 0; bindings.nodeTransforms != nullptr && i < bindings.nodeCount; ++i)
        if (bindings.nodeTransforms[i] != nullptr)
            bindings.nodeTransforms[i]->RemoveEvent(&OnSkeletonBindingTargetEvent, &bindings);
    for (uint64_t i = 0; i < bindings.exposedCount; ++i)
        if (bindings.exposed[i].transform != nullptr)
            bindings.exposed[i].transform->RemoveEvent(&OnSkeletonBindingTargetEvent, &bindings);
}

namespace
{
// How many records of each property kind the value array has values for. Object references
// take the integer values after the integer curves'.
uint64_t FloatCurveCount(const AnimatorBindingSet& set, const ValueArray& values) { return std::min<uint64_t>(set.floatCount, values.m_FloatCount); }
uint64_t IntegerCurveCount(const AnimatorBindingSet& set, const ValueArray& values) { return std::min<uint64_t>(set.integerCount, values.m_IntCount); }
uint64_t ObjectReferenceCurveCount(const AnimatorBindingSet& set, const ValueArray& values)
{
    const uint64_t first = set.integerCount;
    // The comparison protects the unsigned subtraction. With 5 integer values, 3 integer curves
    // and 4 references the result is 2; with just 2 integer values it is 0 and not a huge number.
    return values.m_IntCount > first ? std::min<uint64_t>(set.objectReferenceCount, values.m_IntCount - first) : 0;
}

template<class Unchanged>
bool PropertyRecordsUnchanged(const BoundCurve* records, uint64_t count, Unchanged unchanged)
{
    // Stops at the first record that a write would change. Unbound records count as unchanged, in
    // line with WritePropertyRecords, which skips them.
    for (uint64_t i = 0; i < count; ++i)
        if (records[i].kind != kUnboundCurve && !unchanged(records[i], i))
            return false;
    return true;
}
} // namespace

void WriteFloatCurves(const AnimatorBindingSet& set, const ValueArray& values)
{
    const float* floats = values.m_FloatValues.Get();
    WritePropertyRecords(set.floats, FloatCurveCount(set, values),
                         [floats](const BoundCurve& record, uint64_t i) { return SetBoundCurveFloatValue(record, floats[i]); });
}

// The integer value is handed over as a float because integer properties are bound through the
// float binder; the bound record's kind decides how it is stored.
void WriteIntegerCurves(const AnimatorBindingSet& set, const ValueArray& values)
{
    const int32_t* ints = values.m_IntValues.Get();
    WritePropertyRecords(set.integers, IntegerCurveCount(set, values),
                         [ints](const BoundCurve& record, uint64_t i) { return SetBoundCurveFloatValue(record, float(ints[i])); });
}

void WriteObjectReferenceCurves(const AnimatorBindingSet& set, const ValueArray& values)
{
    const uint64_t first = set.integerCount;
    const int32_t* ints = values.m_IntValues.Get();
    WritePropertyRecords(set.objectReferences, ObjectReferenceCurveCount(set, values),
                         [ints, first](const BoundCurve& record, uint64_t i) { return SetBoundCurveObjectReference(record, ints[first + i]); });
}

// Answers in advance whether the three property writers would have any effect, without writing or
// notifying. It has to use the same counts, the same offset for references and the same integer
// conversion as they do, so a change to one side belongs in the other too.
bool PropertyCurveWritesChangeNothing(const AnimatorBindingSet& set, const ValueArray& values)
{
    const float* floats = values.m_FloatValues.Get();
    const int32_t* ints = values.m_IntValues.Get();
    const uint64_t first = set.integerCount;
    return PropertyRecordsUnchanged(set.floats, FloatCurveCount(set, values),
                                    [floats](const BoundCurve& record, uint64_t i) { return BoundCurveFloatWriteChangesNothing(record, floats[i]); }) &&
           PropertyRecordsUnchanged(set.objectReferences, ObjectReferenceCurveCount(set, values),
                                    [ints, first](const BoundCurve& record, uint64_t i) {
                                        return BoundCurveObjectReferenceWriteChangesNothing(record, ints[first + i]);
                                    }) &&
           PropertyRecordsUnchanged(set.integers, IntegerCurveCount(set, values),
                                    [ints](const BoundCurve& record, uint64_t i) { return BoundCurveFloatWriteChangesNothing(record, float(ints[i])); });
}

// Writes the values to the matched transforms, passing changeMask along with each one. A null skip
// excludes nothing, because records without a target are left out anyway. In the optimized form
// there are no transform records and the loop does nothing.
void WriteTransformCurves(const AnimatorBindingSet& set, const ValueArray& values, const Transform* skip, uint64_t changeMask)
{
    RunningIndices running;
    for (uint64_t i = 0; i < set.transformCount; ++i)
    {
        const BoundCurve& record = set.transforms[i];
        // Must run before the skip test below: a skipped root still owns its values, and without
        // this step the following transforms would receive the root's.
        const int32_t index = running.Next(record.kind);
        if (index < 0 || record.targetObject == nullptr || record.targetObject == skip)
            continue;
        Transform& transform = *static_cast<Transform*>(record.targetObject);
        if (record.kind == kBoundTransformPosition && uint32_t(index) < values.m_PositionCount)
        {
            const kinetor::math::float3& p = values.m_PositionValues.Get()[index];
            transform.SetLocalPositionAndMarkChanged(Vector3f(p.x, p.y, p.z), changeMask);
        }
        else if (record.kind == kBoundTransformScale && uint32_t(index) < values.m_ScaleCount)
        {
            const kinetor::math::float3& s = values.m_ScaleValues.Get()[index];
            transform.SetLocalScaleAndMarkChanged(Vector3f(s.x, s.y, s.z), changeMask);
        }
        else if ((record.kind == kBoundTransformRotation || record.kind == kBoundTransformEuler) && uint32_t(index) < values.m_QuaternionCount)
        {
            const float4& q = values.m_QuaternionValues.Get()[index];
            transform.SetLocalRotationAndMarkChanged(Quaternionf(q.x, q.y, q.z, q.w), changeMask);
        }
    }
}

void WriteSkeletonPoseToTransforms(const SkeletonBindings& bindings, const SkeletonPose& pose, int32_t firstNode, uint64_t changeMask)
{
    // A negative first node is treated as 0. The loop ends at the shorter of the bindings and the
    // pose, so a pose from a smaller skeleton is not read past its end.
    for (uint32_t i = uint32_t(std::max(firstNode, 0)); i < bindings.nodeCount && i < pose.m_Count; ++i)
    {
        Transform* transform = bindings.nodeTransforms[i];
        if (transform == nullptr)
            continue;
        const xform& x = pose.m_X.Get()[i];
        transform->SetLocalPositionAndMarkChanged(Vector3f(x.t.x, x.t.y, x.t.z), changeMask);
        transform->SetLocalRotationAndMarkChanged(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), changeMask);
    }
}

void WriteDefaultValues(const AnimatorBindingSet* set, const SkeletonBindings* skeleton, const DefaultValuesWrite& write)
{
    // Both objects are required, even when the skeleton's pose ends up unused. If either is absent
    // or there are no default values, nothing is written at all.
    if (set == nullptr || skeleton == nullptr || set->valueArrays == nullptr || set->valueArrays->defaultValues == nullptr)
        return;
    const ValueArray& defaults = *set->valueArrays->defaultValues;
    WriteFloatCurves(*set, defaults);
    WriteObjectReferenceCurves(*set, defaults);
    WriteIntegerCurves(*set, defaults);
    const uint64_t mask = write.changeSystems;
    // The captured pose matters just for a human avatar, whose bones have no transform curve
    // matches. Starting at node 1 leaves the transform of node 0 as it is.
    if (write.avatar != nullptr && kinetor::animation::HasHuman(*write.avatar) && skeleton->capturedPose != nullptr)
        WriteSkeletonPoseToTransforms(*skeleton, *skeleton->capturedPose, 1, mask);
    // Runs after the pose, so where a transform is an ancestor of the human bones and also has a
    // curve, the curve's default value is the one that stays. With root motion on, the animator's
    // own transform is left where the motion has moved it.
    WriteTransformCurves(*set, defaults, write.applyRootMotion ? write.animatorTransform : nullptr, mask);
}
