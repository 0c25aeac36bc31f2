/*
 * Drives a client's tap callbacks over one block of planar float samples at a time. Process parks
 * the block in the m_Source fields and hands the client zeroed output buffers; inside the process
 * callback, MTAudioProcessingTapGetSourceAudio copies samples from those fields. Creation runs
 * init, the first Prepare runs prepare, and destruction runs unprepare and then finalize.
 */
#include "apple/media/AudioProcessingTap.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
std::atomic<OSStatus> gCreateFailure{0};
}

MTAudioProcessingTap::~MTAudioProcessingTap()
{
    // unprepare is owed only after Prepare, and it comes before finalize so the client can still
    // use what finalize tears down.
    if (m_Prepared && m_Callbacks.unprepare != nullptr)
        m_Callbacks.unprepare(this);
    if (m_Callbacks.finalize != nullptr)
        m_Callbacks.finalize(this);
}

void MTAudioProcessingTap::Prepare(CMItemCount maxFrames, const AudioStreamBasicDescription& format)
{
    if (m_Prepared)
        return;
    // Set before the callback, so a prepare callback that calls Prepare again returns at once.
    m_Prepared = true;
    if (m_Callbacks.prepare != nullptr)
        m_Callbacks.prepare(this, maxFrames, &format);
}

CMItemCount MTAudioProcessingTap::Process(const float* planar, CMItemCount frames, uint32_t channels, CMTimeRange range)
{
    if (m_Callbacks.process == nullptr || frames < 0)
        return 0;
    m_Source = planar;
    m_SourceFrames = frames;
    m_SourceChannels = channels;
    m_SourceRange = range;
    // Zeros mean that a callback which writes nothing yields silence, not the last block. For 512
    // frames of 2 channels this is 1024 floats, with channel 1 starting at index 512.
    m_Output.assign(size_t(frames) * channels, 0.0f);
    m_Buffers.resize(channels);
    for (uint32_t c = 0; c < channels; c++)
        m_Buffers[c] = AudioBuffer{1, uint32_t(frames * sizeof(float)), m_Output.data() + size_t(c) * size_t(frames)};
    AudioBufferList list{channels, m_Buffers.data()};
    CMItemCount out = 0;
    MTAudioProcessingTapFlags flagsOut = 0;
    m_Callbacks.process(this, frames, 0, &list, &out, &flagsOut);
    // The samples are borrowed for this call; a later pull sees null and skips the copy.
    m_Source = nullptr;
    return out;
}

void MTAudioProcessingTap::SetCreateFailureForTests(OSStatus status)
{
    gCreateFailure.store(status);
}

OSStatus MTAudioProcessingTapCreate(const MTAudioProcessingTapCallbacks* callbacks, uint32_t,
                                    Retained<MTAudioProcessingTap>* tapOut)
{
    *tapOut = nullptr;
    if (OSStatus failure = gCreateFailure.load())
        return failure;
    if (callbacks == nullptr || callbacks->version != kMTAudioProcessingTapCallbacksVersion_0)
        return kMTAudioProcessingTapInvalidArgument;
    Retained<MTAudioProcessingTap> tap = Retained<MTAudioProcessingTap>::Adopt(new MTAudioProcessingTap());
    tap->m_Callbacks = *callbacks;
    if (callbacks->init != nullptr)
        callbacks->init(tap.Get(), callbacks->clientInfo, &tap->m_Storage);
    *tapOut = std::move(tap);
    return kMTAudioProcessingTapNoError;
}

void* MTAudioProcessingTapGetStorage(MTAudioProcessingTap* tap)
{
    return tap != nullptr ? tap->GetStorage() : nullptr;
}

OSStatus MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTap* tap, CMItemCount numberFrames,
                                            AudioBufferList* list, MTAudioProcessingTapFlags* flagsOut,
                                            CMTimeRange* timeRangeOut, CMItemCount* numberFramesOut)
{
    if (tap == nullptr || list == nullptr || numberFrames < 0)
        return kMTAudioProcessingTapInvalidArgument;
    CMItemCount frames = std::min(numberFrames, tap->m_SourceFrames);
    for (uint32_t b = 0; b < list->numberBuffers; b++)
    {
        AudioBuffer& buffer = list->buffers[b];
        // The count shrinks to the smallest buffer: for 512 wanted frames, a 1024-byte buffer fits
        // 256 floats, so 256 is reported.
        CMItemCount fit = std::min<CMItemCount>(frames, CMItemCount(buffer.dataByteSize / sizeof(float)));
        // Channels are spaced by the full source length, not by the frames copied.
        if (b < tap->m_SourceChannels && tap->m_Source != nullptr && buffer.data != nullptr)
            std::memcpy(buffer.data, tap->m_Source + size_t(b) * size_t(tap->m_SourceFrames), size_t(fit) * sizeof(float));
        frames = std::min(frames, fit);
    }
    if (flagsOut != nullptr)
        *flagsOut = 0;
    if (timeRangeOut != nullptr)
        *timeRangeOut = tap->m_SourceRange;
    if (numberFramesOut != nullptr)
        *numberFramesOut = frames;
    return kMTAudioProcessingTapNoError;
}
