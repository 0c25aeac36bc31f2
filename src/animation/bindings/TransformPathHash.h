#pragma once
// Path hashes of transforms below a starting transform (the CRC-32 of the child names joined
// by "/", no leading slash) and the search for the transform under an animator that best
// matches an avatar. While a path is built the running CRC register (before its final
// inversion) is carried; the all-ones register stands for the empty path.
#include <cstdint>

#include "core/containers/dynamic_array.h"

class Transform;
namespace kinetor
{
namespace skeleton
{
struct Skeleton;
}
} // namespace kinetor

inline constexpr uint32_t kEmptyPathRegister = 0xFFFFFFFFu;

// Feeds a slash (unless the path is empty) and the name; the path hash is the result inverted.
uint32_t AppendTransformPathHash(uint32_t pathRegister, const char* name);
// Tries the children in the order (start + i) mod n; the first whose extended path hashes to
// the wanted value is returned with its register; null when none does.
Transform* FindChildByPathHash(Transform& transform, uint32_t pathRegister, uint32_t wantedHash, uint32_t& childRegister,
                               int32_t startIndex);
// The number of skeleton nodes below the parent node matched by transforms below this one.
int32_t CountSkeletonMatches(Transform& transform, const kinetor::skeleton::Skeleton& skeleton, int32_t parentIndex,
                             uint32_t pathRegister);
// Pairs of a direct child and a hash equal to the CRC-32 of the child's name alone.
int32_t CountChildNameMatches(Transform& transform, uint32_t hashCount, const uint32_t* hashes);
// The transform, then each child's hierarchy in child order.
void CollectTransformHierarchy(Transform& transform, dynamic_array<Transform*>& out);
// The transform in the start's hierarchy (the start included) that matches most skeleton
// nodes (useSkeleton) or most child names; the first of equal scores; null when none scores.
Transform* FindBestAvatarRoot(const kinetor::skeleton::Skeleton* skeleton, uint32_t hashCount, const uint32_t* hashes, Transform& start,
                              bool useSkeleton);
