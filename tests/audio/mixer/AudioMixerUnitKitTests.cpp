// The mixer's units as kit units made by the plug-in host: a fader ramps what reaches it and
// meters it; Duck Volume keeps its own state and parameters; a send fills a receive's buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/effects/SharedDSPState.h"
#include "audio/mixer/AudioMixerUnitDefinitions.h"
#include "audio/mixer/AudioMixerUnits.h"
#include "sound/ChannelGroup.h"
#include "sound/DSP.h"
#include "sound/Result.h"
#include "sound/System.h"

using namespace audiomixer;

namespace
{
constexpr unsigned int kBlock = 256;

// Writes a constant into the block: the signal the units under test receive.
int32_t WriteConstant(AudioEffectInstance* state, float*, float* output, uint32_t length, int32_t, int32_t channels)
{
    const float value = *static_cast<float*>(state->effectData);
    for (size_t i = 0; i < size_t(length) * size_t(channels); ++i)
        output[i] = value;
    return 0;
}

struct MixerUnitKit : testing::Test
{
    MixerUnitKit()
    {
        EXPECT_EQ(sound::System_Create(&system), sound::kOK);
        EXPECT_EQ(system->setOutput(sound::kOutputNoSound), sound::kOK);
        EXPECT_EQ(system->setDSPBufferSize(kBlock, 4), sound::kOK);
        EXPECT_EQ(system->init(32, sound::kInitMixBlocks, nullptr), sound::kOK);
        system->getMasterChannelGroup(&master);
        GetSharedDSPState().sampleRate.store(48000);
        GetSharedDSPState().dspBufferSize.store(kBlock);
        // A receive whose clock jumped since its last block starts from a cleared buffer: the
        // clock stands still here, so what the send writes reaches the receive.
        GetSharedDSPState().dspClock.store(0);
    }
    ~MixerUnitKit() override
    {
        for (sound::DSP* unit : units)
            unit->release();
        system->release();
        GetSharedDSPState().dspClock.store(0);
    }
    sound::DSP* Make(const AudioEffectDefinitionHolder& holder, void* data, float* sideChain = nullptr)
    {
        sound::DSP* unit = CreateEffectDSP(holder, system, data, sideChain, nullptr, nullptr);
        EXPECT_NE(unit, nullptr);
        if (unit != nullptr)
            units.push_back(unit);
        return unit;
    }
    // Each unit added to a group processes the output of the one added before it, so the
    // source goes on first.
    std::vector<float> Mix(const std::vector<sound::DSP*>& chain, float value)
    {
        static AudioEffectDefinition source = [] {
            AudioEffectDefinition d{};
            d.structSize = kAudioEffectDefinitionSize;
            d.paramStructSize = kAudioEffectParameterDefinitionSize;
            d.apiVersion = kAudioEffectHostAPIVersion;
            std::strncpy(d.name, "Constant", sizeof(d.name) - 1);
            d.process = &WriteConstant;
            return d;
        }();
        constant = value;
        static AudioEffectDefinitionHolder holder(source);
        std::vector<sound::DSP*> all{Make(holder, &constant)};
        all.insert(all.end(), chain.begin(), chain.end());
        for (sound::DSP* unit : all)
            EXPECT_EQ(master->addDSP(unit, nullptr), sound::kOK);
        std::vector<float> out(size_t(kBlock) * 2);
        EXPECT_EQ(system->MixBlocks(1, out.data()), sound::kOK);
        return out;
    }
    sound::System* system = nullptr;
    sound::ChannelGroup* master = nullptr;
    std::vector<sound::DSP*> units;
    float constant = 0.0f;
};
} // namespace

TEST_F(MixerUnitKit, AFaderUnitRampsAndMetersTheSignal)
{
    FaderState fader;
    InitFaderState(fader, 48000.0f);
    fader.flags = kFaderApplyGain | kFaderKeepMeters;
    fader.targetGain = 0.5f;
    sound::DSP* unit = Make(GetMixerUnitDefinition(kUnitGroupFader), &fader);
    ASSERT_NE(unit, nullptr);
    const std::vector<float> out = Mix({unit}, 1.0f);
    ASSERT_EQ(out.size(), size_t(kBlock) * 2);
    EXPECT_NEAR(out[2 * 128], 0.25f, 1e-5f);
    EXPECT_NEAR(fader.currentGain, 0.5f, 1e-5f);
    EXPECT_NEAR(fader.blockMeters[0].load(), 0.5f * 255.0f / 256.0f, 1e-5f);
}

TEST_F(MixerUnitKit, DuckVolumeKeepsItsOwnStateAndASendFeedsAReceive)
{
    // Duck Volume's callbacks: create, release, process, set float parameter and get float
    // buffer; its parameters are set, never read back through the unit.
    const AudioEffectDefinition& definition = GetMixerUnitDefinition(kUnitDuckVolume).GetDefinition();
    EXPECT_NE(definition.create, nullptr);
    EXPECT_NE(definition.release, nullptr);
    EXPECT_NE(definition.process, nullptr);
    EXPECT_NE(definition.setFloatParameter, nullptr);
    EXPECT_NE(definition.getFloatBuffer, nullptr);
    EXPECT_EQ(definition.getFloatParameter, nullptr);
    {
        // A set make-up gain reaches the unit's own state: a quiet signal with a silent side
        // chain leaves the unit raised by that gain once its fade-in is over.
        sound::DSP* duck = Make(GetMixerUnitDefinition(kUnitDuckVolume), nullptr);
        ASSERT_NE(duck, nullptr);
        EXPECT_EQ(duck->setParameter(kDuckMakeUpGain, 6.0f), sound::kOK);
        const std::vector<float> ducked = Mix({duck}, 0.01f);
        EXPECT_NEAR(ducked[2 * 200], 0.01f * std::pow(10.0f, 6.0f / 20.0f), 1e-5f);
    }

    std::vector<float> side(size_t(kBlock) * 2, 0.0f);
    SendUnitData send;
    send.wetLevel = 0.5f;
    send.levelInUse = 0.5f;
    send.sideChainBuffer = side.data();
    sound::DSP* receive = Make(GetMixerUnitDefinition(kUnitReceive), nullptr, side.data());
    sound::DSP* sender = Make(GetMixerUnitDefinition(kUnitSend), &send);
    ASSERT_NE(receive, nullptr);
    ASSERT_NE(sender, nullptr);
    // Constant 1, then the send, then the receive: the receive adds the send's half.
    const std::vector<float> out = Mix({sender, receive}, 1.0f);
    EXPECT_NEAR(out[10], 1.5f, 1e-5f);
    EXPECT_EQ(side[10], 0.0f); // the host clears the target's buffer after the block
}
