// Fuzz target: arbitrary bytes as a clip's streamed and dense parts, with the curve and frame
// counts, sample rate, begin time and sampling times taken from the input, sampled forwards,
// backwards and at the same time again. The arrays are exactly as long as the bytes allow,
// so a read outside them shows under the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "animation/controller/BlobArray.h"
#include "animation/runtime/ClipSampling.h"
#include "core/logging/Log.h"

namespace
{
using namespace kinetor;
using namespace kinetor::animation;

int SilentHook(int, const char*, va_list)
{
    return 0;
}

struct Header
{
    uint8_t streamedCurves;
    uint8_t denseCurves;
    uint8_t constants;
    uint8_t streamWords;
    int32_t frameCount;
    float sampleRate;
    float beginTime;
    float times[4];
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Header header;
    if (size < sizeof(header))
        return 0;
    memcpy(&header, data, sizeof(header));
    data += sizeof(header);
    size -= sizeof(header);
    SetConsoleOutputHook(SilentHook);

    const size_t words = std::min<size_t>(size / 4, header.streamWords * 4u);
    std::vector<uint32_t> stream(words);
    memcpy(stream.data(), data, words * 4);
    const size_t samples = (size - words * 4) / 4;
    std::vector<float> dense(samples);
    memcpy(dense.data(), data + words * 4, samples * 4);
    std::vector<float> constants(header.constants, 1.0f);

    memory::KinetorAllocator allocator(kMemTest);
    Clip* clip = NewBlobRecord<Clip>(&allocator);
    clip->m_StreamedClip.curveCount = header.streamedCurves % 64;
    clip->m_StreamedClip.dataSize = uint32_t(stream.size());
    clip->m_StreamedClip.data.Set(stream.empty() ? nullptr : stream.data());
    clip->m_DenseClip.m_CurveCount = header.denseCurves % 16;
    clip->m_DenseClip.m_FrameCount = header.frameCount;
    clip->m_DenseClip.m_SampleRate = header.sampleRate;
    clip->m_DenseClip.m_BeginTime = header.beginTime;
    clip->m_DenseClip.m_SampleArraySize = uint32_t(dense.size());
    clip->m_DenseClip.m_SampleArray.Set(dense.empty() ? nullptr : dense.data());
    clip->m_ConstantClip.dataSize = uint32_t(constants.size());
    clip->m_ConstantClip.data.Set(constants.empty() ? nullptr : constants.data());

    ClipSamplingCache* cache = CreateClipSamplingCache(*clip, 0xFFFFFFFFu, allocator, "Fuzz");
    ClipSampleBuffer* buffer = CreateClipSampleBuffer(*clip, allocator);
    if (cache == nullptr || buffer == nullptr)
        abort();
    for (float time : header.times)
        SampleClip(*clip, time, *cache, *buffer);
    SampleClip(*clip, header.times[3], *cache, *buffer);
    ClipSamplingCache* clone = CloneClipSamplingCache(*cache, allocator);
    SampleClip(*clip, header.times[0], *clone, *buffer);
    DestroyClipSamplingCache(clone, allocator);
    DestroyClipSamplingCache(cache, allocator);
    DestroyClipSampleBuffer(buffer, allocator);
    clip->~Clip();
    allocator.Deallocate(clip);
    SetConsoleOutputHook(nullptr);
    return 0;
}
