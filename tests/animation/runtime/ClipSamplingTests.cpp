// Sampling a clip's streamed, dense and constant curves into a flat buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/ClipConstantBuilder.h"
#include "animation/runtime/ClipSampling.h"
#include "core/memory/MemLabel.h"
#include "support/LogCapture.h"

using namespace kinetor::animation;

namespace
{
// Caches and buffers from the engine allocator, so that leaks and overruns show up.
struct Sampler
{
    // Members are built in declaration order, so the allocator exists before the cache and buffer
    // that draw on it, and it goes after them. The clip is held by reference, so the builder must
    // outlive the sampler. curveCount limits the cache, not the buffer.
    Sampler(ClipConstantBuilder& builder, uint32_t curveCount, const char* name = "Test")
        : clip(builder.GetClip())
        , cache(CreateClipSamplingCache(clip, curveCount, allocator, name))
        , buffer(CreateClipSampleBuffer(clip, allocator))
    {
    }
    ~Sampler()
    {
        DestroyClipSamplingCache(cache, allocator);
        DestroyClipSampleBuffer(buffer, allocator);
    }
    // Returns the whole buffer and drops SampleClip's result, so a slot that is not filled shows
    // what it held before. Calls share one cache, so an earlier time affects how many frames the
    // next call reads.
    std::vector<float> At(float time)
    {
        SampleClip(clip, time, *cache, *buffer);
        return std::vector<float>(buffer->m_Values, buffer->m_Values + buffer->m_Count);
    }
    kinetor::memory::KinetorAllocator allocator{kMemTest};
    const Clip& clip;
    ClipSamplingCache* cache;
    ClipSampleBuffer* buffer;
};

// Curve 0: 1 + t from 0, then constant 5 from 1; curve 1: a cubic from 0.5 on.
std::vector<uint32_t> TwoCurveStream()
{
    // A key is time, curve, then the cubic, square, linear and constant factors over the time
    // since the key. The two keys at 0 s share a frame, so four keys make three frames before the
    // final one.
    return EncodeStreamedKeys({
        {0.0f, 0, 0, 0, 1, 1},
        {0.0f, 1, 0, 0, 0, 0},
        {0.5f, 1, 2, -1, 3, 0.25f},
        {1.0f, 0, 0, 0, 0, 5},
    });
}
} // namespace

TEST(ClipSampling, StreamedCurvesAreReadOnceForward)
{
    ClipConstantBuilder builder;
    builder.Streamed(TwoCurveStream(), 2);
    Sampler s(builder, 2);
    ASSERT_NE(s.cache, nullptr);
    ASSERT_EQ(s.buffer->m_Count, 2u);

    struct Step
    {
        const char* what;
        float time;
        // A running total over the cache's life, so the rows must run in this order: going back to
        // 0.25 after 1.0 rereads frame 0 and makes it 4, then 2.0 adds the frames at 0.5 and 1 to
        // make 6.
        uint64_t framesReadAfter;
        float curve0, curve1;
    };
    const float h = 0.25f; // curve 1 at 0.75, h into its segment
    const float cubic = 2 * h * h * h - 1 * h * h + 3 * h + 0.25f;
    const Step steps[] = {
        {"first frame", 0.25f, 1, 1.25f, 0},
        {"same time reads nothing", 0.25f, 1, 1.25f, 0},
        {"key at exactly t is applied", 0.5f, 2, 1.5f, 0.25f},
        {"cubic midway into its segment", 0.75f, 2, 1.75f, cubic},
        {"second key of curve 0", 1.0f, 3, 5, 2 * 0.125f - 0.25f + 1.5f + 0.25f},
        {"earlier time rereads from the first frame", 0.25f, 4, 1.25f, 0},
        {"forward again reads only the new frames", 2.0f, 6, 5, 2 * 3.375f - 2.25f + 4.5f + 0.25f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        const std::vector<float> values = s.At(step.time);
        EXPECT_EQ(s.cache->m_FramesRead, step.framesReadAfter);
        EXPECT_FLOAT_EQ(values[0], step.curve0);
        EXPECT_FLOAT_EQ(values[1], step.curve1);
    }
    // The final frame at +infinity is never read.
    EXPECT_EQ(s.At(1e30f)[0], 5);
    EXPECT_EQ(s.cache->m_FramesRead, 6u);
}

TEST(ClipSampling, DenseFramesInterpolateAndClamp)
{
    // Two curves, frames at 10 per second from 1 s: 1.0, 1.1, 1.2.
    ClipConstantBuilder builder;
    // The frame position is (time - begin) * rate. At 1.15 that is 1.5, halfway from frame 1 to
    // frame 2, so curve 0 gives 1 + 0.5 * 3 = 2.5. At 0.95 it is -0.5, and the line through frames
    // 0 and 1 runs back to -0.5 and 5.
    builder.Dense({{0, 10}, {1, 20}, {4, 40}}, 10, 1.0f);
    Sampler s(builder, 2);
    struct Case
    {
        const char* what;
        float time;
        float curve0, curve1;
    };
    const Case cases[] = {
        {"on a frame", 1.1f, 1, 20},
        {"between frames", 1.15f, 2.5f, 30},
        {"half a frame early extrapolates from frames 0 and 1", 0.95f, -0.5f, 5},
        {"one frame early gives frame 0", 0.9f, 0, 10},
        {"long before gives frame 0", -100, 0, 10},
        {"on the last frame", 1.2f, 4, 40},
        {"after the last frame", 1.5f, 4, 40},
        {"far after", 1e20f, 4, 40},
        {"not a number gives frame 0", std::nanf(""), 0, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<float> values = s.At(c.time);
        EXPECT_NEAR(values[0], c.curve0, 1e-4f);
        EXPECT_NEAR(values[1], c.curve1, 1e-3f);
    }

    ClipConstantBuilder single;
    // A single frame has no second one to blend with, so its values come back exactly before, on
    // and after its time.
    single.Dense({{7, 8}}, 30, 0);
    Sampler one(single, 2);
    for (float t : {-1.0f, 0.0f, 0.01f, 5.0f})
    {
        EXPECT_EQ(one.At(t), (std::vector<float>{7, 8})) << t;
    }
}

TEST(ClipSampling, PartsFillTheBufferInOrder)
{
    // Streamed, then dense, then constant curves; a smaller curve count leaves trailing
    // constants uncopied.
    ClipConstantBuilder builder;
    // At 0.5 s the streamed curve is 2 * 0.5 = 1 and the dense one is halfway from 3 to 5, so 4.
    builder.Streamed(EncodeStreamedKeys({{0, 0, 0, 0, 2, 0}}), 1).Dense({{3}, {5}}, 1, 0).Constants({7, 8, 9});
    {
        Sampler all(builder, 5);
        EXPECT_EQ(all.At(0.5f), (std::vector<float>{1, 4, 7, 8, 9}));
    }
    {
        Sampler some(builder, 3);
        // Three curves less one streamed and one dense leave room for one constant. The buffer
        // still has five slots, and the last two stay 0.
        EXPECT_EQ(some.cache->m_ConstantCount, 1u);
        EXPECT_EQ(some.At(0.5f), (std::vector<float>{1, 4, 7, 0, 0}));
    }

    ClipConstantBuilder constantsOnly;
    constantsOnly.Constants({1.5f, -2});
    Sampler c(constantsOnly, 2);
    EXPECT_EQ(c.cache->m_SegmentCount, 0u);
    EXPECT_EQ(c.At(3), (std::vector<float>{1.5f, -2}));

    // A clone starts from nothing but samples the same values.
    Sampler forward(builder, 5);
    // Moves the source's cursor off its start, so that the checks on the clone would notice a
    // copied cursor.
    forward.At(0.75f);
    ClipSamplingCache* clone = CloneClipSamplingCache(*forward.cache, forward.allocator);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->m_SegmentCount, 1u);
    EXPECT_EQ(clone->m_ConstantCount, 3u);
    EXPECT_EQ(clone->m_CursorOffset, 0);
    EXPECT_TRUE(std::isinf(clone->m_CursorTime) && clone->m_CursorTime < 0);
    SampleClip(forward.clip, 0.75f, *clone, *forward.buffer);
    EXPECT_FLOAT_EQ(forward.buffer->m_Values[0], 1.5f);
    DestroyClipSamplingCache(clone, forward.allocator);
    DestroyClipSamplingCache(nullptr, forward.allocator);
    DestroyClipSampleBuffer(nullptr, forward.allocator);
}

TEST(ClipSampling, CachesAndBuffersOfAnotherClipWriteNothing)
{
    // Two streamed, one dense and two constant curves.
    ClipConstantBuilder builder;
    // The four layouts built here hold 5, 6, 3 and 4 values in turn. The second has one streamed
    // curve fewer but more constants, so a check of the total size alone would let it through.
    builder.Streamed(TwoCurveStream(), 2).Dense({{3}, {5}}, 1, 0).Constants({7, 8});
    ClipConstantBuilder oneStreamed;
    oneStreamed.Streamed(EncodeStreamedKeys({{0, 0, 0, 0, 0, 2}}), 1).Dense({{3}, {5}}, 1, 0).Constants({7, 8, 9, 10});
    ClipConstantBuilder noStreamed;
    noStreamed.Dense({{3}, {5}}, 1, 0).Constants({7, 8});
    ClipConstantBuilder fewerConstants;
    fewerConstants.Streamed(TwoCurveStream(), 2).Dense({{3}, {5}}, 1, 0).Constants({7});
    Sampler own(builder, 5);
    Sampler streamedOne(oneStreamed, 6);
    Sampler streamedNone(noStreamed, 3);
    Sampler constantOne(fewerConstants, 4);
    struct Case
    {
        const char* what;
        Sampler& cacheOf;
        Sampler& bufferOf;
        bool fits;
    };
    const Case cases[] = {
        {"cache and buffer of the clip", own, own, true},
        {"buffer without room for the streamed curves", own, streamedNone, false},
        {"cache of fewer streamed curves, buffer as large", streamedOne, streamedOne, false},
        {"buffer one constant short", own, constantOne, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipSampleBuffer& buffer = *c.bufferOf.buffer;
        // None of the values sampled here is -1, so a slot that still holds it was not written.
        std::fill(buffer.m_Values, buffer.m_Values + buffer.m_Count, -1.0f);
        c.cacheOf.cache->m_MisfitReported = false; // each row is the cache's first misfit
        LogCapture log;
        EXPECT_EQ(SampleClip(own.clip, 0.5f, *c.cacheOf.cache, buffer), c.fits);
        const std::vector<float> values(buffer.m_Values, buffer.m_Values + buffer.m_Count);
        if (c.fits)
        {
            EXPECT_EQ(values, (std::vector<float>{1.5f, 0.25f, 4, 7, 8}));
            EXPECT_TRUE(log.Lines().empty());
        }
        else
        {
            EXPECT_EQ(values, std::vector<float>(buffer.m_Count, -1.0f));
            EXPECT_EQ(log.Count("Clip sampling cache or buffer does not fit the clip"), 1u);
            // Sampled again, as the next frame does: refused again, said once.
            EXPECT_FALSE(SampleClip(own.clip, 0.6f, *c.cacheOf.cache, buffer));
            EXPECT_EQ(log.Count("Clip sampling cache or buffer does not fit the clip"), 1u);
        }
    }
}

TEST(ClipSampling, CorruptStreamsAreReadWithinTheirData)
{
    // Curve 0 is 1 from 0 s and 2 from 1 s; what follows is broken.
    const std::vector<uint32_t> good = EncodeStreamedKeys({{0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 2}}, false);
    struct Case
    {
        const char* what;
        std::vector<uint32_t> tail;
        bool corrupt;
    };
    std::vector<uint32_t> badCurve = EncodeStreamedKeys({{2, 5, 0, 0, 0, 9}, {2, 0, 0, 0, 0, 3}}, false);
    std::vector<uint32_t> truncated = EncodeStreamedKeys({{2, 0, 0, 0, 0, 9}}, false);
    // Takes the last two words off the frame's single key, so its value 9 must not reach the
    // curve.
    truncated.resize(truncated.size() - 2);
    // A frame opens with its time and then its key count, here -1 when read as a signed number.
    std::vector<uint32_t> negativeKeys = {0x40000000u /* 2.0 */, 0xFFFFFFFFu};
    const Case cases[] = {
        {"no final frame", {}, false},
        {"frame cut short", truncated, true},
        {"key count below zero", negativeKeys, true},
        {"header cut short", {0x40000000u}, true},
        // The bad key is skipped, the good one of the same frame applied.
        {"key outside the curves", badCurve, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> words = good;
        words.insert(words.end(), c.tail.begin(), c.tail.end());
        ClipConstantBuilder builder;
        builder.Streamed(words, 1);
        LogCapture log;
        Sampler s(builder, 1, "Walk");
        std::vector<float> last;
        // The first two times lie before the damage at 2 s. Stepping back from 100 to 3 rereads
        // the stream and meets the damage again, yet the message is expected once.
        for (float t : {0.5f, 1.5f, 3.0f, 100.0f, 3.0f, 1e30f})
            last = s.At(t);
        // In the bad-curve tail the key for curve 5 is dropped and the one after it sets curve 0
        // to 3. In the other cases the 2 set at 1 s holds on.
        const float expected = c.tail == badCurve ? 3.0f : 2.0f;
        EXPECT_EQ(last[0], expected);
        size_t lines = 0;
        for (const std::string& line : log.Lines())
            lines += line.find("Corrupt streamed clip data in 'Walk'") != std::string::npos;
        EXPECT_EQ(lines, c.corrupt ? 1u : 0u);
    }
}

TEST(ClipSampling, ShortDenseArraysAreNotReadPastTheirEnd)
{
    // Three frames of two curves declared, five samples held: frames 0 and 1 are whole.
    ClipConstantBuilder builder;
    // Five samples at two curves a frame make two whole frames, so at 2.0 frame 1 is held and the
    // lone sample of frame 2 is not used.
    builder.Dense({{0, 10}, {1, 20}, {2, 30}}, 1, 0, 5);
    Sampler s(builder, 2);
    EXPECT_EQ(s.At(0.5f), (std::vector<float>{0.5f, 15}));
    EXPECT_EQ(s.At(2.0f), (std::vector<float>{1, 20}));
    EXPECT_EQ(s.At(10.0f), (std::vector<float>{1, 20}));

    ClipConstantBuilder empty;
    // One sample cannot fill a frame of two curves, so no frame is usable and both values read 0,
    // not 4 and 0.
    empty.Dense({{4, 5}}, 1, 0, 1);
    Sampler e(empty, 2);
    EXPECT_EQ(e.At(0), (std::vector<float>{0, 0}));
}
