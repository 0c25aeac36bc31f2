#pragma once
// Controllers described as plain lists (parameters, state machines with states and
// transitions, layers) and built into a constant the way a data builder would; clips of a
// given length; and a controller playable in a graph of its own playing such a controller.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/clips/AnimationClip.h"
#include "animation/controller/KinetorMemory.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/runtime/AnimationSet.h"

namespace controller_playable_test
{
struct ParameterDesc
{
    uint32_t id;
    uint32_t type; // kFloatType, kInt32Type, kBoolType, kTriggerType
    float value = 0;
};

struct ConditionDesc
{
    uint32_t mode; // 1 if, 2 if not, 3 greater, 4 less, 6 equals, 7 not equal
    uint32_t parameter;
    float threshold = 0;
};

struct TransitionDesc
{
    int32_t from = -1; // -1: any state
    uint32_t to = 0;
    float duration = 0;
    float offset = 0;
    bool hasExitTime = false;
    float exitTime = 0.9f;
    bool fixedDuration = false;
    int32_t interruptionSource = 0;
    bool orderedInterruption = true;
    bool canTransitionToSelf = false;
    std::vector<ConditionDesc> conditions;
};

inline TransitionDesc Transition(int32_t from, uint32_t to, float duration)
{
    TransitionDesc t;
    t.from = from;
    t.to = to;
    t.duration = duration;
    return t;
}

struct StateDesc
{
    uint32_t name = 0;
    // Per motion set: no clip (no motion), one clip (a leaf), or several (a 1D blend over
    // blendParameter with thresholds 0, 1, ...).
    std::vector<std::vector<uint32_t>> motions;
    float speed = 1;
    bool writeDefaults = true;
    uint32_t speedParameter = 0;
    uint32_t blendParameter = 0;
    uint32_t path = 0;
    uint32_t fullPath = 0;
    uint32_t tag = 0;
    bool loop = false;
};

struct MachineDesc
{
    uint32_t motionSets = 1;
    uint32_t defaultState = 0;
    std::vector<StateDesc> states;
    std::vector<TransitionDesc> transitions;
};

struct LayerDesc
{
    uint32_t machine = 0;
    uint32_t motionSet = 0;
    float weight = 1;
    bool syncedAffectsTiming = false;
    int32_t blending = 0;
};

struct ControllerDesc
{
    std::vector<ParameterDesc> parameters;
    std::vector<MachineDesc> machines;
    std::vector<LayerDesc> layers;
};

kinetor::animation::ControllerConstant* BuildControllerConstant(const ControllerDesc& desc, kinetor::memory::Allocator& allocator);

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
