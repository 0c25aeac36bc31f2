// The system's set-up: memory through the installed callbacks, output plug-ins, reverbs and
// the debug level.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/sound/SoundTestSupport.h"
#include "sound/Memory.h"
#include "sound/Result.h"
#include "sound/System.h"

using namespace soundtest;

namespace
{
// Guards the records below, which the callbacks update on whichever thread the kit allocates from.
std::mutex g_MemoryLock;
std::set<void*> g_Live;
// The distinct type values seen by the three callbacks; a set is enough because the test asks
// which types occurred, not how often.
std::set<unsigned int> g_Types;
size_t g_Allocations = 0;

// aligned_alloc wants a size that is a multiple of the alignment, so the request is rounded up to
// 16: 20 bytes become (20 + 15) / 16 * 16 = 32. The block is recorded before the kit receives it,
// so a later free can find it.
void* CountingAlloc(unsigned int size, sound::MemoryType type, const char*)
{
    void* p = std::aligned_alloc(16, (size + 15) / 16 * 16);
    std::lock_guard<std::mutex> lock(g_MemoryLock);
    g_Live.insert(p);
    g_Types.insert(type);
    ++g_Allocations;
    return p;
}
// A resize drops the old address and records the new one, even when the block stays in place. For
// a null pointer realloc allocates and the erase has nothing to remove. g_Allocations is left
// alone, so it counts calls of CountingAlloc only.
void* CountingRealloc(void* pointer, unsigned int size, sound::MemoryType type, const char*)
{
    void* p = std::realloc(pointer, size);
    std::lock_guard<std::mutex> lock(g_MemoryLock);
    g_Live.erase(pointer);
    g_Live.insert(p);
    g_Types.insert(type);
    return p;
}
// The address leaves g_Live before std::free runs. Afterwards another thread could be given the
// same address and record it, and a late erase would remove that thread's entry.
void CountingFree(void* pointer, sound::MemoryType type, const char*)
{
    {
        std::lock_guard<std::mutex> lock(g_MemoryLock);
        EXPECT_EQ(g_Live.erase(pointer), 1u) << "freed twice or never allocated here";
        g_Types.insert(type);
    }
    std::free(pointer);
}

sound::Result RecorderDrivers(sound::OutputState*, int* count)
{
    *count = 1;
    return sound::kOK;
}
sound::Result RecorderInit(sound::OutputState*, int, int*, int, sound::SoundFormat* format, int, int, void*)
{
    *format = sound::kFormatPCMFloat;
    return sound::kOK;
}
} // namespace

TEST(SoundSystem, EveryAllocationGoesThroughTheInstalledMemoryCallbacks)
{
    // Installed before the system exists, so that no block comes from another allocator and later
    // reaches CountingFree, where the erase would fail the test.
    ASSERT_EQ(sound::Memory_Initialize(nullptr, 0, CountingAlloc, CountingRealloc, CountingFree, 0xFFFFFFFFu), sound::kOK);
    {
        sound::System* system = nullptr;
        ASSERT_EQ(sound::System_Create(&system), sound::kOK);
        system->setOutput(sound::kOutputNoSound);
        ASSERT_EQ(system->init(16, sound::kInitMixBlocks, nullptr), sound::kOK);
        // Both strings outlive the release at the end of this block, so the bytes given to
        // createSound stay valid as long as the sounds do.
        std::string ogg = Encode(Sine(440.0, 0.2, 0.5), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
        std::string wav = Encode(Sine(440.0, 0.2, 0.5), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        sound::CreateSoundExInfo info{};
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned int>(ogg.size());
        sound::Sound* stream = nullptr;
        ASSERT_EQ(system->createSound(ogg.data(), sound::kOpenMemory | sound::kCreateStream, &info, &stream), sound::kOK);
        info.length = static_cast<unsigned int>(wav.size());
        sound::Sound* sample = nullptr;
        ASSERT_EQ(system->createSound(wav.data(), sound::kOpenMemory | sound::kCreateSample, &info, &sample), sound::kOK);
        sound::ChannelGroup* group = nullptr;
        system->createChannelGroup("group", &group);
        sound::DSP* unit = nullptr;
        system->createDSPByType(sound::kDSPTypeMixer, &unit);
        group->addDSP(unit, nullptr);
        sound::Channel* channel = nullptr;
        system->playSound(sound::kChannelFree, stream, false, &channel);
        // This overwrites the stream's channel, so only the sample's channel moves into the group.
        system->playSound(sound::kChannelFree, sample, false, &channel);
        channel->setChannelGroup(group);
        // Four blocks of stereo frames: 1024 * 2 * 4 = 8192 floats.
        std::vector<float> out(kBlock * 2 * 4);
        system->MixBlocks(4, out.data());
        EXPECT_GT(Peak(out, 0), 0.1f);
        // Sounds, group and unit are not released one by one, so the system's release has to give
        // their memory back for g_Live to end empty.
        ASSERT_EQ(system->release(), sound::kOK);
    }
    // The callbacks come out only after the release, since blocks from CountingAlloc must go back
    // through CountingFree.
    sound::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0);
    std::lock_guard<std::mutex> lock(g_MemoryLock);
    EXPECT_GT(g_Allocations, 10u);
    EXPECT_TRUE(g_Live.empty()) << g_Live.size() << " blocks left";
    for (unsigned int type : g_Types)
        EXPECT_TRUE(type >= 1 && type <= 8) << type;
    // These checks rely on the test having made a sample, a stream and mixed output; dropping one
    // of them can leave its type unseen.
    EXPECT_TRUE(g_Types.count(sound::kMemorySampleData) == 1);
    EXPECT_TRUE(g_Types.count(sound::kMemoryStreamDecode) == 1);
    EXPECT_TRUE(g_Types.count(sound::kMemoryDSPBuffer) == 1);
}

TEST(SoundSystem, OutputPluginsReverbsAndTheDebugLevel)
{
    sound::System* system = nullptr;
    ASSERT_EQ(sound::System_Create(&system), sound::kOK);
    sound::OutputDescription recorder{};
    recorder.name = "Recorder";
    recorder.version = 0x10000;
    recorder.getnumdrivers = RecorderDrivers;
    recorder.init = RecorderInit;
    // Starts at zero so that a nonzero value shows registerOutput wrote it.
    unsigned int handle = 0;
    ASSERT_EQ(system->registerOutput(&recorder, &handle), sound::kOK);
    EXPECT_NE(handle, 0u);
    sound::OutputState* output = nullptr;
    int drivers = 0;
    ASSERT_EQ(system->createOutputFromPlugin(handle, &output, &drivers), sound::kOK);
    EXPECT_NE(output, nullptr);
    EXPECT_EQ(drivers, 1);
    // No plug-in was registered here under the next handle, so it must be refused.
    EXPECT_EQ(system->createOutputFromPlugin(handle + 1, &output, &drivers), sound::kErrInvalidParam);

    system->setOutput(sound::kOutputNoSound);
    unsigned int length = 0;
    int buffers = 0;
    int rate = 0;
    // Read before init and not set by the test, so these are the defaults: 4 buffers of 1024
    // frames hold 4096 frames, about 85 ms at 48000 Hz.
    system->getDSPBufferSize(&length, &buffers);
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(length, 1024u);
    EXPECT_EQ(buffers, 4);
    EXPECT_EQ(rate, 48000);
    ASSERT_EQ(system->init(32, sound::kInitMixBlocks, nullptr), sound::kOK);
    // The buffer size is fixed once init has run, so the call must answer an error.
    EXPECT_EQ(system->setDSPBufferSize(512, 4), sound::kErrInitialized);
    sound::Reverb* reverb = nullptr;
    ASSERT_EQ(system->createReverb(&reverb), sound::kOK);
    sound::ReverbProperties properties{};
    properties.Room = -1000;
    EXPECT_EQ(reverb->setProperties(&properties), sound::kOK);
    sound::Vector where{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(reverb->set3DAttributes(&where, 1.0f, 20.0f), sound::kOK);
    EXPECT_EQ(reverb->setActive(false), sound::kOK);
    EXPECT_EQ(reverb->release(), sound::kOK);

    unsigned int level = 0;
    ASSERT_EQ(sound::Debug_SetLevel(0x09000000), sound::kOK);
    ASSERT_EQ(sound::Debug_GetLevel(&level), sound::kOK);
    EXPECT_EQ(level, 0x09000000u);
    unsigned int version = 0;
    system->getVersion(&version);
    EXPECT_NE(version, 0u);
    EXPECT_EQ(system->release(), sound::kOK);
}
