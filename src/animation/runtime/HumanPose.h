#pragma once
// The human pose: a body transform, 55 body muscles, 20 finger muscles per hand, 21 small
// translations and four IK goals. Clips, blends and layers produce human poses; only at the
// end of an evaluation is a pose turned into rotations of the animator's own human skeleton
// (the retargeting), which is why one human clip plays on any humanoid. In memory every
// float3 occupies a float4 slot; the stored form (inside clip constants) writes three floats.
#include <cstdint>

#include "animation/controller/ControllerConstant.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/KinetorMath.h"
#include "animation/runtime/StaticVectorTransfer.h"

namespace kinetor
{
namespace human
{
// An xform as clip constants store it: "t" and "s" as float3, "q" as float4.
struct alignas(16) StoredXform
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString() { return "xform"; }
    math::float3 t;
    math::float4 q;
    math::float3 s;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

template<class TransferFunction>
void TransferStoredXform(TransferFunction& transfer, math::xform& x, const char* name)
{
    StoredXform stored{{x.t.x, x.t.y, x.t.z, x.t.w}, x.q, {x.s.x, x.s.y, x.s.z, x.s.w}};
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::kIsReading)
    {
        x.t = math::float4{stored.t.x, stored.t.y, stored.t.z, stored.t.w};
        x.q = stored.q;
        x.s = math::float4{stored.s.x, stored.s.y, stored.s.z, stored.s.w};
    }
}

struct alignas(16) HumanGoal
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString() { return "HumanGoal"; }
    math::xform m_X;
    float m_WeightT = 0;
    float m_WeightR = 0;
    math::float3 m_HintT;
    float m_HintWeightT = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStoredXform(transfer, m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
        transfer.Transfer(m_HintT, "m_HintT");
        transfer.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};

struct alignas(16) HandPose
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString() { return "HandPose"; }
    math::xform m_GrabX;
    float m_DoFArray[kHandMuscleCount] = {};
    float m_Override = 0;
    float m_CloseOpen = 0;
    float m_InOut = 0;
    float m_Grab = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStoredXform(transfer, m_GrabX, "m_GrabX");
        TransferStaticVector(transfer, m_DoFArray, "m_DoFArray");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

struct alignas(16) HumanPose
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString() { return "HumanPose"; }
    math::xform m_RootX;
    math::float3 m_LookAtPosition;
    math::float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kMuscleCount] = {};
    math::float3 m_TDoFArray[kTDoFCount];

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Writes the default pose: identity transforms, every weight, hint, muscle and DoF 0.
void InitHumanPose(HumanPose& pose);
// A version-1 pose held fewer translation DoFs, in another order.
void UpgradeTDoFArray(HumanPose& pose, size_t storedCount);

template<class TransferFunction>
void HumanPose::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferStoredXform(transfer, m_RootX, "m_RootX");
    transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
    transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
    TransferStaticVector(transfer, m_GoalArray, "m_GoalArray");
    transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
    transfer.Transfer(m_RightHandPose, "m_RightHandPose");
    TransferStaticVector(transfer, m_DoFArray, "m_DoFArray");
    const size_t tdofs = TransferStaticVector(transfer, m_TDoFArray, "m_TDoFArray");
    if constexpr (TransferFunction::kIsConverting && TransferFunction::kIsReading)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
            UpgradeTDoFArray(*this, tdofs);
    }
    (void)tdofs;
}

// Mask bits: 0 root, 1 to 55 body muscles, 56 to 59 goals, 60 and 61 the hands' finger
// muscles, 62 to 82 translation DoFs. Bit k is bit k mod 32 of word k / 32.
inline constexpr int32_t kMaskRootBit = 0;
inline constexpr int32_t kMaskMuscleBit = 1;
inline constexpr int32_t kMaskGoalBit = 56;
inline constexpr int32_t kMaskLeftHandBit = 60;
inline constexpr int32_t kMaskRightHandBit = 61;
inline constexpr int32_t kMaskTDoFBit = 62;

inline bool MaskBit(const animation::HumanPoseMask& mask, int32_t bit)
{
    const uint32_t word = bit < 32 ? mask.word0 : bit < 64 ? mask.word1 : mask.word2;
    return (word >> (bit & 31)) & 1u;
}
inline void SetMaskBit(animation::HumanPoseMask& mask, int32_t bit, bool on)
{
    uint32_t& word = bit < 32 ? mask.word0 : bit < 64 ? mask.word1 : mask.word2;
    word = on ? word | (1u << (bit & 31)) : word & ~(1u << (bit & 31));
}
inline animation::HumanPoseMask FullHumanPoseMask()
{
    animation::HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0xFFFFFFFFu;
    mask.word2 = 0x7FFFFu;
    return mask;
}
inline bool IsFullHumanPoseMask(const animation::HumanPoseMask& mask)
{
    return mask.word0 == 0xFFFFFFFFu && mask.word1 == 0xFFFFFFFFu && mask.word2 == 0x7FFFFu;
}
inline bool HumanPoseMaskHasLeftFoot(const animation::HumanPoseMask& mask) { return MaskBit(mask, kMaskGoalBit + kLeftFootGoal); }
inline bool HumanPoseMaskHasRightFoot(const animation::HumanPoseMask& mask) { return MaskBit(mask, kMaskGoalBit + kRightFootGoal); }
} // namespace human
} // namespace kinetor
