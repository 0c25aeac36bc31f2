#pragma once
// Clips of a given length, and a controller playable in a graph of its own playing a
// described controller.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/ControllerConstantBuilder.h"
#include "animation/clips/AnimationClip.h"
#include "animation/controller/KinetorMemory.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/runtime/AnimationSet.h"

namespace controller_playable_test
{
// A looping clip of the given length in seconds.
AnimationClip* MakeClip(float length);

// A controller playable in a graph of its own, playing the described controller over clips
// of the given lengths (clip ID = index).
class ControllerRig
{
public:
    ControllerRig(const ControllerDesc& desc, const std::vector<float>& clipLengths);
    ~ControllerRig();
    ControllerRig(const ControllerRig&) = delete;
    ControllerRig& operator=(const ControllerRig&) = delete;

    AnimatorControllerPlayable& Playable() { return *m_Playable; }
    kinetor::animation::StateMachineMemory& Machine(uint32_t i = 0);
    kinetor::animation::StateMachineOutput& Output(uint32_t i = 0);
    // The state machine mixer of a state machine and motion set.
    AnimationStateMachineMixerPlayable* MachineMixer(uint32_t machine = 0, uint32_t motionSet = 0);
    float ValueOfBool(uint32_t index);
    void Step(float deltaTime) { m_Playable->UpdateStateMachines(deltaTime); }

    kinetor::memory::ChainedAllocator blob{4096, kMemAnimation};
    TestRuntimeController* controller = nullptr;
    std::vector<AnimationClip*> clips;
    PlayableGraph* graph = nullptr;

private:
    kinetor::animation::AnimationSet m_Set;
    kinetor::memory::KinetorAllocator m_SetAllocator{kMemAnimation};
    AnimatorControllerPlayable* m_Playable = nullptr;
};

// Builds each test's graph manager afresh.
class ControllerPlayableTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
} // namespace controller_playable_test
