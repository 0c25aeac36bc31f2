/*
 * Sine and Encode make input clips, KitFixture plays them through a system of its own, and Mix
 * returns interleaved stereo for the measuring functions. Start has to succeed before the other
 * fixture helpers are used, because they all go through m_System. With block mixing on, a test
 * gets its output by calling Mix, so results do not depend on real time. The measures count in
 * frames, not floats, and stop at the end of the buffer when the range runs past it.
 */
#pragma once
// Shared pieces of the sound kit's tests: a system mixed by MixBlocks, clips the tests make
// themselves (floats, and WAV, Ogg Vorbis and MP3 files written by libsndfile) and a few
// measures of the mixed output.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/sound/TrackerModules.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace soundtest
{
constexpr int kRate = 48000;
// Mix sizes its buffer with this, so it must match the system's block length; a test that sets
// another DSP buffer size cannot use Mix unchanged.
constexpr unsigned int kBlock = 1024;

// Each channel carries the same wave, starting at phase zero. The frame count is cut to a whole
// number: 0.2 s at 48000 Hz gives 9600 frames, and twice as many floats for two channels.
inline std::vector<float> Sine(double frequency, double seconds, double amplitude, int channels = 1, int rate = kRate)
{
    size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate));
    return samples;
}

// A kit whose blocks the test mixes (no mixer thread, no-sound output).
class KitFixture : public ::testing::Test
{
protected:
    void SetUp() override { Start(sound::kOutputNoSound, sound::kFormatPCMFloat, nullptr); }
    void TearDown() override
    {
        // The pointer is still null when System_Create failed. A system whose later set-up failed
        // is released here too.
        if (m_System != nullptr)
        {
            EXPECT_EQ(m_System->release(), sound::kOK);
        }
        m_System = nullptr;
    }
    // The settings come before init, which fixes them. A failed ASSERT leaves only this function,
    // so a caller that goes on afterwards may hold a system that was never initialised.
    void Start(sound::OutputType output, sound::SoundFormat format, const char* extra, bool mixBlocks = true,
               int maxChannels = 64)
    {
        ASSERT_EQ(sound::System_Create(&m_System), sound::kOK);
        ASSERT_EQ(m_System->setOutput(output), sound::kOK);
        ASSERT_EQ(m_System->setSoftwareFormat(kRate, format, 2, 8, 1), sound::kOK);
        ASSERT_EQ(m_System->setSoftwareChannels(32), sound::kOK);
        ASSERT_EQ(m_System->init(maxChannels, mixBlocks ? sound::kInitMixBlocks : 0u, const_cast<char*>(extra)),
                  sound::kOK);
    }

    // A sound over float samples (kept as floats), 2D, looping or not.
    sound::Sound* FloatSound(const std::vector<float>& samples, int channels, sound::Mode extra = sound::kLoopOff)
    {
        sound::CreateSoundExInfo info{};
        info.cbsize = sizeof(info);
        // The length is in bytes, so 1000 floats give 4000. Raw data has no header, so channel
        // count, rate and format must come from info as well.
        info.length = static_cast<unsigned int>(samples.size() * sizeof(float));
        info.numchannels = channels;
        info.defaultfrequency = kRate;
        info.format = sound::kFormatPCMFloat;
        sound::Sound* sound = nullptr;
        // EXPECT is used because ASSERT cannot return from a function with a result; after a
        // failure the caller gets whatever createSound left in the pointer, null at the start.
        EXPECT_EQ(m_System->createSound(reinterpret_cast<const char*>(samples.data()),
                                        sound::kOpenMemory | sound::kOpenRaw | sound::kCreateSample | sound::kMode2D | extra,
                                        &info, &sound),
                  sound::kOK);
        return sound;
    }

    // With a result pointer the caller judges the outcome, so a test can feed in bad bytes;
    // without one, anything but kOK fails the test.
    sound::Sound* MemorySound(const std::string& bytes, sound::Mode mode, sound::Result* result = nullptr)
    {
        sound::CreateSoundExInfo info{};
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned int>(bytes.size());
        sound::Sound* sound = nullptr;
        sound::Result r = m_System->createSound(bytes.data(), sound::kOpenMemory | mode, &info, &sound);
        if (result != nullptr)
            *result = r;
        else
            EXPECT_EQ(r, sound::kOK);
        return sound;
    }

    // Starting paused lets a test set up the channel before the first mixed block.
    sound::Channel* Play(sound::Sound* sound, bool paused = false)
    {
        sound::Channel* channel = nullptr;
        EXPECT_EQ(m_System->playSound(sound::kChannelFree, sound, paused, &channel), sound::kOK);
        return channel;
    }

    // Mixes at least frames frames (whole blocks) and answers the interleaved stereo output.
    std::vector<float> Mix(size_t frames)
    {
        // Rounds up to whole blocks: 1500 frames need (1500 + 1023) / 1024 = 2 blocks, so the
        // caller gets 2048 frames or 4096 floats. Zero frames give an empty result.
        int blocks = static_cast<int>((frames + kBlock - 1) / kBlock);
        std::vector<float> out(size_t(blocks) * kBlock * 2);
        EXPECT_EQ(m_System->MixBlocks(blocks, out.data()), sound::kOK);
        return out;
    }

    sound::System* m_System = nullptr;
};

// Side 0 is the first float of each frame and side 1 the second. The default end is the largest
// size_t, which leaves the buffer's length as the limit. An empty range gives 0.
inline float Peak(const std::vector<float>& stereo, int side, size_t from = 0, size_t to = ~size_t(0))
{
    float peak = 0.0f;
    for (size_t i = from; i < stereo.size() / 2 && i < to; ++i)
        peak = std::max(peak, std::fabs(stereo[i * 2 + side]));
    return peak;
}

// Counts changes of sign in both directions, so a tone gives about two per period. Zero counts as
// positive, and silence therefore gives none.
inline int ZeroCrossings(const std::vector<float>& stereo, int side, size_t from, size_t to)
{
    int count = 0;
    for (size_t i = from + 1; i < to && i < stereo.size() / 2; ++i)
        if ((stereo[(i - 1) * 2 + side] < 0.0f) != (stereo[i * 2 + side] < 0.0f))
            ++count;
    return count;
}

// The frequency of a tone from the times of its rising zero crossings (interpolated).
inline double ToneFrequency(const std::vector<float>& stereo, int side, size_t from, size_t to, int rate = kRate)
{
    double first = -1.0;
    double last = -1.0;
    int rising = 0;
    for (size_t i = from + 1; i < to && i < stereo.size() / 2; ++i)
    {
        float a = stereo[(i - 1) * 2 + side];
        float b = stereo[i * 2 + side];
        if (a < 0.0f && b >= 0.0f)
        {
            // Linear interpolation between the two frames: a = -0.25 and b = 0.75 put the crossing
            // 0.25 of a frame after i - 1. Since a is below zero and b is not, the divisor is
            // never zero.
            double t = double(i - 1) + a / (a - b);
            if (first < 0.0)
                first = t;
            last = t;
            ++rising;
        }
    }
    if (rising < 2)
        return 0.0;
    // N crossings span N - 1 periods: five crossings 100 frames apart give 4 * 48000 / 400 = 480
    // Hz.
    return (rising - 1) * rate / (last - first);
}

// Over whole periods a sine of amplitude 0.5 gives about 0.354. An empty range gives 0 instead of
// dividing by zero.
inline double Rms(const std::vector<float>& stereo, int side, size_t from, size_t to)
{
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = from; i < to && i < stereo.size() / 2; ++i, ++count)
        sum += double(stereo[i * 2 + side]) * stereo[i * 2 + side];
    return count == 0 ? 0.0 : std::sqrt(sum / count);
}

// Encodes mono float samples with libsndfile into a file and answers its bytes.
inline std::string Encode(const std::vector<float>& samples, int format, int rate = kRate, int channels = 1)
{
    // mkstemp fills in the X's and creates the file, so tests running side by side get different
    // names. Only the name is needed; libsndfile opens the file again itself.
    char path[] = "/tmp/tolva-sound-clip-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return std::string();
    ::close(fd);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (file == nullptr)
    {
        std::remove(path);
        return std::string();
    }
    // The mask drops the subtype, so only the container decides. The quality is set before any
    // samples are written, because the encoder is already at work after that.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG || (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
    {
        double quality = 0.9;
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    }
    sf_writef_float(file, samples.data(), sf_count_t(samples.size() / channels));
    // Closing finishes the header and flushes the encoder, so the file must not be read back
    // before this.
    sf_close(file);
    std::string bytes;
    if (FILE* in = std::fopen(path, "rb"))
    {
        char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), in)) > 0)
            bytes.append(chunk, got);
        std::fclose(in);
    }
    std::remove(path);
    return bytes;
}

} // namespace soundtest
