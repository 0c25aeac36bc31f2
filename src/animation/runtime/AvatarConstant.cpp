/*
 * Answers lookups in the fixed human tables and builds or frees the avatar constant with its node
 * maps. Creation links the caller's parts into a new record, then fills either the human and
 * avatar maps or, without a usable human, the motion map. A map that fails to allocate sends the
 * half-built record through the normal destroy function, which relies on unset links being null.
 * The same allocator has to be passed to creation and destruction.
 */
#include "animation/runtime/AvatarConstant.h"

#include <algorithm>
#include <new>

#include "serialize/transfer/TransferConversions.h"

namespace kinetor
{
namespace human
{
namespace
{
// Indexed by HumanBone, so the order must follow that enum.
const char* const kBoneNames[kBoneCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot",
    "Spine", "Chest", "UpperChest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm",
    "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes",
    "LeftEye", "RightEye", "Jaw"};

// The position in this list is the muscle index that kBoneMuscles stores. The left lower leg row
// {25, -1, 24}, for example, means twist is "Left Lower Leg Twist In-Out", the y axis has no
// muscle, and z is "Left Lower Leg Stretch".
const char* const kMuscleNames[kMuscleCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right",
    "Chest Twist Left-Right", "UpperChest Front-Back", "UpperChest Left-Right", "UpperChest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up", "Head Tilt Left-Right",
    "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up", "Right Eye In-Out",
    "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down",
    "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back", "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out",
    "Right Foot Up-Down", "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up",
    "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out",
    "Left Forearm Stretch", "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out",
    "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back",
    "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up",
    "Right Hand In-Out"};

// Parent bone of the 25 body bones.
const int8_t kBoneParent[kBoneCount] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 10, 9, 9, 12, 13, 14, 15, 16, 17, 5, 6, 11, 11, 11};

// Muscles of the x (twist), y and z axes of each body bone.
const int8_t kBoneMuscles[kBoneCount][3] = {
    {-1, -1, -1}, {23, 22, 21}, {31, 30, 29}, {25, -1, 24}, {33, -1, 32}, {-1, 27, 26}, {-1, 35, 34},
    {2, 1, 0},    {5, 4, 3},    {8, 7, 6},    {11, 10, 9},  {14, 13, 12}, {-1, 38, 37}, {-1, 47, 46},
    {41, 40, 39}, {50, 49, 48}, {43, -1, 42}, {52, -1, 51}, {-1, 45, 44}, {-1, 54, 53}, {-1, -1, 28},
    {-1, -1, 36}, {-1, 16, 15}, {-1, 18, 17}, {-1, 20, 19}};

// Spine to head, left leg, right leg, left arm, right arm.
const int8_t kTDoFBone[kTDoFCount] = {kSpine,         kChest,         kUpperChest,    kNeck,       kHead,
                                      kLeftUpperLeg,  kLeftLowerLeg,  kLeftFoot,      kLeftToes,
                                      kRightUpperLeg, kRightLowerLeg, kRightFoot,     kRightToes,
                                      kLeftShoulder,  kLeftUpperArm,  kLeftLowerArm,  kLeftHand,
                                      kRightShoulder, kRightUpperArm, kRightLowerArm, kRightHand};

// In the order of the Goal enum.
const int8_t kGoalBone[kGoalCount] = {kLeftFoot, kRightFoot, kLeftHand, kRightHand};
} // namespace

const char* HumanBoneName(int32_t index) { return kBoneNames[index]; }
const char* MuscleName(int32_t index) { return kMuscleNames[index]; }

int32_t HumanBoneParent(int32_t bone)
{
    if (bone < kBoneCount)
        return kBoneParent[bone];
    // Finger bones: a proximal bone hangs from its hand, the others from the previous bone.
    const int32_t inHand = (bone - kBoneCount) % kHandBoneCount;
    // Bone 43 gives 43 - 25 = 18 and inHand 3, a multiple of 3, so it is proximal; 18 is past the
    // first 15, so its parent is the right hand. Bone 44 has inHand 4 and hangs from bone 43.
    if (inHand % kPhalanxCount == 0)
        return bone - kBoneCount < kHandBoneCount ? kLeftHand : kRightHand;
    return bone - 1;
}

int32_t BoneMuscle(int32_t bone, int32_t axis) { return kBoneMuscles[bone][axis]; }

int32_t TranslationDoFBone(int32_t index)
{
    // The unsigned cast turns a negative index into a huge value, so one comparison rejects both
    // ends of the range.
    return uint32_t(index) < uint32_t(kTDoFCount) ? kTDoFBone[index] : -1;
}

int32_t GoalBone(int32_t goal) { return kGoalBone[goal]; }
} // namespace human

namespace animation
{
AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* avatarSkeleton, skeleton::SkeletonPose* avatarSkeletonPose,
                                     skeleton::SkeletonPose* defaultPose, human::Human* human, skeleton::Skeleton* motionSkeleton,
                                     int32_t motionNodeIndex, const math::xform& motionNodeX, memory::Allocator& allocator)
{
    // The alignment matches the record's alignas(16).
    AvatarConstant* constant = allocator.Construct<AvatarConstant>(16);
    if (constant == nullptr)
        return nullptr;
    // The parts are linked, not copied, so they must outlive the constant.
    constant->m_AvatarSkeleton.Set(avatarSkeleton);
    constant->m_AvatarSkeletonPose.Set(avatarSkeletonPose);
    constant->m_DefaultPose.Set(defaultPose);
    constant->m_Human.Set(human);
    constant->m_MotionSkeleton.Set(motionSkeleton);
    constant->m_MotionNodeIndex = motionNodeIndex;
    constant->m_MotionNodeX = motionNodeX;

    // A map that cannot be allocated fails the whole constant.
    auto map = [&allocator](OffsetPtr<int32_t>& link, uint32_t& count, uint32_t n) -> int32_t* {
        // An empty skeleton also yields null, with the link unset and the count 0. Callers
        // therefore check the node count to tell this from a failed allocation.
        if (n == 0)
            return nullptr;
        int32_t* entries = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * size_t(n), alignof(int32_t)));
        if (entries == nullptr)
            return nullptr;
        std::fill(entries, entries + n, 0);
        // Link and count are set only once the memory exists, so after a failure the link is still
        // null and destruction skips it.
        link.Set(entries);
        count = n;
        return entries;
    };
    bool failed = false;
    // The human takes precedence: when this branch runs, no motion map is built, even if a motion
    // skeleton and node index were given.
    if (human != nullptr && avatarSkeleton != nullptr && !human->m_Skeleton.IsNull())
    {
        const skeleton::Skeleton& humanSkeleton = *human->m_Skeleton;
        int32_t* toAvatar = map(constant->m_HumanToAvatar, constant->m_HumanToAvatarCount, humanSkeleton.m_NodeCount);
        int32_t* toHuman = map(constant->m_AvatarToHuman, constant->m_AvatarToHumanCount, avatarSkeleton->m_NodeCount);
        // Null counts as a failure only for a skeleton that has nodes. Both allocations are
        // checked before either map is filled.
        failed = (toAvatar == nullptr && humanSkeleton.m_NodeCount != 0) || (toHuman == nullptr && avatarSkeleton->m_NodeCount != 0);
        if (!failed && toAvatar != nullptr)
            skeleton::MapNodesById(toAvatar, humanSkeleton, *avatarSkeleton);
        if (!failed && toHuman != nullptr)
        {
            // The inversion reads toAvatar, so that map has to be filled first. With a human
            // skeleton of zero nodes there is nothing to invert, and -1 replaces the initial
            // zeros, which would otherwise read as human node 0.
            if (toAvatar != nullptr)
                skeleton::InvertNodeMap(toHuman, toAvatar, humanSkeleton, *avatarSkeleton);
            else
                std::fill(toHuman, toHuman + avatarSkeleton->m_NodeCount, -1);
        }
    }
    else if (motionNodeIndex != -1 && motionSkeleton != nullptr && avatarSkeleton != nullptr)
    {
        // Reached without a usable human. A motion node index of -1 leaves the map out, though the
        // motion skeleton stays linked.
        int32_t* toAvatar = map(constant->m_MotionToAvatar, constant->m_MotionToAvatarCount, motionSkeleton->m_NodeCount);
        failed = toAvatar == nullptr && motionSkeleton->m_NodeCount != 0;
        if (toAvatar != nullptr)
            skeleton::MapNodesById(toAvatar, *motionSkeleton, *avatarSkeleton);
    }
    if (failed)
    {
        // One of the two human maps may have been allocated before the other failed; it is already
        // linked, so it is freed here along with the record.
        DestroyAvatarConstant(constant, allocator);
        return nullptr;
    }
    return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The links live inside the record, so the maps must go before the record itself.
    if (!constant->m_HumanToAvatar.IsNull())
        allocator.Deallocate(constant->m_HumanToAvatar.Get());
    if (!constant->m_AvatarToHuman.IsNull())
        allocator.Deallocate(constant->m_AvatarToHuman.Get());
    if (!constant->m_MotionToAvatar.IsNull())
        allocator.Deallocate(constant->m_MotionToAvatar.Get());
    allocator.Deallocate(constant);
}

bool HasHuman(const AvatarConstant& constant)
{
    // Each test guards the dereference in the next. A human whose skeleton has no nodes counts as
    // no human here, although creation still takes its human branch for it.
    return !constant.m_Human.IsNull() && !constant.m_Human->m_Skeleton.IsNull() && constant.m_Human->m_Skeleton->m_NodeCount > 0;
}

// The avatar is not consulted: every input starts from the same defaults. Returns null when the
// allocation fails.
AvatarInput* CreateAvatarInput(const AvatarConstant*, memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(AvatarInput), 4);
    return memory != nullptr ? new (memory) AvatarInput : nullptr;
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    // The record holds only plain numbers and flags, so releasing its memory is enough and no
    // destructor call is needed.
    if (input != nullptr)
        allocator.Deallocate(input);
}

void RegisterAvatarConstantConversions()
{
    // The stored name comes first, the current member second. The conversion names its type
    // because Human also has fields called m_Skeleton and m_SkeletonPose, which keep their names.
    RegisterFieldNameConversion("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterFieldNameConversion("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}
} // namespace animation
} // namespace kinetor
