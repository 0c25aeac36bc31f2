/*
 * Matches transforms to skeleton nodes by hashed path and picks the transform that fits an avatar
 * best. FindBestAvatarRoot lists the hierarchy, scores each candidate by skeleton or by child
 * names, and keeps the highest score. The skeleton score descends both trees together, passing the
 * running CRC register down so that a child's path extends its parent's without hashing the whole
 * path again.
 */
#include "animation/bindings/TransformPathHash.h"

#include <cstring>

#include "animation/runtime/SkeletonPose.h"
#include "core/hash/CRC32.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"

namespace
{
// A transform's name is its game object's.
const char* TransformName(Transform& transform)
{
    GameObject* go = transform.GetGameObjectPtr();
    return go != nullptr ? go->GetName() : "";
}
} // namespace

uint32_t AppendTransformPathHash(uint32_t pathRegister, const char* name)
{
    // The empty register means no name has been fed yet, so the first name gets no leading slash:
    // "A", then "A/B".
    if (pathRegister != kEmptyPathRegister)
        pathRegister = CRC32Update(pathRegister, "/", 1);
    return CRC32Update(pathRegister, name, std::strlen(name));
}

Transform* FindChildByPathHash(Transform& transform, uint32_t pathRegister, uint32_t wantedHash, uint32_t& childRegister, int32_t startIndex)
{
    const int32_t count = transform.GetChildrenCount();
    if (count == 0)
        return nullptr;
    // The sum is formed in 64 bits so that a large start index cannot overflow. With three
    // children and start 2 the order is 2, 0, 1.
    const int64_t start = startIndex < 0 ? 0 : startIndex;
    for (int32_t i = 0; i < count; ++i)
    {
        Transform& child = transform.GetChild(int32_t((start + i) % count));
        const uint32_t extended = AppendTransformPathHash(pathRegister, TransformName(child));
        if (CRC32End(extended) == wantedHash)
        {
            // The register is written only on a match, and it is the value before the final
            // inversion, ready for the next level to extend.
            childRegister = extended;
            return &child;
        }
    }
    return nullptr;
}

int32_t CountSkeletonMatches(Transform& transform, const kinetor::skeleton::Skeleton& skeleton, int32_t parentIndex, uint32_t pathRegister)
{
    const kinetor::skeleton::SkeletonNode* nodes = skeleton.m_Node.Get();
    const uint32_t* ids = skeleton.m_ID.Get();
    if (nodes == nullptr || ids == nullptr || parentIndex < 0)
        return 0;
    int32_t count = 0;
    int32_t found = 0;
    // The scan starts at the parent's own index, so it relies on child nodes being stored after
    // their parent.
    for (uint32_t j = uint32_t(parentIndex); j < skeleton.m_NodeCount; ++j)
    {
        if (nodes[j].m_ParentId != parentIndex)
            continue;
        uint32_t childRegister = 0;
        // Later siblings with equal names are tried from a later child first.
        if (Transform* child = FindChildByPathHash(transform, pathRegister, ids[j], childRegister, found))
        {
            ++found;
            // Only a matched node is descended into; the nodes below an unmatched one add nothing
            // to the score.
            count += 1 + CountSkeletonMatches(*child, skeleton, int32_t(j), childRegister);
        }
    }
    return count;
}

int32_t CountChildNameMatches(Transform& transform, uint32_t hashCount, const uint32_t* hashes)
{
    int32_t count = 0;
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        const char* name = TransformName(transform.GetChild(i));
        const uint32_t hash = ComputeCRC32(name, std::strlen(name));
        // Repeated hashes and equally named children each count, so two children named alike score
        // 2 against one matching hash.
        for (uint32_t k = 0; k < hashCount; ++k)
            count += hashes[k] == hash ? 1 : 0;
    }
    return count;
}

void CollectTransformHierarchy(Transform& transform, dynamic_array<Transform*>& out)
{
    out.push_back(&transform);
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectTransformHierarchy(transform.GetChild(i), out);
}

Transform* FindBestAvatarRoot(const kinetor::skeleton::Skeleton* skeleton, uint32_t hashCount, const uint32_t* hashes, Transform& start,
                              bool useSkeleton)
{
    if (useSkeleton && skeleton == nullptr)
        return nullptr;
    dynamic_array<Transform*> hierarchy(kMemTempAlloc);
    hierarchy.reserve(size_t(hashCount) * 2);
    CollectTransformHierarchy(start, hierarchy);
    Transform* best = nullptr;
    int32_t bestScore = 0;
    for (size_t i = 0; i < hierarchy.size(); ++i)
    {
        Transform& candidate = *hierarchy[i];
        // Node 0 stands for the candidate itself: it is not scored, its name is not compared, and
        // paths start empty below it.
        const int32_t score = useSkeleton ? CountSkeletonMatches(candidate, *skeleton, 0, kEmptyPathRegister)
                                          : CountChildNameMatches(candidate, hashCount, hashes);
        // The strict comparison keeps the earliest candidate on a tie, and because the best score
        // starts at 0, a hierarchy without matches yields null.
        if (score > bestScore)
        {
            bestScore = score;
            best = &candidate;
        }
        // No transform left could score higher.
        if (size_t(bestScore) >= hierarchy.size() - i - 1)
            break;
    }
    return best;
}
