#pragma once
// AnimationClip: one animation. Keyed curves for transform rotations, Euler rotations,
// positions and scales, float curves for any other property, object-reference curves and
// events, and the compiled form (muscle constant and binding constant) that animators
// sample. Animators, controllers and playables link their users lists to the clip's; legacy
// states hang a node in its state-user list.
#include <cstdint>
#include <utility>

#include "animation/clips/AnimationClipBindingConstant.h"
#include "animation/clips/AnimationEvent.h"
#include "animation/clips/ClipMuscleConstant.h"
#include "objects/transfer/PackedBitVectorTransfer.h"
#include "animation/clips/CurveRecords.h"
#include "animation/controller/KinetorMemory.h"
#include "animation/controller/Motion.h"
#include "core/math/AABB.h"

inline constexpr int32_t kAnimationClipClassID = 74;


// A node a legacy state puts into the state-user list of the clip it plays. The head of the
// list is a node without owner whose links point at itself when the list is empty.
struct ClipStateUserNode
{
    ClipStateUserNode* previous = nullptr;
    ClipStateUserNode* next = nullptr;
    void* owner = nullptr; // the legacy state

    bool IsInList() const { return next != nullptr; }
    void InsertBefore(ClipStateUserNode& position);
    void Unlink();
};

// One evaluated clip of an animator's step: the time reached, the time before, the
// animator's state and clip infos handed on to the event dispatch, the playback speed (only
// its sign counts) and whether the step wrapped to the start of the clip.
struct AnimatorEventStep
{
    class AnimationClip* clip = nullptr;
    float time = 0;
    float previousTime = 0;
    const AnimatorStateInfo* stateInfo = nullptr;
    const AnimatorClipInfo* clipInfo = nullptr;
    float speed = 1;
    bool wrapStart = false;
};

// Calls the event's method on the target's scripts (the animation module installs it).
typedef void (*AnimationEventDispatchFunction)(AnimationEvent& event, Object* target, AnimationState* stateSender,
                                               const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo);
void SetAnimationEventDispatchFunction(AnimationEventDispatchFunction function);
AnimationEventDispatchFunction GetAnimationEventDispatchFunction();

class AnimationClip : public Motion
{
    TOLVA_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
public:
    typedef dynamic_array<QuaternionCurve> QuaternionCurves;
    typedef dynamic_array<Vector3Curve> Vector3Curves;
    typedef dynamic_array<FloatCurve> FloatCurves;
    typedef dynamic_array<PPtrCurve> PPtrCurves;
    typedef dynamic_array<AnimationEvent> Events;
    // (clip or null when it goes away, its state-user list)
    typedef void (*UsersChangedCallback)(AnimationClip* clip, ClipStateUserNode& stateUsers);

    AnimationClip(MemLabelId label, ObjectCreationMode mode);
    ~AnimationClip() override;

    // The legacy hook with null, the state nodes unlinked, "OnDidDeleteMotion", then the
    // users unlinked.
    void MainThreadCleanup() override;
    // "OnDidModifyMotion", the range forgotten, the legacy hook with this clip.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // "OnDidModifyMotion" when the name changes.
    void SetName(const char* name) override;

    // Motion queries; they answer from the constant whenever one is held.
    float GetMotionDuration() const;
    float GetAverageAngularSpeed() const;
    Vector3f GetAverageSpeed() const;
    float GetTurnCorrectedSpeed() const;
    bool HasMuscleCurves() const;
    bool GetLoopTime() const;
    bool IsLegacy() const { return m_Legacy; }
    dynamic_array<int32_t> CollectAnimationClips() const;

    // (start, stop) of keys, constant and events; (0, 1) for an empty clip. Cached until the
    // next awake.
    std::pair<float, float> GetTimeRange();

    // The constant when it is usable (set, and a non-zero blob size), else null.
    const kinetor::animation::ClipMuscleConstant* GetMuscleClip() const
    {
        return m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
    }
    bool HasMuscleClip() const { return GetMuscleClip() != nullptr; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    const kinetor::animation::ClipMuscleConstant* GetMuscleClipRaw() const { return m_MuscleClip; }
    const kinetor::animation::AnimationClipBindingConstant& GetBindingConstant() const { return m_ClipBindingConstant; }
    kinetor::animation::AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    const kinetor::memory::ChainedAllocator& GetClipAllocator() const { return m_ClipAllocator; }
    // Builds a default constant in the clip's allocator (dropping any constant held) and
    // records the blob size; for builders and tests.
    kinetor::animation::ClipMuscleConstant* CreateMuscleClip(uint32_t size);

    // The rotation curves in their stored compressed form, curve by curve; a curve starting
    // before time 0 logs once (its keys come back shifted to start at 0).
    void CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& compressed) const;
    void DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& compressed);

    // Fires the events the step crosses at the target, in walk order.
    void FireClipEvents(const AnimatorEventStep& step, Object* target);

    static void SetUsersChangedCallback(UsersChangedCallback callback);
    ClipStateUserNode& GetStateUsers() { return m_StateUsers; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetEulerCurves() { return m_EulerCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    Events& GetEvents() { return m_Events; }
    const Events& GetEvents() const { return m_Events; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    std::pair<float, float> GetCachedRange() const { return m_CachedRange; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    const kinetor::animation::ClipMuscleConstant* GetAnyMuscleClip() const { return m_MuscleClip; }
    template<class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    template<class TransferFunction>
    void ReserveMuscleClipBlock(TransferFunction& transfer);
    // After a read: a constant that could send a sampler outside its arrays is dropped.
    void CheckMuscleClip();
    void ReleaseMuscleClip();
    // Old files named the root curves of clips without muscles "Motion...".
    void RenameMotionCurvesToRoot();

    kinetor::memory::ChainedAllocator m_ClipAllocator;
    ClipStateUserNode m_StateUsers;
    float m_SampleRate;
    bool m_Compressed;
    bool m_UseHighQualityCurve;
    int32_t m_WrapMode;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_EulerCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy;
    kinetor::animation::ClipMuscleConstant* m_MuscleClip;
    uint32_t m_MuscleClipSize;
    kinetor::animation::AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange;
    AABB m_Bounds;
};
