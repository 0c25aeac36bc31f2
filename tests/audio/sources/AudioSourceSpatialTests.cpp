// AudioSource spatial parameters: roll-off by mode, values without a listener, spread, reverb
// send, Doppler, the spatializer taking panning and reverb, and the first velocity after awake.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/effects/AudioEffectDefinitionHolder.h"
#include "audio/effects/SpatializerData.h"
#include "audio/sources/AudioComponentTestSupport.h"
#include "player/plugins/NativePlugins.h"
#include "sound/Channel.h"
#include "sound/DSP.h"
#include "support/LogCapture.h"

using namespace audiotest;

namespace
{
// Fixture shared by the tests below. A curve with a single key gives the same value at any
// distance, so pan level, spread and reverb mix stay fixed while a source moves, and the expected
// numbers can be worked out by hand.
struct SpatialWorld : AudioWorld
{
    // A source with one-key curves (the key's value is the curve's value).
    AudioSource* Source(float panLevel, float spread = 0.0f, float reverb = 1.0f)
    {
        AudioSource* source = NewSource();
        // A source built in code already has a pan level key, so the curve is emptied first.
        // Otherwise the new key would join the old one and the value would depend on distance.
        source->GetPanLevelCurve().Assign(nullptr, nullptr);
        source->GetPanLevelCurve().AddKey(Keyframe(0.0f, panLevel));
        source->GetSpreadCurve().Assign(nullptr, nullptr);
        source->GetSpreadCurve().AddKey(Keyframe(0.0f, spread));
        source->GetReverbZoneMixCurve().Assign(nullptr, nullptr);
        source->GetReverbZoneMixCurve().AddKey(Keyframe(0.0f, reverb));
        return source;
    }
};

// Global because the recorder is a plain function pointer and has no context argument to carry a
// list. The test clears it before it records each source.
std::vector<std::string> gPanCalls;
void RecordPanCalls(sound::Channel*, const char* call, const float* values, int count)
{
    // Keeps two kinds of call and drops the rest, so the test can compare the whole list.
    // std::to_string prints six decimals, so a pan level of 0.75 is stored as "set3DPanLevel
    // 0.750000". A call that comes without values is stored with -1.
    if (std::strcmp(call, "set3DPanLevel") == 0 || std::strcmp(call, "setPan") == 0)
        gPanCalls.push_back(std::string(call) + " " + std::to_string(count > 0 ? values[0] : -1.0f));
}

// Lives at file scope because the plug-in's list holds its address. The tests rewrite it in place
// and then register the plug-in again.
AudioEffectDefinition gSpatializer;
// Entry point of the fake plug-in: it hands out an array of definition pointers and returns how
// many there are.
int32_t SpatializerPlugin(void** out)
{
    // Static, so the array is still there after the function has returned its address.
    static AudioEffectDefinition* list[] = {&gSpatializer};
    *out = list;
    return 1;
}

AudioEffectDefinition gDecoder;
// Must live as long as gDecoder, whose parameters pointer refers to this array.
AudioEffectParameterDefinition gDecoderParameters[2];
int32_t DecoderPlugin(void** out)
{
    static AudioEffectDefinition* list[] = {&gDecoder};
    *out = list;
    return 1;
}
} // namespace

// One source runs through all the cases. Each case sets mode, both distances and the scale again,
// so nothing carries over from the case before.
TEST_F(SpatialWorld, RolloffFollowsItsModeAndTheManagersScale)
{
    AudioSource* source = NewSource();
    struct Case
    {
        int32_t mode;
        float minDistance, maxDistance, rolloffScale, distance, expected;
    };
    // Logarithmic cases agree with 1 / (1 + scale * (distance - 1)) for a minimum of 1: at
    // distance 3 with scale 2 that is 1 / 5 = 0.2, and inside the minimum the result is 1. The
    // linear case gives (10 - 2.5) / 10 = 0.75. Equal minimum and maximum, a custom curve with
    // maximum 0, and the unknown mode 7 all give full volume instead of a division by zero or
    // silence.
    const Case cases[] = {
        {AudioSource::kRolloffLogarithmic, 1.0f, 500.0f, 1.0f, 0.5f, 1.0f},
        {AudioSource::kRolloffLogarithmic, 1.0f, 500.0f, 1.0f, 2.0f, 0.5f},
        {AudioSource::kRolloffLogarithmic, 1.0f, 500.0f, 1.0f, 100.0f, 0.01f},
        {AudioSource::kRolloffLogarithmic, 1.0f, 500.0f, 2.0f, 3.0f, 0.2f},
        {AudioSource::kRolloffLinear, 5.0f, 5.0f, 1.0f, 0.0f, 1.0f},
        {AudioSource::kRolloffLinear, 5.0f, 5.0f, 1.0f, 50.0f, 1.0f},
        {AudioSource::kRolloffLinear, 0.0f, 10.0f, 1.0f, 2.5f, 0.75f},
        {AudioSource::kRolloffCustom, 0.0f, 0.0f, 1.0f, 7.0f, 1.0f},
        {AudioSource::kRolloffCustom, 1.0f, 10.0f, 1.0f, 10.0f, 0.0f},  // keys (0, 1), (1, 0)
        {7, 1.0f, 10.0f, 1.0f, 100.0f, 1.0f},
    };
    // Reset supplies the two-key roll-off curve that the custom cases read. A source that was only
    // constructed has no keys there.
    source->Reset();
    for (const Case& c : cases)
    {
        source->SetRolloffMode(c.mode);
        source->SetMinDistance(c.minDistance);
        source->SetMaxDistance(c.maxDistance);
        audio->SetRolloffScale(c.rolloffScale);
        EXPECT_NEAR(source->Rolloff(c.distance), c.expected, 1e-6f) << c.mode << " at " << c.distance;
    }
}

TEST_F(SpatialWorld, WithoutAListenerTheDistanceIsZero)
{
    AudioSource* source = Source(1.0f);
    // The two positive minimums, one of them tiny, give full volume at distance zero, while a
    // minimum of exactly 0 gives silence. The direction falls back to +z, so no zero-length vector
    // has to be normalised.
    for (float minDistance : {0.000001f, 1.0f, 0.0f})
    {
        source->SetMinDistance(minDistance);
        source->UpdateParameterCache();
        EXPECT_EQ(source->GetCache().distance, 0.0f);
        EXPECT_EQ(source->GetCache().listenerToSource, Vector3f(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(source->GetCache().distanceAttenuation, minDistance == 0.0f ? 0.0f : 1.0f) << minDistance;
    }
}

// Covers the step from curve value to cached value: spread becomes an angle, and the reverb mix
// becomes a room level in hundredths of a decibel.
TEST_F(SpatialWorld, SpreadAndReverbSendFromTheirCurves)
{
    struct Case
    {
        float spread, reverb;
        bool bypassReverb;
        float expectedSpread, expectedMix;
        int32_t roomLevel;
    };
    // Spread is the curve value times 360, limited to 360: 0.5 gives 180, and 2.0 gives 360
    // instead of 720. For the reverb send, a mix of 0.1 is 20 * log10(0.1) = -20 dB, hence -2000,
    // and a mix of 0 ends at -10000. The top value 1.1 maps to +1000, which is more than the
    // logarithm alone would give. Bypassing reverb zones forces the mix to 0 whatever the curve
    // says.
    const Case cases[] = {
        {0.5f, 1.1f, false, 180.0f, 1.1f, 1000},
        {1.0f, 1.0f, false, 360.0f, 1.0f, 0},
        {0.0f, 0.0f, false, 0.0f, 0.0f, -10000},
        {2.0f, 0.1f, false, 360.0f, 0.1f, -2000},
        {0.5f, 1.0f, true, 180.0f, 0.0f, -10000},
    };
    for (const Case& c : cases)
    {
        // A new source for each case, so no cached value from an earlier case can satisfy a check.
        AudioSource* source = Source(1.0f, c.spread, c.reverb);
        source->SetBypassReverbZones(c.bypassReverb);
        source->UpdateParameterCache();
        EXPECT_FLOAT_EQ(source->GetCache().spread, c.expectedSpread);
        EXPECT_FLOAT_EQ(source->GetCache().reverbZoneMix, c.expectedMix);
        EXPECT_EQ(source->GetCache().reverbRoomLevel, c.roomLevel) << c.reverb;
    }
}

// The pitch is computed from the Doppler level stored by the previous update, so a changed level
// takes effect one update late. Each case therefore needs two updates after the level is set.
TEST_F(SpatialWorld, DopplerTakesTheCachedLevelAndIsOneFor2DOrLevelZero)
{
    NewListener();
    struct Case
    {
        float panLevel, dopplerLevel, secondPitch;
    };
    // Moving away at 34 units per second lowers the pitch by a tenth at full 3D. The pan level
    // scales that change: at 0.5 it is 1 - 0.5 * 0.1 = 0.95, and at 0 the pitch stays 1.
    const Case cases[] = {{1.0f, 1.0f, 0.9f}, {0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {0.5f, 1.0f, 0.95f}};
    for (const Case& c : cases)
    {
        AudioSource* source = Source(c.panLevel);
        // An update with level 0 leaves 0 in the cache (as a new source has).
        source->SetDopplerLevel(0.0f);
        Move(*source, Vector3f(0.0f, 0.0f, 10.0f));
        // The awake takes the current position as the starting point, so the next step is measured
        // from z = 10 and not from where the source was created. That gives (10.68 - 10) * 50 =
        // 34.
        source->AwakeAfterLoad(kDidLoadFromDisk);
        source->SetDopplerLevel(c.dopplerLevel);
        // Moving away at 34 units per second (the inverse delta time is 50).
        Move(*source, Vector3f(0.0f, 0.0f, 10.68f));
        source->UpdateParameterCache();
        EXPECT_NEAR(source->GetCache().velocity.z, 34.0f, 1e-3f);
        EXPECT_EQ(source->GetCache().dopplerPitch, 1.0f) << "the first update still has level 0 cached";
        // Another 0.68 units keeps the velocity at 34, so only the cached level differs between
        // the two updates.
        Move(*source, Vector3f(0.0f, 0.0f, 11.36f));
        source->UpdateParameterCache();
        EXPECT_NEAR(source->GetCache().dopplerPitch, c.secondPitch, 1e-4f) << c.panLevel << " " << c.dopplerLevel;
    }
}

// Without the reset on load, placing an object in the scene would look like movement: 5 units in
// one step at 50 steps per second would read as 250 units per second and bend the pitch.
TEST_F(SpatialWorld, TheFirstVelocityAfterAnAwakeFromLoadIsZero)
{
    AudioSource* source = Source(1.0f);
    Move(*source, Vector3f(5.0f, 0.0f, 0.0f));
    source->AwakeAfterLoad(kDidLoadFromDisk);  // bit 0x1
    source->UpdateParameterCache();
    EXPECT_EQ(source->GetCache().velocity, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(source->GetCache().position, Vector3f(5.0f, 0.0f, 0.0f));
}

// Goes through three stages: playing with no decoder, playing with a fake decoder whose parameters
// are read back, and playing again with a changed parameter that has to reach the new unit.
TEST_F(SpatialWorld, AnAmbisonicClipGetsTheSelectedDecoderOrAWarning)
{
    AudioClip* clip = NewClip("ambisonic.wav");
    clip->SetAmbisonic(true);

    // No decoder selected: the clip plays without one, and the source says why.
    AudioSource* bare = Source(1.0f);
    bare->SetAudioClip(clip);
    {
        LogCapture log;
        bare->Play(0.0);
        EXPECT_TRUE(log.Contains("Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be "
                                 "created successfully. Make sure an ambisonic decoder is selected in the audio "
                                 "settings."));
    }
    // The ambisonic data exists even without a decoder. It just has no parameters, and the channel
    // plays with no plug-in unit attached.
    ASSERT_NE(bare->GetAmbisonicData(), nullptr);
    EXPECT_TRUE(bare->GetAmbisonicData()->parameters.empty());
    ASSERT_TRUE(bare->GetMainChannel().IsValid());
    EXPECT_EQ(bare->GetMainChannel()->GetPluginDSP(), nullptr);

    // A decoder with two parameters.
    gDecoder = AudioEffectDefinition{};
    gDecoder.structSize = kAudioEffectDefinitionSize;
    gDecoder.paramStructSize = kAudioEffectParameterDefinitionSize;
    gDecoder.flags = kAudioEffectFlagAmbisonicDecoder;
    // Copies at most size - 1 characters into a zeroed struct, so the name always ends in a
    // terminator. The settings find the plug-in by this name, so it must match the string passed
    // to SetAmbisonicDecoderPlugin.
    std::strncpy(gDecoder.name, "Test Decoder", sizeof(gDecoder.name) - 1);
    for (int i = 0; i < 2; ++i)
    {
        gDecoderParameters[i] = AudioEffectParameterDefinition{};
        std::snprintf(gDecoderParameters[i].name, sizeof(gDecoderParameters[i].name), "P%d", i);
        gDecoderParameters[i].min = 0.0f;
        gDecoderParameters[i].max = 10.0f;
        // The two defaults differ, so a mix-up of parameter indices would show.
        gDecoderParameters[i].defaultValue = i == 0 ? 0.25f : 3.0f;
    }
    gDecoder.numParameters = 2;
    gDecoder.parameters = gDecoderParameters;
    // The registry is emptied first, so that exactly one definition is found below.
    ClearNativePlugins();
    NativePlugin plugin;
    plugin.audioEffectDefinitions = &DecoderPlugin;
    RegisterNativePlugin(plugin);
    int32_t count = 0;
    audio->GetAudioEffectDefinitions(&count);
    ASSERT_EQ(count, 1);
    audio->SetAmbisonicDecoderPlugin("Test Decoder");

    NewListener();
    AudioSource* decoded = Source(0.5f);
    decoded->SetAudioClip(clip);
    // Four units from the listener, the logarithmic roll-off gives 1 / 4 = 0.25.
    Move(*decoded, Vector3f(0.0f, 0.0f, 4.0f));
    decoded->Play(0.0);
    AudioFrame();
    SoundChannel channel = decoded->GetMainChannel();
    ASSERT_TRUE(channel.IsValid());
    ASSERT_NE(channel->GetPluginDSP(), nullptr);
    // Values not known yet are read from the new unit.
    AmbisonicData* data = decoded->GetAmbisonicData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->parameters.size(), 2u);
    EXPECT_FLOAT_EQ(data->parameters[0], 0.25f);
    EXPECT_FLOAT_EQ(data->parameters[1], 3.0f);
    // Half 3D at a roll-off of 1/4: the decoder's attenuation goes halfway and the volume
    // takes it; the kit's roll-off still answers the distance, as no spatializer runs.
    EXPECT_FLOAT_EQ(decoded->GetCache().distanceAttenuation, 0.25f);
    // Blends between no attenuation and the full roll-off by the pan level: 1 + 0.5 * (0.25 - 1) =
    // 0.625.
    EXPECT_FLOAT_EQ(channel->m_PluginAttenuation, 0.625f);
    EXPECT_FLOAT_EQ(channel->m_Volume, decoded->GetCache().volume * 0.625f);
    EXPECT_FLOAT_EQ(channel->m_DistanceAttenuation.load(), 0.25f);
    EXPECT_FLOAT_EQ(data->common.spatialBlend.load(), 0.5f);
    EXPECT_EQ(data->outputChannelCount.load(), decoded->GetCache().outputChannelCount);

    // Known values go to the next channel's unit.
    data->parameters[1] = 7.0f;
    // Stopping gives up the channel and its unit, while the parameter values stay with the source.
    // The next Play makes a new unit, which must start from 7 and not from the default 3.
    decoded->Stop(true);
    decoded->Play(0.0);
    channel = decoded->GetMainChannel();
    ASSERT_TRUE(channel.IsValid());
    ASSERT_NE(channel->GetPluginDSP(), nullptr);
    float value = 0.0f;
    ASSERT_EQ(channel->GetPluginDSP()->getParameter(1, &value, nullptr, 0), sound::kOK);
    EXPECT_FLOAT_EQ(value, 7.0f);
    ClearNativePlugins();
    audio->GetAudioEffectDefinitions(&count);
}

// Compares two sources that differ only in the spatialize flag, so any difference on the channel
// comes from the spatializer. It then covers switching off, a plug-in that refuses to start, and a
// plug-in that is gone.
TEST_F(SpatialWorld, ASpatializerTakesPanningAndTheReverbSendFromTheChannel)
{
    gSpatializer = AudioEffectDefinition{};
    gSpatializer.structSize = kAudioEffectDefinitionSize;
    gSpatializer.paramStructSize = kAudioEffectParameterDefinitionSize;
    gSpatializer.flags = kAudioEffectFlagSpatializer;
    std::strncpy(gSpatializer.name, "Test Spatializer", sizeof(gSpatializer.name) - 1);
    ClearNativePlugins();
    NativePlugin plugin;
    plugin.audioEffectDefinitions = &SpatializerPlugin;
    RegisterNativePlugin(plugin);
    int32_t count = 0;
    audio->GetAudioEffectDefinitions(&count);
    ASSERT_EQ(count, 1);
    audio->SetSpatializerPlugin("Test Spatializer");

    AudioSource* plain = Source(0.75f, 0.0f, 0.5f);
    AudioSource* spatial = Source(0.75f, 0.0f, 0.5f);
    spatial->SetSpatialize(true);
    AudioClip* clip = NewClip("spatial.wav");
    for (AudioSource* source : {plain, spatial})
    {
        source->SetAudioClip(clip);
        source->Play(0.0);
    }
    ASSERT_NE(spatial->GetSpatializerDSP(), nullptr);
    ASSERT_NE(spatial->GetSpatializerData(), nullptr);

    for (AudioSource* source : {plain, spatial})
    {
        gPanCalls.clear();
        // Recording covers just this one call, so pan calls made earlier by Play do not end up in
        // the list. The recorder is removed straight after.
        sound::SetChannelCallRecorder(&RecordPanCalls);
        SoundChannel channel = source->GetMainChannel();
        source->ApplyCachedParameters(channel);
        sound::SetChannelCallRecorder(nullptr);
        sound::ReverbChannelProperties props{};
        channel->getReverbProperties(&props);
        if (source == plain)
        {
            EXPECT_EQ(gPanCalls, (std::vector<std::string>{"set3DPanLevel 0.750000", "setPan 0.000000"}));
            EXPECT_EQ(props.Room, source->GetCache().reverbRoomLevel);
        }
        else
        {
            // The channel gets pan level 0 and the lowest reverb send, since the plug-in does both
            // jobs. The real values, 0.75 and 0.5, travel in the spatializer data; leaving them on
            // the channel too would apply them twice.
            EXPECT_EQ(gPanCalls, (std::vector<std::string>{"set3DPanLevel 0.000000", "setPan 0.000000"}));
            EXPECT_EQ(props.Room, -10000);
            EXPECT_FLOAT_EQ(spatial->GetSpatializerData()->reverbZoneMix.load(), 0.5f);
            EXPECT_FLOAT_EQ(spatial->GetSpatializerData()->spatialBlend.load(), 0.75f);
            EXPECT_EQ(channel->m_DistanceAttenuation.load(), 1.0f);
            EXPECT_EQ(channel->m_ChannelFlags & 2u, 2u);
        }
    }
    // Switching the flag off removes the unit at once, while the source is playing.
    spatial->SetSpatialize(false);
    EXPECT_EQ(spatial->GetSpatializerDSP(), nullptr);

    // A spatializer that refuses to start, and one named in the settings that is no longer
    // registered: the source warns and plays on without one.
    gSpatializer.create = [](AudioEffectInstance*) -> int32_t { return 1; };
    // The definitions are queried once with no plug-in registered and again after registering, so
    // the manager passes through the empty state before it meets the definition with the failing
    // create.
    ClearNativePlugins();
    audio->GetAudioEffectDefinitions(&count);
    RegisterNativePlugin(plugin);
    audio->GetAudioEffectDefinitions(&count);
    ASSERT_EQ(count, 1);
    {
        LogCapture log;
        spatial->SetSpatialize(true);
        EXPECT_EQ(spatial->GetSpatializerDSP(), nullptr);
        EXPECT_TRUE(log.Contains("Audio source failed to initialize audio spatializer. Please check that the project "
                                 "audio settings and make sure that the selected spatializer is compatible with the "
                                 "target."));
    }
    // Switched off again so that the next SetSpatialize(true) is a real change and makes a new
    // attempt.
    spatial->SetSpatialize(false);
    ClearNativePlugins();
    audio->GetAudioEffectDefinitions(&count);
    ASSERT_EQ(count, 0);
    ASSERT_TRUE(audio->HasSpatializerPlugin()) << "the settings still name it";
    {
        LogCapture log;
        spatial->SetSpatialize(true);
        EXPECT_EQ(spatial->GetSpatializerDSP(), nullptr);
        // A missing plug-in has its own message, different from the one above for a plug-in that
        // was found but failed to start.
        EXPECT_TRUE(log.Contains("Audio source failed to initialize audio spatializer. An audio spatializer is "
                                 "specified in the audio project settings, but the associated plugin was not found or "
                                 "initialized properly. Please make sure that the selected spatializer is compatible "
                                 "with the target."));
    }
    EXPECT_TRUE(spatial->GetMainChannel().IsValid()) << "still playing without a spatializer";
}

TEST_F(SpatialWorld, ASpatializerTakesTheDistanceGainAsVolumeOrAsItsInputMix)
{
    // The spatializer's input bit 8: the plug-in applies the attenuation itself.
    constexpr uint64_t kMixesItsOwnInput = 8;
    // The last two fields are the expected cached volume and the expected mix on the spatializer's
    // input. Their product is 0.625 when the engine applies the distance gain, in one place or the
    // other, and 1 when the plug-in does it itself. Placing the spatializer after the effects
    // moves the gain to the input mix, unless effects are bypassed, in which case it goes back to
    // the volume.
    struct Case
    {
        uint64_t flags;
        bool postEffects;
        bool bypassEffects;
        float volume;
        float mix;
    };
    // Half 3D at a roll-off of 1/4: the gain is 0.625.
    const Case cases[] = {
        {kAudioEffectFlagSpatializer, false, false, 0.625f, 1.0f},
        {kAudioEffectFlagSpatializer, true, false, 1.0f, 0.625f},
        {kAudioEffectFlagSpatializer, true, true, 0.625f, 1.0f},
        {kAudioEffectFlagSpatializer | kMixesItsOwnInput, true, false, 1.0f, 1.0f},
        {kAudioEffectFlagSpatializer | kMixesItsOwnInput, false, false, 1.0f, 1.0f},
    };
    NewListener();
    AudioClip* clip = NewClip("gain.wav");
    for (const Case& c : cases)
    {
        gSpatializer = AudioEffectDefinition{};
        gSpatializer.structSize = kAudioEffectDefinitionSize;
        gSpatializer.paramStructSize = kAudioEffectParameterDefinitionSize;
        gSpatializer.flags = c.flags;
        std::strncpy(gSpatializer.name, "Test Spatializer", sizeof(gSpatializer.name) - 1);
        int32_t count = 0;
        // The old registration is dropped and the empty list queried before the rewritten
        // definition is registered, because the flags change from case to case.
        ClearNativePlugins();
        audio->GetAudioEffectDefinitions(&count);
        NativePlugin plugin;
        plugin.audioEffectDefinitions = &SpatializerPlugin;
        RegisterNativePlugin(plugin);
        audio->GetAudioEffectDefinitions(&count);
        ASSERT_EQ(count, 1);
        audio->SetSpatializerPlugin("Test Spatializer");

        AudioSource* source = Source(0.5f);
        source->SetSpatializePostEffects(c.postEffects);
        source->SetBypassEffects(c.bypassEffects);
        source->SetSpatialize(true);
        source->SetAudioClip(clip);
        Move(*source, Vector3f(0.0f, 0.0f, 4.0f));
        source->Play(0.0);
        AudioFrame();
        AudioFrame();
        ASSERT_NE(source->GetSpatializerDSP(), nullptr) << c.flags;
        EXPECT_FLOAT_EQ(source->GetCache().distanceAttenuation, 0.25f);
        EXPECT_FLOAT_EQ(source->GetCache().volume, c.volume) << c.flags << " " << c.postEffects << " " << c.bypassEffects;
        sound::DSPConnection* connection = nullptr;
        // Only the connection is wanted, so the unit pointer is passed as null. The mix belongs to
        // the connection, not to the unit.
        ASSERT_EQ(source->GetSpatializerDSP()->getInput(0, nullptr, &connection), sound::kOK);
        ASSERT_NE(connection, nullptr);
        float mix = 0.0f;
        ASSERT_EQ(connection->getMix(&mix), sound::kOK);
        EXPECT_FLOAT_EQ(mix, c.mix) << c.flags << " " << c.postEffects << " " << c.bypassEffects;
        // Takes the unit down before the next round overwrites the definition it was built from.
        source->Stop(true);
        source->SetSpatialize(false);
    }
    ClearNativePlugins();
    int32_t count = 0;
    audio->GetAudioEffectDefinitions(&count);
}

// The callback answers with the volume already stored for the channel and ignores the distance it
// is given.
TEST_F(SpatialWorld, TheRolloffCallbackAnswersTheChannelsDistanceVolume)
{
    NewListener();
    AudioSource* source = Source(1.0f);
    source->SetAudioClip(NewClip("far.wav"));
    Move(*source, Vector3f(0.0f, 0.0f, 4.0f));
    source->Play(0.0);
    AudioFrame();
    SoundChannel channel = source->GetMainChannel();
    ASSERT_TRUE(channel.IsValid());
    // 123 is deliberately far from the real distance of 4. Working from the argument would give
    // about 0.008 instead of 0.25. A null channel gets full volume.
    EXPECT_FLOAT_EQ(AudioSource::RolloffCallback(channel->GetFMODChannel(), 123.0f), 0.25f);
    EXPECT_EQ(AudioSource::RolloffCallback(nullptr, 1.0f), 1.0f);
}
