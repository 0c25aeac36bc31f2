// The behaviours the audio code relies on: user data, end callbacks, the unit graph's order
// and groups, sample locks and the result codes the callers test for.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "platform/sound/SoundTestSupport.h"
#include "sound/Result.h"
#include "sound/System.h"

using namespace soundtest;

namespace
{
// Both vectors are cleared by the test that uses them and grow in step, so entry i of each
// describes the same delivery.
std::vector<std::thread::id> g_EndThreads;
std::vector<sound::Channel*> g_EndChannels;

// The thread id is taken inside the callback, so it records where the delivery ran rather than
// where the test looks at it. The vectors have no lock, so deliveries must come from one thread at
// a time.
sound::Result RecordEnd(sound::Channel* channel, sound::ChannelCallbackType type, void*, void*)
{
    EXPECT_EQ(type, sound::kChannelCallbackEnd);
    g_EndThreads.push_back(std::this_thread::get_id());
    g_EndChannels.push_back(channel);
    return sound::kOK;
}

// Units that double their input and that add 0.25: the order they run in shows in the result.
sound::Result DoubleRead(sound::DSPState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    // The length counts frames of interleaved samples, so the loop covers length times inChannels
    // floats: 1024 stereo frames are 2048 floats. The output channel count is ignored, and as many
    // floats are written as are read.
    for (unsigned int i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i] * 2.0f;
    return sound::kOK;
}
sound::Result AddQuarterRead(sound::DSPState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    for (unsigned int i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i] + 0.25f;
    return sound::kOK;
}

// The read callback may be null, which the tests use for units that are only connected or asked
// for their user data. A failed createDSP is reported with EXPECT because gtest's ASSERT macros
// can't be used in a function that returns a value.
sound::DSP* MakeUnit(sound::System* system, const char* name, sound::DSPReadCallback read, void* userData = nullptr)
{
    // The braces zero the whole description, so whatever is not filled in below goes to createDSP
    // as null or zero.
    sound::DSPDescription description{};
    // snprintf cuts a long name to fit the array and still terminates it.
    std::snprintf(description.name, sizeof(description.name), "%s", name);
    description.read = read;
    description.userdata = userData;
    sound::DSP* unit = nullptr;
    EXPECT_EQ(system->createDSP(&description, &unit), sound::kOK);
    return unit;
}

using SoundGraphTest = KitFixture;
} // namespace

// Only the addresses of the three ints matter; their values are never read. The objects get
// different addresses at first, so a value handed back by the wrong object would show.
TEST_F(SoundGraphTest, UserDataComesBackUnchangedOnSoundChannelAndUnit)
{
    int soundData = 0;
    int channelData = 0;
    int unitData = 0;
    sound::Sound* clip = FloatSound(std::vector<float>(4800, 0.1f), 1);
    ASSERT_EQ(clip->setUserData(&soundData), sound::kOK);
    sound::Channel* channel = Play(clip, true);
    ASSERT_EQ(channel->setUserData(&channelData), sound::kOK);
    sound::DSP* unit = MakeUnit(m_System, "user", nullptr, &unitData);
    void* back = nullptr;
    ASSERT_EQ(unit->getUserData(&back), sound::kOK);
    EXPECT_EQ(back, &unitData);  // from the description
    // This replaces the pointer that came from the description, so the last check on the unit
    // proves that setUserData wins over the value given at creation.
    ASSERT_EQ(unit->setUserData(&soundData), sound::kOK);
    // A block is mixed between setting and reading, so the getters show that the pointers survive
    // the mixer's work.
    Mix(kBlock);
    ASSERT_EQ(clip->getUserData(&back), sound::kOK);
    EXPECT_EQ(back, &soundData);
    ASSERT_EQ(channel->getUserData(&back), sound::kOK);
    EXPECT_EQ(back, &channelData);
    ASSERT_EQ(unit->getUserData(&back), sound::kOK);
    EXPECT_EQ(back, &soundData);
}

// An end can reach the callback in two ways: update delivers it for a channel that ran out, and
// stop delivers it before it returns. Both must run on the thread that made the call, because
// callers touch their own data in the callback without locking.
TEST_F(SoundGraphTest, EndCallbacksArriveOnTheCallingThreadFromUpdateAndFromStop)
{
    g_EndThreads.clear();
    g_EndChannels.clear();
    // Two blocks are 2048 frames, so the 1000-frame clip runs out within the mix below while the
    // 48000-frame clip is still playing and has to be stopped by hand.
    sound::Sound* shortClip = FloatSound(std::vector<float>(1000, 0.1f), 1);
    sound::Sound* longClip = FloatSound(std::vector<float>(48000, 0.1f), 1);
    sound::Channel* ending = Play(shortClip);
    sound::Channel* stopped = Play(longClip);
    ASSERT_EQ(ending->setCallback(RecordEnd), sound::kOK);
    ASSERT_EQ(stopped->setCallback(RecordEnd), sound::kOK);
    Mix(kBlock * 2);
    EXPECT_TRUE(g_EndChannels.empty());  // only update delivers the end
    ASSERT_EQ(m_System->update(), sound::kOK);
    // ASSERT rather than EXPECT, because the next line indexes the vector and would read past its
    // end if no callback had come.
    ASSERT_EQ(g_EndChannels.size(), 1u);
    EXPECT_EQ(g_EndChannels[0], ending);
    ASSERT_EQ(stopped->stop(), sound::kOK);
    ASSERT_EQ(g_EndChannels.size(), 2u);  // before stop returned
    EXPECT_EQ(g_EndChannels[1], stopped);
    for (std::thread::id id : g_EndThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
    // Starts as true so that the false checked below must have been written by isPlaying, which
    // answers through its pointer even for a handle that is no longer valid.
    bool playing = true;
    EXPECT_EQ(stopped->stop(), sound::kErrInvalidHandle);
    stopped->isPlaying(&playing);
    EXPECT_FALSE(playing);
}

// A channel that ran out stays a valid handle answering its last values until update delivers
// its end; only then do the same calls answer an invalid handle.
TEST_F(SoundGraphTest, AChannelThatRanOutStaysValidUntilItsEndIsDelivered)
{
    // The clip is opened in 3D mode because four of the calls in the table are 3D setters. Its
    // 1000 frames end inside the 2048 mixed below, and update is held back so that the state
    // between running out and delivery can be examined.
    sound::Channel* channel = Play(FloatSound(std::vector<float>(1000, 0.1f), 1, sound::kLoopOff | sound::kMode3D));
    sound::ReverbChannelProperties reverb{};
    reverb.Room = -400;
    ASSERT_EQ(channel->setReverbProperties(&reverb), sound::kOK);
    Mix(kBlock * 2);
    bool playing = true;
    ASSERT_EQ(channel->isPlaying(&playing), sound::kOK);
    EXPECT_FALSE(playing);

    const sound::Vector position{1.0f, 2.0f, 3.0f};
    sound::ReverbChannelProperties back{};
    // Starts as the opposite of the expected answer, so a call that returned kOK without writing
    // anything would be noticed.
    bool isVirtual = true;
    // The lambdas capture by reference, so one table runs twice against the same channel, before
    // and after the delivery, and leaves what it read in back and isVirtual. The name is there to
    // tell which call failed.
    const struct
    {
        const char* call;
        std::function<sound::Result()> run;
    } kCalls[] = {
        {"set3DAttributes", [&] { return channel->set3DAttributes(&position, &position); }},
        {"set3DPanLevel", [&] { return channel->set3DPanLevel(0.5f); }},
        {"set3DSpread", [&] { return channel->set3DSpread(90.0f); }},
        {"set3DMinMaxDistance", [&] { return channel->set3DMinMaxDistance(1.0f, 50.0f); }},
        {"getReverbProperties", [&] { return channel->getReverbProperties(&back); }},
        {"setReverbProperties", [&] { return channel->setReverbProperties(&reverb); }},
        {"isVirtual", [&] { return channel->isVirtual(&isVirtual); }},
    };
    for (const auto& c : kCalls)
        EXPECT_EQ(c.run(), sound::kOK) << c.call << " before the end is delivered";
    // In the table getReverbProperties comes before setReverbProperties, so this -400 is the value
    // set while the channel was still playing and not one written again after it ran out. Swapping
    // the two entries would weaken the check.
    EXPECT_EQ(back.Room, -400);
    EXPECT_FALSE(isVirtual);

    // This is the step that turns the handle invalid; the same calls with the same arguments
    // change from kOK to kErrInvalidHandle across it.
    ASSERT_EQ(m_System->update(), sound::kOK);
    for (const auto& c : kCalls)
        EXPECT_EQ(c.run(), sound::kErrInvalidHandle) << c.call << " after the end was delivered";
    EXPECT_EQ(channel->stop(), sound::kErrInvalidHandle);
}

// The signal runs from the group's head through the units in the order they were added, so input 0
// of a unit is its neighbour nearer the head and output 0 the one further on.
TEST_F(SoundGraphTest, UnitsAddedLaterRunLaterAndNeighboursAreInputAndOutputZero)
{
    sound::ChannelGroup* master = nullptr;
    ASSERT_EQ(m_System->getMasterChannelGroup(&master), sound::kOK);
    sound::ChannelGroup* group = nullptr;
    ASSERT_EQ(m_System->createChannelGroup("effects", &group), sound::kOK);
    sound::DSP* twice = MakeUnit(m_System, "twice", DoubleRead);
    sound::DSP* quarter = MakeUnit(m_System, "quarter", AddQuarterRead);
    ASSERT_EQ(group->addDSP(twice, nullptr), sound::kOK);
    ASSERT_EQ(group->addDSP(quarter, nullptr), sound::kOK);
    sound::Channel* channel = Play(FloatSound(std::vector<float>(48000, 0.1f), 1));
    // The channel starts outside the group, so it has to be moved there before the mix or its
    // samples would bypass both units.
    ASSERT_EQ(channel->setChannelGroup(group), sound::kOK);
    std::vector<float> out = Mix(kBlock);
    // The output is interleaved stereo, so index 200 is the left side of frame 100. The clip is
    // constant, which makes the choice of frame unimportant.
    EXPECT_NEAR(out[200], 0.1f * 2.0f + 0.25f, 1e-6f);  // doubled first, then raised

    sound::DSP* head = nullptr;
    ASSERT_EQ(group->getDSPHead(&head), sound::kOK);
    sound::DSP* neighbour = nullptr;
    ASSERT_EQ(twice->getInput(0, &neighbour, nullptr), sound::kOK);
    EXPECT_EQ(neighbour, head);
    ASSERT_EQ(twice->getOutput(0, &neighbour, nullptr), sound::kOK);
    EXPECT_EQ(neighbour, quarter);
    // A parallel path from the head around "twice" into "quarter" adds the dry signal.
    sound::DSPConnection* dry = nullptr;
    // A further input goes behind the existing ones: "twice" stays input 0 of "quarter", as
    // checked below, and the dry path comes after it.
    ASSERT_EQ(quarter->addInput(head, &dry), sound::kOK);
    ASSERT_EQ(dry->setMix(0.5f), sound::kOK);
    out = Mix(kBlock);
    // Inputs are summed before the unit's callback runs: 0.2 from "twice" and 0.05 from the dry
    // path make 0.25, and "quarter" raises that to 0.5.
    EXPECT_NEAR(out[200], 0.1f * 2.0f + 0.1f * 0.5f + 0.25f, 1e-6f);
    ASSERT_EQ(quarter->getInput(0, &neighbour, nullptr), sound::kOK);
    EXPECT_EQ(neighbour, twice);
    // Removing "twice" joins its neighbours.
    ASSERT_EQ(twice->remove(), sound::kOK);
    ASSERT_EQ(quarter->getInput(0, &neighbour, nullptr), sound::kOK);
    EXPECT_EQ(neighbour, head);
    // remove only takes the unit out of the graph. The handle stays valid and still has to be
    // released.
    EXPECT_EQ(twice->release(), sound::kOK);
}

// A group has one parent at a time, so adding it elsewhere also takes it off the old parent's list
// and out of reach of the old parent's volume.
TEST_F(SoundGraphTest, AddGroupMovesAGroupFromItsOldParent)
{
    sound::ChannelGroup* master = nullptr;
    m_System->getMasterChannelGroup(&master);
    sound::ChannelGroup* a = nullptr;
    sound::ChannelGroup* b = nullptr;
    ASSERT_EQ(m_System->createChannelGroup("a", &a), sound::kOK);
    ASSERT_EQ(m_System->createChannelGroup("b", &b), sound::kOK);
    ASSERT_EQ(a->addGroup(b), sound::kOK);
    sound::ChannelGroup* parent = nullptr;
    ASSERT_EQ(b->getParentGroup(&parent), sound::kOK);
    EXPECT_EQ(parent, a);
    sound::Channel* channel = Play(FloatSound(std::vector<float>(48000, 0.2f), 1));
    channel->setChannelGroup(b);
    ASSERT_EQ(a->setVolume(0.5f), sound::kOK);
    // The volume of a parent multiplies what its child groups deliver: 0.2 * 0.5 = 0.1, although
    // the channel itself sits in b and not in a.
    EXPECT_NEAR(Mix(kBlock)[100], 0.1f, 1e-6f);

    ASSERT_EQ(master->addGroup(b), sound::kOK);
    b->getParentGroup(&parent);
    EXPECT_EQ(parent, master);
    int count = -1;
    a->getNumGroups(&count);
    EXPECT_EQ(count, 0);
    EXPECT_NEAR(Mix(kBlock)[100], 0.2f, 1e-6f);  // a's volume no longer applies
    // Both refusals keep the groups a tree: b can't hold itself, and it can't hold master, which
    // is already its parent. Either would close a loop.
    EXPECT_EQ(b->addGroup(b), sound::kErrInvalidParam);
    EXPECT_EQ(b->addGroup(master), sound::kErrInvalidParam);
}

// Muting and deactivating sound the same but differ in time. A muted group's channels keep
// advancing, while those under an inactive head stand still, and the ramp shows which of the two
// happened.
TEST_F(SoundGraphTest, AMutedGroupSilencesAndAnInactiveHeadStopsItsSubtree)
{
    sound::ChannelGroup* parent = nullptr;
    sound::ChannelGroup* child = nullptr;
    m_System->createChannelGroup("parent", &parent);
    m_System->createChannelGroup("child", &child);
    parent->addGroup(child);
    std::vector<float> ramp(48000);
    // Every sample names its own frame. The division by a power of two is exact in a float for
    // these indices, so a value read from the output converts straight back to a position.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 65536.0f;
    sound::Channel* channel = Play(FloatSound(ramp, 1));
    channel->setChannelGroup(child);

    ASSERT_EQ(parent->setMute(true), sound::kOK);
    EXPECT_EQ(Peak(Mix(kBlock), 0), 0.0f);
    ASSERT_EQ(parent->setMute(false), sound::kOK);
    std::vector<float> out = Mix(kBlock);
    EXPECT_FLOAT_EQ(out[0], 1024.0f / 65536.0f);  // muted blocks still moved the channel on

    sound::DSP* head = nullptr;
    parent->getDSPHead(&head);
    ASSERT_EQ(head->setActive(false), sound::kOK);
    bool active = true;
    head->getActive(&active);
    EXPECT_FALSE(active);
    // The position is 2048 by now, after one muted and one audible block. Had these three silent
    // blocks counted, the next mix would begin at frame 5120.
    EXPECT_EQ(Peak(Mix(kBlock * 3), 0), 0.0f);
    head->setActive(true);
    out = Mix(kBlock);
    EXPECT_FLOAT_EQ(out[0], 2048.0f / 65536.0f);  // the stopped subtree did not move
}

// Offsets and lengths are in bytes. The 1000 floats take 4000 bytes, so a lock of 80 bytes at 3960
// gets the last 40 bytes, from sample 990 on, and then the first 40 bytes of the sound.
TEST_F(SoundGraphTest, ALockPastTheEndContinuesAtTheStartInTheSecondRegion)
{
    std::vector<float> samples(1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(i);
    sound::Sound* clip = FloatSound(samples, 1);
    void* first = nullptr;
    void* second = nullptr;
    unsigned int firstLength = 0;
    unsigned int secondLength = 0;
    ASSERT_EQ(clip->lock(3960, 80, &first, &second, &firstLength, &secondLength), sound::kOK);
    EXPECT_EQ(firstLength, 40u);
    EXPECT_EQ(secondLength, 40u);
    EXPECT_EQ(static_cast<float*>(first)[0], 990.0f);
    EXPECT_EQ(static_cast<float*>(second)[0], 0.0f);
    static_cast<float*>(second)[1] = -1.0f;  // writes land in the sound
    ASSERT_EQ(clip->unlock(first, second, firstLength, secondLength), sound::kOK);

    // A lock that fits before the end needs one region only, and the second comes back as null
    // with length 0, so callers can test the pointer to see whether there is more to fill.
    ASSERT_EQ(clip->lock(0, 8, &first, &second, &firstLength, &secondLength), sound::kOK);
    EXPECT_EQ(static_cast<float*>(first)[1], -1.0f);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(secondLength, 0u);
    clip->unlock(first, second, firstLength, secondLength);

    // Ranges that start outside the sound or overflow lock nothing.
    struct Case
    {
        unsigned int offset;
        unsigned int length;
    } const refused[] = {{4000, 4}, {4004, 4}, {100, 0xFFFFFFF0u}, {0xFFFFFFF0u, 0x20}};
    for (const Case& c : refused)
    {
        // A pointer that is not null and is never dereferenced: the null checked below must
        // therefore have been written by the refused call.
        first = reinterpret_cast<void*>(1);
        EXPECT_EQ(clip->lock(c.offset, c.length, &first, &second, &firstLength, &secondLength), sound::kErrInvalidParam)
            << c.offset << " " << c.length;
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(firstLength, 0u);
    }
    // The kit still mixes after the refusals (no lock was left held).
    Play(clip);
    EXPECT_GT(Peak(Mix(kBlock), 0), 0.0f);
}

TEST_F(SoundGraphTest, ResultCodesWhereCallersExpectThem)
{
    sound::Sound* clip = FloatSound(std::vector<float>(48000, 0.1f), 1);
    // 35: a NaN, infinite or denormal value.
    sound::Channel* channel = Play(clip, true);
    EXPECT_EQ(channel->setVolume(std::nanf("")), sound::kErrInvalidFloat);
    EXPECT_EQ(channel->setPan(INFINITY), sound::kErrInvalidFloat);
    // 1e-40 is not zero but lies below the smallest normal float, about 1.18e-38, which makes it
    // denormal.
    EXPECT_EQ(channel->setFrequency(1e-40f), sound::kErrInvalidFloat);
    sound::DSP* unit = MakeUnit(m_System, "mix", nullptr);
    sound::DSP* other = MakeUnit(m_System, "other", nullptr);
    sound::DSPConnection* connection = nullptr;
    unit->addInput(other, &connection);
    EXPECT_EQ(connection->setMix(std::nanf("")), sound::kErrInvalidFloat);
    // 25: data no decoder takes.
    sound::Result result = sound::kOK;
    EXPECT_EQ(MemorySound(std::string(4096, 'x'), sound::kCreateSample, &result), nullptr);
    EXPECT_EQ(result, sound::kErrFormat);
    EXPECT_STREQ(sound::ResultText(result), "Unsupported file or audio format.");
    // 54: a sound still opening cannot play yet.
    std::string wav = Encode(Sine(440.0, 0.5, 0.5), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // A non-blocking open returns its handle at once, and the caller has to follow the progress
    // through getOpenState.
    sound::Sound* opening = MemorySound(wav, sound::kCreateSample | sound::kNonBlocking);
    ASSERT_NE(opening, nullptr);
    sound::OpenState state = sound::kOpenStateReady;
    opening->getOpenState(&state, nullptr, nullptr, nullptr);
    // The clip is short and may be open already, in which case there is no unready state to test
    // and the check is skipped.
    if (state != sound::kOpenStateReady)
    {
        EXPECT_EQ(m_System->playSound(sound::kChannelFree, opening, true, &channel), sound::kErrNotReady);
    }
    // Waits at most 500 times 5 ms, about 2.5 seconds, so an open that hangs fails the test
    // instead of blocking it.
    for (int i = 0; i < 500 && state != sound::kOpenStateReady; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        opening->getOpenState(&state, nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(state, sound::kOpenStateReady);
    EXPECT_NE(Play(opening, true), nullptr);
    // 10: every channel of the pool taken.
    for (int i = 0; i < 64; ++i)
        m_System->playSound(sound::kChannelFree, clip, true, &channel);
    EXPECT_EQ(m_System->playSound(sound::kChannelFree, clip, true, &channel), sound::kErrChannelAlloc);
    // A failed playSound clears the pointer, so the handle from an earlier success is not left
    // behind to be used by mistake.
    EXPECT_EQ(channel, nullptr);
    EXPECT_STREQ(sound::ResultText(10), "Error trying to allocate a channel.");
    EXPECT_STREQ(sound::ResultText(96), "Unknown error.");
    // Built-in effect types do not exist: only the plain mixing unit does.
    sound::DSP* effect = nullptr;
    EXPECT_EQ(m_System->createDSPByType(static_cast<sound::DSPType>(2), &effect), sound::kErrUnsupported);
    EXPECT_EQ(m_System->createDSPByType(sound::kDSPTypeMixer, &effect), sound::kOK);
}

// The handle is given out before the data has been examined, so bad data can't fail the create
// call. It shows later as the error state, and playSound then returns the reason the open failed
// instead of kErrNotReady.
TEST_F(SoundGraphTest, ANonBlockingOpenOfBadDataEndsInTheErrorState)
{
    std::string junk(2048, '\x7f');
    sound::Sound* clip = MemorySound(junk, sound::kCreateSample | sound::kNonBlocking);
    ASSERT_NE(clip, nullptr);
    sound::OpenState state = sound::kOpenStateLoading;
    for (int i = 0; i < 500 && state == sound::kOpenStateLoading; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        clip->getOpenState(&state, nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(state, sound::kOpenStateError);
    EXPECT_EQ(clip->getOpenState(&state, nullptr, nullptr, nullptr), sound::kOK);  // the call itself works
    sound::Channel* channel = nullptr;
    EXPECT_EQ(m_System->playSound(sound::kChannelFree, clip, true, &channel), sound::kErrFormat);
    // A sound that failed to open is still an object the caller has to release.
    EXPECT_EQ(clip->release(), sound::kOK);
}

// Reusing slots as late as possible keeps an old handle invalid for longer, instead of letting it
// soon name somebody else's voice.
TEST_F(SoundGraphTest, AnEndedChannelsSlotIsTheLastToBeUsedAgain)
{
    sound::Sound* clip = FloatSound(std::vector<float>(4800, 0.1f), 1);
    sound::Channel* first = Play(clip, true);
    sound::Channel* second = Play(clip, true);
    ASSERT_EQ(first->stop(), sound::kOK);
    std::set<sound::Channel*> handedOut;
    // The pool has 64 slots and two were touched above, so 62 plays use up exactly the ones that
    // were never handed out. If freed slots were taken first, the first round would already return
    // the stopped one.
    for (int i = 0; i < 62; ++i)
        handedOut.insert(Play(clip, true));
    EXPECT_EQ(handedOut.count(first), 0u);  // every never-used slot came first
    EXPECT_EQ(handedOut.count(second), 0u);
    // The other 63 slots are held by paused channels. The new handle equals the stopped one, so a
    // caller that kept the old pointer would now be controlling this new voice.
    EXPECT_EQ(Play(clip, true), first);
}
