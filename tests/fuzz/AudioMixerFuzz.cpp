// Fuzz target: an AudioMixer with its constant read from arbitrary bytes by the stream reader
// and by the converting reader with the mixer's own tree. A constant that survives the read
// passed the data check, so every index it holds is walked here, it must write back, and its
// graph is built in a running sound system (no-sound output), updated once and mixed a block.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/init/RegisterAudioClasses.h"
#include "audio/manager/AudioManager.h"
#include "audio/mixer/AudioMixer.h"
#include "sound/System.h"
#include "core/logging/Log.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/ObjectTransferTestSupport.h"

using namespace audiomixer;

namespace
{
int SilentMixerHook(int, const char*, va_list)
{
    return 0;
}

// Reads every value the runtime would index; out-of-range reads show under the sanitizers.
float WalkConstant(const AudioMixerConstant& c)
{
    const uint32_t parameters = GetParameterCount(c);
    std::vector<float> space(parameters, 0.0f);
    float sum = 0.0f;
    for (uint32_t s = 0; s < c.snapshotCount; ++s)
    {
        const SnapshotConstant& snapshot = c.snapshots.Get()[s];
        if (snapshot.valueCount != parameters)
            abort();
        for (uint32_t i = 0; i < parameters; ++i)
            sum += snapshot.values.Get()[i];
        for (uint32_t k = 0; k < snapshot.transitionCount; ++k)
            sum += space[snapshot.transitionIndices.Get()[k]] + float(snapshot.transitionTypes.Get()[k]);
    }
    for (uint32_t g = 0; g < c.groupCount; ++g)
    {
        const GroupConstant& group = c.groups.Get()[g];
        sum += space[group.volumeIndex] + space[group.pitchIndex];
        if (GetNameFromBuffer(c.groupNameBuffer.Get(), c.groupNameBufferLength, g) == nullptr)
            abort();
        for (int32_t parent = group.parentConstantIndex; parent > 0;)
            parent = c.groups.Get()[parent].parentConstantIndex;
    }
    for (uint32_t e = 0; e < c.effectCount; ++e)
    {
        const EffectConstant& effect = c.effects.Get()[e];
        sum += float(c.groups.Get()[effect.groupConstantIndex].mute);
        if (effect.wetMixLevelIndex != kNoIndex)
            sum += space[effect.wetMixLevelIndex];
        if (effect.sendTargetEffectIndex != kNoIndex)
            sum += float(c.effects.Get()[effect.sendTargetEffectIndex].type);
        if (effect.prevEffectIndex != kNoIndex)
            sum += float(c.effects.Get()[effect.prevEffectIndex].type);
        for (uint32_t j = 0; j < effect.parameterCount; ++j)
            sum += space[effect.parameterIndices.Get()[j]];
        if (const char* name = GetPluginEffectName(c, effect.type))
            sum += float(name[0]);
    }
    for (uint32_t k = 0; k < c.exposedCount; ++k)
        sum += space[c.exposedParameterIndices.Get()[k]] + float(c.exposedParameterNames.Get()[k] & 1);
    return sum;
}

TypeTree gTree;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        InitializeObjectModel([] { RegisterAudioClasses(); });
        Object* mixer = Object::Produce(TypeOf<AudioMixer>(), TypeOf<AudioMixer>(), 0, kMemBaseObject, kCreateObjectDefault);
        SetConsoleOutputHook(SilentMixerHook);
        GenerateObjectTypeTree(*mixer, gTree, 0);
        // The sound system the mixers build their graphs in; the fuzzer mixes its blocks.
        AudioOutputChoice choice;
        choice.initFlags = sound::kInitMixBlocks;
        SetAudioOutputChoice(choice);
        AudioManager* audio = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        audio->Reset();
        audio->AwakeAfterLoad(kDidLoadFromDisk);
        SetGameManagerByIndex(kAudioManagerIndex, audio);
        SetConsoleOutputHook(nullptr);
        DestroySingleObject(mixer);
        started = true;
    }
    const std::vector<uint8_t> bytes(data, data + size);
    SetConsoleOutputHook(SilentMixerHook);
    for (bool converting : {false, true})
    {
        AudioMixer* mixer = static_cast<AudioMixer*>(
            Object::Produce(TypeOf<AudioMixer>(), TypeOf<AudioMixer>(), 0, kMemBaseObject, kCreateObjectDefault));
        mixer->Reset();
        if (converting)
            ReadObjectConverting(*mixer, gTree, bytes);
        else
            ReadObjectBytesExactly(*mixer, bytes);
        if (const AudioMixerConstant* constant = mixer->GetConstant())
        {
            volatile float sink = WalkConstant(*constant);
            (void)sink;
            std::vector<uint8_t> written;
            WriteObjectToMemory(*mixer, written, 0);
            mixer->Update(0.02f);
            if (sound::System* system = GetFMODSystem())
                system->MixBlocks(1, nullptr);
        }
        mixer->CheckConsistency();
        DestroySingleObject(mixer);
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
