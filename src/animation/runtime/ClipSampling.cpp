/*
 * Turns a clip's three kinds of curve data into one flat float array: keyed cubics, evenly spaced
 * frames and constants. Creating a cache walks the stream once to find where its whole frames end,
 * and sampling later trusts that bound. SampleClip checks that cache and buffer fit, then runs the
 * streamed, dense and constant steps in that order, moving the output pointer past each part. The
 * streamed step depends on earlier calls, because the cursor and segments persist in the cache;
 * the other two depend on their arguments alone.
 */
#include "animation/runtime/ClipSampling.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/logging/Log.h"

namespace kinetor
{
namespace animation
{
namespace
{
// A frame is its start time as float bits, then its key count, then the keys.
constexpr uint32_t kFrameHeaderWords = 2;
// A key is a curve index followed by four cubic coefficients, highest power first.
constexpr uint32_t kKeyWords = 5;
// The cursor keeps a 32-bit byte offset, so a stream is read up to this many words.
constexpr uint32_t kMaxStreamWords = 0x1FFFFFFFu;

// Gives size 0 for null data, so callers' loops end before touching the pointer.
const uint32_t* StreamWords(const StreamedClip& streamed, uint32_t& size)
{
    const uint32_t* words = streamed.data.Get();
    size = words != nullptr ? std::min(streamed.dataSize, kMaxStreamWords) : 0;
    return words;
}

// Copies the bits instead of casting the pointer, which would break strict aliasing.
float WordAsFloat(uint32_t word)
{
    float value;
    memcpy(&value, &word, sizeof(value));
    return value;
}

// Words of the stream's leading whole frames, and whether anything in it breaks the format.
uint32_t MeasureStream(const StreamedClip& streamed, bool& corrupt)
{
    uint32_t size;
    const uint32_t* words = StreamWords(streamed, size);
    corrupt = words == nullptr ? false : streamed.dataSize > kMaxStreamWords;
    uint32_t position = 0;
    while (position < size)
    {
        // A tail too short for a header becomes -1 and fails the same test as a negative count.
        const int32_t keys = size - position >= kFrameHeaderWords ? int32_t(words[position + 1]) : -1;
        // The product is taken in 64 bits: a huge key count would wrap in 32 bits and seem to fit.
        if (keys < 0 || uint64_t(keys) * kKeyWords > size - position - kFrameHeaderWords)
        {
            corrupt = true;
            break;
        }
        const uint32_t keyStart = position + kFrameHeaderWords;
        for (int32_t k = 0; k < keys; ++k)
        {
            // A bad curve index is flagged without ending the walk, since the frame's size is
            // still known and later frames stay readable.
            if (words[keyStart + uint32_t(k) * kKeyWords] >= streamed.curveCount)
                corrupt = true;
        }
        position = keyStart + uint32_t(keys) * kKeyWords;
    }
    return position;
}

// Returns null with nothing left allocated if either allocation fails. A clip without streamed
// curves gets a null segment array.
ClipSamplingCache* NewCache(uint32_t segmentCount, memory::Allocator& allocator)
{
    ClipSamplingCache* cache = allocator.Construct<ClipSamplingCache>();
    if (cache == nullptr)
        return nullptr;
    if (segmentCount != 0)
    {
        void* segments = allocator.Allocate(sizeof(StreamedCurveSegment) * size_t(segmentCount), alignof(StreamedCurveSegment));
        if (segments == nullptr)
        {
            allocator.Deallocate(cache);
            return nullptr;
        }
        // Zero coefficients make a curve that has not met a key yet evaluate to 0.
        memset(segments, 0, sizeof(StreamedCurveSegment) * size_t(segmentCount));
        cache->m_Segments = static_cast<StreamedCurveSegment*>(segments);
    }
    cache->m_SegmentCount = segmentCount;
    // Any finite first time is later than this, so the first seek goes forward from offset 0.
    cache->m_CursorTime = -std::numeric_limits<float>::infinity();
    cache->m_CursorOffset = 0;
    return cache;
}

uint32_t DenseSampleCount(const DenseClip& dense)
{
    return dense.m_SampleArray.IsNull() ? 0 : dense.m_SampleArraySize;
}

uint32_t ConstantDataCount(const ConstantClip& constant)
{
    return constant.data.IsNull() ? 0 : constant.dataSize;
}
} // namespace

ClipSamplingCache* CreateClipSamplingCache(const Clip& clip, uint32_t curveCount, memory::Allocator& allocator,
                                           const char* clipName)
{
    const uint32_t streamedCount = clip.m_StreamedClip.curveCount;
    const uint64_t sampled = uint64_t(streamedCount) + clip.m_DenseClip.m_CurveCount;
    ClipSamplingCache* cache = NewCache(streamedCount, allocator);
    if (cache == nullptr)
        return nullptr;
    // With 3 streamed and 2 dense curves, a curveCount of 6 leaves 1 constant; a curveCount of 4
    // gives 0 where a plain subtraction would wrap.
    cache->m_ConstantCount = curveCount > sampled ? uint32_t(curveCount - sampled) : 0;
    bool corrupt = false;
    cache->m_StreamEnd = MeasureStream(clip.m_StreamedClip, corrupt);
    if (corrupt)
        ErrorStringMsg("Corrupt streamed clip data in '%s'", clipName != nullptr ? clipName : "");
    return cache;
}

ClipSamplingCache* CloneClipSamplingCache(const ClipSamplingCache& cache, memory::Allocator& allocator)
{
    ClipSamplingCache* clone = NewCache(cache.m_SegmentCount, allocator);
    if (clone == nullptr)
        return nullptr;
    // The cursor and segments are not copied: the clone starts before the first frame and rebuilds
    // them on its first seek. The measured stream end is reused, which saves walking the stream
    // again.
    clone->m_ConstantCount = cache.m_ConstantCount;
    clone->m_StreamEnd = cache.m_StreamEnd;
    clone->m_MisfitReported = cache.m_MisfitReported;
    return clone;
}

// Takes null. The allocator must be the one the cache was created with, and the segments go first
// because the cache holds their pointer.
void DestroyClipSamplingCache(ClipSamplingCache* cache, memory::Allocator& allocator)
{
    if (cache == nullptr)
        return;
    if (cache->m_Segments != nullptr)
        allocator.Deallocate(cache->m_Segments);
    allocator.Deallocate(cache);
}

ClipSampleBuffer* CreateClipSampleBuffer(const Clip& clip, memory::Allocator& allocator)
{
    const uint64_t count = uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + ConstantDataCount(clip.m_ConstantClip);
    // Keeps the byte size of the values within 32 bits; the sum is 64-bit so that it cannot wrap
    // before this test.
    if (count > 0xFFFFFFFFu / sizeof(float))
        return nullptr;
    ClipSampleBuffer* buffer = allocator.Construct<ClipSampleBuffer>();
    if (buffer == nullptr)
        return nullptr;
    if (count != 0)
    {
        // Aligned to four floats, 16 bytes.
        void* values = allocator.Allocate(sizeof(float) * size_t(count), alignof(float) * 4);
        if (values == nullptr)
        {
            allocator.Deallocate(buffer);
            return nullptr;
        }
        memset(values, 0, sizeof(float) * size_t(count));
        buffer->m_Values = static_cast<float*>(values);
    }
    buffer->m_Count = uint32_t(count);
    return buffer;
}

void DestroyClipSampleBuffer(ClipSampleBuffer* buffer, memory::Allocator& allocator)
{
    if (buffer == nullptr)
        return;
    if (buffer->m_Values != nullptr)
        allocator.Deallocate(buffer->m_Values);
    allocator.Deallocate(buffer);
}

void SeekStreamedClip(const Clip& clip, ClipSamplingCache& cache, float time)
{
    if (time == cache.m_CursorTime)
        return;
    // Backwards (or a time that does not compare): start again from the first frame.
    if (!(time > cache.m_CursorTime))
    {
        cache.m_CursorTime = -std::numeric_limits<float>::infinity();
        cache.m_CursorOffset = 0;
    }
    uint32_t size;
    const uint32_t* words = StreamWords(clip.m_StreamedClip, size);
    // The smaller bound holds even if the cache was measured on a longer stream.
    const uint32_t end = std::min(size, cache.m_StreamEnd);
    uint32_t position = std::min(uint32_t(cache.m_CursorOffset) / 4, end);
    // Position never passes end, so the unsigned difference cannot wrap.
    while (end - position >= kFrameHeaderWords)
    {
        const float frameTime = WordAsFloat(words[position]);
        // A frame starting exactly at time is applied. The negated test also stops on a
        // not-a-number frame time.
        if (!(frameTime <= time))
            break;
        const int32_t keys = int32_t(words[position + 1]);
        if (keys < 0 || uint64_t(keys) * kKeyWords > end - position - kFrameHeaderWords)
            break;
        position += kFrameHeaderWords;
        for (int32_t k = 0; k < keys; ++k, position += kKeyWords)
        {
            const uint32_t curve = words[position];
            // The index comes from the data, so it is checked before it selects a segment to
            // write.
            if (curve >= cache.m_SegmentCount)
                continue;
            StreamedCurveSegment& segment = cache.m_Segments[curve];
            segment.time = frameTime;
            for (int c = 0; c < 4; ++c)
                segment.coefficients[c] = WordAsFloat(words[position + 1 + c]);
        }
        ++cache.m_FramesRead;
    }
    cache.m_CursorTime = time;
    // Position is at most 0x1FFFFFFF words, so the byte offset still fits a signed 32-bit integer.
    cache.m_CursorOffset = int32_t(position * 4);
}

void SampleStreamedClip(const Clip& clip, ClipSamplingCache& cache, float* out, float time)
{
    SeekStreamedClip(clip, cache, time);
    for (uint32_t i = 0; i < cache.m_SegmentCount; ++i)
    {
        const StreamedCurveSegment& segment = cache.m_Segments[i];
        // The cubic runs on time since its segment began: coefficients 0, 0, 2, 1 from time 1.0
        // give 0.5 * 2 + 1 = 2 at time 1.5.
        const float d = time - segment.time;
        const float* c = segment.coefficients;
        out[i] = ((c[0] * d + c[1]) * d + c[2]) * d + c[3];
    }
}

void SampleDenseClip(const DenseClip& dense, float* out, float time)
{
    const uint32_t curves = dense.m_CurveCount;
    if (curves == 0)
        return;
    // Counts whole frames: 10 floats for 4 curves hold 2, and the 2 left over are never read.
    const uint32_t held = DenseSampleCount(dense) / curves;
    const int32_t frames = int32_t(std::min<int64_t>(std::max(dense.m_FrameCount, 0), held));
    if (frames == 0)
    {
        std::fill(out, out + curves, 0.0f);
        return;
    }
    float f = (time - dense.m_BeginTime) * dense.m_SampleRate;
    // Beyond one frame on either side the frame is clamped anyway; this also keeps the
    // integer conversion defined for huge and not-a-number times.
    if (!(f >= -2.0f))
        f = -2.0f;
    if (f > float(frames) + 1.0f)
        f = float(frames) + 1.0f;
    const int32_t n = int32_t(f);
    const float r = f - float(n);
    // With 3 frames, f = 1.25 blends frame 1 with a quarter of the step to frame 2. At f = 2.5
    // both indices clamp to 2, so the last frame is held.
    const int32_t a = std::clamp(n, 0, frames - 1);
    const int32_t b = std::clamp(n + 1, 0, frames - 1);
    const float* samples = dense.m_SampleArray.Get();
    const float* frameA = samples + size_t(a) * curves;
    const float* frameB = samples + size_t(b) * curves;
    for (uint32_t i = 0; i < curves; ++i)
        out[i] = frameA[i] + r * (frameB[i] - frameA[i]);
}

bool SampleClip(const Clip& clip, float time, ClipSamplingCache& cache, ClipSampleBuffer& buffer)
{
    const uint32_t streamedCount = clip.m_StreamedClip.curveCount;
    const uint32_t denseCount = clip.m_DenseClip.m_CurveCount;
    // The cache's count may ask for fewer constants than the clip has, and the clip's data may
    // hold fewer than asked; the smaller is copied.
    const uint32_t constants = std::min(cache.m_ConstantCount, ConstantDataCount(clip.m_ConstantClip));
    // Each part's curves sit after the previous part's: a cache or buffer made for another
    // clip would shift the numbering of every curve after it, so nothing is written at all.
    if (cache.m_SegmentCount != streamedCount || uint64_t(streamedCount) + denseCount + constants > buffer.m_Count)
    {
        if (cache.m_MisfitReported)
            return false;
        cache.m_MisfitReported = true;
        ErrorStringMsg("Clip sampling cache or buffer does not fit the clip: %u streamed, %u dense and %u constant curves, "
                       "a cache of %u streamed curves and a buffer of %u",
                       streamedCount, denseCount, constants, cache.m_SegmentCount, buffer.m_Count);
        return false;
    }
    float* out = buffer.m_Values;
    if (streamedCount != 0)
    {
        // The streamed part writes one value per cache segment, which the check above made equal
        // to streamedCount, so the dense part starts right after it.
        SampleStreamedClip(clip, cache, out, time);
        out += streamedCount;
    }
    if (denseCount != 0)
    {
        SampleDenseClip(clip.m_DenseClip, out, time);
        out += denseCount;
    }
    if (constants != 0)
        memcpy(out, clip.m_ConstantClip.data.Get(), sizeof(float) * constants);
    return true;
}
} // namespace animation
} // namespace kinetor
