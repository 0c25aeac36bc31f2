#pragma once
// The read-only description of an animated skeleton and, for a humanoid, of the human mapped
// onto it: which node plays each of the standard human bones, their masses, the body scale,
// twist shares, stretch limits and the two optional hands. One block of offset-linked
// records, never modified once built, shared by many animators and read from the evaluation
// jobs without locks. The fixed human tables (bones, muscles, translation DoFs, goals) are
// the same for every avatar: clip channels, masks and the mirror address them by index.
#include <cstdint>

#include "animation/runtime/SkeletonPose.h"

namespace kinetor
{
namespace human
{
enum HumanBone
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kUpperChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kLastBone
};

inline constexpr int32_t kBoneCount = kLastBone;   // 25
inline constexpr int32_t kMuscleCount = 55;        // body muscles
inline constexpr int32_t kTDoFCount = 21;          // translation degrees of freedom
inline constexpr int32_t kGoalCount = 4;
inline constexpr int32_t kFingerCount = 5;
inline constexpr int32_t kPhalanxCount = 3;
inline constexpr int32_t kHandBoneCount = kFingerCount * kPhalanxCount; // 15
inline constexpr int32_t kFingerMuscleCount = 4;
inline constexpr int32_t kHandMuscleCount = kFingerCount * kFingerMuscleCount; // 20
// Human bones with the 30 finger bones (25 to 39 left hand, 40 to 54 right hand).
inline constexpr int32_t kAllBoneCount = kBoneCount + 2 * kHandBoneCount;

enum Goal
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal
};

// The finger bone nodes of one hand, finger-major (thumb, index, middle, ring, little), each
// proximal, intermediate and distal; -1 for a bone the skeleton lacks.
struct Hand
{
    int32_t m_HandBoneIndex[kHandBoneCount];
    Hand() { for (int32_t& i : m_HandBoneIndex) i = -1; }
};

struct alignas(16) Human
{
    // Only the rotation is read: the body orientation of the reference pose.
    math::xform m_RootX;
    OffsetPtr<skeleton::Skeleton> m_Skeleton;
    OffsetPtr<skeleton::SkeletonPose> m_SkeletonPose; // local reference pose
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    int32_t m_HumanBoneIndex[kBoneCount]; // node of each human bone, -1 for a missing optional bone
    float m_HumanBoneMass[kBoneCount];
    float m_Scale = 1;
    float m_UpperArmTwist = 0.5f;
    float m_ForearmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LowerLegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    Human()
    {
        for (int32_t i = 0; i < kBoneCount; ++i)
        {
            m_HumanBoneIndex[i] = -1;
            m_HumanBoneMass[i] = 0;
        }
    }
};

// Names of the fixed tables; indices outside 0..24 and 0..54 are the caller's error.
const char* HumanBoneName(int32_t index);
const char* MuscleName(int32_t index);
// The human parent of bone 0..54 (-1 for the hips).
int32_t HumanBoneParent(int32_t bone);
// The muscle of bone 0..24 on axis 0..2 (x twist, y, z), -1 for none.
int32_t BoneMuscle(int32_t bone, int32_t axis);
// The bone of translation DoF 0..20; -1 for any other index.
int32_t TranslationDoFBone(int32_t index);
// The bone a goal moves (feet and hands).
int32_t GoalBone(int32_t goal);
} // namespace human

namespace animation
{
struct alignas(16) AvatarConstant
{
    OffsetPtr<skeleton::Skeleton> m_AvatarSkeleton;
    OffsetPtr<skeleton::SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<skeleton::SkeletonPose> m_DefaultPose;
    uint32_t m_NodeNameHashCount = 0;
    OffsetPtr<uint32_t> m_NodeNameHashes;
    OffsetPtr<human::Human> m_Human;
    uint32_t m_HumanToAvatarCount = 0;
    OffsetPtr<int32_t> m_HumanToAvatar;
    uint32_t m_AvatarToHumanCount = 0;
    OffsetPtr<int32_t> m_AvatarToHuman;
    int32_t m_MotionNodeIndex = -1;
    math::xform m_MotionNodeX;
    OffsetPtr<skeleton::Skeleton> m_MotionSkeleton;
    uint32_t m_MotionToAvatarCount = 0;
    OffsetPtr<int32_t> m_MotionToAvatar;
};

// Builds a constant over the given parts (any may be null; a human comes with the avatar
// skeleton). Only the record and the node maps are allocated; null when memory runs out.
AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* avatarSkeleton, skeleton::SkeletonPose* avatarSkeletonPose,
                                     skeleton::SkeletonPose* defaultPose, human::Human* human, skeleton::Skeleton* motionSkeleton,
                                     int32_t motionNodeIndex, const math::xform& motionNodeX, memory::Allocator& allocator);
// Frees the maps and the record; skeletons, poses and the human belong to their owner.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);
// Whether the constant carries a human with at least one skeleton node.
bool HasHuman(const AvatarConstant& constant);

// The per-animator evaluation input of an avatar.
struct AvatarInput
{
    float m_DeltaTime = 0;
    int32_t m_TargetIndex = -1; // match-target selector, -1 none
    float m_TargetTime = 1.0f;  // normalized clip time of the match target
    float m_Reserved = 1.0f;    // kept for the record's layout; nothing reads it
    bool m_OneHumanPose = false;
    bool m_LinearVelocityBlending = false;
    bool m_FeetIK = false;
};

AvatarInput* CreateAvatarInput(const AvatarConstant* constant, memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);

// The renamed fields of stored avatar constants.
void RegisterAvatarConstantConversions();
} // namespace animation
} // namespace kinetor
