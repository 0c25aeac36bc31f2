// Clips the tests encode themselves, decoded back: tone, level, length and format; tracker
// modules; streams and user callbacks; damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sound/SoundTestSupport.h"
#include "platform/sound/StdioSoundFiles.h"
#include "sound/Result.h"
#include "sound/System.h"

using namespace soundtest;

// libsndfile leaves the Vorbis decoder's set-up behind when it gives up on some damaged Ogg
// files; that leak is the library's, not the kit's, and the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this hook up by its exact C name. Each line of the returned string is a
    // "leak:" pattern, and a leak is dropped when the pattern matches a function in its allocation
    // stack, so other leaks still fail the run.
    return "leak:vorbis_info_init\n";
}

namespace
{
using SoundDecodeTest = KitFixture;

// One encoding and what the kit should report for it. `format` holds the libsndfile flags given to
// Encode, `type` and `pcm` are the answers expected from getFormat, and `lossy` widens the level
// tolerance.
struct EncodedCase
{
    const char* name;
    int format;
    sound::SoundType type;
    sound::SoundFormat pcm;
    bool lossy;
};

// Both the tone test and the damaged-file test walk this table, so a new row extends both. The Ogg
// and MP3 rows expect 16-bit PCM because a clip created as a plain sample reports its decoded
// format.
const EncodedCase kEncodedCases[] = {
    {"wav8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, sound::kSoundTypeWAV, sound::kFormatPCM8, false},
    {"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, sound::kSoundTypeWAV, sound::kFormatPCM16, false},
    {"wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, sound::kSoundTypeWAV, sound::kFormatPCM24, false},
    {"wavfloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, sound::kSoundTypeWAV, sound::kFormatPCMFloat, false},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, sound::kSoundTypeOggVorbis, sound::kFormatPCM16, true},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, sound::kSoundTypeMPEG, sound::kFormatPCM16, true},
};

double Decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Frames handed out so far. It is the ramp's phase as well as a count, so a test must zero it
// before creating a sound that reads through CountingRead.
unsigned int g_UserFrames = 0;
// Fills mono float blocks with a ramp that repeats every 1000 frames: frame 999 is 0.999, frame
// 1000 is 0 again. The phase carries over between calls, so the output does not depend on how the
// reader splits its requests.
sound::Result CountingRead(sound::Sound*, void* data, unsigned int length)
{
    float* out = static_cast<float*>(data);
    // `length` is in bytes and a float takes 4. With one channel, samples and frames are the same
    // count.
    for (unsigned int i = 0; i < length / 4; ++i)
        out[i] = float((g_UserFrames + i) % 1000) / 1000.0f;
    g_UserFrames += length / 4;
    return sound::kOK;
}

// A user stream fed in steps: 16-bit blocks of a ramp while the test has released some, "not
// ready" otherwise; every length asked is kept.
int g_ReadyBlocks = 0;
// Incremented before use, so the ramp starts at 1 and holds no zero while it stays within the
// 16-bit range. The test relies on this to tell samples from silence.
int16_t g_NextSample = 0;
std::vector<unsigned int> g_AskedLengths;
sound::Result SteppedRead(sound::Sound*, void* data, unsigned int length)
{
    // Recorded before the readiness check, so the lengths of refused requests are verified too.
    g_AskedLengths.push_back(length);
    // A refused call leaves the ramp and the buffer untouched, so the next accepted call goes on
    // with the very next sample.
    if (g_ReadyBlocks == 0)
        return sound::kErrNotReady;
    --g_ReadyBlocks;
    int16_t* out = static_cast<int16_t*>(data);
    for (unsigned int i = 0; i < length / 2; ++i)
        out[i] = ++g_NextSample;
    return sound::kOK;
}
} // namespace

TEST_F(SoundDecodeTest, EncodedClipsPlayBackTheirTone)
{
    const double amplitude = 0.5;
    std::vector<float> tone = Sine(440.0, 1.0, amplitude);
    for (const EncodedCase& c : kEncodedCases)
    {
        SCOPED_TRACE(c.name);
        std::string bytes = Encode(tone, c.format);
        ASSERT_FALSE(bytes.empty());
        sound::Sound* clip = MemorySound(bytes, sound::kCreateSample | sound::kLoopOff);
        ASSERT_NE(clip, nullptr);
        sound::SoundType type = sound::kSoundTypeUnknown;
        sound::SoundFormat format = sound::kFormatNone;
        int channels = 0;
        int bits = 0;
        ASSERT_EQ(clip->getFormat(&type, &format, &channels, &bits), sound::kOK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(format, c.pcm);
        EXPECT_EQ(channels, 1);
        unsigned int length = 0;
        ASSERT_EQ(clip->getLength(&length, sound::kTimeUnitPCM), sound::kOK);
        EXPECT_EQ(length, unsigned(kRate));  // the encoder's length, also for the lossy formats
        int subSounds = -1;
        clip->getNumSubSounds(&subSounds);
        EXPECT_EQ(subSounds, 0);
        Play(clip);
        std::vector<float> out = Mix(kRate);
        // The window leaves out 2400 frames, 50 ms, at either end, so the edges of the clip do not
        // disturb the measurement.
        EXPECT_NEAR(ToneFrequency(out, 0, 2400, 45600), 440.0, 1.0);
        // A sine's RMS is its amplitude over the square root of two, here about 0.354. Dividing by
        // it makes 1, or 0 dB, mean that the level is unchanged.
        double level = Rms(out, 0, 2400, 45600) / (amplitude / std::sqrt(2.0));
        EXPECT_NEAR(Decibels(level), 0.0, c.lossy ? 0.5 : 0.1);  // 8-bit files lose a little to their scale
        EXPECT_EQ(clip->release(), sound::kOK);
    }
}

TEST_F(SoundDecodeTest, CompressedSamplesAndStreamsDecodeWhilePlaying)
{
    // mkstemp writes the final name over the X's, so this has to be a writable array.
    char path[] = "/tmp/tolva-sound-stream-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string ogg = Encode(Sine(440.0, 1.0, 0.5), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    ASSERT_EQ(write(fd, ogg.data(), ogg.size()), ssize_t(ogg.size()));
    ::close(fd);
    // Must come before the sounds are created by path, so that those opens go through the stdio
    // callbacks.
    ASSERT_EQ(m_System->setFileSystem(soundtest::StdioOpen, soundtest::StdioClose, soundtest::StdioRead, soundtest::StdioSeek, nullptr, nullptr, -1), sound::kOK);
    sound::Sound* stream = nullptr;
    ASSERT_EQ(m_System->createSound(path, sound::kCreateStream | sound::kLoopOff, nullptr, &stream), sound::kOK);
    sound::Sound* compressed = MemorySound(ogg, sound::kCreateCompressedSample | sound::kLoopOff);
    // Each clip runs out before the next one starts, so the frequency and level measured belong to
    // a single tone.
    for (sound::Sound* clip : {stream, compressed})
    {
        sound::SoundFormat format = sound::kFormatNone;
        clip->getFormat(nullptr, &format, nullptr, nullptr);
        EXPECT_EQ(format, sound::kFormatVorbis);  // no PCM to lock
        void* first = nullptr;
        unsigned int firstLength = 0;
        EXPECT_NE(clip->lock(0, 4, &first, nullptr, &firstLength, nullptr), sound::kOK);
        sound::Channel* channel = Play(clip);
        // Four blocks more than the clip's one second, so the end of the data falls inside this
        // mix and the channel can be checked as stopped.
        std::vector<float> out = Mix(kRate + kBlock * 4);
        EXPECT_NEAR(ToneFrequency(out, 0, 2400, 45600), 440.0, 1.0);
        EXPECT_NEAR(Decibels(Rms(out, 0, 2400, 45600) / (0.5 / std::sqrt(2.0))), 0.0, 0.5);
        m_System->update();
        // Starts as the wrong answer, so the check passes only if the call really writes false.
        bool playing = true;
        channel->isPlaying(&playing);
        EXPECT_FALSE(playing);  // ran out at the end of the data
    }
    // A file window: the clip inside a larger file.
    std::string padded = std::string(1000, 'p') + ogg + std::string(500, 'q');
    sound::CreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.length = static_cast<unsigned int>(padded.size());
    sound::Sound* windowed = nullptr;
    FILE* file = std::fopen(path, "wb");
    std::fwrite(padded.data(), 1, padded.size(), file);
    std::fclose(file);
    // The window starts after the 1000 bytes of 'p', and its length stops it before the 'q' bytes.
    // Getting exactly one second of frames back shows that both bounds were kept.
    info.fileoffset = 1000;
    info.length = static_cast<unsigned int>(ogg.size());
    ASSERT_EQ(m_System->createSound(path, sound::kCreateSample, &info, &windowed), sound::kOK);
    unsigned int length = 0;
    windowed->getLength(&length, sound::kTimeUnitPCM);
    EXPECT_EQ(length, unsigned(kRate));
    sound::Sound* missing = nullptr;
    EXPECT_EQ(m_System->createSound("/nonexistent/clip.ogg", sound::kCreateSample, nullptr, &missing),
              sound::kErrFileNotFound);
    std::remove(path);
}

TEST_F(SoundDecodeTest, TrackerModulesPlay)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        sound::SoundType type;
    } const cases[] = {{"mod", SmallMod(), sound::kSoundTypeMOD},
                       {"s3m", SmallS3M(), sound::kSoundTypeS3M},
                       {"xm", SmallXM(), sound::kSoundTypeXM},
                       {"it", SmallIT(), sound::kSoundTypeIT}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sound::Sound* module = MemorySound(c.bytes, sound::kCreateSample | sound::kLoopOff);
        ASSERT_NE(module, nullptr);
        sound::SoundType type = sound::kSoundTypeUnknown;
        module->getFormat(&type, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, c.type);
        unsigned int length = 0;
        module->getLength(&length, sound::kTimeUnitPCM);
        // With the usual tracker defaults of 6 ticks a row and 125 beats a minute, a tick lasts 20
        // ms and a row 120 ms, so 64 rows take 7.68 s.
        EXPECT_GT(length, unsigned(kRate));  // 64 rows at the default speed: several seconds
        Play(module);
        std::vector<float> out = Mix(kRate / 2);
        // Only asks that something audible comes out; pitch and waveform are not compared.
        EXPECT_GT(Rms(out, 0, 0, kRate / 2), 0.01);
        module->release();
    }
    // A module decoded while playing.
    sound::Sound* streamed = MemorySound(SmallXM(), sound::kCreateStream);
    Play(streamed);
    std::vector<float> out = Mix(kRate / 2);
    EXPECT_GT(Rms(out, 0, 0, kRate / 2), 0.01);
}

TEST_F(SoundDecodeTest, UserCallbacksSupplyTheSamples)
{
    g_UserFrames = 0;
    sound::CreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    // Counted in bytes: 4000 mono floats are 16000 bytes, which come back below as 4000 PCM
    // frames.
    info.length = 4000 * sizeof(float);
    info.numchannels = 1;
    info.defaultfrequency = kRate;
    info.format = sound::kFormatPCMFloat;
    info.pcmreadcallback = CountingRead;
    sound::Sound* sample = nullptr;
    ASSERT_EQ(m_System->createSound(nullptr, sound::kOpenUser | sound::kCreateSample | sound::kLoopOff, &info, &sample),
              sound::kOK);
    EXPECT_EQ(g_UserFrames, 4000u);  // read whole at creation
    unsigned int length = 0;
    sample->getLength(&length, sound::kTimeUnitPCM);
    EXPECT_EQ(length, 4000u);
    Play(sample);
    std::vector<float> out = Mix(kBlock);
    // The mix is interleaved stereo, so frame n of the left channel is at n * 2. The sound runs at
    // the mixing rate, so source and output frames match one to one across the wrap of the ramp.
    EXPECT_FLOAT_EQ(out[999 * 2], 0.999f);
    EXPECT_FLOAT_EQ(out[1000 * 2], 0.0f);
    sample->release();

    // Restarts the ramp for the stream. The first sound was read whole at creation, so nothing
    // else depends on the count any more.
    g_UserFrames = 0;
    info.length = 0xFFFFFFFFu;  // endless
    sound::Sound* stream = nullptr;
    ASSERT_EQ(m_System->createSound(nullptr, sound::kOpenUser | sound::kCreateStream | sound::kLoopOff, &info, &stream),
              sound::kOK);
    Play(stream);
    out = Mix(kBlock * 3);
    // Frame 1500 is 500 into the second ramp, so 0.5. It lies beyond the first 1000 frames, so the
    // ramp has to continue unbroken.
    EXPECT_FLOAT_EQ(out[1500 * 2], 0.5f);
    // At least, not exactly: a stream may read ahead of what has been mixed.
    EXPECT_GE(g_UserFrames, kBlock * 3);
}

TEST_F(SoundDecodeTest, AUserStreamNotReadyPlaysSilenceAndGoesOnWithWholeDecodeBlocks)
{
    constexpr unsigned int kDecodeFrames = 512;
    // No block is released before creation, so creating and starting the stream must both cope
    // with a source that has nothing yet.
    g_ReadyBlocks = 0;
    g_NextSample = 0;
    g_AskedLengths.clear();
    sound::CreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.length = 0xFFFFFFFFu;
    info.numchannels = 1;
    info.defaultfrequency = kRate;
    info.format = sound::kFormatPCM16;
    info.decodebuffersize = kDecodeFrames;
    info.pcmreadcallback = SteppedRead;
    sound::Sound* stream = nullptr;
    ASSERT_EQ(m_System->createSound(nullptr, sound::kOpenUser | sound::kCreateStream | sound::kMode2D | sound::kLoopOff,
                                    &info, &stream),
              sound::kOK);
    sound::Channel* channel = Play(stream);
    ASSERT_NE(channel, nullptr);
    std::vector<float> out = Mix(kBlock * 2);
    EXPECT_EQ(Peak(out, 0), 0.0f);
    bool playing = false;
    ASSERT_EQ(channel->isPlaying(&playing), sound::kOK);
    EXPECT_TRUE(playing);  // waiting is not the end
    // Shows that the silence came from refused requests and not from a callback that was never
    // asked. It also keeps the length loop at the end from passing on an empty list.
    ASSERT_FALSE(g_AskedLengths.empty());

    // Three blocks arrive: exactly their samples play, in order, then silence while the
    // source has nothing again. The last frame waits for its neighbour (the mixer
    // interpolates), so it plays when the next block comes.
    std::vector<float> played;
    // Keeps the non-zero samples of the left channel across several mixes. Silent frames are
    // dropped wherever they fall, so what is compared afterwards is the count, order and value of
    // the samples.
    auto collect = [&](const std::vector<float>& mixed) {
        for (size_t i = 0; i < mixed.size() / 2; ++i)
            if (mixed[i * 2] != 0.0f)
                played.push_back(mixed[i * 2]);
    };
    g_ReadyBlocks = 3;
    collect(Mix(kBlock * 3));
    // 3 * 512 - 1 = 1535; the held-back frame is the missing one.
    EXPECT_EQ(played.size(), 3u * kDecodeFrames - 1);
    EXPECT_EQ(g_ReadyBlocks, 0);
    ASSERT_EQ(channel->isPlaying(&playing), sound::kOK);
    EXPECT_TRUE(playing);
    g_ReadyBlocks = 1;
    collect(Mix(kBlock * 2));
    // The held-back frame now plays and the new block's last one waits instead, so the total is 4
    // * 512 - 1 = 2047. The size must match before the values are compared.
    ASSERT_EQ(played.size(), 4u * kDecodeFrames - 1);
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_FLOAT_EQ(played[i], float(i + 1) / 32768.0f) << i;
    // 512 mono frames of 16 bits are 1024 bytes, for refused requests as well as filled ones.
    for (unsigned int length : g_AskedLengths)
        ASSERT_EQ(length, kDecodeFrames * 2);  // whole blocks only
    stream->release();
}

TEST_F(SoundDecodeTest, DamagedFilesFailToOpenOrPlayWhatTheyHold)
{
    std::vector<float> tone = Sine(440.0, 0.5, 0.5);
    std::vector<std::string> files;
    for (const EncodedCase& c : kEncodedCases)
        files.push_back(Encode(tone, c.format));
    for (const std::string& module : {SmallMod(), SmallS3M(), SmallXM(), SmallIT()})
        files.push_back(module);
    // Ten files, four cuts, with and without corruption, as sample and as stream: 160 attempts.
    // Either outcome is accepted, provided a failure is reported cleanly and a success can be
    // played and released.
    for (const std::string& whole : files)
    {
        // From a bare few bytes, through a cut near the start and one at a third, to a file
        // lacking only its last byte.
        for (size_t cut : {size_t(4), size_t(40), whole.size() / 3, whole.size() - 1})
        {
            for (bool corrupt : {false, true})
            {
                std::string bytes = whole.substr(0, cut);
                // Starts at byte 8, so the first 8 bytes stay intact and a 4-byte cut is not
                // altered at all; a 40-byte cut has just byte 8 changed. XOR with a non-zero value
                // always changes the byte.
                if (corrupt)
                    for (size_t i = 8; i < bytes.size(); i += 37)
                        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
                for (sound::Mode mode : {sound::kCreateSample, sound::kCreateStream})
                {
                    sound::Result result = sound::kOK;
                    sound::Sound* clip = MemorySound(bytes, mode, &result);
                    if (result != sound::kOK)
                    {
                        // A failed creation must leave no sound behind, which is why this branch
                        // goes on without releasing anything.
                        EXPECT_EQ(clip, nullptr);
                        EXPECT_TRUE(result == sound::kErrFormat || result == sound::kErrFileBad ||
                                    result == sound::kErrMemory)
                            << result;
                        continue;
                    }
                    sound::Channel* channel = nullptr;
                    if (m_System->playSound(sound::kChannelFree, clip, false, &channel) == sound::kOK)
                        Mix(kBlock * 4);
                    m_System->update();
                    clip->release();
                }
            }
        }
    }
}

TEST_F(SoundDecodeTest, ALoopingStreamStartsAgainAtItsEnd)
{
    std::string ogg = Encode(Sine(440.0, 0.25, 0.5), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    sound::Sound* stream = MemorySound(ogg, sound::kCreateStream | sound::kLoopNormal);
    ASSERT_NE(stream, nullptr);
    sound::Channel* channel = Play(stream);
    // One pass is 12000 frames. Each window below runs from 1000 to 11000 within its quarter, so
    // the seam where the stream starts again stays out of the level.
    std::vector<float> out = Mix(kRate);
    // Four times round a quarter second: the tone holds in every quarter.
    for (size_t quarter = 0; quarter < 4; ++quarter)
        EXPECT_NEAR(Rms(out, 0, quarter * 12000 + 1000, quarter * 12000 + 11000), 0.5 / std::sqrt(2.0), 0.03) << quarter;
    m_System->update();
    bool playing = false;
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
    // Moving a stream's position restarts its decoding there.
    ASSERT_EQ(channel->setPosition(6000, sound::kTimeUnitPCM), sound::kOK);
    // Position 6000 is halfway through the 12000-frame clip. The full tone has an RMS near 0.354,
    // so the 0.2 asked below needs about a third of the block to sound at full level.
    out = Mix(kBlock);
    EXPECT_GT(Rms(out, 0, 0, kBlock), 0.2);
}
