#pragma once
// Controllers described as plain lists (parameters, state machines with states and
// transitions, layers) and built into a constant the way a data builder would.
#include <cstdint>
#include <vector>

#include "animation/controller/ControllerConstant.h"
#include "animation/controller/KinetorMemory.h"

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
    bool ikOnFeet = false;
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

} // namespace controller_playable_test
