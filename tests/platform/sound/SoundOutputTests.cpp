// The outputs: the WAV writer against MixBlocks, SDL2's devices, and the mixer thread
// running while the calling thread plays, stops and changes values.
#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/SoundTestSupport.h"
#include "sound/Result.h"
#include "sound/System.h"

using namespace soundtest;

namespace
{
// The empty SetUp replaces the base fixture's, because each test here chooses its own output,
// format and thread mode. A test that releases the system itself sets m_System to null so that the
// old pointer isn't used again.
class SoundOutputTest : public KitFixture
{
protected:
    void SetUp() override {}
};

// Both are written on the mixer thread and read on the test's thread, hence atomics. The flag is
// only ever set, so a single call from the wrong place is enough to fail the check.
std::atomic<int> g_ReadCalls{0};
std::atomic<bool> g_ReadOffMixer{false};
// Passes its input through unchanged and checks two things on the way: that it runs on the thread
// named "Sound mixer", and that the user data can be reached through state->instance. Any unit
// using it needs &g_ReadCalls as its user data, or it reports a failure.
sound::Result ThreadCheckingRead(sound::DSPState* state, float* in, float* out, unsigned int length, int channels, int)
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    if (std::string(name) != "Sound mixer")
        g_ReadOffMixer = true;
    void* data = nullptr;
    state->instance->getUserData(&data);
    if (data != &g_ReadCalls)
        g_ReadOffMixer = true;
    std::copy(in, in + length * unsigned(channels), out);
    ++g_ReadCalls;
    return sound::kOK;
}

// Sets a variable for the length of a scope. The destructor also runs when an ASSERT leaves the
// test early, so the value can't leak into later tests. It keeps only the pointer to the name,
// which must outlive the object, as a literal does.
struct EnvironmentValue
{
    EnvironmentValue(const char* name, const char* value) : m_Name(name) { setenv(name, value, 1); }
    ~EnvironmentValue() { unsetenv(m_Name); }
    const char* m_Name;
};
} // namespace

// The same blocks go to the caller's buffer and into the file, and the file is then read back with
// libsndfile, which makes it an independent check of header and samples.
TEST_F(SoundOutputTest, TheWavFileHoldsWhatMixBlocksMixed)
{
    for (sound::SoundFormat format : {sound::kFormatPCMFloat, sound::kFormatPCM16})
    {
        // mkstemp writes the final name over the X characters, so this has to be a writable array,
        // filled afresh in each round.
        char path[] = "/tmp/tolva-sound-out-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ::close(fd);
        Start(sound::kOutputWavWriter, format, path);
        Play(FloatSound(Sine(1000.0, 2.0, 0.8), 1));
        // Rounds up to whole blocks, since MixBlocks can't mix part of one. The file's frame count
        // is later compared with blocks * kBlock and not with the two seconds asked for.
        const int blocks = (2 * kRate + kBlock - 1) / kBlock;
        std::vector<float> mixed(size_t(blocks) * kBlock * 2);
        ASSERT_EQ(m_System->MixBlocks(blocks, mixed.data()), sound::kOK);
        // This has to come before the file is opened for reading, because the header is not
        // complete until the writer closes it.
        ASSERT_EQ(m_System->release(), sound::kOK);  // closing writes the header's sizes
        m_System = nullptr;

        SF_INFO info{};
        SNDFILE* file = sf_open(path, SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, format == sound::kFormatPCMFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.samplerate, kRate);
        ASSERT_EQ(info.frames, sf_count_t(blocks) * kBlock);
        std::vector<float> written(mixed.size());
        ASSERT_EQ(sf_readf_float(file, written.data(), info.frames), info.frames);
        sf_close(file);
        std::remove(path);
        // Float samples must come back bit for bit. With 16 bits a sample may be off by one step,
        // 1/32768.
        float tolerance = format == sound::kFormatPCMFloat ? 0.0f : 1.0f / 32768.0f;
        for (size_t i = 0; i < mixed.size(); ++i)
            ASSERT_NEAR(written[i], mixed[i], tolerance) << i;
        // Two silent mixes would match as well; this makes sure that the tone of level 0.8 was
        // really there.
        EXPECT_GT(Peak(mixed, 0), 0.79f);
    }
}

TEST_F(SoundOutputTest, SdlOutputOpensTheDummyDriverAndNoDeviceGivesNoDrivers)
{
    {
        // Set before the system is created, so that SDL finds it when the drivers are counted. The
        // dummy driver needs no sound hardware.
        EnvironmentValue driver("SDL_AUDIODRIVER", "dummy");
        ASSERT_EQ(sound::System_Create(&m_System), sound::kOK);
        ASSERT_EQ(m_System->setOutput(sound::kOutputSDL), sound::kOK);
        int drivers = -1;
        ASSERT_EQ(m_System->getNumDrivers(&drivers), sound::kOK);
        EXPECT_EQ(drivers, 1);
        char name[256] = {};
        sound::Guid guid{};
        ASSERT_EQ(m_System->getDriverInfo(0, name, sizeof(name), &guid), sound::kOK);
        EXPECT_STRNE(name, "");
        // The id is derived from the driver's name alone, so the same name gives the same id again
        // and a stored one can be recognised later.
        sound::Guid again = sound::GuidFromName(name);
        EXPECT_EQ(std::memcmp(&guid, &again, sizeof(guid)), 0);
        ASSERT_EQ(m_System->init(32, 0, nullptr), sound::kOK);
        unsigned int low = 0;
        // Waits up to a second for the clock to leave 0. It moves only when blocks are mixed, and
        // nobody calls MixBlocks here.
        for (int i = 0; i < 200 && low == 0; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            m_System->getDSPClock(nullptr, &low);
        }
        EXPECT_GT(low, 0u);  // the mixer feeds the device
        ASSERT_EQ(m_System->release(), sound::kOK);
        m_System = nullptr;
    }
    {
        EnvironmentValue driver("SDL_AUDIODRIVER", "no-such-driver");
        ASSERT_EQ(sound::System_Create(&m_System), sound::kOK);
        ASSERT_EQ(m_System->setOutput(sound::kOutputSDL), sound::kOK);
        int drivers = -1;
        ASSERT_EQ(m_System->getNumDrivers(&drivers), sound::kOK);
        EXPECT_EQ(drivers, 0);
        EXPECT_EQ(m_System->init(32, 0, nullptr), sound::kErrOutputInit);
        // The no-sound output still runs.
        ASSERT_EQ(m_System->setOutput(sound::kOutputNoSound), sound::kOK);
        EXPECT_EQ(m_System->init(32, 0, nullptr), sound::kOK);
    }
}

// A stress run: for 600 ms the test's thread starts, changes and stops channels while the mixer
// thread reads the same graph, and the callback checks where it is called from.
TEST_F(SoundOutputTest, ReadCallbacksRunOnTheMixerThreadWhilePlayStopAndValuesChange)
{
    Start(sound::kOutputNoSound, sound::kFormatPCM16, nullptr, false);
    // Mixing by hand is refused while the system's own thread does it, as two mixers would both
    // advance the clock and the channels.
    EXPECT_EQ(m_System->MixBlocks(1, nullptr), sound::kErrInvalidParam);  // the thread mixes
    sound::ChannelGroup* group = nullptr;
    ASSERT_EQ(m_System->createChannelGroup("watched", &group), sound::kOK);
    sound::DSPDescription description{};
    std::snprintf(description.name, sizeof(description.name), "watch");
    description.read = ThreadCheckingRead;
    description.userdata = &g_ReadCalls;
    sound::DSP* unit = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &unit), sound::kOK);
    ASSERT_EQ(group->addDSP(unit, nullptr), sound::kOK);
    std::vector<float> tone = Sine(500.0, 0.2, 0.5);
    std::string ogg = Encode(Sine(300.0, 0.3, 0.5), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    // One clip that ends, one that loops and one that streams from compressed data, so the three
    // kinds are started in turn.
    std::vector<sound::Sound*> clips = {FloatSound(tone, 1), FloatSound(tone, 1, sound::kLoopNormal),
                                        MemorySound(ogg, sound::kCreateStream | sound::kLoopNormal)};
    auto start = std::chrono::steady_clock::now();
    std::vector<sound::Channel*> channels;
    int round = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(600))
    {
        sound::Channel* channel = nullptr;
        if (m_System->playSound(sound::kChannelFree, clips[round % 3], true, &channel) == sound::kOK)
        {
            // Only rounds with the first clip go through the watched group; a null group is passed
            // for the others.
            channel->setChannelGroup(round % 3 == 0 ? group : nullptr);
            channel->setVolume(0.3f + 0.01f * float(round % 10));
            channel->setPan(round % 2 == 0 ? -0.5f : 0.5f);
            channel->setFrequency(float(kRate) * (1.0f + 0.1f * float(round % 4)));
            if (round % 9 == 0)
                channel->setPosition(100, sound::kTimeUnitPCM);
            channel->setPaused(false);
            channels.push_back(channel);
        }
        group->setVolume(round % 2 == 0 ? 0.5f : 1.0f);
        group->setMute(round % 7 == 0);
        unit->setBypass(round % 5 == 0);
        if (channels.size() > 12)
        {
            // Keeps at most twelve handles. The oldest may have ended by itself already, so the
            // result of stop is not checked.
            channels.front()->stop();
            channels.erase(channels.begin());
        }
        m_System->update();
        ++round;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    unsigned int low = 0;
    m_System->getDSPClock(nullptr, &low);
    // A quarter of a second of frames after at least 600 ms of running leaves room for a slow
    // machine but still catches a stalled mixer.
    EXPECT_GT(low, unsigned(kRate) / 4);  // about real time
    EXPECT_GT(g_ReadCalls.load(), 5);
    EXPECT_FALSE(g_ReadOffMixer.load());
    EXPECT_EQ(unit->release(), sound::kOK);
}

TEST_F(SoundOutputTest, ARunningSystemSwitchesDriversAndKeepsMixingWhenTheNewOneFails)
{
    // The mixer thread keeps pulling blocks across a switch to the same output's driver.
    Start(sound::kOutputNoSound, sound::kFormatPCMFloat, nullptr, false);
    // The counter is shared with the test above and may hold its calls.
    g_ReadCalls = 0;
    sound::DSPDescription description{};
    std::strncpy(description.name, "counter", sizeof(description.name) - 1);
    description.read = &ThreadCheckingRead;
    description.userdata = &g_ReadCalls;
    sound::DSP* unit = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &unit), sound::kOK);
    sound::ChannelGroup* master = nullptr;
    ASSERT_EQ(m_System->getMasterChannelGroup(&master), sound::kOK);
    ASSERT_EQ(master->addDSP(unit, nullptr), sound::kOK);
    EXPECT_EQ(m_System->setDriver(0), sound::kOK);
    EXPECT_EQ(m_System->setDriver(1), sound::kErrInvalidParam);
    // Taken after the switch, so the three further calls waited for below can only come from
    // blocks mixed with the driver reopened.
    const int before = g_ReadCalls.load();
    for (int i = 0; i < 2000 && g_ReadCalls.load() < before + 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(g_ReadCalls.load(), before + 3);
    EXPECT_FALSE(g_ReadOffMixer.load());
    ASSERT_EQ(m_System->release(), sound::kOK);
    m_System = nullptr;

    // A WAV file whose folder has gone cannot be opened again: 60, and the mix still goes on.
    char folder[] = "/tmp/tolva-sound-switch-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/out.wav";
    Start(sound::kOutputWavWriter, sound::kFormatPCMFloat, path.c_str());
    // The file goes first because rmdir only removes an empty folder. Reopening the output at this
    // path then has to fail.
    std::remove(path.c_str());
    ASSERT_EQ(rmdir(folder), 0);
    EXPECT_EQ(m_System->setDriver(0), sound::kErrOutputInit);
    int driver = -1;
    EXPECT_EQ(m_System->getDriver(&driver), sound::kOK);
    EXPECT_EQ(driver, 0);
    // Start was called here without the last argument, so the test mixes by itself, and these
    // blocks show that the failed switch left the system able to run.
    EXPECT_EQ(m_System->MixBlocks(2, nullptr), sound::kOK);
}
