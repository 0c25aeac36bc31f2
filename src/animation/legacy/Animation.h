#pragma once
// Animation: the legacy animation component. It plays clips marked as legacy on the
// hierarchy below its GameObject: one AnimationState per clip, started, cross-faded, queued
// and stopped by the playback operations, stepped once per frame (or per fixed step) by the
// AnimationManager, and sampled into Transforms, fields, active states and materials.
// An optional culling mode pauses it while none of the renderers below it is visible.
#include <cstdint>
#include <vector>

#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/legacy/AnimationState.h"
#include "animation/module/AnimationModule.h"
#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/properties/AnimationBinding.h"

class Renderer;
class Transform;

inline constexpr int32_t kAnimationClassID = 111;

// A bound curve of the component: the bound value, the target's instance ID (to notice a
// target that went away) and the active states that drive it (bit k: active state k).
struct LegacyBoundCurve
{
    BoundCurve bound;
    int32_t targetInstanceID = 0;
    uint32_t affectedMask = 0;
};

// Material kinds: bits 0 to 4 the kind, 5 to 28 the property name's ID, 29 to 31 the component.
enum LegacyMaterialBindKind : int32_t
{
    kBoundMaterialFloat = 14,
    kBoundMaterialVectorComponent = 15,
    kBoundMaterialScaleOffsetComponent = 16,
};

class Animation : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(Animation, Behaviour)
public:
    enum PlayMode : int32_t
    {
        kStopSameLayer = 0,
        kPlayQueued = 1,
        kStopAll = 4,
    };
    enum CullingType : int32_t
    {
        kCullingAlwaysAnimate = 0,
        kCullingBasedOnRenderers = 1,
    };
    struct QueuedAnimation
    {
        int32_t playMode;
        int32_t reserved;
        float fadeLength;
        AnimationState* state;
    };
    typedef std::vector<AnimationState*> States;
    typedef IntrusiveListNode<Animation> ManagerNode;
    static constexpr int32_t kMaxActiveStates = 32;
    // The most float-field curves of one mask blended together (their sums are kept on the stack).
    static constexpr size_t kFloatStretch = 64;
    static constexpr int kSerializeVersion = 3;

    Animation(MemLabelId label, ObjectCreationMode mode);
    ~Animation() override;

    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- Playback
    void BuildAnimationStates();
    AnimationState* FindStateByClip(AnimationClip* clip);
    AnimationState* FindStateByName(const char* name);
    bool PlayDefaultClip(int32_t playMode);
    void Play(AnimationState& state, int32_t playMode);
    void CrossFade(AnimationState& state, float fadeLength, int32_t playMode, bool flushQueue);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int32_t playMode, bool playNow);
    AnimationState* CloneStateForQueue(AnimationState& state);
    void StopAll();
    bool HasState(const AnimationState* state) const;

    // One update of the component at the engine time.
    void UpdateAnimation(double globalTime);
    void SyncLayer(int32_t layer);
    void UpdateQueue(bool& needsSample);
    // Adds a layer whose states play synchronised, and a clip the component owns.
    void AddSyncLayer(int32_t layer) { m_SyncLayers.push_back(layer); }
    void AddOwnedClip(AnimationClip& clip);
    // Adds a clip to the list the states are made from (the states are rebuilt).
    void AddClip(AnimationClip& clip);

    // ---- Culling
    void RecollectRenderers();
    void CheckRendererVisibility();
    void SetVisible(bool visible);
    static void OnRendererEvent(void* userData, Object* renderer, int kind);

    // ---- Sampling (legacy curve binding and blending)
    // False when script code it ran (a written component's refresh) destroyed the component.
    bool Sample();
    void ValidateBoundCurves();
    void RebuildBoundCurves();
    bool ComputeActiveStates();
    // False when the sample must end there: a refresh destroyed the component or replaced its
    // states or bound curves.
    bool BlendActiveStates();
    bool BlendAllStates();
    void BlendAdditiveStates();
    void ApplyFloat(const LegacyBoundCurve& curve, float value);
    void QueueTransformChanges();

    // ---- Fields
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool physics);
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type);
    bool IsVisible() const { return m_Visible; }
    void SetDefaultClip(AnimationClip* clip) { m_Animation.SetInstanceID(clip != nullptr ? clip->GetInstanceID() : 0); }
    AnimationClip* GetDefaultClip() const;
    const AnimationClipVector& GetClips() const { return m_Animations; }
    const States& GetStates() const { return m_AnimationStates; }
    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queue; }
    const dynamic_array<LegacyBoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<Transform*>& GetAnimatedTransforms() const { return m_AnimatedTransforms; }
    const std::vector<Renderer*>& GetCullingRenderers() const { return m_CullingRenderers; }
    int32_t GetActiveStateCount() const { return m_ActiveStateCount; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    ManagerNode& GetManagerNode() { return m_ManagerNode; }
    bool IsInManagerList() const { return m_ManagerNode.IsInList(); }

private:
    void RemoveRendererCallbacks();
    void ClearBoundCurves();
    void SortStates();
    void DestroyState(AnimationState* state);
    // The transform setters' extra change mask: when the component animates physics, the
    // systems that follow physics-driven transforms (interest kind 6) hear of every write.
    uint64_t TransformChangeMask() const;
    // What blending reads of each contributing state: its curve table (indexed like the bound
    // curves), its wrapped time and its blend weight.
    struct BlendContributors
    {
        const void* const** curves;
        float* times;
        float* weights;
        int32_t count;
    };
    // The states whose blend weight is above `minimumWeight`, in order.
    static void GatherContributors(AnimationState* const* states, const float* computed, int32_t count, float minimumWeight,
                                   BlendContributors& contributors);
    // One evaluated value per contributing state of a bound curve, blended by kind (false as
    // for BlendActiveStates).
    bool BlendBoundCurve(size_t index, const BlendContributors& contributors);
    // The weighted sums of the contributors' float curves for the count bound curves from
    // first on; any[j] is false where no contributor has a curve for bound curve first + j.
    static void SumFloatCurves(const BlendContributors& contributors, size_t first, size_t count, float* sums, bool* any);
    // Components refresh once per run of curves that write their fields: the previous target
    // is told when the written target changes (false as for BlendActiveStates).
    bool NoteFieldWritten(const LegacyBoundCurve& curve);
    // The refresh may run a script that destroys objects: afterwards the component, its states
    // and bound curves and the targets are checked again by instance ID. Targets that went away
    // are unbound for the rest of the sample and the curves rebound at the next.
    bool RefreshWrittenTarget(Object& target);
    void UnbindGoneTargets();
    // The pending refresh of the last written target, when the sample ends early.
    void RefreshPendingTarget();

    int32_t m_WrapMode;
    bool m_PlayAutomatically;
    bool m_AnimatePhysics;
    bool m_Visible;
    int32_t m_CullingType;
    std::vector<Transform*> m_AnimatedTransforms;
    std::vector<Renderer*> m_CullingRenderers;
    dynamic_array<LegacyBoundCurve> m_BoundCurves;
    States m_AnimationStates;
    AnimationState* m_ActiveStates[kMaxActiveStates];
    int32_t m_ActiveStateCount;
    uint32_t m_DirtyMask;
    ManagerNode m_ManagerNode;
    std::vector<int32_t> m_SyncLayers;
    AnimationClipReference m_Animation;
    AnimationClipVector m_Animations;
    AnimationClipVector m_OwnedClips;
    std::vector<QueuedAnimation> m_Queue;
    Object* m_LastAwakeTarget = nullptr;
    int32_t m_LastAwakeTargetID = 0;
    // Changes whenever states are destroyed or the bound curves are cleared or rebuilt.
    uint32_t m_BindingsVersion = 0;
    // The instance-ID map's change count when the bound targets were last found valid.
    uint64_t m_ValidatedIDMapChanges = ~uint64_t(0);
};

// One walk of the manager's update list: the physics list inside a fixed step, else the
// frame list (the manager itself belongs to the animation module).
void UpdateAnimationManager();

// Calls the event's method on the scripts of the target's GameObject, in component order
// (the legacy states' firing, and clips fired for an animator). False when the GameObject is
// not active.
bool DispatchAnimationEvent(AnimationEvent& event, Tolva::Component& target, AnimationState* state, const AnimatorStateInfo* stateInfo,
                            const AnimatorClipInfo* clipInfo);

// Player-loop slots of the two update steps: the physics list after script FixedUpdate and
// the playables' fixed phase, the frame list after Update, the delayed calls and the
// playables' update phases.
inline constexpr int kPlayerLoopSlotLegacyAnimationFixed = 43;
inline constexpr int kPlayerLoopSlotLegacyAnimationFrame = 66;

// The legacy network layer's view of a component's states (12-byte records).
class AnimationStateNetworkProvider final : public IAnimationStateNetworkProvider
{
public:
    int32_t GetStateCount(Tolva::Component& animation) override;
    void GetStates(Tolva::Component& animation, AnimationStateNetworkData* entries, int32_t count) override;
    void SetStates(Tolva::Component& animation, const AnimationStateNetworkData* entries, int32_t count) override;
};
