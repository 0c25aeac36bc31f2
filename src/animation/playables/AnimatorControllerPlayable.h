#pragma once
// Runs one animator controller inside a playable graph. It owns the controller's runtime
// memory (parameters, state machine memories, layer weights) and a fixed sub-graph that
// mirrors the controller's layers: a layer mixer over one state machine mixer per layer,
// each over the current and the next state's mixers of clip playables and an interruption
// pose. Each frame it runs the state machines and sets the sub-graph's weights, so that the
// ordinary evaluation of the tree gives the controller's pose. Scripts reach parameters,
// states and behaviours through it.
#include <cstdint>

#include "animation/playables/AnimationPlayable.h"
#include "animation/playables/StateMachineBehaviourSender.h"
#include "animation/runtime/RuntimeRecords.h"

class AnimationLayerMixerPlayable;
class RuntimeAnimatorController;

// Bits of the parameter operations' results; callers OR them over several playables.
enum AnimatorParameterResult : int32_t
{
    kParameterDone = 1,
    kParameterWrongType = 2,
    kParameterMissing = 4,
    kParameterInvalidPlayable = 8,
    kParameterDrivenByCurve = 16,
};

class AnimatorControllerPlayable : public AnimationPlayable, public IStateMachineBehaviourSender
{
public:
    struct Memory
    {
        virtual ~Memory() = default;
        const kinetor::animation::ControllerConstant* m_Constant = nullptr;
        kinetor::animation::ControllerEvaluationInput* m_EvaluationInput = nullptr;
        kinetor::animation::ControllerMemory* m_ControllerMemory = nullptr;
        kinetor::animation::ControllerWorkspace* m_Workspace = nullptr;
        uint64_t m_ContiguousSize = 0;
    };

    explicit AnimatorControllerPlayable(PlayableScriptClass managedClass = nullptr);
    ~AnimatorControllerPlayable() override;
    AnimationPlayableClass GetWrapperClassKind() const override { return kAnimatorControllerPlayableClass; }

    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const { return m_Controller; }
    int32_t GetLayerCount() const;
    bool IsValid() const override { return m_Memory.m_ControllerMemory != nullptr; }

    // The per-frame step; true when a behaviour's callback left the playable invalid.
    bool UpdateStateMachines(float deltaTime);
    void UpdateLayerWeights();
    void MakeMemoryContiguous(kinetor::memory::Allocator& allocator);
    void RestoreMemory(const kinetor::animation::ControllerMemory& recorded, size_t recordedSize, kinetor::memory::Allocator& allocator);
    void BindStateClips();
    void MarkFirstUpdateDone();

    // Parameters by ID; results are AnimatorParameterResult bits.
    virtual int32_t GetFloat(uint32_t id, float& value) const;
    virtual int32_t SetFloat(uint32_t id, float value);
    virtual int32_t GetInteger(uint32_t id, int32_t& value) const;
    virtual int32_t SetInteger(uint32_t id, int32_t value);
    virtual int32_t GetBool(uint32_t id, bool& value) const;
    virtual int32_t SetBool(uint32_t id, bool value);
    virtual int32_t ResetTrigger(uint32_t id) { return SetBool(id, false); }
    virtual int32_t SetTrigger(uint32_t id) { return SetBool(id, true); }

    // Layers and states.
    bool CheckLayerIndex(int32_t layer) const;
    bool IsInTransition(int32_t layer) const;
    // which: 0 current, 1 next (only in a transition), 2 exit, 3 interrupted.
    bool GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const;
    static bool FindLayerOfState(const kinetor::animation::ControllerConstant& constant, uint32_t stateHash, int32_t& layer, int32_t& state);
    bool ValidateStateRequest(int32_t& layer, uint32_t stateHash) const;
    bool RequestState(int32_t layer, uint32_t stateHash, bool fixedTime, float time, float transitionDuration, float transitionTime);
    bool Play(int32_t layer, uint32_t stateHash, float normalizedTime, float transitionDuration = 0, float transitionTime = 0)
    {
        return RequestState(layer, stateHash, false, normalizedTime, transitionDuration, transitionTime);
    }

    // Behaviours.
    virtual bool CreateStateMachineBehaviours();
    virtual void DestroyStateMachineBehaviours();
    bool HasStateMachineBehaviours() const override { return !m_Behaviours.empty(); }
    const dynamic_array<int32_t>& GetStateMachineBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const override;
    StateMachineBehaviourDispatcher& GetDispatcher() { return m_Dispatcher; }

    // Playable operations.
    // The state machines send their behaviours' state machine messages while they advance, and
    // scripts run on the main thread only: with behaviours the frames are prepared there.
    bool CanPrepareOnWorker() const override
    {
        return m_MultiThreaded && !HasStateMachineBehaviours() && AnimationPlayable::CanPrepareOnWorker();
    }
    void PrepareFrame(TraversalVisit& visit) override;
    void ReleaseResources() override;
    void ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output) override;
    void ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output) override;
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void CapturePoses(const EvaluationContext& context, EvaluationOutput* output) override;
    void CollectClipEventInfos(dynamic_array<ClipEventInfo>& infos, float weight) override;
    void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables) override;
    void AddObjectUsers(dynamic_array<int32_t>& users) override;
    void AllocateBindings(const EvaluationContext& context) override;
    void DeallocateBindings() override;
    Object* GetAsset() const override;

    // What tests and the animator read.
    const Memory& GetMemory() const { return m_Memory; }
    kinetor::animation::ControllerMemory* GetControllerMemory() const { return m_Memory.m_ControllerMemory; }
    AnimationLayerMixerPlayable* GetRoot() const { return m_Root; }
    const kinetor::animation::StateMachineMixers* GetStateMachineTable() const { return m_StateMachineTable; }
    uint32_t GetStateMachineTableCount() const { return m_StateMachineCount; }
    kinetor::animation::GotoStateInfo* GetGotoState(int32_t layer) const;
    const int32_t* GetParameterCurveMap() const { return m_ParameterCurveMap; }
    bool IsMultiThreaded() const { return m_MultiThreaded; }

private:
    void SetupMemory();
    void FreeMemory();
    void BuildGraph();
    void DestroyGraph();
    // What every state machine's input holds in a frame; then what state machine i's adds.
    kinetor::animation::StateMachineInput PrepareFrameInput(float deltaTime, float speed);
    void PrepareStateMachineInput(uint32_t i, kinetor::animation::StateMachineInput& input);
    // The parameter entry of the ID: its index in the constant, or a failure bit.
    int32_t FindParameter(uint32_t id, const kinetor::ValueConstant*& entry) const;
    void RefreshClipLengths();
    const kinetor::animation::ClipBindingRecord* GetClipSet() const;
    template<class T>
    T* NewNode();

    RuntimeAnimatorController* m_Controller = nullptr;
    Memory m_Memory;
    dynamic_array<int32_t> m_Behaviours;
    StateMachineBehaviourDispatcher m_Dispatcher;
    int32_t* m_ParameterCurveMap = nullptr;
    uint32_t m_ParameterCount = 0;
    kinetor::ValueArray* m_AnimatorValues = nullptr;
    AnimationLayerMixerPlayable* m_Root = nullptr;
    // The root's handle: the graph may have released the root already when this goes.
    PlayableHandle m_RootHandle = kNullPlayableHandle;
    kinetor::animation::StateMachineMixers* m_StateMachineTable = nullptr;
    uint32_t m_StateMachineCount = 0;
    // The controller's clip lengths by clip ID, for the blend trees' durations.
    float* m_ClipLengths = nullptr;
    uint32_t m_ClipLengthCount = 0;
    bool m_MultiThreaded = true;
    // The runtime records made with the controller (evaluation input, memory, workspace), read
    // by every state machine every frame: laid out one after the other in a few blocks rather
    // than as many small heap records, and freed at once with the controller. A memory
    // replaced by a contiguous copy leaves its records here until then.
    kinetor::memory::ChainedAllocator m_RecordArena{kRecordArenaBlockSize, kMemAnimation};
    static constexpr size_t kRecordArenaBlockSize = 1024;
};
