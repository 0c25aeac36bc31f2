/*
 * Adapts the mixer's processing routines to the plug-in host's callbacks and packs them into one
 * definition per unit kind. Each process callback first lets SameLayout deal with unequal channel
 * counts, then takes its state from effectData and calls the matching routine. The fader, send and
 * sink callbacks borrow that state and copy the input through when it is null, while the duck unit
 * creates and deletes its own. The definitions are built together on the first call of
 * GetMixerUnitDefinition and stay in place from then on.
 */
#include "audio/mixer/AudioMixerUnitDefinitions.h"

#include <cstring>
#include <new>

#include "audio/mixer/AudioMixerUnits.h"
#include "core/memory/MemoryManager.h"

namespace audiomixer
{
namespace
{
// The kit hands equal input and output channel counts to the mixer's units; anything else is
// passed through as far as both sides reach.
bool SameLayout(float* input, float* output, uint32_t length, int32_t inChannels, int32_t outChannels)
{
    // True means nothing was written and the caller still has to process; false means the output
    // is already complete and the caller must return.
    if (inChannels == outChannels)
        return true;
    // With 1 input and 2 output channels, common is 1: channel 0 is copied and channel 1 gets
    // silence. With 6 inputs and 2 outputs, channels 2 to 5 are dropped.
    const int32_t common = inChannels < outChannels ? inChannels : outChannels;
    for (uint32_t frame = 0; frame < length; ++frame)
        for (int32_t c = 0; c < outChannels; ++c)
            output[size_t(frame) * size_t(outChannels) + size_t(c)] =
                c < common ? input[size_t(frame) * size_t(inChannels) + size_t(c)] : 0.0f;
    return false;
}

// Serves both the group fader and the embedded fader, which differ just in the fader state they
// are given. memmove is used for the copy because input and output may be the same buffer.
int32_t FaderUnitProcess(AudioEffectInstance* state, float* input, float* output, uint32_t length, int32_t inChannels,
                         int32_t outChannels)
{
    if (!SameLayout(input, output, length, inChannels, outChannels))
        return 0;
    if (FaderState* fader = static_cast<FaderState*>(state->effectData))
        FaderProcess(*fader, input, output, length, outChannels);
    else
        std::memmove(output, input, sizeof(float) * length * size_t(outChannels));
    return 0;
}

// Overwrites whatever user data the host put in effectData. The new state starts with the default
// parameters and belongs to the unit until DuckVolumeRelease.
int32_t DuckVolumeCreate(AudioEffectInstance* state)
{
    state->effectData = TOLVA_NEW(DuckVolumeState, kMemAudio)();
    return 0;
}

int32_t DuckVolumeRelease(AudioEffectInstance* state)
{
    DuckVolumeState* duck = static_cast<DuckVolumeState*>(state->effectData);
    TOLVA_DELETE(duck, kMemAudio);
    // Cleared so that a callback reaching the unit later finds null, which the other duck
    // callbacks check for, instead of a dangling pointer.
    state->effectData = nullptr;
    return 0;
}

int32_t DuckProcess(AudioEffectInstance* state, float* input, float* output, uint32_t length, int32_t inChannels,
                    int32_t outChannels)
{
    if (!SameLayout(input, output, length, inChannels, outChannels))
        return 0;
    DuckVolumeState* duck = static_cast<DuckVolumeState*>(state->effectData);
    if (duck == nullptr)
        return 0;
    DuckVolumeProcess(*duck, input, state->sidechainBuffer, output, length, outChannels, float(state->sampleRate));
    return 0;
}

// A null state or an index out of range is ignored, and the result is 0 in those cases too, so the
// caller can't tell that the value was dropped.
int32_t DuckSetParameter(AudioEffectInstance* state, int32_t index, float value)
{
    if (DuckVolumeState* duck = static_cast<DuckVolumeState*>(state->effectData))
        DuckVolumeSetParameter(*duck, index, value);
    return 0;
}

// The name is ignored, as there is one set of meters: the detector level in dB, then the gain in
// dB. Two floats are written, so a shorter buffer is left untouched.
int32_t DuckGetMeters(AudioEffectInstance* state, const char*, float* buffer, int32_t numSamples)
{
    DuckVolumeState* duck = static_cast<DuckVolumeState*>(state->effectData);
    if (duck == nullptr || buffer == nullptr || numSamples < 2)
        return 0;
    DuckVolumeGetMeters(*duck, buffer);
    return 0;
}

// Needs no effectData: the side-chain buffer comes from the host's state, and a null one makes
// ReceiveProcess a plain copy.
int32_t ReceiveUnitProcess(AudioEffectInstance* state, float* input, float* output, uint32_t length, int32_t inChannels,
                           int32_t outChannels)
{
    if (SameLayout(input, output, length, inChannels, outChannels))
        ReceiveProcess(input, state->sidechainBuffer, output, length, outChannels);
    return 0;
}

int32_t SendUnitProcess(AudioEffectInstance* state, float* input, float* output, uint32_t length, int32_t inChannels,
                        int32_t outChannels)
{
    if (!SameLayout(input, output, length, inChannels, outChannels))
        return 0;
    // The buffer written to is the one in the send's own data, not the host's sidechainBuffer that
    // the receive and duck units read.
    if (SendUnitData* send = static_cast<SendUnitData*>(state->effectData))
        SendProcess(send->wetLevel, send->levelInUse, input, send->sideChainBuffer, output, length, outChannels);
    else
        std::memmove(output, input, sizeof(float) * length * size_t(outChannels));
    return 0;
}

int32_t SinkUnitProcess(AudioEffectInstance* state, float* input, float* output, uint32_t length, int32_t inChannels,
                        int32_t outChannels)
{
    if (!SameLayout(input, output, length, inChannels, outChannels))
        return 0;
    if (MixerSinkBuffer* sink = static_cast<MixerSinkBuffer*>(state->effectData))
        MixerSinkProcess(*sink, input, output, length, outChannels);
    else
        std::memmove(output, input, sizeof(float) * length * size_t(outChannels));
    return 0;
}

// Static because the duck definition keeps a pointer to it. Its zero-initialized text fields also
// give the strncpy calls below their terminator.
AudioEffectParameterDefinition gDuckParameters[kDuckParameterCount];

AudioEffectDefinition MakeDefinition(const char* name, uint64_t flags, AudioEffectProcessCallback process)
{
    // Value-initialized, so callbacks and counts that aren't set stay null or 0. Copying at most
    // size - 1 characters keeps the name terminated; a longer name is cut.
    AudioEffectDefinition definition{};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.paramStructSize = kAudioEffectParameterDefinitionSize;
    definition.apiVersion = kAudioEffectHostAPIVersion;
    definition.flags = flags;
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.process = process;
    return definition;
}

// Publishes the same table that supplies DuckVolumeState's defaults and keeps its order, so a
// parameter's position here is the index DuckSetParameter receives.
AudioEffectDefinition MakeDuckDefinition()
{
    for (int i = 0; i < kDuckParameterCount; ++i)
    {
        const DuckVolumeParameterInfo& info = kDuckVolumeParameters[i];
        AudioEffectParameterDefinition& p = gDuckParameters[i];
        std::strncpy(p.name, info.name, sizeof(p.name) - 1);
        std::strncpy(p.unit, info.unit, sizeof(p.unit) - 1);
        p.description = info.description;
        p.min = info.minimum;
        p.max = info.maximum;
        p.defaultValue = info.defaultValue;
        p.displayScale = info.displayScale;
        p.displayExponent = info.displayExponent;
    }
    AudioEffectDefinition definition = MakeDefinition("Duck Volume", kAudioEffectFlagSidechainTarget, &DuckProcess);
    definition.numParameters = kDuckParameterCount;
    definition.create = &DuckVolumeCreate;
    definition.release = &DuckVolumeRelease;
    definition.setFloatParameter = &DuckSetParameter;
    definition.getFloatBuffer = &DuckGetMeters;
    definition.parameters = gDuckParameters;
    return definition;
}
} // namespace

const AudioEffectDefinitionHolder& GetMixerUnitDefinition(MixerUnitKind kind)
{
    // The entries must stand in the order of MixerUnitKind, because kind indexes the array
    // directly and unchecked. The language makes the first initialization of a local static
    // thread-safe.
    static const AudioEffectDefinitionHolder holders[kMixerUnitKindCount] = {
        AudioEffectDefinitionHolder(MakeDefinition("VUFader", 0, &FaderUnitProcess)),
        AudioEffectDefinitionHolder(MakeDefinition("EmbeddedFader", 0, &FaderUnitProcess)),
        AudioEffectDefinitionHolder(MakeDuckDefinition()),
        AudioEffectDefinitionHolder(MakeDefinition("Receive", kAudioEffectFlagSidechainTarget, &ReceiveUnitProcess)),
        AudioEffectDefinitionHolder(MakeDefinition("Send", 0, &SendUnitProcess)),
        AudioEffectDefinitionHolder(MakeDefinition("Mixer", 0, &SinkUnitProcess)),
    };
    return holders[kind];
}
} // namespace audiomixer
