/*
 * Plays a video track's sound by pulling bytes out of a ring that a separate writer fills, through
 * a custom sound unit. Start makes the unit and its channel, ReadCallback passes each request to
 * Read, and Read takes whole frames through ReadRing and smooths the edges with FadeIn and
 * FadeOut. Reader and writer share the ring through two running byte positions, while m_FadedOut
 * carries the state of the output from one block to the next. Release has to take down channel and
 * unit before the ring is freed.
 */
#include "audio/video/VideoAudioSourceData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "audio/core/SoundResultCheck.h"
#include "core/memory/MemoryManager.h"
#include "sound/Channel.h"
#include "sound/DSP.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace
{
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMaxSampleRate = 192000;

// w[i] = 0.5 - 0.5 cos(i pi / 64), shared by every record.
const std::array<float, VideoAudioSourceData::kFadeFrames>& FadeTable()
{
    // Built on first use, and C++ runs this initialisation once even when two threads arrive
    // together. Entry 0 is exactly 0 and entry 63 is about 0.9994, so a fade starts silent and
    // ends just short of full volume.
    static const std::array<float, VideoAudioSourceData::kFadeFrames> table = [] {
        std::array<float, VideoAudioSourceData::kFadeFrames> w{};
        for (int i = 0; i < VideoAudioSourceData::kFadeFrames; ++i)
            w[size_t(i)] = float(0.5 - 0.5 * std::cos(i * M_PI / VideoAudioSourceData::kFadeFrames));
        return w;
    }();
    return table;
}

// Weight of fade step i of m, interpolated between table entries; `reversed` walks the table
// from its end (fade-out).
float FadeWeight(uint32_t i, uint32_t m, bool reversed)
{
    const auto& w = FadeTable();
    // Stretches a fade of m steps over the 64 entries. With m = 48 and i = 1, s is 1.33, so the
    // weight lies a third of the way from w[1] to w[2]. The callers keep m between 1 and 64
    // whenever they ask for a weight.
    const double s = double(i) * VideoAudioSourceData::kFadeFrames / m;
    const int floorS = int(std::floor(s));
    // The last step can point past the table: m = 32 and i = 31 give 62 + 2 = 64, which is held to
    // 63.
    const int next = std::min(int(std::floor(floorS + double(VideoAudioSourceData::kFadeFrames) / m)), 63);
    const float a = reversed ? w[size_t(63 - floorS)] : w[size_t(floorS)];
    const float b = reversed ? w[size_t(63 - next)] : w[size_t(next)];
    return a + float(s - floorS) * (b - a);
}
} // namespace

uint32_t VideoAudioSourceData::RingCapacity(uint32_t channels, uint32_t sampleRate)
{
    if (channels < 1 || channels > kMaxChannels || sampleRate < 1 || sampleRate > kMaxSampleRate)
        return 0;
    // Two seconds of 4-byte samples, less one byte. Stereo at 48000 Hz gives 767999, and the loop
    // stops at 524288 bytes, about 1.37 seconds. ReadRing masks positions with capacity - 1, which
    // works only for a power of two.
    const uint64_t limit = uint64_t(channels) * sampleRate * 8 - 1;
    uint32_t capacity = 1;
    while (uint64_t(capacity) * 2 <= limit)
        capacity *= 2;
    return capacity;
}

VideoAudioSourceData::VideoAudioSourceData(uint32_t channels, uint32_t sampleRate)
    : m_SampleRate(sampleRate), m_FaderChannelCount(uint16_t(channels))
{
    m_SourceNode.owner = this;
    channelCount = int32_t(channels);
    capacity = RingCapacity(channels, sampleRate);
    if (capacity != 0)
        ring = static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(kMemAudio, capacity, 16));
}

VideoAudioSourceData::~VideoAudioSourceData()
{
    // The unit carries a pointer to this record, so it must be gone before the ring is freed.
    if (m_Dsp != nullptr || m_Channel.IsValid())
        Release();
    m_SourceNode.RemoveFromList();
    if (ring != nullptr)
        TOLVA_FREE(kMemAudio, ring);
    ring = nullptr;
}

bool VideoAudioSourceData::Start(sound::System& system)
{
    sound::DSPDescription description{};
    std::strncpy(description.name, "Video Audio", sizeof(description.name) - 1);
    description.channels = channelCount;
    description.read = &VideoAudioSourceData::ReadCallback;
    description.userdata = this;
    sound::DSP* dsp = nullptr;
    if (!CheckSoundResult(system.createDSP(&description, &dsp), __FILE__, __LINE__, "system->createDSP(&dspDesc, &customdsp)") ||
        dsp == nullptr)
        return false;
    sound::Channel* channel = nullptr;
    // Started paused, so that mode and frequency are set before the first sample is heard;
    // UpdatePauseState below lets it run.
    if (!CheckSoundResult(system.playDSP(sound::kChannelFree, dsp, true, &channel), __FILE__, __LINE__,
                          "system->playDSP(FMOD_CHANNEL_FREE, customdsp, true, &customchannel)") ||
        channel == nullptr)
    {
        // m_Dsp is not set yet, so Release would not find this unit and it has to be let go here.
        dsp->release();
        return false;
    }
    CheckSoundResult(channel->setMode(sound::kSoftware | sound::kMode3D | sound::kLoopNormal), __FILE__, __LINE__,
                     "customchannel->setMode(mode)");
    CheckSoundResult(channel->setFrequency(float(m_SampleRate)), __FILE__, __LINE__, "customchannel->setFrequency(m_SampleRate)");
    m_Dsp = dsp;
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    m_Channel->SetFMODChannel(channel);
    m_Channel->m_Paused = false;
    m_Channel->UpdatePauseState();
    return true;
}

void VideoAudioSourceData::Release()
{
    // Raised before anything is torn down; the release store pairs with the acquire load in
    // IsDetached.
    refuseSamples.store(true, std::memory_order_release);
    if (m_Channel.IsValid())
        m_Channel->Stop();
    m_Channel = SoundChannel();
    if (m_Dsp != nullptr)
        CheckSoundResult(m_Dsp->release(), __FILE__, __LINE__, "m_Dsp->release()");
    m_Dsp = nullptr;
}

sound::Result VideoAudioSourceData::ReadCallback(sound::DSPState* state, float*, float* out, unsigned int length,
                                                 int inChannels, int)
{
    void* userData = nullptr;
    if (state == nullptr || state->instance == nullptr)
        return sound::kOK;
    sound::DSP* dsp = state->instance;
    CheckSoundResult(dsp->getUserData(&userData), __FILE__, __LINE__, "dsp->getUserData((void**)&data)");
    // The length counts frames: 1024 frames with 2 input channels ask Read for 2048 samples. If
    // the user data query failed, the pointer is still null and nothing is read.
    if (VideoAudioSourceData* data = static_cast<VideoAudioSourceData*>(userData))
        data->Read(out, length * uint32_t(std::max(inChannels, 0)));
    return sound::kOK;
}

uint32_t VideoAudioSourceData::ReadRing(float* destination, uint64_t samples)
{
    if (ring == nullptr || channelCount <= 0)
        return 0;
    const uint32_t frameSize = uint32_t(channelCount) * 4;
    uint64_t taken = 0;
    const uint64_t wanted = samples * 4;
    // Buffered audio may run over the ring's end, so it takes up to two pieces: one up to the end
    // and one from the start.
    for (int piece = 0; piece < 2; ++piece)
    {
        const uint32_t read = readPosition.load(std::memory_order_relaxed);
        // The unsigned difference stays right when the positions pass 2^32, and the acquire load
        // makes the bytes written before that position visible.
        const uint32_t available = writePosition.load(std::memory_order_acquire) - read;
        const uint32_t at = read & (capacity - 1);
        const uint32_t toEnd = capacity - at;
        const uint64_t take = std::min<uint64_t>({toEnd, available, wanted - taken});
        const uint64_t whole = take - take % frameSize;
        if (whole > 0 && destination != nullptr)
            std::memcpy(reinterpret_cast<uint8_t*>(destination) + taken, ring + at, size_t(whole));
        taken += whole;
        // The writer skips a tail shorter than a frame at the ring's end when it wraps; so
        // does the reader, once the writer has gone past it (even when the output is full, so
        // an emptied ring reads as empty).
        const bool wrap = toEnd - whole < frameSize && available >= toEnd;
        readPosition.fetch_add(uint32_t(wrap ? toEnd : whole), std::memory_order_acq_rel);
        if (!wrap)
            break;
    }
    return uint32_t(taken / 4);
}

void VideoAudioSourceData::Read(float* output, uint32_t samples)
{
    if (output == nullptr || samples == 0)
        return;
    if (writePosition.load(std::memory_order_acquire) == readPosition.load(std::memory_order_acquire) || channelCount <= 0)
    {
        std::fill(output, output + samples, 0.0f);
        return;
    }
    const uint32_t channels = uint32_t(channelCount);
    const uint32_t fadeLength = uint32_t(m_FaderChannelCount) * kFadeFrames;
    uint32_t at = 0;
    const int64_t discard = framesToSkip.load(std::memory_order_acquire);
    if (discard > 0)
    {
        // Up to 64 frames of the audio to be dropped are still played as a fade-out, and the rest
        // is thrown away. With stereo, 1000 frames to skip and 2048 samples asked for, 128 samples
        // are faded and 936 frames dropped.
        const uint64_t fadeSamples = std::min<uint64_t>({fadeLength, uint64_t(discard) * channels, samples});
        const uint32_t faded = ReadRing(output, fadeSamples);
        FadeOut(output, faded);
        at = faded;
        const int64_t framesRead = faded / channels;
        const int64_t dropped = ReadRing(nullptr, uint64_t(discard - framesRead) * channels) / channels;
        // Subtracts only what was really taken, so a skip larger than the buffered audio carries
        // on in the next call.
        framesToSkip.fetch_sub(framesRead + dropped, std::memory_order_acq_rel);
    }
    else if (m_FadedOut)
    {
        const uint32_t silence = std::min(fadeLength, samples);
        std::fill(output, output + silence, 0.0f);
        at = silence;
    }
    const uint32_t rest = samples - at;
    const uint32_t n = ReadRing(output + at, rest);
    if (n > 0 && m_FadedOut)
        FadeIn(output + at, n);
    // When the ring has just run dry or gave too little, the next block may have nothing to join
    // on to, so this one already ends in a fade.
    if (writePosition.load(std::memory_order_acquire) == readPosition.load(std::memory_order_acquire) || n < rest)
    {
        FadeOut(output + at, n);
        std::fill(output + at + n, output + samples, 0.0f);
    }
}

void VideoAudioSourceData::FadeIn(float* samples, uint32_t count)
{
    const uint32_t channels = std::max<uint32_t>(m_FaderChannelCount, 1);
    const uint32_t m = std::min<uint32_t>(count / channels, kFadeFrames);
    for (uint32_t i = 0; i < m; ++i)
    {
        const float weight = FadeWeight(i, m, false);
        for (uint32_t c = 0; c < channels; ++c)
            samples[i * channels + c] *= weight;
    }
    m_FadedOut = false;
}

void VideoAudioSourceData::FadeOut(float* samples, uint32_t count)
{
    const uint32_t channels = std::max<uint32_t>(m_FaderChannelCount, 1);
    const uint32_t frames = count / channels;
    const uint32_t m = std::min<uint32_t>(frames, kFadeFrames);
    // Only the last m frames are shaped: of 1024 frames the fade starts at frame 960. A shorter
    // block is faded over its whole length.
    float* first = samples + size_t(frames - m) * channels;
    for (uint32_t i = 0; i < m; ++i)
    {
        const float weight = FadeWeight(i, m, true);
        for (uint32_t c = 0; c < channels; ++c)
            first[i * channels + c] *= weight;
    }
    // Set even when no sample was shaped, so the next samples to arrive pass through FadeIn.
    m_FadedOut = true;
}
