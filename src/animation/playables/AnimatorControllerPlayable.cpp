/*
 * Runs an animator controller as a playable, owning its working memory, the mixers and clip slots
 * its layers play through, and the clones of its behaviours. SetController builds memory, graph
 * and behaviours in that order and tears them down in reverse. PrepareFrame steps the state
 * machines, which read parameters from the controller memory and are given the mixers to drive,
 * and then the layer weights are refreshed. Parameters bound to animated floats are written back
 * from the evaluated output into the same memory, where the next step reads them. Setters and
 * state requests change memory only and take effect at the next step.
 */
#include "animation/playables/AnimatorControllerPlayable.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "animation/clips/AnimationClip.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/controller/StateMachineBehaviourVectorDescription.h"
#include "animation/playables/AnimationClipPlayable.h"
#include "animation/playables/AnimationLayerMixerPlayable.h"
#include "animation/playables/AnimationPosePlayable.h"
#include "animation/playables/AnimationStateMachineMixerPlayable.h"
#include "animation/playables/PlayableGraph.h"
#include "animation/runtime/AnimationSet.h"
#include "animation/runtime/ValueArrayKernels.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "objects/clone/CloneObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"

using namespace kinetor;
using namespace kinetor::animation;

namespace
{
constexpr int32_t kAnimatorClassID = 95;
// Hide flags of cloned behaviours: hidden, not saved in any way, not editable.
constexpr uint32_t kClonedBehaviourHideFlags = 61;

// Both hooks are shared by all controller playables and are not owned here. They may be null, and
// the code below tests them before use.
StateMachineMessageFunction gStateMachineMessage = nullptr;
IStateMachineBehaviourScripts* gBehaviourScripts = nullptr;

// Returns null for a missing array or an index past the end, so a bad index becomes a skipped read
// or write. With a count of 3, index 2 gives the last slot and index 3 gives null.
template<typename T>
T* ValueSlot(const OffsetPtr<T>& values, uint32_t count, uint32_t index)
{
    return values.IsNull() || index >= count ? nullptr : values.Get() + index;
}

void LogWithContext(const char* text, int mode, const Object* context)
{
    LogMessage(text, 0, "", 0, mode, context != nullptr ? context->GetInstanceID() : 0, 0, context);
}
} // namespace

void SetStateMachineMessageFunction(StateMachineMessageFunction function) { gStateMachineMessage = function; }
StateMachineMessageFunction GetStateMachineMessageFunction() { return gStateMachineMessage; }
void SetStateMachineBehaviourScripts(IStateMachineBehaviourScripts* scripts) { gBehaviourScripts = scripts; }
IStateMachineBehaviourScripts* GetStateMachineBehaviourScripts() { return gBehaviourScripts; }

// AllocateBindings stores the context's animator in the dispatcher. While there is none, this
// answers false even if the controller has behaviours, so a caller can ask here before it prepares
// any message.
bool StateMachineBehaviourDispatcher::SendsStateMachineMessages()
{
    return gStateMachineMessage != nullptr && m_Animator != nullptr && m_Sender != nullptr && m_Sender->HasStateMachineBehaviours();
}

// Tests less than SendsStateMachineMessages does: a null animator is handed on as it is, and the
// presence of behaviours is not checked again. The path hash changes to a signed type here.
void StateMachineBehaviourDispatcher::SendStateMachineMessage(uint32_t messageBit, uint32_t fullPathID, int32_t layerIndex)
{
    if (gStateMachineMessage != nullptr && m_Sender != nullptr)
        gStateMachineMessage(m_Animator, *m_Sender, int32_t(fullPathID), layerIndex, messageBit);
}

AnimatorControllerPlayable::AnimatorControllerPlayable(PlayableScriptClass managedClass)
    : AnimationPlayable(managedClass)
    , m_Behaviours(kMemDynamicArray)
{
    m_Dispatcher.m_Sender = this;
    SetTag(kAnimatorControllerPlayableTag);
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // In a destructor, virtual calls stay at this class, so DeallocateBindings runs the version
    // below. The behaviour clones are not handled here; ReleaseResources and SetController destroy
    // them.
    DestroyGraph();
    DeallocateBindings();
    FreeMemory();
}

// Constructs a node in a director block aligned to 16 bytes, tags it as made by a controller and
// adds it to the graph this playable belongs to. The caller connects it; DestroyGraph later
// removes such nodes together with the root, so they are not freed one by one.
template<class T>
T* AnimatorControllerPlayable::NewNode()
{
    void* block = TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(T), 16);
    T* node = new (block) T();
    node->SetTag(kControllerNodeTag);
    if (PlayableGraph* graph = GetGraph())
        graph->AddPlayable(node);
    return node;
}

// ---- Memory -------------------------------------------------------------------------------

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    // Setting the same controller again changes nothing, so the running states and parameter
    // values are kept.
    if (controller == m_Controller)
        return;
    // The answer is taken before anything changes and compared at the end, so the graph is asked
    // for a new job check only if the swap altered it.
    const bool couldPrepareOnWorker = CanPrepareOnWorker();
    // Teardown has to finish while m_Controller still names the old controller and the old memory
    // exists. The bindings go too, because the curve map is indexed by the old controller's
    // parameters and would point at the wrong ones after the swap.
    DestroyStateMachineBehaviours();
    DestroyGraph();
    DeallocateBindings();
    FreeMemory();
    m_Controller = controller;
    SetAssetReference(controller != nullptr ? controller->GetInstanceID() : 0);
    SetupMemory();
    BuildGraph();
    CreateStateMachineBehaviours();
    // DeallocateBindings has dropped the curve map and the animator values above, and
    // AllocateBindings has to make them again for the new parameters.
    MarkNeedsRebinding(*this);
    m_MultiThreaded = controller != nullptr && controller->GetMultiThreadedStateMachine();
    if (CanPrepareOnWorker() != couldPrepareOnWorker)
        if (PlayableGraph* graph = GetGraph())
            graph->RequestJobSafetyCheck();
}

void AnimatorControllerPlayable::SetupMemory()
{
    if (m_Controller == nullptr)
        return;
    const ControllerConstant* constant = m_Controller->GetControllerConstant();
    // A controller without data leaves m_Memory without a constant. BuildGraph stops on that, so
    // no nodes are made and this warning is the visible sign.
    if (constant == nullptr)
    {
        char text[512];
        std::snprintf(text, sizeof(text), "The Animator Controller (%s) you have used is not valid. Animations will not play", m_Controller->GetName());
        LogWithContext(text, kLogWarning, m_Controller);
        return;
    }
    m_Memory.m_Constant = constant;
    m_Memory.m_EvaluationInput = CreateControllerEvaluationInput(*constant, m_RecordArena);
    m_Memory.m_ControllerMemory = CreateControllerMemory(*constant, m_RecordArena);
    m_Memory.m_Workspace = CreateControllerWorkspace(*constant, m_RecordArena);
    // Zero marks the controller memory as made of records in the arena; any other value is the
    // size of one single block. FreeMemory, MakeMemoryContiguous and RestoreMemory choose how to
    // release the memory by this number, so it has to change together with the pointer.
    m_Memory.m_ContiguousSize = 0;
    RefreshClipLengths();
}

void AnimatorControllerPlayable::FreeMemory()
{
    memory::Allocator& allocator = GetAllocator();
    DestroyControllerEvaluationInput(m_Memory.m_EvaluationInput, m_RecordArena);
    // A nonzero size means the memory was replaced by one block from an allocator, in
    // MakeMemoryContiguous or RestoreMemory. Such a block is released whole, while memory still in
    // the arena form goes through its own destroy function.
    if (m_Memory.m_ContiguousSize != 0)
    {
        if (m_Memory.m_ControllerMemory != nullptr)
            allocator.Deallocate(m_Memory.m_ControllerMemory);
    }
    else
        DestroyControllerMemory(m_Memory.m_ControllerMemory, m_RecordArena);
    DestroyControllerWorkspace(m_Memory.m_Workspace, m_RecordArena);
    // Comes after the destroy calls above, which still work on records that were made from the
    // arena.
    m_RecordArena.Reset();
    if (m_ClipLengths != nullptr)
        allocator.Deallocate(m_ClipLengths);
    m_ClipLengths = nullptr;
    m_ClipLengthCount = 0;
    // Puts the pointers back to null and the size back to 0 together, so that the next SetupMemory
    // starts from the arena form and nothing keeps an address into the released memory.
    m_Memory = Memory();
}

const ClipBindingRecord* AnimatorControllerPlayable::GetClipSet() const
{
    const AnimationSet* set = m_Controller != nullptr ? m_Controller->GetAnimationSet() : nullptr;
    return set != nullptr ? set->m_ClipBindings : nullptr;
}

// Keeps one length per entry of the clip set, in the same order, which PrepareFrameInput hands to
// the state machines. The array is reallocated only when the number of entries changes, but the
// lengths are computed again on each call, since an entry may name another clip by then. A clip
// running from 0.5 to 2.0 gives 1.5, and an entry without a clip gives 0.
void AnimatorControllerPlayable::RefreshClipLengths()
{
    const ClipBindingRecord* clips = GetClipSet();
    const uint32_t count = clips != nullptr && clips->m_Entries != nullptr ? clips->m_ClipCount : 0;
    if (count != m_ClipLengthCount)
    {
        if (m_ClipLengths != nullptr)
            GetAllocator().Deallocate(m_ClipLengths);
        m_ClipLengths = count != 0 ? static_cast<float*>(GetAllocator().Allocate(sizeof(float) * count, 4)) : nullptr;
        // A failed allocation leaves the count at 0. The loop below then does not run, and it also
        // never reads a null clip set, because a null set gives a count of 0 as well.
        m_ClipLengthCount = m_ClipLengths != nullptr ? count : 0;
    }
    for (uint32_t i = 0; i < m_ClipLengthCount; ++i)
    {
        const AnimationClip* clip = clips->m_Entries[i].m_Clip;
        const ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
        m_ClipLengths[i] = constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
    }
}

void AnimatorControllerPlayable::MakeMemoryContiguous(memory::Allocator& allocator)
{
    if (m_Memory.m_ControllerMemory == nullptr || m_Memory.m_ContiguousSize != 0)
        return;
    size_t size = 0;
    // The copy is made before the old memory is destroyed, so on failure the playable goes on with
    // what it had. Memory that is already one block is left alone by the test above.
    ControllerMemory* copy = CopyMemoryBlob(*m_Memory.m_ControllerMemory, allocator, size);
    if (copy == nullptr)
        return;
    DestroyControllerMemory(m_Memory.m_ControllerMemory, m_RecordArena);
    // The block now belongs to the playable's own allocator family; both forward to the
    // engine's memory manager.
    m_Memory.m_ControllerMemory = copy;
    m_Memory.m_ContiguousSize = size;
}

void AnimatorControllerPlayable::RestoreMemory(const ControllerMemory& recorded, size_t recordedSize, memory::Allocator& allocator)
{
    if (m_Memory.m_ControllerMemory == nullptr || recordedSize == 0)
        return;
    // A block that is large enough is reused and keeps its own size: with 512 bytes at hand, a
    // recording of 400 is copied in and the size stays 512, while a recording of 600 needs a new
    // block. Memory in the arena form is replaced in either case. A block being replaced is
    // returned to the allocator passed in, so it has to be one that can release it.
    if (m_Memory.m_ContiguousSize == 0 || m_Memory.m_ContiguousSize < recordedSize)
    {
        if (m_Memory.m_ContiguousSize == 0)
            DestroyControllerMemory(m_Memory.m_ControllerMemory, m_RecordArena);
        else
            allocator.Deallocate(m_Memory.m_ControllerMemory);
        m_Memory.m_ControllerMemory = static_cast<ControllerMemory*>(allocator.Allocate(recordedSize, 16));
        if (m_Memory.m_ControllerMemory == nullptr)
        {
            // The old memory is already gone here, so the size drops to 0 to match the null
            // pointer. FreeMemory would otherwise take the path for a single block.
            m_Memory.m_ContiguousSize = 0;
            return;
        }
        m_Memory.m_ContiguousSize = recordedSize;
    }
    // A plain byte copy, so the recording has to be one self-contained block of recordedSize
    // bytes, like the one MakeMemoryContiguous produces.
    std::memcpy(static_cast<void*>(m_Memory.m_ControllerMemory), static_cast<const void*>(&recorded), recordedSize);
    // Set after the copy, which has just overwritten the flag with the recorded one. PrepareFrame
    // returns early while it is set, so the restored state is shown without being advanced.
    m_Memory.m_ControllerMemory->m_InPlayback = true;
    const ControllerConstant* constant = m_Memory.m_Constant;
    for (uint32_t i = 0; constant != nullptr && i < constant->m_LayerCount; ++i)
    {
        const LayerConstant* layer = GetLayer(*constant, i);
        if (layer == nullptr || layer->m_StateMachineIndex >= m_StateMachineCount)
            continue;
        const StateMachineMixers& mixers = m_StateMachineTable[layer->m_StateMachineIndex];
        StateMachineMemory* machine = GetStateMachineMemory(*m_Memory.m_ControllerMemory, layer->m_StateMachineIndex);
        // The mixers are not part of the recording, so their ports are brought in line with the
        // restored interruption flag. Layers that share a state machine have separate mixers,
        // hence the lookup by motion set. SetInterrupted does nothing when the layout already
        // matches.
        if (machine != nullptr && layer->m_StateMachineMotionSetIndex < mixers.m_Count && mixers.m_Mixers[layer->m_StateMachineMotionSetIndex])
            mixers.m_Mixers[layer->m_StateMachineMotionSetIndex]->SetInterrupted(machine->m_InInterruptedTransition, false);
    }
}

void AnimatorControllerPlayable::MarkFirstUpdateDone()
{
    // The stage runs from 0 through 1 to 2. PrepareFrame raises it to 1 at the first step with a
    // nonzero delta, and this call only turns 1 into 2, so a controller that has not advanced yet
    // stays at 0.
    if (IsValid() && m_Memory.m_ControllerMemory->m_FirstEval == 1)
        m_Memory.m_ControllerMemory->m_FirstEval = 2;
}

int32_t AnimatorControllerPlayable::GetLayerCount() const { return IsValid() ? int32_t(m_Memory.m_Constant->m_LayerCount) : 0; }

GotoStateInfo* AnimatorControllerPlayable::GetGotoState(int32_t layer) const
{
    const ControllerEvaluationInput* input = m_Memory.m_EvaluationInput;
    // The negative test has to come before the cast, which would turn -1 into a large unsigned
    // number.
    if (input == nullptr || layer < 0 || uint32_t(layer) >= input->m_GotoStateCount)
        return nullptr;
    return &input->m_GotoStates[layer];
}

// ---- Graph --------------------------------------------------------------------------------

void AnimatorControllerPlayable::BuildGraph()
{
    // Builds a tree of fixed shape: one layer mixer, below it one state machine mixer per layer,
    // and below that the current state, the next state and a pose. The two state mixers hold clip
    // slots followed by one more pose. Playing a state later means filling slots and setting
    // weights, not adding nodes. Any earlier tree is removed first, so the method can be called
    // again.
    DestroyGraph();
    const ControllerConstant* constant = m_Memory.m_Constant;
    if (m_Controller == nullptr || constant == nullptr || !IsValid())
        return;
    m_Root = NewNode<AnimationLayerMixerPlayable>();
    m_RootHandle = m_Root->Handle();
    // The first build passes -1 because no input exists yet. A later build connects to port 0
    // again, since PrepareFrame looks for the root there.
    ConnectAnimationPlayables(m_Root, this, -1, GetInputCount() == 0 ? -1 : 0);

    m_StateMachineCount = constant->m_StateMachineCount;
    m_StateMachineTable = m_StateMachineCount != 0 ? static_cast<StateMachineMixers*>(
                                                         TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(StateMachineMixers) * m_StateMachineCount, 8))
                                                   : nullptr;
    for (uint32_t j = 0; j < m_StateMachineCount; ++j)
    {
        new (&m_StateMachineTable[j]) StateMachineMixers();
        const StateMachineConstant* machine = GetStateMachine(*constant, j);
        const uint32_t sets = machine != nullptr ? machine->m_MotionSetCount : 0;
        if (sets == 0)
            continue;
        m_StateMachineTable[j].m_Mixers =
            static_cast<AnimationStateMachineMixerPlayable**>(TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(void*) * sets, 8));
        // Null marks a motion set that no layer has claimed. The loops over this table test for
        // it, so the array must not be left uninitialised.
        std::memset(m_StateMachineTable[j].m_Mixers, 0, sizeof(void*) * sets);
        m_StateMachineTable[j].m_Count = sets;
    }

    ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    for (uint32_t i = 0; i < constant->m_LayerCount; ++i)
    {
        const LayerConstant* layer = GetLayer(*constant, i);
        const uint32_t j = layer != nullptr ? layer->m_StateMachineIndex : kNoIndex;
        StateMachineMemory* machineMemory = j != kNoIndex ? GetStateMachineMemory(memory, j) : nullptr;
        // The mixer made below starts in the normal layout, and the flag in memory has to agree
        // with that.
        if (machineMemory != nullptr)
            machineMemory->m_InInterruptedTransition = false;
        // Made even for a layer without a state machine, so that port i of the root stays layer i.
        // If the layer were skipped, the weights and masks of the layers after it would land on
        // the wrong ports.
        auto* machineMixer = NewNode<AnimationStateMachineMixerPlayable>();
        ConnectAnimationPlayables(machineMixer, m_Root, -1, -1);
        m_Root->SetInputWeight(int32_t(i), i == 0 ? 1.0f : memory.m_LayerWeights.Get()[i]);
        if (j == kNoIndex || j >= m_StateMachineCount)
            continue;
        auto* current = NewNode<AnimationMixerPlayable>();
        auto* next = NewNode<AnimationMixerPlayable>();
        // The order of the three connections decides the ports: current 0, next 1, pose 2.
        // kNormalLayout names port 2 for the pose, so swapping two of these lines would break the
        // moves in the state machine mixer.
        ConnectAnimationPlayables(current, machineMixer, -1, -1);
        ConnectAnimationPlayables(next, machineMixer, -1, -1);
        ConnectAnimationPlayables(NewNode<AnimationPosePlayable>(), machineMixer, -1, -1);
        machineMixer->SetInterruptionIndex(AnimationStateMachineMixerPlayable::kNormalLayout);
        machineMixer->SetInputWeight(0, 1.0f);
        machineMixer->SetInputWeight(1, 0.0f);
        machineMixer->SetInputWeight(2, 0.0f);
        // The slot count is the machine's m_MaxNodeCount, so both mixers have room for the same
        // number of clips whichever state they play. With a count of 3, ports 0 to 2 hold clips
        // and port 3 the pose. Loops over the clips therefore stop one input before the end.
        const StateMachineWorkspace* workspace = m_Memory.m_Workspace->m_StateMachineWorkspaces[j];
        const int32_t slots = workspace != nullptr ? workspace->m_MaxNodeCount : 0;
        for (int32_t k = 0; k < slots; ++k)
            for (AnimationMixerPlayable* mixer : {current, next})
            {
                ConnectAnimationPlayables(NewNode<AnimationClipPlayable>(), mixer, -1, -1);
                mixer->SetInputWeight(k, 0.0f);
            }
        for (AnimationMixerPlayable* mixer : {current, next})
        {
            ConnectAnimationPlayables(NewNode<AnimationPosePlayable>(), mixer, -1, -1);
            mixer->SetInputWeight(slots, 0.0f);
        }
        machineMixer->SetInputsChanged(false);
        if (layer->m_StateMachineMotionSetIndex < m_StateMachineTable[j].m_Count)
            m_StateMachineTable[j].m_Mixers[layer->m_StateMachineMotionSetIndex] = machineMixer;
    }

    // A second pass, because the mixers of one state machine can come from several layers and the
    // whole table row has to be filled before the machine receives it. The machines start with a
    // time step of 0 and a speed of 1.
    for (uint32_t j = 0; j < m_StateMachineCount; ++j)
    {
        const StateMachineConstant* machine = GetStateMachine(*constant, j);
        StateMachineMemory* machineMemory = GetStateMachineMemory(memory, j);
        if (machine == nullptr || machineMemory == nullptr)
            continue;
        StateMachineInput input = PrepareFrameInput(0.0f, 1.0f);
        PrepareStateMachineInput(j, input);
        EvaluateStateMachineInitial(*machine, input, *m_Memory.m_Workspace->m_StateMachineOutputs[j], *machineMemory,
                                    *m_Memory.m_Workspace->m_StateMachineWorkspaces[j]);
    }
    UpdateLayerWeights();
}

void AnimatorControllerPlayable::DestroyGraph()
{
    if (m_Root != nullptr)
    {
        // Destroys by the stored handle, and the nodes below the root go with it. The mixer
        // pointers in the table are dead from here on.
        if (PlayableGraph* graph = GetGraph())
            graph->DestroySubgraph(m_RootHandle);
        m_Root = nullptr;
        m_RootHandle = kNullPlayableHandle;
    }
    // Only the pointer arrays are freed, as the mixers themselves belonged to the graph. The count
    // is cleared together with the table below, which keeps later loops from reading freed rows.
    for (uint32_t j = 0; j < m_StateMachineCount; ++j)
        if (m_StateMachineTable[j].m_Mixers != nullptr)
            TOLVA_FREE(kMemDirector, m_StateMachineTable[j].m_Mixers);
    if (m_StateMachineTable != nullptr)
        TOLVA_FREE(kMemDirector, m_StateMachineTable);
    m_StateMachineTable = nullptr;
    m_StateMachineCount = 0;
}

// Fills the part of the input that all state machines share in one step. UpdateStateMachines
// builds it once and copies it per machine, and PrepareStateMachineInput then adds the rest. The
// memory and the workspace are read without a test, so callers check IsValid first. The motion set
// weights are a pointer to one workspace array, not a copy.
StateMachineInput AnimatorControllerPlayable::PrepareFrameInput(float deltaTime, float speed)
{
    StateMachineInput input;
    input.m_DeltaTime = deltaTime;
    input.m_ClipSet = GetClipSet();
    input.m_ClipLengths = BlendTreeClipLengths{m_ClipLengths, m_ClipLengthCount};
    input.m_Speed = speed;
    input.m_Values = m_Memory.m_ControllerMemory->m_Values.Get();
    input.m_MotionSetWeights = m_Memory.m_Workspace->m_MotionSetWeights;
    input.m_FirstEval = m_Memory.m_ControllerMemory->m_FirstEval;
    input.m_Sender = &m_Dispatcher;
    return input;
}

// Adds what belongs to state machine i by scanning the layers that use it. The layer with motion
// set 0 supplies the layer index, the pending state request and a weight of 1. A synced layer
// counts towards timing only if it is flagged to: with a layer weight of 0.4 for set 1, the
// weights are 1 and 0.4 with the flag, and 1 and 0 without it.
void AnimatorControllerPlayable::PrepareStateMachineInput(uint32_t i, StateMachineInput& input)
{
    const ControllerConstant& constant = *m_Memory.m_Constant;
    ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    ControllerWorkspace& workspace = *m_Memory.m_Workspace;
    // These values stand when no layer uses the machine with motion set 0. The input is a copy of
    // a shared one, so they are written explicitly.
    input.m_GotoState = nullptr;
    input.m_LayerIndex = 0;
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant* layer = GetLayer(constant, l);
        if (layer == nullptr || layer->m_StateMachineIndex != i)
            continue;
        const uint32_t set = layer->m_StateMachineMotionSetIndex;
        float weight = 0.0f;
        if (set == 0)
        {
            input.m_LayerIndex = int32_t(l);
            input.m_GotoState = GetGotoState(int32_t(l));
            weight = 1.0f;
        }
        else if (layer->m_SyncedLayerAffectsTiming)
            weight = memory.m_LayerWeights.Get()[l];
        if (set < workspace.m_MotionSetWeightCount)
            workspace.m_MotionSetWeights[set] = weight;
    }
    StateMachineWorkspace* machineWorkspace = workspace.m_StateMachineWorkspaces[i];
    if (machineWorkspace != nullptr)
    {
        machineWorkspace->m_ValuesConstant = constant.m_Values.Get();
        machineWorkspace->m_TriggerResetFlags = &workspace.m_TriggerResetFlags;
    }
    // Without a table row the output gets null mixers. That keeps an address from an earlier
    // table, already freed, from staying in the workspace.
    if (StateMachineOutput* output = workspace.m_StateMachineOutputs[i])
        output->m_Mixers = i < m_StateMachineCount ? &m_StateMachineTable[i] : nullptr;
}

// Steps each state machine once, then resets the used triggers and refreshes the layer weights.
// The result is true only when the dispatcher stopped being alive during a step, and false also
// for a playable that is not valid. The state-changed flag starts at false and is raised if at
// least one machine is in an interrupted transition or holds a pose.
bool AnimatorControllerPlayable::UpdateStateMachines(float deltaTime)
{
    SetStateChanged(false);
    if (!IsValid())
        return false;
    const ControllerConstant& constant = *m_Memory.m_Constant;
    ControllerWorkspace& workspace = *m_Memory.m_Workspace;
    // Cleared once per update and not per machine, since the machines share these flags and add to
    // them in turn.
    if (workspace.m_TriggerResetFlags != nullptr)
        std::memset(workspace.m_TriggerResetFlags, 0, workspace.m_TriggerResetCount);
    const float speed = m_Memory.m_EvaluationInput != nullptr ? m_Memory.m_EvaluationInput->m_Speed : 1.0f;
    const StateMachineInput frameInput = PrepareFrameInput(deltaTime, speed);
    for (uint32_t i = 0; i < workspace.m_StateMachineCount; ++i)
    {
        const StateMachineConstant* machine = GetStateMachine(constant, i);
        StateMachineMemory* memory = GetStateMachineMemory(*m_Memory.m_ControllerMemory, i);
        if (machine == nullptr || memory == nullptr || workspace.m_StateMachineWorkspaces[i] == nullptr)
            continue;
        StateMachineInput input = frameInput;
        // Has to run directly before the evaluation of the same machine: the motion set weights
        // live in one shared array, and preparing the next machine overwrites them.
        PrepareStateMachineInput(i, input);
        StateMachineOutput& output = *workspace.m_StateMachineOutputs[i];
        EvaluateStateMachine(*machine, input, output, *memory, *workspace.m_StateMachineWorkspaces[i]);
        // An evaluation can send messages to code outside, and that code may end the animator. The
        // method then leaves at once, without resetting triggers or touching the layer weights.
        if (!m_Dispatcher.IsAlive())
            return true;
        if (memory->m_InInterruptedTransition || output.m_HoldsPose)
            SetStateChanged(true);
        memory->m_ResetPlayableGraph = false;
    }
    // Triggers are cleared after the last machine has run, so one that a first machine used is
    // still set in memory when the second is evaluated. They share the bool array with ordinary
    // bools, and the smaller of the two counts bounds the loop.
    ValueArray* values = m_Memory.m_ControllerMemory->m_Values.Get();
    for (uint32_t b = 0; values != nullptr && b < workspace.m_TriggerResetCount && b < values->m_BoolCount; ++b)
        if (workspace.m_TriggerResetFlags[b])
            values->m_BoolValues.Get()[b] = false;
    UpdateLayerWeights();
    return false;
}

// Gives the root two numbers per layer: the layer weight w, and a port weight that also includes
// the weight the state machine worked out for the layer's motion set. With w at 0.5 and a motion
// set weight of 0.8, the port gets 0.4 and w is still passed as 0.5. Layer 0 is fixed at 1 for
// both. A layer whose machine memory or motion set is not found gets a port weight of 0.
void AnimatorControllerPlayable::UpdateLayerWeights()
{
    if (!IsValid() || m_Root == nullptr)
        return;
    const ControllerConstant& constant = *m_Memory.m_Constant;
    ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    for (uint32_t i = 0; i < constant.m_LayerCount && int32_t(i) < m_Root->GetInputCount(); ++i)
    {
        const LayerConstant* layer = GetLayer(constant, i);
        if (layer == nullptr)
            continue;
        const float w = i == 0 ? 1.0f : memory.m_LayerWeights.Get()[i];
        float port = w;
        if (i != 0)
        {
            const StateMachineMemory* machine = GetStateMachineMemory(memory, layer->m_StateMachineIndex);
            const uint32_t set = layer->m_StateMachineMotionSetIndex;
            port = machine != nullptr && set < machine->m_MotionSetCount ? w * machine->m_MotionSetAutoWeightArray.Get()[set] : 0.0f;
        }
        m_Root->SetLayerInput(int32_t(i), port, w, layer->m_LayerBlendingMode == 1);
    }
}

// Puts the clips of the states now playing into the slots that BuildGraph made. It goes by the
// state indices in memory, so it has to be called again when those or the clip set change. The
// clip lengths are refreshed first, even if there is nothing to bind.
void AnimatorControllerPlayable::BindStateClips()
{
    RefreshClipLengths();
    const ClipBindingRecord* clips = GetClipSet();
    if (!IsValid() || clips == nullptr)
        return;
    const ControllerConstant& constant = *m_Memory.m_Constant;
    for (uint32_t j = 0; j < m_StateMachineCount; ++j)
    {
        const StateMachineConstant* machine = GetStateMachine(constant, j);
        const StateMachineMemory* memory = GetStateMachineMemory(*m_Memory.m_ControllerMemory, j);
        if (machine == nullptr || memory == nullptr)
            continue;
        for (uint32_t set = 0; set < m_StateMachineTable[j].m_Count; ++set)
        {
            AnimationStateMachineMixerPlayable* mixer = m_StateMachineTable[j].m_Mixers[set];
            if (mixer == nullptr)
                continue;
            auto assign = [&](uint32_t stateIndex, int32_t port) {
                const StateConstant* state = GetState(*machine, stateIndex);
                const BlendTreeConstant* tree = state != nullptr ? GetStateBlendTree(*state, set) : nullptr;
                AnimationPlayable* stateMixer = GetAnimationInput(mixer, port);
                if (tree == nullptr || stateMixer == nullptr || tree->m_NodeArray.IsNull())
                    return;
                int32_t slot = 0;
                // Slots are handed out without gaps, as nodes without a clip ID are passed over. A
                // tree whose nodes carry no ID, 7 and 3 puts clip 7 in slot 0 and clip 3 in slot
                // 1. An ID beyond the clip set still takes its slot but empties it, so the clips
                // after it keep their places. The last input is the pose and is not reached.
                for (uint32_t n = 0; n < tree->m_NodeCount && slot + 1 < stateMixer->GetInputCount(); ++n)
                {
                    const BlendTreeNodeConstant* node = tree->m_NodeArray.Get()[n].Get();
                    if (node == nullptr || node->m_ClipID == kNoIndex)
                        continue;
                    if (auto* clip = dynamic_cast<AnimationClipPlayable*>(GetAnimationInput(stateMixer, slot++)))
                        clip->SetClip(node->m_ClipID < clips->m_ClipCount ? clips->m_Entries[node->m_ClipID].m_Clip : nullptr);
                }
            };
            // Port 1 holds the next state in both layouts. Port 0 holds the pose during an
            // interruption, and the current state's mixer, then at port 2, keeps the clips it has.
            assign(memory->m_NextStateIndex, 1);
            if (mixer->GetInterruptionIndex() != AnimationStateMachineMixerPlayable::kInterruptedLayout)
                assign(memory->m_CurrentStateIndex, 0);
        }
    }
}

void AnimatorControllerPlayable::PrepareFrame(TraversalVisit& visit)
{
    AnimationPlayable::PrepareFrame(visit);
    // Without a root, or during playback of recorded memory, the state machines are not stepped
    // and the change flags are not passed up.
    if (!IsValid() || GetInputCount() == 0 || !IsPlayablePeer(GetInput(0).peer) || m_Memory.m_ControllerMemory->m_InPlayback)
        return;
    const float delta = float(visit.frame != nullptr ? visit.frame->deltaTime : visit.deltaTime);
    ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    // A step of 0 does not count as the first evaluation, so updates before time starts to run
    // leave the stage at 0. It is raised before the step, which therefore already sees 1.
    if (memory.m_FirstEval == 0 && delta != 0.0f)
        memory.m_FirstEval = 1;
    UpdateStateMachines(delta);
    // The root of the whole animation tree has to learn of changes found here. The flags are only
    // raised and never lowered, because another playable below the same root may have raised them
    // too.
    if (AnimationPlayable* root = FindRootAnimationPlayable(this))
    {
        if (LayoutChanged() || !BindingsAllocated() || SubtreeChanged())
            root->SetSubtreeChanged(true);
        if (StateChanged())
            root->SetStateChanged(true);
    }
}

// ---- Parameters ---------------------------------------------------------------------------

int32_t AnimatorControllerPlayable::FindParameter(uint32_t id, const ValueConstant*& entry) const
{
    // The result is an index when it is 0 or more, and otherwise a negated error code that callers
    // negate again. The entry is set only when the parameter is found, so it must not be read
    // after a negative result.
    if (!IsValid())
        return -kParameterInvalidPlayable;
    const ValueArrayConstant* parameters = m_Memory.m_Constant->m_Values.Get();
    const int32_t found = FindValueIndex(parameters, id);
    if (found < 0)
        return -kParameterMissing;
    entry = &parameters->m_ValueArray.Get()[found];
    return found;
}

// The value is zeroed first, so a caller that ignores the result still reads 0 after an error. A
// slot out of range also reads as 0 but reports success. The array is addressed by the entry's own
// index and not by the position found, because floats, integers and bools lie in separate arrays:
// the third parameter may well be the second float.
int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    value = 0;
    const ValueConstant* entry = nullptr;
    const int32_t found = FindParameter(id, entry);
    if (found < 0)
        return -found;
    if (entry->m_Type != kFloatType)
        return kParameterWrongType;
    const ValueArray& values = *m_Memory.m_ControllerMemory->m_Values;
    if (const float* slot = ValueSlot(values.m_FloatValues, values.m_FloatCount, entry->m_Index))
        value = *slot;
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    value = 0;
    const ValueConstant* entry = nullptr;
    const int32_t found = FindParameter(id, entry);
    if (found < 0)
        return -found;
    // Types are not converted: a float parameter read as an integer gives the wrong-type code, and
    // the value stays 0.
    if (entry->m_Type != kInt32Type)
        return kParameterWrongType;
    const ValueArray& values = *m_Memory.m_ControllerMemory->m_Values;
    if (const int32_t* slot = ValueSlot(values.m_IntValues, values.m_IntCount, entry->m_Index))
        value = *slot;
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& value) const
{
    value = false;
    const ValueConstant* entry = nullptr;
    const int32_t found = FindParameter(id, entry);
    if (found < 0)
        return -found;
    // A trigger is stored as a bool and can be read as one. It is true from the time it is set
    // until UpdateStateMachines clears it.
    if (entry->m_Type != kBoolType && entry->m_Type != kTriggerType)
        return kParameterWrongType;
    const ValueArray& values = *m_Memory.m_ControllerMemory->m_Values;
    if (const bool* slot = ValueSlot(values.m_BoolValues, values.m_BoolCount, entry->m_Index))
        value = *slot;
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    const ValueConstant* entry = nullptr;
    const int32_t found = FindParameter(id, entry);
    if (found < 0)
        return -found;
    // A parameter driven by an animated float is refused, because ProcessRootMotion would
    // overwrite the new value from the evaluated output. The map exists only while bindings are
    // allocated, so the same call succeeds before that. This test precedes the type test, so a
    // driven parameter of another type reports the curve and not the type.
    if (m_ParameterCurveMap != nullptr && uint32_t(found) < m_ParameterCount && m_ParameterCurveMap[found] != -1)
        return kParameterDrivenByCurve;
    if (entry->m_Type != kFloatType)
        return kParameterWrongType;
    ValueArray& values = *m_Memory.m_ControllerMemory->m_Values;
    if (float* slot = ValueSlot(values.m_FloatValues, values.m_FloatCount, entry->m_Index))
        *slot = value;
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    const ValueConstant* entry = nullptr;
    const int32_t found = FindParameter(id, entry);
    if (found < 0)
        return -found;
    // An integer parameter with a matching binding is refused as well, although ProcessRootMotion
    // copies back only float parameters.
    if (m_ParameterCurveMap != nullptr && uint32_t(found) < m_ParameterCount && m_ParameterCurveMap[found] != -1)
        return kParameterDrivenByCurve;
    if (entry->m_Type != kInt32Type)
        return kParameterWrongType;
    ValueArray& values = *m_Memory.m_ControllerMemory->m_Values;
    if (int32_t* slot = ValueSlot(values.m_IntValues, values.m_IntCount, entry->m_Index))
        *slot = value;
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    const ValueConstant* entry = nullptr;
    const int32_t found = FindParameter(id, entry);
    if (found < 0)
        return -found;
    if (m_ParameterCurveMap != nullptr && uint32_t(found) < m_ParameterCount && m_ParameterCurveMap[found] != -1)
        return kParameterDrivenByCurve;
    if (entry->m_Type != kBoolType && entry->m_Type != kTriggerType)
        return kParameterWrongType;
    ValueArray& values = *m_Memory.m_ControllerMemory->m_Values;
    // Setting a trigger is the same write as setting a bool. The difference comes later, when a
    // state machine flags the trigger as used and UpdateStateMachines puts it back to false.
    if (bool* slot = ValueSlot(values.m_BoolValues, values.m_BoolCount, entry->m_Index))
        *slot = value;
    return kParameterDone;
}

// ---- Layers and states --------------------------------------------------------------------

bool AnimatorControllerPlayable::CheckLayerIndex(int32_t layer) const
{
    // An invalid playable fails without a message. The warning is kept for a wrong index on a
    // working controller.
    if (!IsValid())
        return false;
    if (layer >= 0 && uint32_t(layer) < m_Memory.m_Constant->m_LayerCount)
        return true;
    char text[64];
    std::snprintf(text, sizeof(text), "Invalid Layer Index '%d'", layer);
    LogWithContext(text, kLogWarning, m_Controller);
    return false;
}

// Reads the constant and the controller memory without testing them, so the caller has to make
// sure that the playable is valid.
bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    const LayerConstant* constant = GetLayer(*m_Memory.m_Constant, uint32_t(layer));
    const StateMachineMemory* memory = constant != nullptr ? GetStateMachineMemory(*m_Memory.m_ControllerMemory, constant->m_StateMachineIndex) : nullptr;
    return memory != nullptr && memory->m_InTransition;
}

// Reads one of four states of the layer's machine: 0 current, 1 next, 2 exit, 3 interrupted. The
// info is written only after all tests have passed, so a false result leaves the caller's record
// as it was. Synced layers report the states of the machine they share.
bool AnimatorControllerPlayable::GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const
{
    if (!CheckLayerIndex(layer))
        return false;
    const LayerConstant* layerConstant = GetLayer(*m_Memory.m_Constant, uint32_t(layer));
    if (layerConstant == nullptr)
        return false;
    const StateMachineConstant* machine = GetStateMachine(*m_Memory.m_Constant, layerConstant->m_StateMachineIndex);
    const StateMachineMemory* m = GetStateMachineMemory(*m_Memory.m_ControllerMemory, layerConstant->m_StateMachineIndex);
    if (machine == nullptr || m == nullptr)
        return false;
    uint32_t index;
    float time, duration, modifier;
    switch (which)
    {
        case 0: index = m->m_CurrentStateIndex, time = m->m_CurrentStatePreviousTime, duration = m->m_CurrentStateDuration, modifier = m->m_CurrentStateSpeedModifier; break;
        case 1:
            // Outside a transition there is no next state, and the fields in memory would describe
            // an old one. The exit and interrupted states have no such test and are reported
            // whenever their index names a state.
            if (!m->m_InTransition)
                return false;
            index = m->m_NextStateIndex, time = m->m_NextStatePreviousTime, duration = m->m_NextStateDuration, modifier = m->m_NextStateSpeedModifier;
            break;
        case 2: index = m->m_ExitStateIndex, time = m->m_ExitStatePreviousTime, duration = m->m_ExitStateDuration, modifier = m->m_ExitStateSpeedModifier; break;
        case 3:
            index = m->m_InterruptedStateIndex, time = m->m_InterruptedStatePreviousTime, duration = m->m_InterruptedStateDuration,
            modifier = m->m_InterruptedStateSpeedModifier;
            break;
        default: return false;
    }
    const StateConstant* state = GetState(*machine, index);
    if (state == nullptr)
        return false;
    info.m_Name = int32_t(state->m_NameID);
    info.m_Path = int32_t(state->m_PathID);
    info.m_FullPath = int32_t(state->m_FullPathID);
    info.m_NormalizedTime = time;
    info.m_Length = duration;
    // The state's own speed and the modifier from memory are reported separately, so a caller has
    // to multiply them to get the combined rate.
    info.m_Speed = state->m_Speed;
    info.m_SpeedMultiplier = modifier;
    info.m_Tag = int32_t(state->m_TagID);
    info.m_Loop = state->m_Loop ? 1 : 0;
    return true;
}

// The first layer in order that has the state wins. Synced layers are passed over, as they share a
// machine with another layer and ValidateStateRequest rejects them as targets. When nothing is
// found, both outputs stay untouched.
bool AnimatorControllerPlayable::FindLayerOfState(const ControllerConstant& constant, uint32_t stateHash, int32_t& layer, int32_t& state)
{
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant* layerConstant = GetLayer(constant, l);
        if (layerConstant == nullptr || layerConstant->m_StateMachineMotionSetIndex != 0)
            continue;
        const StateMachineConstant* machine = GetStateMachine(constant, layerConstant->m_StateMachineIndex);
        const int32_t found = machine != nullptr ? FindStateByHash(*machine, stateHash) : -1;
        if (found >= 0)
        {
            layer = int32_t(l);
            state = found;
            return true;
        }
    }
    return false;
}

bool AnimatorControllerPlayable::ValidateStateRequest(int32_t& layer, uint32_t stateHash) const
{
    if (!IsValid() || m_Memory.m_Constant == nullptr)
        return false;
    const ControllerConstant& constant = *m_Memory.m_Constant;
    // A layer of -1 asks for a search, or for layer 0 if the hash is 0. If the search fails, the
    // layer is still -1 and CheckLayerIndex below rejects it, so that case logs two warnings. The
    // argument is a reference, and the caller goes on with the layer found here.
    if (layer == -1)
    {
        if (stateHash == 0)
            layer = 0;
        else
        {
            int32_t state = -1;
            if (!FindLayerOfState(constant, stateHash, layer, state))
                LogWithContext("Animator.GotoState: State could not be found", kLogWarning, m_Controller);
        }
    }
    if (!CheckLayerIndex(layer))
        return false;
    const LayerConstant* layerConstant = GetLayer(constant, uint32_t(layer));
    if (layerConstant == nullptr || layerConstant->m_StateMachineIndex == kNoIndex)
        return false;
    if (layerConstant->m_StateMachineIndex >= constant.m_StateMachineCount)
    {
        LogWithContext("Animator.GotoState: Cannot find statemachine", kLogWarning, m_Controller);
        return false;
    }
    if (layerConstant->m_StateMachineMotionSetIndex != 0)
    {
        LogWithContext("Calling Animator.GotoState on Synchronize layer", kLogWarning, m_Controller);
        return false;
    }
    return true;
}

// Records a request and changes no state itself; the state machine receives it through
// PrepareStateMachineInput at its next update. A second request for the same layer before that
// replaces the first. True means that the request was taken, not that the state exists: with an
// explicit layer, the hash is not looked up here.
bool AnimatorControllerPlayable::RequestState(int32_t layer, uint32_t stateHash, bool fixedTime, float time, float transitionDuration,
                                              float transitionTime)
{
    if (!ValidateStateRequest(layer, stateHash))
        return false;
    const LayerConstant* layerConstant = GetLayer(*m_Memory.m_Constant, uint32_t(layer));
    const StateMachineConstant* machine = GetStateMachine(*m_Memory.m_Constant, layerConstant->m_StateMachineIndex);
    StateMachineMemory* memory = GetStateMachineMemory(*m_Memory.m_ControllerMemory, layerConstant->m_StateMachineIndex);
    GotoStateInfo* request = GetGotoState(layer);
    if (machine == nullptr || memory == nullptr || request == nullptr)
        return false;
    // Negative infinity stands for no given time. If the state plays already and no transition is
    // running, it goes on undisturbed and the call succeeds. In other cases the state starts at 0,
    // because the infinite value must not reach the request.
    if (time == -std::numeric_limits<float>::infinity())
    {
        // Keep playing: nothing to do for the state that already plays outside a transition.
        const StateConstant* current = GetState(*machine, memory->m_CurrentStateIndex);
        if (!memory->m_InTransition && current != nullptr &&
            (current->m_FullPathID == stateHash || current->m_PathID == stateHash || current->m_NameID == stateHash))
            return true;
        time = 0;
    }
    memory->m_ActiveGotoState = true;
    request->m_StateID = stateHash;
    // The time goes into one of the two fields and the other is 0. A time of 1.5 gives a fixed
    // time of 1.5 and a normalized time of 0 if fixedTime is set, and the reverse if not.
    request->m_NormalizedTime = fixedTime ? 0.0f : time;
    request->m_FixedTime = fixedTime ? time : 0.0f;
    request->m_TransitionDuration = transitionDuration;
    request->m_TransitionTime = transitionTime;
    request->m_FixedDuration = fixedTime;
    return true;
}

// ---- Behaviours ---------------------------------------------------------------------------

const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::GetBehaviourDescription() const
{
    return m_Controller != nullptr ? &m_Controller->GetStateMachineBehaviourVectorDescription() : nullptr;
}

bool AnimatorControllerPlayable::CreateStateMachineBehaviours()
{
    // A filled list means that the clones exist already, and a second call must not make more. An
    // invalid playable also answers true here, so true does not prove that there are behaviours.
    if (!IsValid() || !m_Behaviours.empty())
        return true;
    // The loop adds one entry per reference, in the same order: the original's ID if it is shared
    // or has no script class, the clone's ID otherwise, and 0 if cloning failed. Entry i therefore
    // stands for reference i, and a path that added nothing would shift those after it.
    const StateMachineBehaviourVector& references = m_Controller->GetStateMachineBehaviours();
    m_Behaviours.reserve(references.size());
    m_Dispatcher.m_Playable = this;
    IStateMachineBehaviourScripts* scripts = gBehaviourScripts;
    std::string lastClassName;
    // Pointer and ID are copied to locals before any outside code runs, so the test after cloning
    // compares against the controller the loop began with, even if m_Controller has changed by
    // then.
    const RuntimeAnimatorController* controller = m_Controller;
    const int32_t controllerID = controller->GetInstanceID();
    for (size_t i = 0; i < references.size(); ++i)
    {
        const int32_t id = references[i].GetInstanceID();
        Object* behaviour = PPtrToObject(id);
        if (behaviour == nullptr || scripts == nullptr || !scripts->HasScriptClass(*behaviour))
        {
            m_Behaviours.push_back(id);
            continue;
        }
        // Noted before the clone is made, because the error text below needs the name at a time
        // when the behaviour may no longer be available.
        lastClassName = scripts->GetScriptClassName(*behaviour);
        if (scripts->IsSharedBetweenAnimators(*behaviour))
        {
            m_Behaviours.push_back(id);
            continue;
        }
        // The clone's Awake may call back into the animator (and reset it).
        Object* clone = CloneObject(*behaviour);
        // The reference list belongs to the controller, so the loop cannot go on once the
        // controller is gone.
        if (!IsObjectAlive(controllerID, controller))
            break;
        if (clone != nullptr && scripts->IsScriptBehaviour(*clone))
        {
            clone->SetHideFlags(kClonedBehaviourHideFlags);
            m_Behaviours.push_back(clone->GetInstanceID());
        }
        else
            m_Behaviours.push_back(0);
        if (m_Controller == nullptr || m_Controller->GetStateMachineBehaviours().empty())
            break;
    }
    if ((m_Controller == nullptr || m_Controller->GetStateMachineBehaviours().empty()) && !m_Behaviours.empty())
    {
        // The clones made so far would be left hidden with no owner: they go with the list.
        DestroyStateMachineBehaviours();
        // Without this the playable would keep working memory for a controller that was just
        // reset. The message is logged without a context object for the same reason.
        FreeMemory();
        char text[512];
        std::snprintf(text, sizeof(text), "An animator Reset was caused during %s::Awake. This will lead to undefined behaviour",
                      lastClassName.c_str());
        LogWithContext(text, kLogError, nullptr);
    }
    return !m_Behaviours.empty();
}

// Destroys the clones and leaves the originals to the controller. It tells them apart by the same
// script tests that CreateStateMachineBehaviours used: shared behaviours and objects without a
// script class are skipped. Without the script hooks nothing can be told apart, so nothing is
// destroyed, though the list is still emptied. An ID that no longer leads to an object is passed
// over.
void AnimatorControllerPlayable::DestroyStateMachineBehaviours()
{
    IStateMachineBehaviourScripts* scripts = gBehaviourScripts;
    for (size_t i = 0; i < m_Behaviours.size(); ++i)
    {
        Object* behaviour = PPtrToObject(m_Behaviours[i]);
        if (behaviour == nullptr)
            continue;
        if (scripts != nullptr && scripts->HasScriptClass(*behaviour) && scripts->IsSharedBetweenAnimators(*behaviour))
            continue;
        // Objects without a script class were listed as the controller holds them.
        if (scripts == nullptr || !scripts->HasScriptClass(*behaviour))
            continue;
        DestroyObjectChecked(behaviour);
    }
    m_Behaviours.clear();
}

// ---- Evaluation ---------------------------------------------------------------------------

void AnimatorControllerPlayable::ReleaseResources()
{
    // The controller pointer is kept, while the graph, the clones and the memory built from it are
    // given up.
    DestroyGraph();
    DestroyStateMachineBehaviours();
    FreeMemory();
    AnimationPlayable::ReleaseResources();
}

void AnimatorControllerPlayable::AllocateBindings(const EvaluationContext& context)
{
    // A second run would overwrite the map and the value array and lose the blocks they point to.
    // DeallocateBindings has to come in between.
    if (BindingsAllocated() || m_Controller == nullptr || !IsValid())
        return;
    const ControllerConstant& constant = *m_Memory.m_Constant;
    const ValueArrayConstant* parameters = constant.m_Values.Get();
    m_ParameterCount = parameters != nullptr ? parameters->m_Count : 0;
    if (m_ParameterCount != 0)
    {
        m_ParameterCurveMap = static_cast<int32_t*>(TOLVA_MALLOC_ALIGNED(kMemAnimation, sizeof(int32_t) * m_ParameterCount, 4));
        for (uint32_t p = 0; p < m_ParameterCount; ++p)
            m_ParameterCurveMap[p] = -1;
        // For each parameter the map holds the index of the animated float that drives it, or -1.
        // A binding counts if it is on the animator itself and its attribute equals the
        // parameter's ID. If float binding 5 carries the ID of parameter 2, entry 2 becomes 5.
        // When two bindings match one parameter, the later one stays.
        for (uint32_t b = 0; b < context.m_FloatBindingCount; ++b)
        {
            const GenericBinding& binding = context.m_FloatBindings[b];
            if (binding.typeID != kAnimatorClassID)
                continue;
            const int32_t found = FindValueIndex(parameters, binding.attribute);
            if (found >= 0)
                m_ParameterCurveMap[found] = int32_t(b);
        }
    }
    m_Dispatcher.m_Animator = context.m_Animator;
    for (uint32_t i = 0; m_Root != nullptr && i < constant.m_LayerCount; ++i)
        if (const LayerConstant* layer = GetLayer(constant, i))
            m_Root->SetLayerMask(int32_t(i), layer->m_BodyMask, layer->m_SkeletonMask.Get());
    // A private copy of the animator's defaults, which both evaluation passes use in place of the
    // common ones. The loop below puts the present value of each driven float parameter into it,
    // so a fallback to the defaults gives the value the parameter had at this point. The parameter
    // memory is only read here.
    m_AnimatorValues = CreateValueArray(context.m_ValueConstant, GetAllocator());
    if (m_AnimatorValues != nullptr && context.m_DefaultValues != nullptr)
        CopyValueArray(*context.m_DefaultValues, *m_AnimatorValues);
    const ValueArray& values = *m_Memory.m_ControllerMemory->m_Values;
    for (uint32_t p = 0; m_AnimatorValues != nullptr && p < m_ParameterCount; ++p)
    {
        const int32_t binding = m_ParameterCurveMap[p];
        const ValueConstant& entry = parameters->m_ValueArray.Get()[p];
        if (binding < 0 || entry.m_Type != kFloatType)
            continue;
        // Two numberings meet here: the entry's index counts the controller's floats, and the
        // binding counts the animator's. Swapping them would copy between unrelated values.
        const float* from = ValueSlot(values.m_FloatValues, values.m_FloatCount, entry.m_Index);
        if (float* to = ValueSlot(m_AnimatorValues->m_FloatValues, m_AnimatorValues->m_FloatCount, uint32_t(binding)); to != nullptr && from != nullptr)
            *to = *from;
    }
    AnimationPlayable::AllocateBindings(context);
}

void AnimatorControllerPlayable::DeallocateBindings()
{
    if (m_ParameterCurveMap != nullptr)
        TOLVA_FREE(kMemAnimation, m_ParameterCurveMap);
    // With the map gone, the setters accept driven parameters again. The count is cleared with it,
    // as it bounds the loops that index the map.
    m_ParameterCurveMap = nullptr;
    m_ParameterCount = 0;
    DestroyValueArray(m_AnimatorValues, GetAllocator());
    m_AnimatorValues = nullptr;
    AnimationPlayable::DeallocateBindings();
}

void AnimatorControllerPlayable::ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    // The override and the evaluate flag are changed in a copy, so the caller's params keep
    // theirs. The value mask is reached through a pointer and is not copied, so the bits set below
    // are also seen by others that use it.
    EvaluationParams copy = params;
    copy.m_DefaultValuesOverride = m_AnimatorValues;
    const ValueArrayConstant* parameters = IsValid() ? m_Memory.m_Constant->m_Values.Get() : nullptr;
    const ValueArray* defaults = IsValid() ? m_Memory.m_Constant->m_DefaultValues.Get() : nullptr;
    ValueArray* out = output.m_Buffers != nullptr ? output.m_Buffers->m_Values : nullptr;
    if (m_ParameterCurveMap != nullptr && parameters != nullptr)
    {
        for (uint32_t p = 0; p < m_ParameterCount; ++p)
        {
            const int32_t binding = m_ParameterCurveMap[p];
            const ValueConstant& entry = parameters->m_ValueArray.Get()[p];
            if (binding < 0 || entry.m_Type != kFloatType)
                continue;
            // Driven floats are switched on for this pass, so that the parameters get their
            // animated values here and not in the animation pass. ProcessAnimation switches the
            // same bits off.
            if (copy.m_ValueMask != nullptr)
                if (bool* flag = ValueSlot(copy.m_ValueMask->m_FloatValues, copy.m_ValueMask->m_FloatCount, uint32_t(binding)))
                    *flag = true;
            copy.m_EvaluateValues = true;
            const float* from = defaults != nullptr ? ValueSlot(defaults->m_FloatValues, defaults->m_FloatCount, entry.m_Index) : nullptr;
            float* to = out != nullptr ? ValueSlot(out->m_FloatValues, out->m_FloatCount, uint32_t(binding)) : nullptr;
            // Starts the output slot at the parameter's default from the controller. It has to
            // happen before the base pass, which evaluates the inputs into the same buffers.
            if (from != nullptr && to != nullptr)
                *to = *from;
        }
    }
    AnimationPlayable::ProcessRootMotion(context, copy, output);
    if (!IsValid())
        return;
    const StateMachineMemory* first = GetStateMachineMemory(*m_Memory.m_ControllerMemory, 0);
    // Comes after the base pass, which still works with the old target index. State machine 0
    // alone decides this.
    if (first != nullptr && first->m_CleanAfterTransition && copy.m_AvatarInput != nullptr)
        copy.m_AvatarInput->m_TargetIndex = -1;
    // Brings the animated values back into the parameters, so the next state machine step works
    // with them. If entry 2 of the map is 5, output float 5 goes to the slot of parameter 2. A
    // missing slot on either side leaves the parameter unchanged.
    if (m_ParameterCurveMap != nullptr && parameters != nullptr && out != nullptr)
    {
        ValueArray& values = *m_Memory.m_ControllerMemory->m_Values;
        for (uint32_t p = 0; p < m_ParameterCount; ++p)
        {
            const int32_t binding = m_ParameterCurveMap[p];
            const ValueConstant& entry = parameters->m_ValueArray.Get()[p];
            if (binding < 0 || entry.m_Type != kFloatType)
                continue;
            const float* from = ValueSlot(out->m_FloatValues, out->m_FloatCount, uint32_t(binding));
            float* to = ValueSlot(values.m_FloatValues, values.m_FloatCount, entry.m_Index);
            if (from != nullptr && to != nullptr)
                *to = *from;
        }
    }
}

void AnimatorControllerPlayable::ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    EvaluationParams copy = params;
    copy.m_DefaultValuesOverride = m_AnimatorValues;
    // Takes the driven floats out of the mask for this pass, as ProcessRootMotion has already
    // produced them. The bits are cleared for bound parameters of all types, while that pass sets
    // them for floats only.
    if (m_ParameterCurveMap != nullptr && copy.m_ValueMask != nullptr)
    {
        for (uint32_t p = 0; p < m_ParameterCount; ++p)
        {
            const int32_t binding = m_ParameterCurveMap[p];
            if (binding < 0)
                continue;
            if (bool* flag = ValueSlot(copy.m_ValueMask->m_FloatValues, copy.m_ValueMask->m_FloatCount, uint32_t(binding)))
                *flag = false;
            copy.m_EvaluateValues = true;
        }
    }
    AnimationPlayable::ProcessAnimation(context, copy, output);
}

void AnimatorControllerPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (!IsValid())
        return;
    const AnimationClipVector& list = m_Controller->GetAnimationClips();
    // Clips are appended to what the caller's list already holds. References that do not lead to a
    // clip are left out, so positions need not match the controller's list, and duplicates are
    // kept.
    for (size_t i = 0; i < list.size(); ++i)
        if (AnimationClip* clip = dynamic_cast<AnimationClip*>(PPtrToObject(list[i].GetInstanceID())))
            clips.push_back(clip);
}

void AnimatorControllerPlayable::AddObjectUsers(dynamic_array<int32_t>& users)
{
    if (m_Controller != nullptr)
        users.push_back(m_Controller->GetInstanceID());
    AnimationPlayable::AddObjectUsers(users);
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables) { playables.push_back(this); }

Object* AnimatorControllerPlayable::GetAsset() const { return m_Controller; }

void AnimatorControllerPlayable::CapturePoses(const EvaluationContext& context, EvaluationOutput* output)
{
    if (IsValid() && GetInputCount() > 0 && m_Root != nullptr)
    {
        m_Root->SetInputsChanged(false);
        // Each layer captures from its own buffers, so a pose stored for an interruption holds
        // that layer's result and not the blend of all layers. A layer without buffers falls back
        // to the common output.
        m_Root->ForEachAnimationInput([&](AnimationPlayable& input, int32_t i) {
            EvaluationOutput layerOutput;
            layerOutput.m_Buffers = const_cast<EvaluationBuffers*>(m_Root->GetLayerBuffers(i));
            input.CapturePoses(context, layerOutput.m_Buffers != nullptr ? &layerOutput : output);
        });
    }
    // The change flags are lowered at the end even if there was no graph to walk, so an old change
    // is not reported again.
    SetInputsChanged(false);
    SetStateChanged(false);
}

// Walks layers, state sides and clips, and multiplies the weights on the way down. An incoming
// weight of 1, a layer at 0.5, a side at 0.8 and a clip at 0.25 give the clip's events a weight of
// 0.1. Layers of weight 0 are skipped entirely, even when one of their sides is in a transition.
void AnimatorControllerPlayable::CollectClipEventInfos(dynamic_array<ClipEventInfo>& infos, float weight)
{
    if (!IsValid() || m_Root == nullptr)
        return;
    const ControllerConstant& constant = *m_Memory.m_Constant;
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const LayerConstant* layer = GetLayer(constant, i);
        if (layer == nullptr || layer->m_StateMachineIndex >= m_StateMachineCount)
            continue;
        const StateMachineMixers& table = m_StateMachineTable[layer->m_StateMachineIndex];
        AnimationStateMachineMixerPlayable* machine =
            layer->m_StateMachineMotionSetIndex < table.m_Count ? table.m_Mixers[layer->m_StateMachineMotionSetIndex] : nullptr;
        const float c = m_Root->GetLayerWeight(int32_t(i));
        if (machine == nullptr || c == 0.0f)
            continue;
        const StateMachineMemory* memory = GetStateMachineMemory(*m_Memory.m_ControllerMemory, layer->m_StateMachineIndex);
        // A mixer handing one input on (the last pass found it) answers for its ports without
        // their being read: the forwarded port at weight one, every other port of weight 0 or
        // empty.
        int32_t machinePort = -1;
        int32_t machinePorts = 0;
        AnimationPlayable* machineForward = machine->ForwardedInput(machinePort, machinePorts);
        // Zero times an infinite or NaN factor is NaN, which does not compare equal to 0. Skipping
        // a side because its port weight is 0 is therefore valid only with finite factors.
        const bool finiteFactors = std::isfinite(weight * c) && !AnyNonFiniteInputWeight();
        for (int32_t j = 0; j < 2; ++j)
        {
            // During an interruption port 0 holds the pose, which has no clips to report. The loop
            // does not reach port 2, where the current state then sits.
            if (j == 0 && machine->GetInterruptionIndex() == AnimationStateMachineMixerPlayable::kInterruptedLayout)
                continue;
            // A side that is fading in or out still reports the state's entry and exit.
            const bool sideActive = memory != nullptr && (j == 0 ? memory->m_InTransition || memory->m_CleanAfterTransition : memory->m_InTransition);
            // Another port than the forwarded one has weight 0 or no input: with finite
            // factors every u is 0.
            if (machineForward != nullptr && j != machinePort && !sideActive && finiteFactors)
                continue;
            const bool forwardedSide = machineForward != nullptr && j == machinePort;
            AnimationPlayable* mixer = forwardedSide ? machineForward : GetAnimationInput(machine, j);
            if (mixer == nullptr)
                continue;
            const float wj = forwardedSide ? 1.0f : machine->GetInputWeight(j);
            int32_t clipPort = -1;
            int32_t clipPorts = 0;
            if (AnimationPlayable* clip = mixer->ForwardedInput(clipPort, clipPorts))
            {
                // The walk below would reach only the forwarded clip, at weight one.
                const float clipWeight = 1.0f;
                const float u = weight * c * wj * clipWeight;
                // Keeps to the limits of the walk below: a mixer with a single port has no clip
                // slots, and the last port is the pose. With 4 ports, a forwarded port 3 reports
                // nothing.
                if (clipPorts != 1 && clipPort + 1 < clipPorts && (u != 0.0f || sideActive))
                    clip->CollectClipEventInfos(infos, u);
                continue;
            }
            if (mixer->GetInputCount() == 1)
                continue;
            for (int32_t k = 0; k + 1 < mixer->GetInputCount(); ++k)
            {
                const float clipWeight = mixer->GetInputWeight(k);
                const float u = weight * c * wj * clipWeight;
                // A clip of weight 0 is skipped in any case. A product that is 0 for another
                // reason, such as a side at the very start of its fade, still goes through while
                // the side is active and hands the clip a weight of 0.
                if (clipWeight == 0.0f || (u == 0.0f && !sideActive))
                    continue;
                if (AnimationPlayable* clip = GetAnimationInput(mixer, k))
                    clip->CollectClipEventInfos(infos, u);
            }
        }
    }
}
