// Sample data of a sound as floats: every accepted format both ways, ranges that wrap to the
// start, saturation, too much data, offsets past the end, the refused kinds of sound, and the
// format queries.
#include <cmath>

#include "audio/sounds/SoundTestSupport.h"
#include "support/LogCapture.h"

using namespace soundtest;

namespace
{
// Length in frames of every sound Make creates, so valid offsets run from 0 to 99 and kFrames
// itself is the first one past the end.
constexpr unsigned int kFrames = 100;

struct SampleData : RunningSounds
{
    // A mono sound of kFrames silent frames held as format, made for the clip.
    SoundHandle Make(sound::SoundFormat format, uint32_t flags = 0, sound::Mode extra = sound::kCreateSample)
    {
        // Bytes per mono frame. PCM32 and float both take the last branch, so 100 frames need 100,
        // 200, 300 or 400 bytes.
        const int width = format == sound::kFormatPCM8 ? 1 : format == sound::kFormatPCM16 ? 2 : format == sound::kFormatPCM24 ? 3 : 4;
        bytes.assign(size_t(kFrames) * width, 0);
        // Raw memory has no header for the kit to parse, so byte length, channels, rate and format
        // must all be given here.
        sound::CreateSoundExInfo info{};
        info.cbsize = sizeof(info);
        info.length = uint32_t(bytes.size());
        info.numchannels = 1;
        info.defaultfrequency = 22050;
        info.format = format;
        SoundHandle handle;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function returning a handle. Tests that need the sound check IsValid
        // themselves.
        EXPECT_EQ(sounds->CreateSoundInternal(reinterpret_cast<const char*>(bytes.data()),
                                              sound::kOpenMemory | sound::kOpenRaw | sound::kMode2D | extra, &info,
                                              handle, flags, &clip),
                  sound::kOK);
        return handle;
    }
    std::vector<uint8_t> bytes;
    TestClip clip;
};
} // namespace

TEST_F(SampleData, EveryFormatReadsBackWhatWasWrittenAndWrapsToTheStart)
{
    struct Case
    {
        sound::SoundFormat format;
        // One quantization step of the format, since a float may land on either neighbouring
        // stored value; float storage must match exactly.
        float tolerance;
        float one;  // what 1.0 reads back as
    };
    // A signed format of n bits has 2^(n-1) steps below zero but one fewer above, so 8-bit reads
    // 1.0 back as 127/128 while -1.0 is exact.
    for (const Case& c : {Case{sound::kFormatPCM8, 1.0f / 128.0f, 127.0f / 128.0f},
                          Case{sound::kFormatPCM16, 1.0f / 32768.0f, 32767.0f / 32768.0f},
                          Case{sound::kFormatPCM24, 1.0f / 8388608.0f, 8388607.0f / 8388608.0f},
                          Case{sound::kFormatPCMFloat, 0.0f, 1.0f}})
    {
        SCOPED_TRACE(c.format);
        SoundHandle handle = Make(c.format);
        ASSERT_TRUE(handle.IsValid());
        EXPECT_EQ(handle->GetLengthPCM(), kFrames);
        EXPECT_EQ(handle->GetNumChannels(), 1);
        EXPECT_EQ(handle->GetFrequency(), 22050.0f);
        // 20 frames from frame 90: 10 at the end, 10 from the start.
        std::vector<float> written(20);
        // A ramp from -0.9 to about 0.81, inside every format's range so that saturation plays no
        // part, and different in each frame so that a shifted read shows up.
        for (size_t i = 0; i < written.size(); ++i)
            written[i] = -0.9f + 0.09f * float(i);
        ASSERT_TRUE(handle->SetData(written.data(), 20, 90));
        // 5.0 lies outside the ramp, so an element that GetData leaves unwritten fails the
        // comparison.
        std::vector<float> read(20, 5.0f);
        ASSERT_TRUE(handle->GetData(read.data(), 20, 90));
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_NEAR(read[i], written[i], c.tolerance) << i;
        // Reads the wrapped part without wrapping: written[10] to written[19] must be in frames 0
        // to 9. The read from frame 90 alone could pass if both calls wrapped to the same wrong
        // place.
        std::vector<float> start(10);
        ASSERT_TRUE(handle->GetData(start.data(), 10, 0));
        for (size_t i = 0; i < start.size(); ++i)
            EXPECT_NEAR(start[i], written[10 + i], c.tolerance) << i;

        // Out-of-range values saturate instead of wrapping.
        const float extremes[3] = {1.0f, -1.0f, 7.5f};
        ASSERT_TRUE(handle->SetData(extremes, 3, 0));
        float back[3] = {};
        ASSERT_TRUE(handle->GetData(back, 3, 0));
        // Exact comparison is possible because the expected values are whole steps of each format.
        EXPECT_EQ(back[0], c.one);
        EXPECT_EQ(back[1], -1.0f);
        // Float storage has no integer limit to saturate at, so 7.5 comes back unchanged.
        EXPECT_EQ(back[2], c.format == sound::kFormatPCMFloat ? 7.5f : c.one);
    }
}

TEST_F(SampleData, TooMuchDataIsCutWithAWarningAndAnOffsetPastTheEndTouchesNothing)
{
    SoundHandle handle = Make(sound::kFormatPCM16);
    // 0.5 is exactly 16384/32768 in 16 bits, which lets the checks below compare without a
    // tolerance.
    std::vector<float> data(kFrames + 50, 0.5f);
    LogCapture capture;
    // Excess data still counts as success. It is dropped rather than wrapped, unlike a block that
    // fits the sound but starts near its end.
    EXPECT_TRUE(handle->SetData(data.data(), kFrames + 50, 0));
    EXPECT_TRUE(capture.Contains("Data too long to fit the audioclip: test clip. 50 sample(s) discarded"));
    std::vector<float> read(kFrames + 50, 0.0f);
    EXPECT_TRUE(handle->GetData(read.data(), kFrames + 50, 0));
    // The two warnings count different things: writing 150 frames reports the 50 discarded,
    // reading 150 reports the 100 copied.
    EXPECT_TRUE(capture.Contains("Data longer than the AudioClip: test clip. 100 sample(s) copied"));
    EXPECT_EQ(read[kFrames - 1], 0.5f);
    EXPECT_EQ(read[kFrames], 0.0f);  // nothing past the sound's length is written

    capture.Clear();
    // The huge offsets catch a range check done by addition: 0xFFFFFFFF + 10 wraps to 9 in 32 bits
    // and would look valid.
    for (unsigned int offset : {kFrames, kFrames + 1, 0x80000000u, 0xFFFFFFFFu})
    {
        EXPECT_FALSE(handle->SetData(data.data(), 10, offset)) << offset;
        EXPECT_FALSE(handle->GetData(read.data(), 10, offset)) << offset;
    }
    // Four offsets, each refused once by SetData and once by GetData.
    EXPECT_EQ(capture.Count("An invalid parameter was passed to this function."), 8u);
}

TEST_F(SampleData, StreamedCompressedAndIntegerSoundsAreRefusedAndSharedOnesOnlyForWriting)
{
    LogCapture capture;
    float value[4] = {};
    // The sound itself opens; only access to its samples is refused, with the same text as for
    // compressed data.
    SoundHandle integer = Make(sound::kFormatPCM32);
    ASSERT_TRUE(integer.IsValid());
    EXPECT_FALSE(integer->SetData(value, 4, 0));
    EXPECT_FALSE(integer->GetData(value, 4, 0));
    EXPECT_TRUE(capture.Contains("Cannot set data on compressed samples. Changing the load type to DecompressOnLoad on "
                                 "the AudioClip will fix this."));
    EXPECT_TRUE(capture.Contains("Cannot get data on compressed samples. Changing the load type to DecompressOnLoad on "
                                 "the AudioClip will fix this."));

    // The exclusive flag is what makes SetData treat the sound as shared. Reading stays allowed
    // because it changes nothing.
    SoundHandle shared = Make(sound::kFormatPCMFloat, kSoundFlagExclusive);
    EXPECT_FALSE(shared->SetData(value, 4, 0));
    EXPECT_TRUE(capture.Contains("Cannot set data on shared sample"));
    EXPECT_TRUE(shared->GetData(value, 4, 0));

    SoundHandle streamed =
        sounds->GetHandle(Wav("streamed.wav"), -1, sound::kCreateStream | sound::kMode2D, 0, &clip, false);
    ASSERT_TRUE(streamed.IsValid());
    EXPECT_FALSE(streamed->SetData(value, 4, 0));
    EXPECT_FALSE(streamed->GetData(value, 4, 0));
    EXPECT_TRUE(capture.Contains("Cannot set data on streamed samples. If the AudioClip was created via "
                                 "AudioClip.Create and no PCM read callback was provided, the 'stream' argument must "
                                 "be false."));
    EXPECT_TRUE(capture.Contains("Cannot get data from streamed samples."));

    // Queries answer 0 while the sound opens.
    SoundHandle opening =
        sounds->GetHandle(Wav("opening.wav"), -1, sound::kCreateSample | sound::kNonBlocking, 0, nullptr, false);
    // The handle is already valid during a background open, so validity alone does not mean the
    // queries have answers. A Frame call before these checks could let the open finish and make
    // the zeros wrong.
    ASSERT_TRUE(opening.IsValid());
    EXPECT_EQ(opening->GetFrequency(), 0.0f);
    EXPECT_EQ(opening->GetLengthPCM(), 0u);
    EXPECT_EQ(opening->GetLengthMS(), 0.0f);
    EXPECT_EQ(opening->GetNumChannels(), 0);
    EXPECT_FALSE(opening->GetData(value, 4, 0));
}
