#pragma once
// Lays a mixer constant out from a plain description: what the data builder and tests use to
// make mixers. Names become the NUL-separated buffers, snapshot and exposed names their CRC-32.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/mixer/AudioMixerConstant.h"

struct AudioMixerConstantDescription
{
    struct Group
    {
        std::string name;
        int32_t parent = -1;
        uint32_t volumeIndex = 0;
        uint32_t pitchIndex = 0;
        bool mute = false;
        bool solo = false;
        bool bypassEffects = false;
        GUID guid;
    };
    struct Effect
    {
        int32_t type = -1;
        uint32_t group = 0;
        uint32_t sendTarget = audiomixer::kNoIndex;
        uint32_t wetMixLevel = audiomixer::kNoIndex;
        uint32_t prevEffect = audiomixer::kNoIndex;
        bool bypass = false;
        std::vector<uint32_t> parameterIndices;
        GUID guid;
    };
    struct Snapshot
    {
        std::string name;
        std::vector<float> values;
        std::vector<uint32_t> transitionTypes;
        std::vector<uint32_t> transitionIndices;
        GUID guid;
    };
    struct Exposed
    {
        std::string name;
        uint32_t parameterIndex = 0;
    };
    std::vector<Group> groups;
    std::vector<Effect> effects;
    std::vector<Snapshot> snapshots;
    std::vector<std::string> pluginEffectNames;
    std::vector<Exposed> exposed;
    uint32_t numSideChainBuffers = 0;
};

// The constant laid out in the allocator, or null when storage could not be taken.
audiomixer::AudioMixerConstant* BuildAudioMixerConstant(const AudioMixerConstantDescription& description,
                                                        kinetor::memory::Allocator& allocator);
