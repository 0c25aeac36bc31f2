/*
 * Builds looping clips and a rig that plays a described controller over them in a playable graph
 * of its own. The constructor links clips to set, set to controller and controller to playable,
 * and the destructor undoes those links by hand because the rig holds raw pointers. The accessors
 * return live playable memory, so what they show changes with each step. The fixture puts a new
 * graph manager in place before and after a test.
 */
#include "animation/playables/ControllerPlayableTestSupport.h"

#include <new>

#include "animation/controller/ControllerTestSupport.h"
#include "animation/playables/AnimationPlayableOutput.h"
#include "animation/playables/AnimationStateMachineMixerPlayable.h"
#include "animation/playables/PlayablesTestSupport.h"
#include "objects/lifecycle/ComponentLifecycle.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_test;

namespace controller_playable_test
{
AnimationClip* MakeClip(float length)
{
    AnimationClip* clip = ProduceAnimationObject<AnimationClip>();
    ClipMuscleConstant* constant = clip->CreateMuscleClip(64);
    constant->m_StartTime = 0;
    constant->m_StopTime = length;
    constant->m_LoopTime = true;
    return clip;
}

ControllerRig::ControllerRig(const ControllerDesc& desc, const std::vector<float>& clipLengths)
{
    controller = ProduceAnimationObject<TestRuntimeController>();
    controller->SetName("Rig");
    controller->constant = BuildControllerConstant(desc, blob);
    for (float length : clipLengths)
        clips.push_back(MakeClip(length));
    m_Set.m_ClipBindings = CreateClipBindingRecord(uint32_t(clips.size()), m_SetAllocator);
    // The entry index is the clip ID the description uses, so entries follow the order of
    // clipLengths.
    for (size_t i = 0; i < clips.size(); ++i)
        m_Set.m_ClipBindings->m_Entries[i].m_Clip = clips[i];
    controller->set = &m_Set;
    graph = GetPlayableGraphManager()->CreatePlayableGraph();
    m_Playable = NewInGraph<AnimatorControllerPlayable>(graph);
    NewInGraph<AnimationPlayableOutput>(graph, 0, graph)->SetSourcePlayable(m_Playable);
    m_Playable->SetController(controller);
}

ControllerRig::~ControllerRig()
{
    // The playable lets go of the controller first, while the controller, its set and the clips
    // still exist.
    m_Playable->SetController(nullptr);
    GetPlayableGraphManager()->QueueDestroyPlayableGraph(graph->Handle());
    // Destroying a graph is only queued, so the queue is run here, before the record and clips are
    // freed.
    GetPlayableGraphManager()->ProcessPlayableGraphCommands();
    DestroyClipBindingRecord(m_Set.m_ClipBindings, m_SetAllocator);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
    DestroySingleObject(controller);
}

StateMachineMemory& ControllerRig::Machine(uint32_t i) { return *GetStateMachineMemory(*m_Playable->GetControllerMemory(), i); }

StateMachineOutput& ControllerRig::Output(uint32_t i) { return *m_Playable->GetMemory().m_Workspace->m_StateMachineOutputs[i]; }

AnimationStateMachineMixerPlayable* ControllerRig::MachineMixer(uint32_t machine, uint32_t motionSet)
{
    const StateMachineMixers& table = m_Playable->GetStateMachineTable()[machine];
    // A motion set past the table's count gives null; the machine index itself is not checked.
    return motionSet < table.m_Count ? table.m_Mixers[motionSet] : nullptr;
}

float ControllerRig::ValueOfBool(uint32_t index) { return m_Playable->GetControllerMemory()->m_Values->m_BoolValues.Get()[index] ? 1.0f : 0.0f; }

void ControllerPlayableTest::SetUp()
{
    StartAnimationObjectModel();
    DestroyPlayableGraphManager();
    CreatePlayableGraphManager();
}

void ControllerPlayableTest::TearDown()
{
    DestroyPlayableGraphManager();
    CreatePlayableGraphManager();
}
} // namespace controller_playable_test
