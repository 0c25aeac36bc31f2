/*
 * Builds a human avatar in memory: skeleton nodes, axes, a reference pose and the Human record
 * that ties them together. The constructor works in a fixed order, since later steps use what
 * earlier ones settled: it numbers the included bones in m_BoneNodes, builds the skeleton from
 * that numbering, then derives the axes, the local translations and the human's bone tables. Axes
 * looks bones up through the same table. Pointers taken from the avatar end with the builder,
 * whose allocator holds it.
 */
#include "animation/HumanAvatarBuilder.h"

#include <cmath>
#include <string>

#include "animation/controller/BlobArray.h"
#include "core/hash/CRC32.h"

namespace avatar_test
{
using namespace kinetor::human;
using kinetor::math::float4;
using kinetor::math::xform;

namespace
{
// Alignment is at least 16, even where T needs less. T() value-initialises each element, so plain
// integers start at zero.
template<typename T>
T* NewArray(memory::Allocator& allocator, OffsetPtr<T>& data, uint32_t n)
{
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * n, alignof(T) < 16 ? 16 : alignof(T)));
    for (uint32_t i = 0; i < n; ++i)
        new (elements + i) T();
    data.Set(elements);
    return elements;
}

// The hash covers the characters only, without a terminating zero.
uint32_t IdOf(const std::string& name) { return ComputeCRC32(name.data(), name.size()); }

// Global reference positions of the body bones; the right side at +x.
float4 BodyPosition(int32_t bone)
{
    switch (bone)
    {
        case kHips: return {0, 1.0f, 0, 0};
        case kSpine: return {0, 1.1f, 0, 0};
        case kChest: return {0, 1.25f, 0, 0};
        case kUpperChest: return {0, 1.4f, 0, 0};
        case kNeck: return {0, 1.55f, 0, 0};
        case kHead: return {0, 1.65f, 0, 0};
        case kLeftEye: return {-0.03f, 1.7f, 0.08f, 0};
        case kRightEye: return {0.03f, 1.7f, 0.08f, 0};
        case kJaw: return {0, 1.6f, 0.05f, 0};
        case kLeftShoulder: return {-0.05f, 1.5f, 0, 0};
        case kRightShoulder: return {0.05f, 1.5f, 0, 0};
        case kLeftUpperArm: return {-0.2f, 1.5f, 0, 0};
        case kRightUpperArm: return {0.2f, 1.5f, 0, 0};
        case kLeftLowerArm: return {-0.45f, 1.5f, 0, 0};
        case kRightLowerArm: return {0.45f, 1.5f, 0, 0};
        case kLeftHand: return {-0.7f, 1.5f, 0, 0};
        case kRightHand: return {0.7f, 1.5f, 0, 0};
        case kLeftUpperLeg: return {-0.1f, 0.95f, 0, 0};
        case kRightUpperLeg: return {0.1f, 0.95f, 0, 0};
        case kLeftLowerLeg: return {-0.1f, 0.5f, 0, 0};
        case kRightLowerLeg: return {0.1f, 0.5f, 0, 0};
        case kLeftFoot: return {-0.1f, 0.08f, 0, 0};
        case kRightFoot: return {0.1f, 0.08f, 0, 0};
        case kLeftToes: return {-0.1f, 0, 0.15f, 0};
        case kRightToes: return {0.1f, 0, 0.15f, 0};
        default: break;
    }
    // Finger bones: out from the hand, one row per finger.
    const int32_t inHands = bone - kBoneCount;
    const bool right = inHands >= kHandBoneCount;
    const int32_t finger = (inHands % kHandBoneCount) / kPhalanxCount;
    // This works without reducing to one hand first as long as kHandBoneCount is a multiple of
    // kPhalanxCount. With 15 bones per hand and 3 phalanges, inHands 19 is the right hand, finger
    // 1, phalanx 1, placed at x 0.78 and z -0.02.
    const int32_t phalanx = inHands % kPhalanxCount;
    const float side = right ? 1.0f : -1.0f;
    return {side * (0.75f + 0.03f * float(phalanx)), 1.5f, 0.02f * float(finger - 2), 0};
}

// Finger numbers restart at 0 in each hand, so the prefix is what keeps the two sides' names, and
// the IDs hashed from them, apart: the fifth left finger bone is LeftHand.4.
std::string BoneNodeName(int32_t bone)
{
    if (bone < kBoneCount)
        return HumanBoneName(bone);
    const int32_t inHands = bone - kBoneCount;
    return std::string(inHands >= kHandBoneCount ? "RightHand." : "LeftHand.") + std::to_string(inHands % kHandBoneCount);
}
} // namespace

// ids must be at least as long as parents, whose length sets the node count. Empty input returns a
// skeleton without arrays.
skeleton::Skeleton* BuildSkeleton(memory::Allocator& allocator, const std::vector<int32_t>& parents, const std::vector<uint32_t>& ids)
{
    skeleton::Skeleton* sk = allocator.Construct<skeleton::Skeleton>(16);
    const uint32_t n = uint32_t(parents.size());
    sk->m_NodeCount = n;
    if (n == 0)
        return sk;
    skeleton::SkeletonNode* nodes = NewArray(allocator, sk->m_Node, n);
    uint32_t* nodeIds = NewArray(allocator, sk->m_ID, n);
    for (uint32_t i = 0; i < n; ++i)
    {
        nodes[i].m_ParentId = parents[i];
        nodeIds[i] = ids[i];
    }
    return sk;
}

HumanAvatarBuilder::HumanAvatarBuilder(const HumanAvatarOptions& options)
    : allocator(1 << 16, kMemAnimation), m_BoneNodes(kAllBoneCount, -1)
{
    // Only the five bones listed here and the finger bones can be left out; the other body bones
    // are always included.
    auto included = [&options](int32_t bone) {
        switch (bone)
        {
            case kChest: return options.chest;
            case kUpperChest: return options.upperChest;
            case kNeck: return options.neck;
            case kLeftShoulder: return options.leftShoulder;
            case kRightShoulder: return options.rightShoulder;
            default: return bone < kBoneCount || options.hands;
        }
    };
    // Parents before children.
    std::vector<int32_t> order = {kHips, kSpine, kChest, kUpperChest, kNeck, kHead, kLeftEye, kRightEye, kJaw,
                                  kLeftShoulder, kLeftUpperArm, kLeftLowerArm, kLeftHand, kRightShoulder, kRightUpperArm,
                                  kRightLowerArm, kRightHand, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot, kLeftToes,
                                  kRightUpperLeg, kRightLowerLeg, kRightFoot, kRightToes};
    // Finger bones come after the whole body, so the hands already have their nodes.
    for (int32_t bone = kBoneCount; bone < kAllBoneCount; ++bone)
        order.push_back(bone);

    // These three lists are indexed by node and must grow together. Node 0 is the root, which
    // stands for no bone, hence the -1 in boneOfNode.
    std::vector<int32_t> parents = {-1};
    std::vector<uint32_t> ids = {IdOf("Root")};
    std::vector<int32_t> boneOfNode = {-1};
    for (int32_t bone : order)
    {
        if (!included(bone))
            continue;
        int32_t parentBone = HumanBoneParent(bone);
        // Climbs past bones that were left out, so a child of kUpperChest attaches to the nearest
        // included ancestor. A parent not yet visited also reads -1 and would be passed over
        // silently, which is why order must list parents first.
        while (parentBone != -1 && m_BoneNodes[parentBone] == -1)
            parentBone = HumanBoneParent(parentBone);
        // The size before the push is the index the new node is about to get.
        m_BoneNodes[bone] = int32_t(parents.size());
        parents.push_back(parentBone == -1 ? 0 : m_BoneNodes[parentBone]);
        ids.push_back(IdOf(BoneNodeName(bone)));
        boneOfNode.push_back(bone);
    }
    skeleton = BuildSkeleton(allocator, parents, ids);
    const uint32_t n = skeleton->m_NodeCount;

    // One axes entry per bone node.
    skeleton->m_AxesCount = n - 1;
    // The root has no axes, so node k uses entry k - 1. The bones that are always included keep n
    // - 1 above zero.
    skeleton::SkeletonAxes* axes = NewArray(allocator, skeleton->m_AxesArray, n - 1);
    for (uint32_t node = 1; node < n; ++node)
    {
        skeleton->m_Node.Get()[node].m_AxesId = int32_t(node - 1);
        skeleton::SkeletonAxes& a = axes[node - 1];
        a.m_LimitMin = float4{-0.6f, -0.7f, -0.8f, 0};
        a.m_LimitMax = float4{0.9f, 0.8f, 0.7f, 0};
        a.m_Type = options.axesType;
        const int32_t bone = boneOfNode[node];
        a.m_Length = bone == kLeftFoot || bone == kRightFoot ? options.footLength : 0.1f;
    }

    // The reference pose: identity rotations, so a local translation is the difference of
    // the global positions.
    referencePose = skeleton::CreatePose(*skeleton, allocator);
    xform* local = referencePose->m_X.Get();
    for (uint32_t node = 1; node < n; ++node)
    {
        const int32_t parent = parents[node];
        const float4 p = BodyPosition(boneOfNode[node]);
        // The root sits at the origin and has no bone to look up: its -1 would fall through to the
        // finger formula in BodyPosition. A spine attached to the hips gets y 1.1 - 1.0 = 0.1.
        // Subtracting the actual parent keeps global positions unchanged when a bone in between is
        // left out.
        const float4 q = parent == 0 ? float4{0, 0, 0, 0} : BodyPosition(boneOfNode[parent]);
        local[node].t = float4{p.x - q.x, p.y - q.y, p.z - q.z, 0};
    }

    human = allocator.Construct<Human>(16);
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(referencePose);
    // A bone that was left out gets index -1 but still receives a mass.
    for (int32_t bone = 0; bone < kBoneCount; ++bone)
    {
        human->m_HumanBoneIndex[bone] = m_BoneNodes[bone];
        human->m_HumanBoneMass[bone] = options.boneMass;
    }
    human->m_Scale = 1.0f;
    human->m_HasTDoF = options.translationDoFs;
    // Without hands, the hand pointers and flags keep the values Human was constructed with.
    if (options.hands)
    {
        Hand* left = allocator.Construct<Hand>(16);
        Hand* right = allocator.Construct<Hand>(16);
        // The left hand's bones come first in the numbering and the right hand's start
        // kHandBoneCount later, the same split BodyPosition and BoneNodeName use.
        for (int32_t i = 0; i < kHandBoneCount; ++i)
        {
            left->m_HandBoneIndex[i] = m_BoneNodes[kBoneCount + i];
            right->m_HandBoneIndex[i] = m_BoneNodes[kBoneCount + kHandBoneCount + i];
        }
        human->m_LeftHand.Set(left);
        human->m_RightHand.Set(right);
        human->m_HasLeftHand = true;
        human->m_HasRightHand = true;
    }
}

// The bone must be included: a left-out one has node -1, which would index before the node array.
// The reference leads into the shared skeleton, so a changed limit is also seen through human.
skeleton::SkeletonAxes& HumanAvatarBuilder::Axes(int32_t bone)
{
    const int32_t node = m_BoneNodes[bone];
    return skeleton->m_AxesArray.Get()[skeleton->m_Node.Get()[node].m_AxesId];
}

// The reference translations are not copied in; the constructor writes them to referencePose only.
// Each call takes further memory from the allocator.
skeleton::SkeletonPose* HumanAvatarBuilder::NewPose()
{
    return skeleton::CreatePose(*skeleton, allocator);
}
} // namespace avatar_test
