#pragma once
// The fixed records an audio effect is described by (its definer fills them: a native
// plug-in, or the engine for its own units), and the per-unit record handed to the effect's
// callbacks. The layouts are the ones plug-ins are built against.
#include <cstddef>
#include <cstdint>

struct AudioEffectInstance;

inline constexpr uint32_t kAudioEffectDefinitionSize = 136;
inline constexpr uint32_t kAudioEffectParameterDefinitionSize = 64;
inline constexpr uint32_t kAudioEffectInstanceSize = 80;
inline constexpr uint32_t kAudioEffectHostAPIVersion = 0x10400;

// Definition flags.
inline constexpr uint64_t kAudioEffectFlagSidechainTarget = 1;
inline constexpr uint64_t kAudioEffectFlagSpatializer = 2;
inline constexpr uint64_t kAudioEffectFlagAmbisonicDecoder = 4;
// Instance flag of a unit whose mixer group is muted by mute or solo (the mixer sets it).
inline constexpr uint32_t kAudioEffectInstanceFlagMuted = 4;
// Instance flag of a sidechain target's unit.
inline constexpr uint32_t kAudioEffectInstanceFlagSidechainTarget = 8;

// Effect callbacks answer 0 for success; anything else reaches the kit as "not supported".
typedef int32_t (*AudioEffectCreateCallback)(AudioEffectInstance* state);
typedef int32_t (*AudioEffectReleaseCallback)(AudioEffectInstance* state);
typedef int32_t (*AudioEffectResetCallback)(AudioEffectInstance* state);
typedef int32_t (*AudioEffectProcessCallback)(AudioEffectInstance* state, float* input, float* output, uint32_t length,
                                              int32_t inputChannels, int32_t outputChannels);
typedef int32_t (*AudioEffectSetPositionCallback)(AudioEffectInstance* state, uint32_t position);
typedef int32_t (*AudioEffectSetFloatParameterCallback)(AudioEffectInstance* state, int32_t index, float value);
typedef int32_t (*AudioEffectGetFloatParameterCallback)(AudioEffectInstance* state, int32_t index, float* value,
                                                        char* valueText);
typedef int32_t (*AudioEffectGetFloatBufferCallback)(AudioEffectInstance* state, const char* name, float* buffer,
                                                     int32_t numSamples);

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    float displayScale;
    float displayExponent;
};

struct AudioEffectDefinition
{
    uint32_t structSize;
    uint32_t paramStructSize;
    uint32_t apiVersion;
    uint32_t pluginVersion;
    uint32_t channels;
    uint32_t numParameters;
    uint64_t flags;
    char name[32];
    AudioEffectCreateCallback create;
    AudioEffectReleaseCallback release;
    AudioEffectResetCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameters;
    AudioEffectSetFloatParameterCallback setFloatParameter;
    AudioEffectGetFloatParameterCallback getFloatParameter;
    AudioEffectGetFloatBufferCallback getFloatBuffer;
};

class AudioEffectDefinitionWrapper;
namespace sound
{
class DSP;
}

// One per unit made from a definition: what the effect reads (the first twelve fields, copied
// from the shared state before create and before each block) and what keeps it alive.
struct AudioEffectInstance
{
    uint32_t structSize;
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sidechainBuffer;
    void* effectData;
    uint32_t flags;
    void* sharedState;
    void* spatializerData;
    uint32_t dspBufferLength;
    uint32_t hostAPIVersion;
    void* extraData;
    AudioEffectDefinitionWrapper* definition;
    sound::DSP* dsp;
};


static_assert(sizeof(AudioEffectParameterDefinition) == kAudioEffectParameterDefinitionSize);
static_assert(sizeof(AudioEffectDefinition) == kAudioEffectDefinitionSize);
static_assert(offsetof(AudioEffectInstance, definition) == kAudioEffectInstanceSize);
