/*
 * Encodes a small clip with known frame colours and a known tone, then checks what MediaClip
 * reports and decodes from it. The fixture writes clip.mp4 before each test, and the tests open it
 * either by path or as bytes held in memory. A clip is opened first, then OpenDecoder picks one
 * track by its index, and only then are frames or samples read, so video and audio go through
 * separate MediaClip objects. The last test feeds cut and altered bytes through the same steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "apple/media/ClipEncoder.h"
#include "apple/media/MediaClip.h"
#include "support/TempFolder.h"

namespace
{
// Codec tolerance for solid colours through MPEG-4 and the BGRA conversion.
constexpr int kColourTolerance = 6;

// Five frames at the 10 per second the tests expect give a clip of 0.5 s. The recipe sets no
// picture size or frame rate, so the checks for 64x48 and 10 rest on ClipRecipe's defaults.
ClipRecipe ColourClip()
{
    ClipRecipe recipe;
    recipe.frames = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {40, 80, 160}};
    recipe.audioTracks.push_back(ClipAudioRecipe{2, 44100, 440, 0.5, "eng"});
    return recipe;
}

class MemorySource : public MediaByteSource
{
public:
    explicit MemorySource(std::string bytes) : m_Bytes(std::move(bytes)) {}
    int64_t GetSize() override { return int64_t(m_Bytes.size()); }
    int64_t ReadAt(uint64_t offset, void* buffer, uint64_t count) override
    {
        // This must come before the subtraction below: the sizes are unsigned, so an offset past
        // the end would wrap to a huge remaining count.
        if (offset >= m_Bytes.size())
            return 0;
        // A read that crosses the end is cut short: with 100 bytes held, 20 asked for at offset 90
        // copies 10 and returns 10.
        count = std::min<uint64_t>(count, m_Bytes.size() - offset);
        std::memcpy(buffer, m_Bytes.data() + offset, count);
        return int64_t(count);
    }

private:
    std::string m_Bytes;
};

class MediaClipTest : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test works on a clip
        // that was not written.
        ASSERT_TRUE(EncodeClip(P("clip.mp4"), ColourClip(), &error)) << error;
    }
};
}

TEST_F(MediaClipTest, DescribesTheEncodedTracks)
{
    std::string error;
    std::unique_ptr<MediaClip> clip = MediaClip::OpenURL(P("clip.mp4"), &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_EQ(clip->GetTracks().size(), 2u);
    const MediaTrackInfo& video = clip->GetTracks()[0];
    EXPECT_EQ(video.kind, MediaKind::kVideo);
    EXPECT_EQ(video.width, 64);
    EXPECT_EQ(video.height, 48);
    EXPECT_NEAR(video.nominalFrameRate, 10.0, 0.01);
    EXPECT_NEAR(video.duration, 0.5, 0.01);
    EXPECT_FALSE(video.hasAlpha);
    EXPECT_GT(video.estimatedDataRate, 0);
    const MediaTrackInfo& audio = clip->GetTracks()[1];
    EXPECT_EQ(audio.kind, MediaKind::kAudio);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_EQ(audio.sampleRate, 44100);
    EXPECT_EQ(audio.languageCode, "eng");
}

TEST_F(MediaClipTest, FramesAndSamplesArriveAsEncoded)
{
    std::string bytes = ReadFile("clip.mp4");
    std::string error;
    // Through a byte source, as clips stored inside other files are read.
    std::unique_ptr<MediaClip> clip = MediaClip::OpenSource(std::make_shared<MemorySource>(bytes), &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_TRUE(clip->OpenDecoder(0, &error)) << error;
    std::vector<ClipColour> colours = ColourClip().frames;
    MediaVideoFrame frame;
    for (size_t i = 0; i < colours.size(); i++)
    {
        ASSERT_TRUE(clip->ReadVideoFrame(frame)) << i;
        EXPECT_NEAR(frame.time, 0.1 * double(i), 1e-3);
        // Rows are taken as tightly packed, four bytes a pixel: row 24, column 32 starts at byte
        // (24 * 64 + 32) * 4 = 6272. The bytes run blue, green, red, alpha, hence index 2 for red.
        const uint8_t* centre = frame.bgra.data() + (size_t(24) * 64 + 32) * 4;
        EXPECT_NEAR(centre[2], colours[i].r, kColourTolerance) << i;
        EXPECT_NEAR(centre[1], colours[i].g, kColourTolerance) << i;
        EXPECT_NEAR(centre[0], colours[i].b, kColourTolerance) << i;
        EXPECT_EQ(centre[3], 255);
    }
    EXPECT_FALSE(clip->ReadVideoFrame(frame));
    EXPECT_EQ(clip->GetLastError(), "");

    std::unique_ptr<MediaClip> audio = MediaClip::OpenSource(std::make_shared<MemorySource>(bytes), &error);
    ASSERT_TRUE(audio && audio->OpenDecoder(1, &error)) << error;
    std::vector<float> left;
    MediaAudioChunk chunk;
    // Only the first chunk.frames values of planar are kept, which is the first channel, as planar
    // data holds the channels one after the other.
    while (audio->ReadAudio(chunk))
        left.insert(left.end(), chunk.planar.begin(), chunk.planar.begin() + chunk.frames);
    ASSERT_GT(left.size(), 8192u);
    // The tone's peak and its frequency by zero crossings, away from the codec's edges.
    float peak = 0;
    int crossings = 0;
    for (size_t i = 4096; i < 4096 + 4410; i++)
    {
        peak = std::max(peak, std::fabs(left[i]));
        // Comparing the signs of neighbouring samples counts crossings in both directions, so each
        // full cycle of the tone adds two.
        crossings += (left[i - 1] < 0) != (left[i] < 0);
    }
    EXPECT_NEAR(peak, 0.5, 0.05);
    EXPECT_NEAR(crossings, 88, 3); // 440 Hz over 0.1 s crosses zero 88 times
}

TEST_F(MediaClipTest, DamagedClipsFailWithoutCrashing)
{
    std::string bytes = ReadFile("clip.mp4");
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::string flipped = bytes;
    // The first 64 bytes stay intact and every seventh byte after them is changed, which spreads
    // the damage over the rest of the clip.
    for (size_t i = 64; i < flipped.size(); i += 7)
        flipped[i] = char(flipped[i] ^ 0x5A);
    Case cases[] = {
        {"empty", ""},
        {"text", "this is not a clip at all"},
        {"first 100 bytes", bytes.substr(0, 100)},
        {"first half", bytes.substr(0, bytes.size() / 2)},
        {"scrambled", flipped},
    };
    for (const Case& c : cases)
    {
        std::string error;
        std::unique_ptr<MediaClip> clip = MediaClip::OpenSource(std::make_shared<MemorySource>(c.bytes), &error);
        // Either outcome is accepted for a damaged clip, but a failed open must say why.
        if (!clip)
        {
            EXPECT_FALSE(error.empty()) << c.name;
            continue;
        }
        for (size_t t = 0; t < clip->GetTracks().size(); t++)
        {
            std::unique_ptr<MediaClip> reader = MediaClip::OpenSource(std::make_shared<MemorySource>(c.bytes), &error);
            if (!reader || !reader->OpenDecoder(t, &error))
                continue;
            MediaVideoFrame frame;
            MediaAudioChunk chunk;
            // The track's kind is not looked at, so both readers are tried; audio is read only
            // when no video frame came. The cap of 100 ends the loop even if damaged data keeps
            // yielding output.
            for (int i = 0; i < 100 && (reader->ReadVideoFrame(frame) || reader->ReadAudio(chunk)); i++)
            {
            }
        }
    }
}
