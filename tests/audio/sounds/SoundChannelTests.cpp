// Channel instances over a recording kit: parameters buffered before the kit channel exists
// and applied in one fixed order at attachment, direct calls with their clamps, the queries
// without a channel, the derived volume and frequency, and the two ways an instance ends.
#include <cmath>
#include <cstring>
#include <sstream>

#include "audio/sounds/SoundTestSupport.h"
#include "sound/Channel.h"
#include "support/LogCapture.h"

using namespace soundtest;

namespace
{
// A global because the recorder is a plain function that gets no pointer to the fixture. What one
// test leaves here stays until someone clears it, so the fixture and the tests clear it before
// each stretch they compare.
std::vector<std::string> gKitCalls;

// Turns one kit call into one line: the name, a space before the first value, commas between the
// rest, so setPosition with 100 and unit 2 becomes "setPosition 100,2". Values print with the
// stream's default six significant digits: 44100 stays whole, while a million would read 1e+06 and
// need that spelling in an expected list.
void RecordKitCall(sound::Channel*, const char* call, const float* values, int count)
{
    std::ostringstream text;
    text << call;
    for (int i = 0; i < count; ++i)
        text << (i == 0 ? " " : ",") << values[i];
    gKitCalls.push_back(text.str());
}

// Holds one second of mono sound at 44100 Hz, looping and 3D, with the recorder installed around
// each test. Instances made with SoundChannel::Create have no kit channel until Attach gives them
// one; handle.CreateChannel returns instances that already have theirs.
struct ChannelFixture : RunningSounds
{
    ChannelFixture()
    {
        std::vector<float> samples(44100, 0.25f);
        sound::CreateSoundExInfo info{};
        info.cbsize = sizeof(info);
        // The length counts bytes, not samples: 44100 floats give 176400.
        info.length = uint32_t(samples.size() * sizeof(float));
        info.numchannels = 1;
        info.defaultfrequency = 44100;
        info.format = sound::kFormatPCMFloat;
        EXPECT_EQ(sounds->CreateSoundInternal(reinterpret_cast<const char*>(samples.data()),
                                              sound::kOpenMemory | sound::kOpenRaw | sound::kCreateSample |
                                                  sound::kMode3D | sound::kLoopNormal,
                                              &info, handle, 0, nullptr),
                  sound::kOK);
        // The recorder goes in only after the sound exists, and on an empty list, so no call made
        // during set-up shows up in a test's expectations.
        gKitCalls.clear();
        sound::SetChannelCallRecorder(&RecordKitCall);
    }
    // The recorder is one setting for the whole kit and outlives the fixture, so it must be
    // removed. This body runs before the base destructor, which leaves the shutdown calls
    // unrecorded.
    ~ChannelFixture() override { sound::SetChannelCallRecorder(nullptr); }
    // A kit channel for an instance made without one, attached the way the manager does.
    void Attach(SoundChannel& channel)
    {
        sound::Channel* fmodChannel = nullptr;
        // Recording is off while the kit channel is made, and the list is cleared afterwards, so
        // it then holds just what SetFMODChannel sends.
        sound::SetChannelCallRecorder(nullptr);
        // The kit channel starts paused. The instance's own pause state comes last in the
        // attachment order, so nothing is heard before the buffered parameters are in place.
        ASSERT_EQ(audio->GetFMODSystem()->playSound(sound::kChannelFree, handle->GetSound(), true, &fmodChannel),
                  sound::kOK);
        sound::SetChannelCallRecorder(&RecordKitCall);
        gKitCalls.clear();
        channel->SetFMODChannel(fmodChannel);
    }
    SoundHandle handle;
};
} // namespace

TEST_F(ChannelFixture, BufferedParametersApplyInOneOrderAtAttachmentAndUnsetOnesAreNotSent)
{
    // The second argument is the starting pause state: true here ends in "setPaused 1" at
    // attachment, while an instance created with false sends "setPaused 0".
    SoundChannel channel = SoundChannel::Create(handle, true);
    ASSERT_TRUE(channel.IsValid());
    const sound::Vector position{1.0f, 2.0f, 3.0f};
    sound::ReverbChannelProperties reverb{-100, -200, 0, nullptr};
    // Set in another order than they apply; none reaches the kit yet.
    EXPECT_EQ(channel->set3DPanLevel(1.5f), sound::kOK);
    EXPECT_EQ(channel->setPan(-0.5f), sound::kOK);
    EXPECT_EQ(channel->set3DAttributes(&position, nullptr), sound::kOK);
    EXPECT_EQ(channel->setDelay(sound::kDelayDSPClockStart, 0, 96000), sound::kOK);
    // This type of delay is accepted into the buffer like the other one, but the expected list
    // below has no call for it.
    EXPECT_EQ(channel->setDelay(sound::kDelayEndMS, 0, 500), sound::kOK);
    EXPECT_EQ(channel->setReverbProperties(&reverb), sound::kOK);
    EXPECT_EQ(channel->setPriority(7), sound::kOK);
    EXPECT_EQ(channel->SetPositionPCM(100), sound::kOK);
    EXPECT_EQ(channel->SetLoop(false), sound::kOK);
    EXPECT_EQ(channel->setMute(true), sound::kOK);
    EXPECT_EQ(channel->set3DMinMaxDistance(2.0f, 50.0f), sound::kOK);
    EXPECT_EQ(channel->set3DSpread(90.0f), sound::kOK);
    EXPECT_TRUE(gKitCalls.empty());
    // Both start at 1, so reading back 0 for the high word shows that the query wrote it. The
    // answer comes from the buffer, as there is no kit channel to ask.
    unsigned int high = 1, low = 1;
    EXPECT_EQ(channel->getDelay(sound::kDelayDSPClockStart, &high, &low), sound::kOK);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 96000u);
    // An instance without a kit channel reports itself virtual and not playing. The flag holds the
    // opposite value before each query, so a query that wrote nothing would fail.
    bool flag = false;
    EXPECT_EQ(channel->isVirtual(&flag), sound::kOK);
    EXPECT_TRUE(flag);
    EXPECT_EQ(channel->isPlaying(&flag), sound::kOK);
    EXPECT_FALSE(flag);

    LogCapture capture;
    Attach(channel);
    // The buffer keeps the caller's values: 1.5 reaches the kit (which refuses it, logged).
    const std::vector<std::string> expected = {
        "setCallback 1",
        "setMute 1",
        "setMode 1",
        "setPosition 100,2",
        "setPriority 7",
        "setReverbProperties -200",
        "setDelay 1,0,96000",
        "setPan -0.5",
        "set3DAttributes 1,2,3,0,0,0",
        "set3DMinMaxDistance 2,50",
        "set3DPanLevel 1.5",
        "set3DSpread 90",
        "setVolume 1",
        "setFrequency 44100",
        "setPaused 1",
    };
    // Compares the whole list, so order, values and absent calls are all checked. The callback
    // goes first, the buffered parameters follow in the layer's order rather than the order they
    // were set above, and volume, frequency and pause state close the list although the test never
    // set them.
    EXPECT_EQ(gKitCalls, expected);
    EXPECT_TRUE(capture.Contains("channel->set3DPanLevel(panlevel)"));
    // The delay of type 0 is never applied and stays marked.
    EXPECT_NE(channel->GetParameterBuffer().dirty & (SoundChannelInstance::kDirtyDelayHigh |
                                                     SoundChannelInstance::kDirtyDelayLow),
              0u);

    // Attached: calls go straight through, with their clamps.
    gKitCalls.clear();
    EXPECT_EQ(channel->set3DPanLevel(1.5f), sound::kOK);
    EXPECT_EQ(channel->set3DMinMaxDistance(-3.0f, -5.0f), sound::kOK);
    EXPECT_EQ(channel->set3DSpread(400.0f), sound::kOK);
    EXPECT_EQ(gKitCalls, (std::vector<std::string>{"set3DPanLevel 1", "set3DMinMaxDistance 0,0", "set3DSpread 360"}));
    // The clamp changes what is sent to the kit, not what is stored: the kit got 1 and the buffer
    // still says 1.5.
    EXPECT_EQ(channel->GetParameterBuffer().panlevel, 1.5f);
    EXPECT_EQ(channel->isVirtual(&flag), sound::kOK);
    EXPECT_EQ(channel->isPlaying(&flag), sound::kOK);
    // The channel was attached paused and still counts as playing.
    EXPECT_TRUE(flag);
}

TEST_F(ChannelFixture, VelocityAloneIsNotAppliedAndPositionAloneGoesWithZeroVelocity)
{
    const sound::Vector velocity{5.0f, 0.0f, 0.0f};
    const sound::Vector position{0.0f, 4.0f, 0.0f};
    struct Case
    {
        const sound::Vector* pos;
        const sound::Vector* vel;
        std::vector<std::string> calls;
    };
    // These calls follow in both cases, whatever was buffered.
    const std::vector<std::string> tail = {"setVolume 1", "setFrequency 44100", "setPaused 0"};
    // With only a velocity set, no set3DAttributes call is made at all. With only a position, the
    // call carries it and fills the velocity with zeros: 0,4,0 then 0,0,0.
    for (const Case& c : {Case{nullptr, &velocity, {}}, Case{&position, nullptr, {"set3DAttributes 0,4,0,0,0,0"}}})
    {
        SoundChannel channel = SoundChannel::Create(handle, false);
        channel->set3DAttributes(c.pos, c.vel);
        Attach(channel);
        std::vector<std::string> expected = {"setCallback 1"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(gKitCalls, expected);
        channel->Stop();
    }
}

TEST_F(ChannelFixture, VolumeAndFrequencyDeriveFromTheSourcesFactors)
{
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    SoundChannelInstance& instance = *channel.Get();
    EXPECT_EQ(instance.m_BaseFrequency, 44100.0f);
    struct Case
    {
        float volume, oneShot;
        uint32_t flags;
        float pitch, doppler;
        std::string volumeCall, frequencyCall;
    };
    // The one-shot volume counts only when the flag is set: 0.5 alone gives 0.5, and 0.5 * 0.5
    // gives 0.25. Frequency is base times pitch times Doppler pitch: 44100 * 2 * 1 = 88200, and
    // 44100 * 1 * 0.5 = 22050.
    for (const Case& c : {Case{0.5f, 0.5f, 0, 2.0f, 1.0f, "setVolume 0.5", "setFrequency 88200"},
                          Case{0.5f, 0.5f, 1, 1.0f, 0.5f, "setVolume 0.25", "setFrequency 22050"}})
    {
        // The fields are written directly, so nothing reaches the kit until the two update calls
        // below, and each of those sends exactly one call.
        instance.m_Volume = c.volume;
        instance.m_OneShotVolume = c.oneShot;
        instance.m_ChannelFlags = c.flags;
        instance.m_Pitch = c.pitch;
        instance.m_DopplerPitch = c.doppler;
        gKitCalls.clear();
        instance.UpdateVolume();
        instance.UpdatePitch();
        EXPECT_EQ(gKitCalls, (std::vector<std::string>{c.volumeCall, c.frequencyCall}));
    }
    // Either pause flag is enough: the extra one keeps the kit channel paused although the
    // instance's own flag is off.
    instance.m_PausedExtra = true;
    instance.m_Paused = false;
    gKitCalls.clear();
    instance.UpdatePauseState();
    EXPECT_EQ(gKitCalls, (std::vector<std::string>{"setPaused 1"}));
}

TEST_F(ChannelFixture, StoppingEndsTheInstanceAtOnceOrThroughTheEndCallbackBeforeStopReturns)
{
    SoundChannel unattached = SoundChannel::Create(handle, true);
    ASSERT_TRUE(unattached.IsValid());
    const size_t channels = sounds->GetAllChannels().size_slow();
    // Without a kit channel there is no end callback to wait for, so Stop removes the instance
    // from the manager's list itself and the handle turns invalid.
    unattached->Stop();
    EXPECT_FALSE(unattached.IsValid());
    EXPECT_EQ(sounds->GetAllChannels().size_slow(), channels - 1);

    SoundChannel playing = handle.CreateChannel(false);
    ASSERT_TRUE(playing.IsValid());
    sound::Channel* fmodChannel = playing->GetFMODChannel();
    ASSERT_NE(fmodChannel, nullptr);
    EXPECT_EQ(handle.GetInstance()->GetChannels().size_slow(), 1u);
    // Here the end callback, run while the kit stops the channel, finishes the instance. After
    // this line the instance is gone and must be reached only through the handle's validity check.
    playing->Stop();
    EXPECT_FALSE(playing.IsValid());
    EXPECT_TRUE(handle.GetInstance()->GetChannels().empty());

    // The end callback ignores user data of another kind.
    SoundChannel other = handle.CreateChannel(false);
    sound::Channel* otherChannel = other->GetFMODChannel();
    SoundUserDataGeneric foreign;
    // The object pointer is the right instance and only the tag is wrong, so the instance
    // surviving the callback shows that the tag decides.
    foreign.tag = SoundInstanceUserDataTag();
    foreign.object = other.Get();
    sound::SetChannelCallRecorder(nullptr);
    ASSERT_EQ(otherChannel->setUserData(&foreign), sound::kOK);
    EXPECT_EQ(SoundChannelInstance::FMODChannelCallback(otherChannel, sound::kChannelCallbackEnd, nullptr, nullptr),
              sound::kOK);
    EXPECT_TRUE(other.IsValid());
    // The user data is a local of this test, so the kit must not keep its address. Clearing it
    // also sets up the next step, a stop whose end callback finds no instance.
    EXPECT_EQ(otherChannel->setUserData(nullptr), sound::kOK);
    other->Stop();  // no user data: the instance is left alone by the kit's end ...
    ASSERT_TRUE(other.IsValid());
    other->SetFMODChannel(nullptr);
    other->Stop();  // ... and ends at once without a channel
    EXPECT_FALSE(other.IsValid());
}

namespace
{
// A streamed sound whose source cannot move yet: its set-position callback answers "not
// ready" while gSourceNotReady holds.
bool gSourceNotReady = false;
std::vector<unsigned int> gSourcePositions;

sound::Result ReadSilence(sound::Sound*, void* data, unsigned int length)
{
    std::memset(data, 0, length);
    return sound::kOK;
}

// Notes the position before answering, so refused attempts are counted as well as accepted ones.
sound::Result MoveSource(sound::Sound*, int, unsigned int position, sound::TimeUnit)
{
    gSourcePositions.push_back(position);
    return gSourceNotReady ? sound::kErrNotReady : sound::kOK;
}
} // namespace

// A position the stream refuses as not ready is kept and tried again each frame, silently,
// until it takes.
TEST_F(ChannelFixture, APositionRefusedAsNotReadyTakesEffectInALaterFrameWithoutALog)
{
    sound::SetChannelCallRecorder(nullptr);
    sound::CreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    // Bytes again: 44100 samples of 4 bytes, one second of mono float.
    info.length = 44100u * 4u;
    info.numchannels = 1;
    info.defaultfrequency = 44100;
    info.format = sound::kFormatPCMFloat;
    info.pcmreadcallback = &ReadSilence;
    info.pcmsetposcallback = &MoveSource;
    SoundHandle streamed;
    ASSERT_EQ(sounds->CreateSoundInternal("not ready", sound::kOpenUser | sound::kCreateStream | sound::kMode2D | sound::kLoopOff,
                                          &info, streamed, 0, nullptr),
              sound::kOK);
    SoundChannel channel = streamed.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    ASSERT_NE(channel->GetFMODChannel(), nullptr);

    LogCapture capture;
    // Starting the stream may already have moved the source, so the count starts here.
    gSourcePositions.clear();
    gSourceNotReady = true;
    // The caller gets success even though the source refuses: the position is kept for later
    // frames.
    EXPECT_EQ(channel->SetPositionPCM(22050), sound::kOK);
    Frame();
    Frame();
    ASSERT_GE(gSourcePositions.size(), 3u);  // the call and one try per frame
    EXPECT_EQ(gSourcePositions.back(), 22050u);

    gSourceNotReady = false;
    Frame();
    // This count includes the try that was accepted, so one more frame must leave it unchanged.
    const size_t tries = gSourcePositions.size();
    EXPECT_EQ(gSourcePositions.back(), 22050u);
    Frame();
    EXPECT_EQ(gSourcePositions.size(), tries);  // taken: no more tries
    EXPECT_EQ(capture.Text(), "");
    channel->Stop();
}

// A kit channel that has ended refuses every call: each buffered parameter's failure is logged
// once, naming the channel layer's source and the call as the layer spells it.
TEST_F(ChannelFixture, RefusedBufferedCallsLogTheirCallTexts)
{
    SoundChannel channel = SoundChannel::Create(handle, true);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_EQ(channel->SetPositionPCM(100), sound::kOK);
    EXPECT_EQ(channel->setDelay(sound::kDelayDSPClockStart, 0, 10), sound::kOK);
    EXPECT_EQ(channel->setDelay(sound::kDelayDSPClockEnd, 0, 20), sound::kOK);
    EXPECT_EQ(channel->setDelay(sound::kDelayDSPClockPause, 0, 30), sound::kOK);
    sound::Channel* ended = nullptr;
    ASSERT_EQ(audio->GetFMODSystem()->playSound(sound::kChannelFree, handle->GetSound(), true, &ended), sound::kOK);
    // Stopping the kit channel before the instance receives it leaves a pointer whose calls all
    // fail.
    ASSERT_EQ(ended->stop(), sound::kOK);

    LogCapture capture;
    // Attachment sends the four buffered calls, and the Stop after it adds the fifth expected
    // text.
    channel->SetFMODChannel(ended);
    channel->Stop();
    const char* texts[] = {
        "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])",
        "m_FMODChannel->stop()",
    };
    const std::vector<std::string> lines = capture.Lines();
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        // The text is matched with what surrounds it, from the closing bracket of the source
        // location to the bracket that opens the error, so a call that merely contains the text
        // does not count.
        const std::string tail = std::string(") : Error executing ") + text + " (";
        size_t found = 0;
        for (const std::string& line : lines)
            if (line.find(tail) != std::string::npos)
            {
                ++found;
                // rfind with position 0 can match only at the start, which makes this a
                // starts-with test.
                EXPECT_EQ(line.rfind("Modules/Audio/Public/sound/SoundChannel(", 0), 0u) << line;
            }
        EXPECT_EQ(found, 1u);
    }
    // The ended channel sends no end notice: detached, the stop frees the record itself.
    channel->SetFMODChannel(nullptr);
    channel->Stop();
}
