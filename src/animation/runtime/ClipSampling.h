#pragma once
// Sampling a clip's curves at a time into one flat float per curve: streamed cubic segments
// read incrementally through a per-playable cache, dense frames interpolated, constants
// copied. Pure kernels over the read-only clip constant and caller-owned records; nothing
// allocates after the cache and the buffer are created, so they run on any worker thread.
#include <cstdint>

#include "animation/clips/ClipMuscleConstant.h"
#include "animation/controller/KinetorMemory.h"

namespace kinetor
{
namespace animation
{
// The cubic a streamed curve follows from its segment's start time on.
struct StreamedCurveSegment
{
    float time = 0;
    float coefficients[4] = {0, 0, 0, 0};
};

// One per clip playable: the segment each streamed curve is on and where the stream was
// left, so that forward playback reads every frame once.
struct ClipSamplingCache
{
    StreamedCurveSegment* m_Segments = nullptr;
    uint32_t m_SegmentCount = 0;
    float m_CursorTime = 0;
    int32_t m_CursorOffset = 0; // in bytes, of the next unread frame
    uint32_t m_ConstantCount = 0;
    // Words of the stream made of whole frames: reading never goes beyond them.
    uint32_t m_StreamEnd = 0;
    // Frames read since creation; forward playback reads each one once.
    uint64_t m_FramesRead = 0;
    // SampleClip found this cache or its buffer not fitting the clip and said so: a playable
    // that keeps sampling with them logs it once, not every frame. Clones carry it.
    bool m_MisfitReported = false;
};

struct ClipSampleBuffer
{
    float* m_Values = nullptr;
    uint32_t m_Count = 0;
};

// curveCount below the clip's count leaves trailing constant curves uncopied. A stream whose
// frames run past its data, or with a key naming a curve the part does not have, logs
// "Corrupt streamed clip data in '<clipName>'" here, once; sampling then reads only its
// whole frames and skips such keys.
ClipSamplingCache* CreateClipSamplingCache(const Clip& clip, uint32_t curveCount, memory::Allocator& allocator,
                                           const char* clipName = "");
ClipSamplingCache* CloneClipSamplingCache(const ClipSamplingCache& cache, memory::Allocator& allocator);
void DestroyClipSamplingCache(ClipSamplingCache* cache, memory::Allocator& allocator);

// Room for every streamed, dense and constant curve, zero-filled.
ClipSampleBuffer* CreateClipSampleBuffer(const Clip& clip, memory::Allocator& allocator);
void DestroyClipSampleBuffer(ClipSampleBuffer* buffer, memory::Allocator& allocator);

// The curves at time (seconds): streamed first, then dense, then constant. A cache or buffer
// that does not fit the clip's curves writes nothing and returns false; the error is logged
// the first time for that cache.
bool SampleClip(const Clip& clip, float time, ClipSamplingCache& cache, ClipSampleBuffer& buffer);
// Brings every segment entry to the one in force at time.
void SeekStreamedClip(const Clip& clip, ClipSamplingCache& cache, float time);
// Seeks, then writes cache.m_SegmentCount values.
void SampleStreamedClip(const Clip& clip, ClipSamplingCache& cache, float* out, float time);
// Writes dense.m_CurveCount values; frames beyond what the sample array holds are not read.
void SampleDenseClip(const DenseClip& dense, float* out, float time);
} // namespace animation
} // namespace kinetor
