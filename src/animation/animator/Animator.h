#pragma once
// Animator (class ID 95): the component that moves a game object's hierarchy under an
// animator controller. It owns a playable graph with one controller playable and one
// animation output ("AnimatorOuput") that targets it; outputs of graphs built by scripts
// may target it too, and it keeps every such output as a bound output. Its runtime data
// (avatar data, the binding set that maps animated values onto the scene, the evaluation
// context the playables read) is built lazily by Prepare and torn down whenever something
// it depends on changes: a controller, a clip, the avatar or the connections of a source.
//
// Everything here runs on the main thread; the only job-side reader is the animator's
// evaluation, whose fence ClearObject waits for before it frees anything.
#include <cstdint>

#include "animation/animator/AnimatorBindings.h"
#include "animation/animator/AnimatorJob.h"
#include "animation/bindings/AnimatorOutputBinding.h"
#include "animation/controller/KinetorMemory.h"
#include "animation/playables/AnimatorStateInfo.h"
#include "animation/playables/EvaluationBuffers.h"
#include "animation/playables/PlayableHandle.h"
#include "core/containers/dynamic_array.h"
#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"
#include "core/jobs/JobQueue.h"
#include "objects/backref/BackReferenceList.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/transfer/ObjectReferenceField.h"

class AnimationClip;
class AnimationPlayable;
class AnimationPlayableOutput;
class AnimatorControllerPlayable;
class IStateMachineBehaviourSender;
class Playable;
class PlayableGraph;
class PlayableOutput;
class RuntimeAnimatorController;
class Transform;
class MessageIdentifier;
// No avatar asset class exists in this system; references to one are kept as they are.
class Avatar;
struct AnimatorSkinningJob;
struct AnimatorJobStarts;

namespace kinetor
{
namespace animation
{
struct AnimationSet;
struct AvatarConstant;
struct AvatarInput;
struct AvatarMemory;
struct AvatarResult;
struct AvatarScratch;
} // namespace animation
namespace skeleton
{
struct MatrixPose;
}
} // namespace kinetor

template<> inline const char* ObjectReferenceField<Avatar>::GetTypeString() { return "PPtr<Avatar>"; }
template<> inline const char* ObjectReferenceField<RuntimeAnimatorController>::GetTypeString()
{
    return "PPtr<RuntimeAnimatorController>";
}

inline constexpr int32_t kAnimatorClassID = 95;

// Sent by an avatar to its users when it changes.
extern MessageIdentifier kDidModifyAvatar;

// What an avatar asset gives the animators that use it: its constant, and its list of users,
// which the animator links itself into so that "OnDidModifyAvatar" from the avatar reaches
// it (null: nobody tells the animator of a change). Loaded data has no avatar class, so the
// default provider answers nothing; tests install their own, holding the constant and the
// list for as long as the avatar they stand for lives.
struct ProvidedAvatar
{
    const kinetor::animation::AvatarConstant* constant = nullptr;
    BackReferenceList* users = nullptr;
};
typedef ProvidedAvatar (*AvatarProvider)(int32_t avatarInstanceID);
void SetAvatarProvider(AvatarProvider provider);

// Guard bits of the operations in progress.
enum AnimatorGuard : uint32_t
{
    kAnimatorGuardRootMotion = 0x02,
    kAnimatorGuardIKCallback = 0x04,
    kAnimatorGuardAnimationEvents = 0x08,
    kAnimatorGuardWriteBack = 0x10,
    kAnimatorGuardGlobalRebind = 0x40,
};

// Status bits of the parameter operations (the controller playable's, plus the animator's own).
enum AnimatorParameterStatus : int32_t
{
    kAnimatorParameterNoBoundPlayables = 64,
};

// Messages of state machine behaviours, one bit each.
enum StateMachineMessage : uint32_t
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
};

struct AnimatorControllerBindings
{
    AnimatorBindingSet* bindingSet = nullptr;
    MemLabelId animationSetLabel = kMemAnimation;
    // Null for a set the animator does not own (the controller's own).
    void (*destroyAnimationSet)(kinetor::animation::AnimationSet*, kinetor::memory::Allocator&) = nullptr;
    kinetor::animation::AnimationSet* animationSet = nullptr;
    kinetor::memory::KinetorAllocator allocator{kMemAnimation};
};

struct AnimatorAvatarData
{
    const kinetor::animation::AvatarConstant* avatarConstant = nullptr;
    kinetor::animation::AvatarInput* avatarInput = nullptr;
    kinetor::animation::AvatarResult* avatarResult = nullptr;
    kinetor::animation::AvatarMemory* avatarMemory = nullptr;
    kinetor::animation::AvatarScratch* avatarScratch = nullptr;
    SkeletonBindings* skeletonBindings = nullptr;
    bool ownsDefaultAvatarConstant = false;
    bool bound = false;
    // Whether the constant has a human, taken with it: the job lists ask for every animator,
    // and the constant's own line is cold there.
    bool human = false;
    // Right after the pointers and flags, so that IsInitialized reads one line of the data.
    AnimatorControllerBindings controllerBindings;
    kinetor::memory::KinetorAllocator allocator{kMemAnimation};
    // The avatar memory, input and scratch side by side: each pass of the update touches all
    // three first thing. They live exactly as long as the avatar data; the block holds the
    // three of an avatar without a human (a human's scratch poses take blocks of their own).
    kinetor::memory::ChainedAllocator records{320, kMemAnimation};
};

class Animator : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(Animator, Behaviour)
public:
    Animator(MemLabelId label, ObjectCreationMode mode);
    ~Animator() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Object, Component and Behaviour operations.
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    virtual void OnUpdateModeChanged();
    // The behaviours of the own controller playable; null without a controller or playable.
    const dynamic_array<int32_t>* GetStateMachineBehaviours() const;

    // Serialized settings.
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode);
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode);
    int32_t GetAvatar() const { return m_Avatar.GetInstanceID(); }
    void SetAvatar(int32_t instanceID);
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    int32_t GetControllerInstanceID() const { return m_Controller.GetInstanceID(); }
    // Tears the runtime data down; the next Prepare builds it for the new controller.
    void SetRuntimeAnimatorController(int32_t instanceID);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool value) { m_ApplyRootMotion = value; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool value) { m_LinearVelocityBlending = value; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value) { m_HasTransformHierarchy = value; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool value) { m_AllowConstantClipSamplingOptimization = value; }

    // Set-up and teardown.
    bool IsInitialized() const;
    bool Prepare();
    void CreateObject();
    void ClearObject();
    void ClearBindings();
    void ClearPlayable();
    void Rebind(bool writeDefaults);
    static void RebindAll();
    void WriteDefaultValues();
    void OnOverrideClipsChanged();
    const kinetor::animation::AvatarConstant* GetAvatarConstant();
    Transform* GetAvatarRoot();

    // Bound outputs (the animation outputs call these).
    void AddBoundOutput(AnimationPlayableOutput* output);
    void RemoveBoundOutput(AnimationPlayableOutput* output);
    void OnSourcePlayableChanged(Playable* playable, int32_t port);
    // Every output whose target is this animator, with a source or not: the animator tells
    // each of them when it goes, so none keeps pointing at it.
    void AddTargetingOutput(AnimationPlayableOutput* output);
    void RemoveTargetingOutput(AnimationPlayableOutput* output);
    const dynamic_array<PlayableOutputHandle>& GetTargetingOutputs() const { return m_TargetingOutputs; }
    void CollectControllerPlayables();
    const dynamic_array<AnimatorOutputBinding>& GetBoundOutputs() const { return m_BoundOutputs; }
    bool HasBoundPlayables() const { return !m_BoundOutputs.empty(); }
    const dynamic_array<AnimatorControllerPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }
    int32_t GetMaxLayerCount() const { return m_MaxLayerCount; }
    bool HasStateMachineBehaviours() const { return m_HasStateMachineBehaviours; }
    const dynamic_array<AnimationClip*>& GetCollectedClips() const { return m_CollectedClips; }
    const dynamic_array<int32_t>& GetBoundRenderers() const { return m_BoundRenderers; }

    // The own graph, output and controller playable.
    PlayableGraph* GetPlayableGraph() const;
    const PlayableGraphHandle& GetPlayableGraphHandle() const { return m_Graph; }
    AnimationPlayableOutput* GetOwnOutput() const;
    AnimatorControllerPlayable* GetOwnControllerPlayable() const { return m_ControllerPlayable; }

    // What the evaluation reads and leaves.
    const EvaluationContext& GetEvaluationContext() const { return m_EvaluationContext; }
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetAngularVelocity() const { return m_AngularVelocity; }
    bool IsMatchingTarget() const { return m_MatchingActive; }
    // The target-matching request: a negative start time means none. Nothing starts one yet,
    // so a request keeps these construction values for the animator's whole life.
    struct TargetMatchRequest
    {
        float startTime;
        int32_t state;
        Vector3f position;
        Quaternionf rotation;
        Vector3f positionWeight;
        float rotationWeight;
        bool completed;
    };
    TargetMatchRequest GetTargetMatchRequest() const
    {
        return {m_MatchStartTime, m_MatchState, m_MatchPosition, m_MatchRotation, m_MatchPositionWeight, m_MatchWeight, m_MatchingActive};
    }
    // The per-frame step of the root-motion pass; the pass clears the completion byte after it.
    void UpdateTargetMatching();

    // Skinned renderers' hook: job.boneCount skin matrices from this frame's pose (or, before
    // the first write-back, the default pose under the job's root transform).
    static void ComputeSkinMatrices(AnimatorSkinningJob& job);
    // The global matrices the hook reads, or null without a matrix pose. A pose built for the
    // call is returned in temporary as well, for the caller to free with the allocator.
    const kinetor::skeleton::MatrixPose* GetSkinningPose(kinetor::skeleton::MatrixPose*& temporary, int32_t rootNode,
                                                         kinetor::math::float4& rootRotation, const TransformAccess& rootTransform,
                                                         kinetor::memory::Allocator& allocator) const;
    bool GetFireAnimationEvents() const { return m_FireAnimationEvents; }
    const AnimatorAvatarData& GetAvatarData() const { return m_AvatarData; }
    JobWaitHandle& GetEvaluationFence() { return m_EvaluationFence; }
    uint32_t GetGuards() const { return m_Guards; }
    void SetGuard(uint32_t bit, bool on) { m_Guards = on ? (m_Guards | bit) : (m_Guards & ~bit); }

    // Visibility culling.
    bool IsVisible() const { return m_Visible; }
    void InitializeVisibilityCulling();
    bool IsAnyRendererVisible() const;
    void SetVisibleRenderers(bool visible);
    void UpdateOutputsPlayState();
    const dynamic_array<int32_t>& GetCullingRenderers() const { return m_CullingRenderers; }

    // Script operations. The parameter ones return AnimatorParameterResult and
    // AnimatorParameterStatus bits.
    static int32_t StringToHash(const char* utf8, size_t length);
    void Play(int32_t layer, int32_t stateHash, float normalizedTime, float transitionDuration = 0, float transitionTime = 0);
    int32_t SetFloatID(int32_t id, float value);
    int32_t SetBoolID(int32_t id, bool value);
    int32_t SetIntegerID(int32_t id, int32_t value);
    int32_t SetTriggerID(int32_t id);
    int32_t ResetTriggerID(int32_t id);
    int32_t GetFloatID(int32_t id, float& value);
    AnimatorStateInfo GetAnimatorStateInfo(int32_t layer, int32_t which);
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    void StopPlayback();
    // Logs the text of a single failure bit (2, 4 or 16) with this animator as context.
    void ReportParameterStatus(int32_t status, const char* name) const;

    // State machine behaviour messages; true when some behaviour received the message.
    bool SendStateMachineMessages(uint32_t mask);
    bool SendStateMessage(IStateMachineBehaviourSender& sender, const AnimatorStateInfo& info, int32_t layer, uint32_t bits);
    bool SendStateMachineMessage(IStateMachineBehaviourSender& sender, int32_t a, int32_t b, uint32_t bits);
    void SendAnimatorIK(int32_t layer);

    // The batched update of all animators: the two hooks of the animation outputs. single is
    // the immediate update of one animator that became visible (its own output alone).
    static void UpdateFirstPhase(PlayableOutput* const* outputs, size_t count, uint32_t phase);
    static void UpdateSecondPhase(PlayableOutput* const* outputs, size_t count, uint32_t phase);
    static void BatchUpdate(PlayableOutput* const* outputs, size_t count, bool firstPhase, bool secondPhase, bool single);
    // One job per animator that takes part (the own controller playable its first input);
    // in the second phase humans also get a job in their own list.
    // The first phase starts its root-motion jobs in parts while the list is built (starts).
    static void BuildJobList(PlayableOutput* const* outputs, size_t count, AnimatorJobList& list, AnimatorJobList* humans,
                             bool firstPhase, bool single, AnimatorJobStarts* starts = nullptr);
    // Orders the jobs by hierarchy pointer (list order within a hierarchy) and cuts where the
    // pointer changes. The groups take their storage from "TempJobAlloc".
    static void GroupJobsByHierarchy(AnimatorJobList& jobs, AnimatorJobGroups& groups);

    // One animator's steps of the batched update. On jobs: the root-motion and pose passes,
    // the event ranges, retargeting, IK and the write-back of transforms; on the main thread:
    // events, root motion and the property values.
    static void ReadRootTransform(const TransformAccess& access, kinetor::math::xform& out);
    void EvaluateRootMotion(AnimatorJob& job);
    void EvaluatePose(AnimatorJob& job);
    void CollectEventClipInfos(AnimatorJob& job);
    void RetargetHumanPose();
    void SolveIK();
    void WriteBackPose(uint64_t changeSystems);
    void FireAnimationEvents(AnimatorJob& job);
    void ApplyRootMotion(AnimatorJob& job);
    void ApplyBoundValues(AnimatorJob& job, float graphDelta, float unscaledDelta);
    // After the write-back on the pose job of an animator alone in its hierarchy: what
    // ApplyBoundValues will have to do (only reads outside the job's records).
    void PlanBoundValues(AnimatorJob& job) const;
    uint32_t GetWriteBackCount() const { return m_WriteBackCount; }
    // The first phase's per-animator set-up before its root-motion pass, run by its job: the
    // delta and velocity blending of its input, the skeleton pose not ready yet.
    void PrepareRootMotionInput(float graphDelta, float unscaledDelta);
    // The second phase marks every animator it evaluates for one write-back (on its pose job).
    void MarkWriteBackPending();
    // After the root-motion pass, on its job: what the main thread's steps will have to do.
    void PlanFirstPhaseSteps(AnimatorJob& job) const;
    // Whether root motion moves the transform from the evaluated motion (its first rule).
    bool MovesRootFromMotion(const Transform* transform) const;
    // Asks for the lines of this animator that the main thread's steps of the batched update
    // read first. The animators lie apart in memory and workers touched them last, so the
    // steps ask a few animators ahead; only addresses are formed, nothing is read.
    void PrefetchUpdateFields() const;
    // QueryTransform's answer, kept while no component list changed and the animator is on
    // the same game object (main thread).
    Transform* FindTransform();

private:
    void ApplyBuiltinRootMotion(AnimatorJob& job);
    // The optimized form's write-back: the exposed transforms from the avatar skeleton's pose.
    void WriteExposedTransforms(uint64_t changeSystems);
    static void RunFirstPhase(PlayableOutput* const* outputs, size_t count, float graphDelta, float unscaledDelta, bool single);
    static void RunSecondPhase(PlayableOutput* const* outputs, size_t count, float graphDelta, float unscaledDelta, bool single);
    // The second phase's last step: the property values of every job's animator.
    static void ApplyBoundValuesOfJobs(AnimatorJobList& jobs, float graphDelta, float unscaledDelta);
    // The common walk of both passes over the job's inputs.
    typedef void (*EvaluationStep)(Animator& animator, const EvaluationContext& context, EvaluationParams& params,
                                   EvaluationBuffers& buffers, float weight);
    struct PassSteps
    {
        bool capturePoses;
        EvaluationStep before;
        EvaluationStep after;
        EvaluationStep accumulate;
    };
    void EvaluateInputs(AnimatorJob& job, EvaluationParams& params, EvaluationOutput& output, const PassSteps& steps, int pass,
                        kinetor::memory::Allocator& scratch);

    // Whether the batched update takes its shortcuts: passing over animators whose jobs found
    // nothing for the main thread to do, and writing back an animator alone in its hierarchy
    // from its pose job. Tests turn them off to compare with the full steps.
    static bool s_UpdateShortcuts;
    // Root-motion parts started while their list was still being built (tests read it).
    static uint64_t s_EarlyRootMotionParts;
    friend struct AnimatorJobStarts;

    friend struct AnimatorClassAccess;
    friend struct AnimatorEvaluationAccess;
    friend struct AnimatorTestAccess;
    void SetupAvatarData();
    void BuildAvatarData(const kinetor::animation::AvatarConstant* constant);
    void FreeAvatarData();
    void ReadRootTransform();
    void CreatePlayableGraph();
    void CreateControllerPlayable();
    void SetupControllerBindings();
    void FreeControllerBindings();
    void CacheEvaluationContext();
    void BindPlayables();
    void CollectClips();
    void CollectBoundRenderers();
    void ClearCullingRenderers();
    static void OnRendererVisibilityEvent(void* userData, Object* renderer, int kind);
    AnimationPlayable* EffectiveSource(const AnimatorOutputBinding& binding) const;
    bool DispatchBehaviourMessage(IStateMachineBehaviourSender& sender, int32_t a, int32_t b, bool stateMessage,
                                  const AnimatorStateInfo* info, int32_t layer, uint32_t bits);

    // The fields the job lists read of every animator, side by side right after the
    // behaviour's own (the enabled flag and the game object): from the bound outputs to the
    // avatar data's pointers and flags they take about three lines.
    dynamic_array<AnimatorOutputBinding> m_BoundOutputs{kMemDynamicArray};
    bool m_Visible = false;
    int32_t m_CullingMode = 0;
    int32_t m_UpdateMode = 0;
    uint32_t m_Guards = 0;
    // The first phase asks it for every animator.
    JobWaitHandle m_EvaluationFence;
    // FindTransform's last answer, the game object it asked and the component-list count then.
    Transform* m_FoundTransform = nullptr;
    const GameObject* m_FoundTransformOwner = nullptr;
    uint64_t m_TransformFoundAtChange = ~uint64_t(0);
    ObjectReferenceField<RuntimeAnimatorController> m_Controller;
    float m_Speed = 1.0f;
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    AnimatorAvatarData m_AvatarData;
    EvaluationContext m_EvaluationContext;
    ObjectReferenceField<Avatar> m_Avatar;
    kinetor::memory::KinetorAllocator m_Allocator{kMemAnimation};
    // The root motion of the last evaluation and the target-matching request; the evaluation
    // and target matching fill them.
    Vector3f m_DeltaPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_AngularVelocity{0.0f, 0.0f, 0.0f};
    float m_MatchStartTime = -1.0f;
    int32_t m_MatchState = -1;
    Vector3f m_MatchPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_MatchRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_MatchPositionWeight{1.0f, 1.0f, 1.0f};
    float m_MatchWeight = 0.0f;
    bool m_MatchingActive = false;
    // The weights the passes added of several or partly weighted inputs (a job's own data).
    float m_MotionWeight = 0;
    // Pose write-backs since creation (tests and tools read it).
    uint32_t m_WriteBackCount = 0;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_FireAnimationEvents = true;
    bool m_HasStateMachineBehaviours = false;
    dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayables{kMemAnimation};
    int32_t m_MaxLayerCount = 0;
    dynamic_array<int32_t> m_CullingRenderers{kMemDynamicArray};
    dynamic_array<int32_t> m_BoundRenderers{kMemDynamicArray};
    dynamic_array<PlayableOutputHandle> m_TargetingOutputs{kMemDynamicArray};
    BackReferenceNode m_AvatarLink;
    BackReferenceList m_ClipUsers;
    BackReferenceList m_ControllerUsers;
    BackReferenceList m_Dependants;
    bool m_AllowConstantClipSamplingOptimization = true;
    bool m_HasTransformHierarchy = true;
    dynamic_array<AnimationClip*> m_CollectedClips{kMemDynamicArray};
    PlayableGraphHandle m_Graph = kNullPlayableGraphHandle;
    PlayableOutputHandle m_Output = kNullPlayableOutputHandle;
};

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kMetaReferenceField);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kMetaReferenceField);
    transfer.Align();
    // Data of version 2 and older said whether the animator follows the physics steps.
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            if (transfer.DidReadLastTransfer())
                m_UpdateMode = animatePhysics ? 1 : 0;
        }
    }
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kMetaReferenceField);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", kMetaReferenceField);
    transfer.Align();
}

// The animator's part of the animation outputs and of the state machine evaluation: its
// hooks into both, installed at class initialisation (tests reinstall them after replacing).
void InstallAnimatorHooks();

// What the behaviour messages need of the script side; the scripting layer installs it.
// Without it no behaviour receives anything.
class IStateMachineBehaviourCalls
{
public:
    // The behaviour's managed object is alive and the behaviour is enabled.
    virtual bool IsReceiving(Object& behaviour) = 0;
    // The parameter count of the method the behaviour's class holds for the message slot
    // (22 to 28); -1 when it holds none.
    virtual int32_t GetMethodParameterCount(Object& behaviour, int32_t slot) = 0;
    // Calls that method with the arguments built for it (state messages: animator, state
    // information, layer; state machine messages: animator, value; then the controller
    // playable when it is not null). False when the call raised (the exception is logged).
    virtual bool Invoke(Object& behaviour, int32_t slot, Animator& animator, const AnimatorStateInfo* info, int32_t value,
                        AnimatorControllerPlayable* playable) = 0;

protected:
    ~IStateMachineBehaviourCalls() = default;
};
void SetStateMachineBehaviourCalls(IStateMachineBehaviourCalls* calls);
IStateMachineBehaviourCalls* GetStateMachineBehaviourCalls();
// The message slot of a single message bit, -1 for any other value.
int32_t StateMachineMessageSlot(uint32_t messageBit);
