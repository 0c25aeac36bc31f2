#pragma once
// The effect definitions of the mixer's own units, as the plug-in host turns them into kit
// units: "VUFader" and "EmbeddedFader" (user data: a fader state), "Duck Volume" (a side-chain
// target with seven parameters; its create replaces the user data by its own state), "Receive"
// (a side-chain target), "Send" (user data: its effect record) and "Mixer", the sink tap (user
// data: the sink's buffer).
#include <atomic>

#include "audio/effects/AudioEffectDefinitionHolder.h"

namespace audiomixer
{
enum MixerUnitKind
{
    kUnitGroupFader,
    kUnitEmbeddedFader,
    kUnitDuckVolume,
    kUnitReceive,
    kUnitSend,
    kUnitSinkTap,
    kMixerUnitKindCount
};

// What a Send unit reads: the level the runtime sets (linear) and the buffer of its target.
struct SendUnitData
{
    std::atomic<float> wetLevel{0.0f};
    float levelInUse = 0.0f;
    float* sideChainBuffer = nullptr;
};

// The holder of a unit kind's definition, made once.
const AudioEffectDefinitionHolder& GetMixerUnitDefinition(MixerUnitKind kind);
} // namespace audiomixer
