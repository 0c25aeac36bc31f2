/*
 * Mixes one playing voice into an interleaved stereo buffer and holds the calls that control it.
 * Render works out the part of the block to play, the source step and the side gains, then takes
 * samples from a played unit, a stream or a sound in memory, or just moves the position of a
 * virtual channel. Setters reach Render through relaxed atomics; the delays, position, loop mode
 * and group are plain members that the setters change under the system's m_GraphLock. Render takes
 * no lock itself. It only flags the end in m_Ended, and the channel stays in use after that.
 */
#include "sound/Channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "sound/ChannelGroup.h"
#include "sound/Result.h"
#include "sound/Sound.h"
#include "sound/StreamVoice.h"
#include "sound/System.h"

namespace sound
{
namespace
{
// Refuses NaN, infinities and subnormals such as 1e-40, while 0 passes. The setters call it before
// they store anything, so such values never reach the mixing arithmetic through them.
bool IsBadChannelFloat(float value)
{
    return !std::isfinite(value) || (value != 0.0f && std::fpclassify(value) == FP_SUBNORMAL);
}

// A null vector is not bad: set3DAttributes takes null as "leave unchanged", so callers that need
// a vector must test for null themselves.
bool IsBadVector(const Vector* v)
{
    return v != nullptr && (IsBadChannelFloat(v->x) || IsBadChannelFloat(v->y) || IsBadChannelFloat(v->z));
}

// Readers turn (frame, channel) into a float sample. They are template arguments of the mixing
// loops, so the sample format is chosen once per block rather than once per sample. The stride
// counts samples per frame, not bytes.
struct FloatReader
{
    const float* data;
    size_t stride;
    float operator()(uint64_t frame, int channel) const { return data[frame * stride + channel]; }
};

struct Int16Reader
{
    const int16_t* data;
    size_t stride;
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
    float operator()(uint64_t frame, int channel) const { return data[frame * stride + channel] * (1.0f / 32768.0f); }
};

// Fallback for the remaining formats: the sample index is scaled by width to a byte offset and
// converted one sample at a time, which costs a format decision on every read.
struct AnyReader
{
    const uint8_t* data;
    size_t stride;
    int width;
    SoundFormat format;
    float operator()(uint64_t frame, int channel) const
    {
        return PCMSampleToFloat(data + (frame * stride + channel) * width, format);
    }
};

// Mixes up to frames output frames by linear interpolation while the next source frame is at
// or before last; answers the frames mixed. Mono sources go to both sides.
template<typename Reader, int SourceChannels>
unsigned int MixLinear(const Reader& read, uint64_t& position, double& fraction, uint64_t last, double step, float* out,
                       unsigned int frames, float left, float right)
{
    // At last there is no right neighbour inside the region, so nothing is mixed here; MixSample
    // handles that frame itself.
    if (position >= last)
        return 0;
    // Positions step in 32.32 fixed point: no floor per frame.
    const uint64_t stepFixed = static_cast<uint64_t>(step * 4294967296.0 + 0.5);
    // The accumulator holds the offset from position, whole frames in the upper 32 bits and the
    // fraction in the lower 32. The fraction must be below 1 on entry, and is again on return.
    uint64_t accumulator = static_cast<uint64_t>(fraction * 4294967296.0);
    unsigned int count = frames;
    uint64_t span = last - position;  // frames to the last one that may be a right neighbour
    // The limit keeps span << 32 within 64 bits. A longer span needs no clamp in practice: at
    // Render's top step of 1024 it takes over a million output frames to cross 2^30 source frames.
    if (span <= (uint64_t(1) << 30) && stepFixed > 0)
    {
        // Frame k reads position + ((accumulator + k * stepFixed) >> 32) + 1, at most last.
        uint64_t limit = span << 32;
        // Rounds up to the number of output frames that start before last. With span 3,
        // accumulator 0 and step 1.5 this gives 2, the frames at 0 and 1.5; the next would sit at
        // 3, which is last itself.
        uint64_t most = limit > accumulator ? (limit - accumulator + stepFixed - 1) / stepFixed : 0;
        if (most < count)
            count = static_cast<unsigned int>(most);
    }
    // At step 1 with no fraction each output frame is exactly one source frame, so interpolation
    // is skipped and the fraction can stay as it is.
    if (stepFixed == (uint64_t(1) << 32) && accumulator == 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            uint64_t f = position + i;
            if (SourceChannels == 1)
            {
                float s = read(f, 0);
                out[i * 2] += s * left;
                out[i * 2 + 1] += s * right;
            }
            else
            {
                out[i * 2] += read(f, 0) * left;
                out[i * 2 + 1] += read(f, 1) * right;
            }
        }
        position += count;
        return count;
    }
    const float scale = 1.0f / 4294967296.0f;
    for (unsigned int i = 0; i < count; ++i)
    {
        uint64_t f = position + (accumulator >> 32);
        float t = static_cast<float>(static_cast<uint32_t>(accumulator)) * scale;
        if (SourceChannels == 1)
        {
            float a = read(f, 0);
            float s = a + (read(f + 1, 0) - a) * t;
            out[i * 2] += s * left;
            out[i * 2 + 1] += s * right;
        }
        else
        {
            // Only the first two channels are read. A source with more of them still steps
            // correctly because the reader's stride covers the whole frame.
            float a = read(f, 0);
            float b = read(f, 1);
            out[i * 2] += (a + (read(f + 1, 0) - a) * t) * left;
            out[i * 2 + 1] += (b + (read(f + 1, 1) - b) * t) * right;
        }
        accumulator += stepFixed;
    }
    // The whole frames move into position and the rest goes back to fraction, so the next block
    // continues between the same two samples without a click.
    position += accumulator >> 32;
    fraction = static_cast<double>(static_cast<uint32_t>(accumulator)) / 4294967296.0;
    return count;
}
} // namespace

// The chain starts with its own head as the tail too, so the code that links to m_Chain.tail works
// before a unit has been added.
Channel::Channel(System* system) : m_System(system)
{
    m_Head = KitNew<DSP>(system, DSP::kChannelHead);
    m_Head->m_Channel = this;
    m_Chain.head = m_Head;
    m_Chain.tail = m_Head;
    m_Head->m_Chain = &m_Chain;
}

Channel::~Channel()
{
    // Units are detached from the tail inwards, and the loop relies on Detach moving m_Chain.tail
    // back. They are only unlinked; the head is the one DSP deleted here, and it is detached first
    // so that no link is left pointing at it.
    while (m_Chain.tail != m_Chain.head)
        m_Chain.tail->Detach();
    m_Head->Detach();
    KitDelete(m_Head);
}

bool Channel::Is3D() const
{
    Mode mode = m_Sound != nullptr ? m_Sound->m_Mode : 0;
    return (mode & kMode3D) != 0;
}

// Loop bits set on the channel replace those of the sound; with none set, the sound's mode
// decides. kLoopOff wins if it is combined with a loop bit. A bidirectional loop counts as
// looping, and the mixing code here wraps it forwards to the loop start.
bool Channel::Looping() const
{
    Mode mode = (m_LoopMode & (kLoopOff | kLoopNormal | kLoopBidi)) != 0 ? m_LoopMode
                                                                           : (m_Sound != nullptr ? m_Sound->m_Mode : 0);
    return (mode & (kLoopNormal | kLoopBidi)) != 0 && (mode & kLoopOff) == 0;
}

// Gives the last playable frame, inclusive: a sound of 100 frames ends at 99 and an empty one
// answers 0. Needs a sound, as m_Sound is read without a test. A loop end before the loop start is
// ignored in favour of the end of the sound.
uint32_t Channel::RegionEnd() const
{
    if (Looping() && m_Sound->m_LoopEnd >= m_Sound->m_LoopStart)
        return m_Sound->m_LoopEnd;
    return m_Sound->m_Length == 0 ? 0 : m_Sound->m_Length - 1;
}

// Rewires both views of membership together: the group's channel list and the DSP link from the
// chain's tail to the group's head. Passing null only takes the channel out. setChannelGroup calls
// it with m_GraphLock held.
void Channel::MoveToGroup(ChannelGroup* group)
{
    if (m_Group != nullptr)
    {
        auto& list = m_Group->m_Channels;
        list.erase(std::find(list.begin(), list.end(), this));
    }
    m_Group = group;
    DSP* tail = m_Chain.tail;
    // The group link is kept as the tail's first output, which is why it is inserted at the front
    // below and why removing the first output here cuts the old group.
    if (!tail->m_Outputs.empty())
        DSP::Disconnect(tail->m_Outputs.front());
    if (group == nullptr)
        return;
    group->m_Channels.push_back(this);
    DSPConnection* link = KitNew<DSPConnection>();
    link->m_Input = tail;
    link->m_Output = group->m_Chain.head;
    tail->m_Outputs.insert(tail->m_Outputs.begin(), link);
    group->m_Chain.head->m_Inputs.push_back(link);
}

// Moves the position on by a number of source frames without mixing, for virtual channels. False
// means the end was reached. A played unit has no position and no end of its own.
bool Channel::Advance(double frames)
{
    if (m_PlayedUnit != nullptr)
        return true;
    if (m_Stream != nullptr)
    {
        // A virtual stream keeps decoding in step, so it resumes where it would be.
        uint32_t want = static_cast<uint32_t>(frames + m_Fraction);
        // The fraction carried over is counted in: 0.75 left and 10.5 frames asked take 11 frames
        // and leave 0.25. Coming up short ends the channel only if the stream has finished;
        // otherwise the decoder is merely behind.
        uint32_t have = m_Stream->Window(want);
        uint32_t take = std::min(want, have);
        m_Stream->Consume(take);
        m_Position += take;
        m_Fraction = frames + m_Fraction - std::floor(frames + m_Fraction);
        return !(take < want && m_Stream->Finished());
    }
    double total = m_Fraction + frames;
    double whole = std::floor(total);
    m_Fraction = total - whole;
    m_Position += static_cast<uint64_t>(whole);
    uint32_t end = RegionEnd();
    if (m_Position <= end)
        return true;
    if (!Looping())
        return false;
    uint64_t start = m_Sound->m_LoopStart;
    // The end is inclusive, hence the + 1. With a loop from 100 to 199, position 205 becomes 100 +
    // 105 % 100 = 105. The remainder also covers a step that jumps over several loop lengths.
    uint64_t span = uint64_t(end) + 1 - start;
    m_Position = start + (m_Position - start) % span;
    return true;
}

// Mixes a sound held in memory and answers the output frames produced; fewer than asked means the
// sound ended. Runs of ordinary frames go to MixLinear, and the frame at the region's end is mixed
// here. Looping over frames 0 to 3 at step 1, six output frames come as three from MixLinear, one
// at the seam, then two more after the wrap.
template<typename T, int SourceChannels>
unsigned int Channel::MixSample(const T* reader, float* out, unsigned int frames, double step, float left, float right)
{
    unsigned int done = 0;
    bool loop = Looping();
    int guard = 0;
    while (done < frames)
    {
        // Read again on each pass, since after a wrap the same region is entered from its start.
        uint64_t last = RegionEnd();
        if (m_Position > last)
        {
            // A loop start beyond the region's end would make the length below zero or wrap
            // around, so such a loop ends the sound instead.
            if (!loop || m_Sound->m_LoopStart > last)
                return done;
            uint64_t start = m_Sound->m_LoopStart;
            m_Position = start + (m_Position - start) % (last + 1 - start);
        }
        unsigned int mixed = MixLinear<T, SourceChannels>(*reader, m_Position, m_Fraction, last, step,
                                                          out + size_t(done) * 2, frames - done, left, right);
        done += mixed;
        if (done >= frames)
            break;
        // A step above 1 can jump over the last frame entirely. The fraction is already updated,
        // so the wrap at the top keeps the exact phase.
        if (m_Position > last)
            continue;  // stepped past the end: wrap or end above
        // The frame at the region's end: its neighbour is the loop start, or silence.
        float t = static_cast<float>(m_Fraction);
        // Without a loop the last frame is interpolated towards 0, which fades it out; with one it
        // is interpolated towards the loop start, so the seam is continuous.
        uint64_t next = loop ? m_Sound->m_LoopStart : ~0ull;
        for (int c = 0; c < 2; ++c)
        {
            int sc = SourceChannels == 1 ? 0 : c;
            float a = (*reader)(m_Position, sc);
            float b = next != ~0ull ? (*reader)(next, sc) : 0.0f;
            out[size_t(done) * 2 + c] += (a + (b - a) * t) * (c == 0 ? left : right);
        }
        ++done;
        double total = m_Fraction + step;
        double whole = std::floor(total);
        m_Fraction = total - whole;
        m_Position += static_cast<uint64_t>(whole);
        if (mixed == 0 && ++guard > 1000000)
            return done;  // a zero step stays on one frame
    }
    return done;
}

// Mixes from the stream's window of decoded frames. Answering fewer than frames makes Render end
// the channel, so a stream that is only late must still answer the full count.
unsigned int Channel::MixStream(float* out, unsigned int frames, double step, float left, float right)
{
    // The 2 extra frames leave room for the right neighbour of the last output frame. With
    // fraction 0.5, step 1 and 512 frames the last read is between 511 and 512, and 515 frames are
    // asked for.
    uint32_t want = static_cast<uint32_t>(std::ceil(m_Fraction + step * frames)) + 2;
    uint32_t have = m_Stream->Window(want);
    if (have == 0)
        return m_Stream->Drained() ? 0 : frames;
    FloatReader reader{m_Stream->Local(), size_t(m_Stream->Channels())};
    // Positions here are relative to the window: MixLinear starts at 0 and moves local on, and
    // that many frames are then consumed. The fraction stays on the channel, so the next window
    // starts at the same phase.
    uint64_t local = 0;
    unsigned int mixed = 0;
    if (m_Stream->Channels() == 1)
        mixed = MixLinear<FloatReader, 1>(reader, local, m_Fraction, have - 1, step, out, frames, left, right);
    else
        mixed = MixLinear<FloatReader, 2>(reader, local, m_Fraction, have - 1, step, out, frames, left, right);
    m_Stream->Consume(static_cast<uint32_t>(local));
    m_Position += local;
    // The samples come from the window, not from m_Position, which only keeps count here. Folding
    // it into the loop region keeps it a valid frame of the sound.
    if (m_Sound != nullptr && Looping() && m_Position > RegionEnd())
    {
        uint64_t start = m_Sound->m_LoopStart;
        uint64_t span = uint64_t(RegionEnd()) + 1 - start;
        m_Position = span == 0 ? start : start + (m_Position - start) % span;
    }
    // MixLinear cannot play the last decoded frame, as it has no right neighbour. Once the stream
    // is drained none will come, so the rest is consumed and the short count ends the channel.
    if (mixed < frames && m_Stream->Drained())
    {
        m_Stream->Consume(have);
        return mixed;
    }
    return frames;  // a stream that ran dry plays silence until the decoder catches up
}

// Adds one block to out, which must already hold the mix so far or silence, at 2 floats per frame.
// The block is narrowed to the frames from begin to stopAt by the clock delays. mix is an extra
// gain from the caller.
void Channel::Render(float* out, unsigned int frames, float mix)
{
    if (!m_InUse || m_Ending || m_Ended.load(std::memory_order_relaxed))
        return;
    const uint64_t clock = m_System->m_DSPClock.load(std::memory_order_relaxed);
    unsigned int begin = 0;
    // With the clock at 1000 and a block of 512, a start at 1100 gives begin 100, a start in the
    // past gives 0 and one at 1512 or later leaves the block silent. The flag is cleared once the
    // start is reached, so later blocks play from their first frame.
    if (m_HasDelay[kDelayDSPClockStart])
    {
        uint64_t start = m_Delay[kDelayDSPClockStart];
        if (start >= clock + frames)
            return;
        begin = start > clock ? static_cast<unsigned int>(start - clock) : 0;
        m_HasDelay[kDelayDSPClockStart] = false;
    }
    unsigned int stopAt = frames;
    bool endNow = false;
    bool pauseNow = false;
    // An end in the past gives stopAt 0: nothing more is mixed and the channel is flagged as ended
    // below, even while it is paused.
    if (m_HasDelay[kDelayDSPClockEnd] && m_Delay[kDelayDSPClockEnd] < clock + frames)
    {
        endNow = true;
        uint64_t end = m_Delay[kDelayDSPClockEnd];
        stopAt = end > clock ? static_cast<unsigned int>(end - clock) : 0;
    }
    if (m_HasDelay[kDelayDSPClockPause] && m_Delay[kDelayDSPClockPause] < clock + frames)
    {
        uint64_t pause = m_Delay[kDelayDSPClockPause];
        unsigned int at = pause > clock ? static_cast<unsigned int>(pause - clock) : 0;
        // A pause at or before the stop point becomes the stop point. With the end at frame 300 of
        // the block and the pause at 200, it plays 200 frames and pauses; the channel ends in this
        // block only if both fall on the same frame.
        if (at <= stopAt)
        {
            pauseNow = true;
            endNow = endNow && at == stopAt;
            stopAt = at;
        }
    }
    bool ended = false;
    if (!m_Paused.load(std::memory_order_relaxed) && begin < stopAt)
    {
        unsigned int count = stopAt - begin;
        float frequency = m_Frequency.load(std::memory_order_relaxed);
        float pitch = m_Group != nullptr ? m_Group->EffectivePitch() : 1.0f;
        // Source frames per output frame: 44100 Hz at pitch 1 and no Doppler shift on a 48000 Hz
        // system gives 0.91875. The test below is written as a negation so that NaN, which fails
        // every comparison, also becomes 0.
        double step = static_cast<double>(frequency) * pitch * m_Doppler.load(std::memory_order_relaxed) /
                      m_System->m_SampleRate;
        // Up to 1024 source frames per output frame; the fixed-point steps stay in range.
        if (!(step >= 0.0))
            step = 0.0;
        step = std::min(step, 1024.0);
        // Mute only zeroes the gain. Mixing still runs, so a muted channel keeps its place and can
        // reach its end.
        float volume = m_Mute.load(std::memory_order_relaxed) ? 0.0f : m_Volume.load(std::memory_order_relaxed) * mix;
        float pan = m_Pan.load(std::memory_order_relaxed);
        if (Is3D())
        {
            float level = m_PanLevel.load(std::memory_order_relaxed);
            float attenuation = m_Attenuation3D.load(std::memory_order_relaxed);
            // The pan level blends between flat and 3D sound. An attenuation of 0.2 at level 0.5
            // scales the volume by 1 - 0.8 x 0.5 = 0.6; at level 0 the 3D values have no effect.
            volume *= 1.0f + (attenuation - 1.0f) * level;
            pan = pan * (1.0f - level) + m_Pan3D.load(std::memory_order_relaxed) * level;
        }
        pan = std::min(1.0f, std::max(-1.0f, pan));
        // Panning lowers the far side and leaves the near one at full gain: pan 0.5 gives left 0.5
        // and right 1. The clamp above keeps both factors from going negative.
        float left = volume * (pan > 0.0f ? 1.0f - pan : 1.0f);
        float right = volume * (pan < 0.0f ? 1.0f + pan : 1.0f);
        float* target = out + size_t(begin) * 2;
        if (m_PlayedUnit != nullptr)
        {
            // The unit is pulled for a whole block even if only part of it is heard, so its output
            // is indexed from the start of the block with begin added. This path never sets ended.
            const float* in = m_PlayedUnit->Pull(m_System->m_BlockLength);
            for (unsigned int i = 0; i < count; ++i)
            {
                target[i * 2] += in[(begin + i) * 2] * left;
                target[i * 2 + 1] += in[(begin + i) * 2 + 1] * right;
            }
        }
        else if (m_Virtual.load(std::memory_order_relaxed))
        {
            ended = !Advance(step * count);
        }
        else if (m_Stream != nullptr)
        {
            // In the stream and sound paths a short count is the only sign of the end. A sound
            // whose last frame falls exactly on the last frame of the block is therefore flagged
            // one block later, when nothing is mixed.
            ended = MixStream(target, count, step, left, right) < count;
        }
        else
        {
            const Sound* sound = m_Sound;
            size_t stride = size_t(sound->m_Channels);
            unsigned int mixed = 0;
            if (sound->m_Format == kFormatPCMFloat)
            {
                FloatReader reader{reinterpret_cast<const float*>(sound->m_Data), stride};
                mixed = stride == 1 ? MixSample<FloatReader, 1>(&reader, target, count, step, left, right)
                                    : MixSample<FloatReader, 2>(&reader, target, count, step, left, right);
            }
            else if (sound->m_Format == kFormatPCM16)
            {
                Int16Reader reader{reinterpret_cast<const int16_t*>(sound->m_Data), stride};
                mixed = stride == 1 ? MixSample<Int16Reader, 1>(&reader, target, count, step, left, right)
                                    : MixSample<Int16Reader, 2>(&reader, target, count, step, left, right);
            }
            else
            {
                AnyReader reader{sound->m_Data, stride, BytesPerSample(sound->m_Format), sound->m_Format};
                mixed = stride == 1 ? MixSample<AnyReader, 1>(&reader, target, count, step, left, right)
                                    : MixSample<AnyReader, 2>(&reader, target, count, step, left, right);
            }
            ended = mixed < count;
        }
    }
    if (pauseNow)
    {
        m_Paused.store(true, std::memory_order_relaxed);
        m_HasDelay[kDelayDSPClockPause] = false;
    }
    // Release order pairs with the acquire load in isPlaying, so a thread that sees the end also
    // sees what this block wrote before it.
    if (ended || endNow)
        m_Ended.store(true, std::memory_order_release);
}

// Operations ------------------------------------------------------------------------------

namespace
{
// One recorder serves all channels. The methods that report to it do so before any check, so
// refused calls are recorded too, and before taking m_GraphLock.
std::atomic<ChannelCallRecorder> gRecorder{nullptr};

void Record(Channel* channel, const char* call, std::initializer_list<float> values)
{
    // The pointer is loaded once, so clearing it on another thread cannot turn it null between the
    // test and the call. The values live only until Record returns; a recorder that keeps them
    // must copy them.
    if (ChannelCallRecorder recorder = gRecorder.load(std::memory_order_acquire))
        recorder(channel, call, values.begin(), int(values.size()));
}

void RecordVectors(Channel* channel, const char* call, const Vector* a, const Vector* b)
{
    // A null vector is recorded as three NaNs, which tells it apart from a real zero vector.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector none{nan, nan, nan};
    const Vector& first = a != nullptr ? *a : none;
    const Vector& second = b != nullptr ? *b : none;
    Record(channel, call, {first.x, first.y, first.z, second.x, second.y, second.z});
}
} // namespace

void SetChannelCallRecorder(ChannelCallRecorder recorder) { gRecorder.store(recorder, std::memory_order_release); }

// A channel that ran out by itself stays a valid handle, answering its last values, until
// update delivers its end: only a stopped or delivered channel is an invalid handle.
#define TOLVA_SOUND_CHANNEL_LIVE()      \
    do                                   \
    {                                    \
        if (!m_InUse || m_Ending)        \
            return kErrInvalidHandle;    \
    } while (0)

// Tests only m_InUse, like the other simple setters, so it still answers kOK on a channel that is
// ending. Render picks the new state up at its next block.
Result Channel::setPaused(bool paused)
{
    Record(this, "setPaused", {paused ? 1.0f : 0.0f});
    if (!m_InUse)
        return kErrInvalidHandle;
    m_Paused.store(paused, std::memory_order_relaxed);
    return kOK;
}

Result Channel::setVolume(float volume)
{
    Record(this, "setVolume", {volume});
    // The value is judged before the handle, so a NaN on a dead channel answers kErrInvalidFloat.
    if (IsBadChannelFloat(volume))
        return kErrInvalidFloat;
    if (!m_InUse)
        return kErrInvalidHandle;
    m_Volume.store(volume, std::memory_order_relaxed);
    return kOK;
}

Result Channel::setFrequency(float frequency)
{
    Record(this, "setFrequency", {frequency});
    if (IsBadChannelFloat(frequency))
        return kErrInvalidFloat;
    if (!m_InUse)
        return kErrInvalidHandle;
    // Negative rates become 0, as there is no backward playback. At 0 the step is 0 and the
    // channel holds its current frame.
    m_Frequency.store(std::max(0.0f, frequency), std::memory_order_relaxed);
    return kOK;
}

Result Channel::getFrequency(float* frequency)
{
    if (frequency == nullptr)
        return kErrInvalidParam;
    if (!m_InUse)
        return kErrInvalidHandle;
    *frequency = m_Frequency.load(std::memory_order_relaxed);
    return kOK;
}

Result Channel::setPan(float pan)
{
    Record(this, "setPan", {pan});
    if (IsBadChannelFloat(pan))
        return kErrInvalidFloat;
    if (!m_InUse)
        return kErrInvalidHandle;
    // Values out of range are clamped rather than refused, unlike those of setPriority, where both
    // 0 and 256 are accepted.
    m_Pan.store(std::min(1.0f, std::max(-1.0f, pan)), std::memory_order_relaxed);
    return kOK;
}

Result Channel::setMute(bool mute)
{
    Record(this, "setMute", {mute ? 1.0f : 0.0f});
    if (!m_InUse)
        return kErrInvalidHandle;
    m_Mute.store(mute, std::memory_order_relaxed);
    return kOK;
}

Result Channel::setPriority(int priority)
{
    Record(this, "setPriority", {float(priority)});
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    if (!m_InUse)
        return kErrInvalidHandle;
    m_Priority.store(priority, std::memory_order_relaxed);
    return kOK;
}

Result Channel::setDelay(DelayType type, unsigned int high, unsigned int low)
{
    Record(this, "setDelay", {float(type), float(high), float(low)});
    if (type < 0 || type >= kDelayTypeCount)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    TOLVA_SOUND_CHANNEL_LIVE();
    // The two halves make one 64-bit DSP clock value: high 1 and low 0 mean 4294967296. A value of
    // 0 disarms the delay, so it cannot be used to mean clock 0.
    m_Delay[type] = (uint64_t(high) << 32) | low;
    m_HasDelay[type] = type != kDelayEndMS && m_Delay[type] != 0;
    return kOK;
}

// Turns the position into a frame and moves there. The frame must lie inside the sound, so an
// empty sound refuses every position. If a stream fails to seek, m_Position and m_Fraction keep
// their old values.
Result Channel::setPosition(unsigned int position, TimeUnit unit)
{
    Record(this, "setPosition", {float(position), float(unit)});
    if (unit != kTimeUnitPCM && unit != kTimeUnitMS && unit != kTimeUnitPCMBytes)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    TOLVA_SOUND_CHANNEL_LIVE();
    if (m_Sound == nullptr)
        return kErrInvalidParam;
    uint64_t frame = position;
    // The product is taken in 64 bits, since long positions would overflow 32. 1500 ms at 44100 Hz
    // is frame 66150. Byte positions round down to a whole frame: byte 10 of 16-bit stereo is
    // frame 2.
    if (unit == kTimeUnitMS)
        frame = uint64_t(position) * uint64_t(m_Sound->m_DefaultFrequency) / 1000;
    else if (unit == kTimeUnitPCMBytes)
    {
        int width = BytesPerSample(m_Sound->m_Format);
        frame = width == 0 ? 0 : position / (uint64_t(width) * m_Sound->m_Channels);
    }
    if (frame >= m_Sound->m_Length)
        return kErrInvalidPosition;
    if (m_Stream != nullptr)
    {
        // m_StreamLock is taken while m_GraphLock is held. Code that needs both must take them in
        // this order or risk a deadlock.
        std::lock_guard<std::mutex> streamLock(m_System->m_StreamLock);
        const Result result = m_Stream->Seek(frame);
        if (result != kOK)
            return result;
        m_System->m_StreamWake.notify_one();
    }
    m_Position = frame;
    // Dropping the fraction makes playback begin exactly on the asked frame.
    m_Fraction = 0.0;
    return kOK;
}

Result Channel::setMode(Mode mode)
{
    Record(this, "setMode", {float(mode)});
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    TOLVA_SOUND_CHANNEL_LIVE();
    // Only the loop bits are taken; a mode without them leaves the loop setting alone. The other
    // bits have no effect here, and Is3D keeps following the sound's own mode.
    Mode loop = mode & (kLoopOff | kLoopNormal | kLoopBidi);
    if (loop != 0)
        m_LoopMode = loop;
    return kOK;
}

Result Channel::setChannelGroup(ChannelGroup* group)
{
    Record(this, "setChannelGroup", {group != nullptr ? 1.0f : 0.0f});
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    TOLVA_SOUND_CHANNEL_LIVE();
    // Null means the master group, so through this call a channel always ends up in some group.
    MoveToGroup(group != nullptr ? group : m_System->m_Master);
    return kOK;
}

Result Channel::getChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    TOLVA_SOUND_CHANNEL_LIVE();
    *group = m_Group;
    return kOK;
}

Result Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    RecordVectors(this, "set3DAttributes", position, velocity);
    // Both vectors are checked before either is stored, so a bad velocity does not leave a new
    // position behind.
    if (IsBadVector(position) || IsBadVector(velocity))
        return kErrInvalidFloat;
    TOLVA_SOUND_CHANNEL_LIVE();
    if (position != nullptr)
        m_Position3D = *position;
    if (velocity != nullptr)
        m_Velocity3D = *velocity;
    return kOK;
}

Result Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    Record(this, "set3DMinMaxDistance", {minDistance, maxDistance});
    if (IsBadChannelFloat(minDistance) || IsBadChannelFloat(maxDistance))
        return kErrInvalidFloat;
    // Equal distances are allowed; only a maximum below the minimum is refused.
    if (minDistance < 0.0f || maxDistance < minDistance)
        return kErrInvalidParam;
    TOLVA_SOUND_CHANNEL_LIVE();
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    return kOK;
}

Result Channel::set3DPanLevel(float level)
{
    Record(this, "set3DPanLevel", {level});
    if (IsBadChannelFloat(level))
        return kErrInvalidFloat;
    if (level < 0.0f || level > 1.0f)
        return kErrInvalidParam;
    TOLVA_SOUND_CHANNEL_LIVE();
    m_PanLevel.store(level, std::memory_order_relaxed);
    return kOK;
}

Result Channel::set3DSpread(float angle)
{
    Record(this, "set3DSpread", {angle});
    if (IsBadChannelFloat(angle))
        return kErrInvalidFloat;
    if (angle < 0.0f || angle > 360.0f)
        return kErrInvalidParam;
    TOLVA_SOUND_CHANNEL_LIVE();
    m_Spread = angle;
    return kOK;
}

Result Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    Record(this, "set3DConeSettings", {insideAngle, outsideAngle, outsideVolume});
    // Only the form of the floats is checked: angles and volume are stored without a range test.
    if (IsBadChannelFloat(insideAngle) || IsBadChannelFloat(outsideAngle) || IsBadChannelFloat(outsideVolume))
        return kErrInvalidFloat;
    TOLVA_SOUND_CHANNEL_LIVE();
    m_ConeInside = insideAngle;
    m_ConeOutside = outsideAngle;
    m_ConeOutsideVolume = outsideVolume;
    return kOK;
}

Result Channel::set3DConeOrientation(const Vector* orientation)
{
    RecordVectors(this, "set3DConeOrientation", orientation, nullptr);
    if (orientation == nullptr)
        return kErrInvalidParam;
    if (IsBadVector(orientation))
        return kErrInvalidFloat;
    TOLVA_SOUND_CHANNEL_LIVE();
    m_ConeOrientation = *orientation;
    return kOK;
}

Result Channel::get3DConeOrientation(Vector* orientation)
{
    if (orientation == nullptr)
        return kErrInvalidParam;
    TOLVA_SOUND_CHANNEL_LIVE();
    *orientation = m_ConeOrientation;
    return kOK;
}

Result Channel::setReverbProperties(const ReverbChannelProperties* properties)
{
    // Only Room is recorded, so a null pointer and a Room of 0 look the same to the recorder.
    Record(this, "setReverbProperties", {properties != nullptr ? float(properties->Room) : 0.0f});
    if (properties == nullptr)
        return kErrInvalidParam;
    TOLVA_SOUND_CHANNEL_LIVE();
    m_Reverb = *properties;
    return kOK;
}

Result Channel::getReverbProperties(ReverbChannelProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    TOLVA_SOUND_CHANNEL_LIVE();
    *properties = m_Reverb;
    return kOK;
}

Result Channel::setCallback(ChannelCallback callback)
{
    Record(this, "setCallback", {callback != nullptr ? 1.0f : 0.0f});
    if (!m_InUse)
        return kErrInvalidHandle;
    m_Callback = callback;
    return kOK;
}

Result Channel::setUserData(void* userData)
{
    if (!m_InUse)
        return kErrInvalidHandle;
    m_UserData.store(userData, std::memory_order_relaxed);
    return kOK;
}

Result Channel::getUserData(void** userData)
{
    if (userData == nullptr)
        return kErrInvalidParam;
    if (!m_InUse)
        return kErrInvalidHandle;
    *userData = m_UserData.load(std::memory_order_relaxed);
    return kOK;
}

Result Channel::addDSP(DSP* unit, DSPConnection** connection)
{
    Record(this, "addDSP", {});
    // Only plain units may be added; a chain head, such as the one made in the constructor, is
    // refused.
    if (unit == nullptr || unit->m_Kind != DSP::kUnit)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    TOLVA_SOUND_CHANNEL_LIVE();
    // A unit that a channel plays as its source cannot also sit in a chain. Detaching it before
    // Append takes it out of any earlier place, so it is not linked twice.
    if (unit->m_PlayingChannel != nullptr)
        return kErrInvalidParam;
    unit->Detach();
    m_Chain.Append(unit, connection);
    return kOK;
}

// Writes the answer even for a dead handle: playing becomes false and the result is
// kErrInvalidHandle. A channel that has run out but is still in use gives false with kOK.
Result Channel::isPlaying(bool* playing)
{
    if (playing == nullptr)
        return kErrInvalidParam;
    *playing = m_InUse && !m_Ending && !m_Ended.load(std::memory_order_acquire);
    return m_InUse ? kOK : kErrInvalidHandle;
}

Result Channel::isVirtual(bool* isVirtual)
{
    if (isVirtual == nullptr)
        return kErrInvalidParam;
    TOLVA_SOUND_CHANNEL_LIVE();
    *isVirtual = m_Virtual.load(std::memory_order_relaxed);
    return kOK;
}

Result Channel::stop()
{
    Record(this, "stop", {});
    {
        std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
        // The test is made under the lock, together with StopChannel, so the channel cannot change
        // state between the two through code that holds the same lock.
        if (!m_InUse || m_Ending)
            return kErrInvalidHandle;
        m_System->StopChannel(this);
    }
    // Runs after the inner block has released m_GraphLock. std::mutex is not recursive, so
    // anything called from here that takes the lock, as setPosition does, would deadlock if it
    // were still held.
    m_System->EndChannel(this);
    return kOK;
}

#undef TOLVA_SOUND_CHANNEL_LIVE
} // namespace sound
