/*
 * Runs the sound kit: opens an output, creates sounds, hands out channels from a fixed pool and
 * mixes blocks by pulling the unit graph from its root. Settings come before init, which builds
 * graph, pool and threads; close takes them down. The mixer thread, or the caller through
 * MixBlocks, mixes; a stream thread fills the rings and a loader thread opens non-blocking sounds.
 * The graph lock guards channels, groups and object lists, the stream lock the playing streams,
 * the loader lock the open jobs. Where graph and stream locks are both needed, the graph lock is
 * taken first.
 */
#include "sound/System.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/Result.h"
#include "sound/StreamVoice.h"

namespace sound
{
namespace
{
std::atomic<unsigned int> g_DebugLevel{0};

// Decoded samples larger than this answer 43 instead of taking all memory.
constexpr uint64_t kMaxSampleBytes = 256ull << 20;
constexpr unsigned int kVersion = 0x00010000;

// True for NaN and both infinities. Callers ask this before their range checks, because a NaN
// compares false with everything and would slip through a test such as x < 0.
bool IsBadSystemFloat(float value)
{
    return !std::isfinite(value);
}

// The copy belongs to the caller, who frees it with KitFree as kMemoryNormal. It is null when
// memory runs out; text itself must not be null.
char* CopyText(const char* text)
{
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(KitAlloc(length + 1, kMemoryNormal));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

// The PCM of a user sound, asked from its read callback on the thread that decodes it. A
// sound with a decode buffer size is asked whole blocks of that many frames (the last one
// cut at the sound's end) and what a read does not take waits for the next; without one the
// callback is asked what each read needs. A callback answering not-ready (54) leaves the
// decoder waiting at the same place.
class UserDecoder final : public Decoder
{
public:
    // Used when the sound names no block size: 16-bit stereo has 4 bytes a frame, which gives room
    // for 4096 frames.
    static constexpr uint32_t kDefaultBlockBytes = 16384;
    static constexpr uint32_t kMaxBlockFrames = 65536;

    UserDecoder(Sound* sound, SoundPCMReadCallback read, SoundPCMSetPosCallback setPosition, SoundFormat format,
                int channels, int rate, uint64_t frames, uint32_t blockFrames)
        : m_Sound(sound), m_ReadCallback(read), m_SetPosition(setPosition)
    {
        m_Format.type = kSoundTypeUnknown;
        m_Format.pcmFormat = format;
        m_Format.encodedFormat = format;
        m_Format.channels = channels;
        m_Format.rate = rate;
        m_Format.frames = frames;
        m_Width = BytesPerSample(format);
        m_FrameBytes = uint32_t(m_Width) * uint32_t(channels);
        // 0 stays 0 and means that the callback is asked for what each read needs.
        m_BlockFrames = std::min(blockFrames, kMaxBlockFrames);
        // The division needs a frame size above zero; OpenSound refuses user sounds without
        // channels or sample width before it gets here.
        const uint32_t capacity = m_BlockFrames != 0 ? m_BlockFrames : std::max(1u, kDefaultBlockBytes / m_FrameBytes);
        m_Block = static_cast<uint8_t*>(KitAlloc(size_t(capacity) * m_FrameBytes, kMemoryStreamDecode));
        // A capacity of 0 marks a failed allocation. AskBlock then answers false, and reads give
        // no frames instead of touching a null block.
        m_BlockCapacity = m_Block != nullptr ? capacity : 0;
    }
    ~UserDecoder() override { KitFree(m_Block, kMemoryStreamDecode); }
    // Hands out converted frames from the held block and asks for another when it is used up. With
    // blocks of 1024 frames, a read of 1500 takes one whole block and 476 frames of the next; the
    // other 548 wait. A short count means the end, a refusal or a wait, and Waiting tells the last
    // one apart.
    uint32_t Read(float* out, uint32_t count) override
    {
        m_Waiting = false;
        uint32_t done = 0;
        while (done < count)
        {
            if (m_BlockUsed == m_BlockHeld && !AskBlock(count - done))
                break;
            const uint32_t take = std::min(count - done, m_BlockHeld - m_BlockUsed);
            const uint8_t* from = m_Block + size_t(m_BlockUsed) * m_FrameBytes;
            for (uint32_t i = 0; i < take * uint32_t(m_Format.channels); ++i)
                out[size_t(done) * m_Format.channels + i] = PCMSampleToFloat(from + size_t(i) * m_Width, m_Format.pcmFormat);
            done += take;
            m_BlockUsed += take;
        }
        return done;
    }
    Result Seek(uint64_t frame) override
    {
        // A seek to exactly the end is allowed; the next read then gives nothing.
        if (frame > m_Format.frames)
            return kErrFileCouldNotSeek;
        // The callback is asked first, and on its refusal the decoder's own position and held
        // frames stay as they were.
        if (m_SetPosition != nullptr)
        {
            const Result result = m_SetPosition(m_Sound, 0, static_cast<unsigned int>(frame), kTimeUnitPCM);
            if (result != kOK)
                return result;
        }
        m_Position = frame;
        m_BlockHeld = m_BlockUsed = 0;
        m_Waiting = false;
        return kOK;
    }
    bool Waiting() const override { return m_Waiting; }

private:
    // Fills the block from the callback; false at the end, on a refusal or while not ready.
    bool AskBlock(uint32_t wanted)
    {
        if (m_ReadCallback == nullptr || m_BlockCapacity == 0 || m_Position >= m_Format.frames)
            return false;
        // Picks the fixed block size, or else the wanted count within the buffer, and cuts it at
        // the end. A sound of 10000 frames with blocks of 4096 is asked for 4096, 4096 and 1808.
        const uint32_t frames = static_cast<uint32_t>(
            std::min<uint64_t>(m_BlockFrames != 0 ? m_BlockFrames : std::min(wanted, m_BlockCapacity),
                               m_Format.frames - m_Position));
        // Bytes the callback leaves unwritten are then zero, not remains of the previous block.
        std::memset(m_Block, 0, size_t(frames) * m_FrameBytes);
        const Result result = m_ReadCallback(m_Sound, m_Block, frames * m_FrameBytes);
        if (result != kOK)
        {
            // The position has not moved yet, so the next read asks for the same frames again.
            m_Waiting = result == kErrNotReady;
            return false;
        }
        m_BlockHeld = frames;
        m_BlockUsed = 0;
        m_Position += frames;
        return true;
    }

    Sound* m_Sound;
    SoundPCMReadCallback m_ReadCallback;
    SoundPCMSetPosCallback m_SetPosition;
    int m_Width;
    uint32_t m_FrameBytes;
    uint32_t m_BlockFrames;
    uint8_t* m_Block = nullptr;
    uint32_t m_BlockCapacity = 0;
    // Frames from m_BlockUsed up to m_BlockHeld are still to be handed out; when the two are equal
    // the block is empty.
    uint32_t m_BlockHeld = 0;
    uint32_t m_BlockUsed = 0;
    uint64_t m_Position = 0;  // frames asked of the callback so far
    bool m_Waiting = false;
};

float Dot(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
} // namespace

// The new system still needs init before it can play. The caller ends it with release, which
// deletes it.
Result System_Create(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = KitNew<System>();
    return *system != nullptr ? kOK : kErrMemory;
}

Result Debug_GetLevel(unsigned int* level)
{
    if (level == nullptr)
        return kErrInvalidParam;
    *level = g_DebugLevel.load();
    return kOK;
}

Result Debug_SetLevel(unsigned int level)
{
    g_DebugLevel.store(level);
    return kOK;
}

System::System()
{
    m_MixerThread.SetName("Sound mixer");
    m_StreamThread.SetName("Sound stream");
    m_LoaderThread.SetName("Sound loader");
}

System::~System()
{
    // The threads and channels must be gone before the members are. States of plug-in outputs live
    // on through close and go here, since they can be created before init.
    close();
    for (OutputState* state : m_PluginOutputs)
        KitDelete(state);
}

// Settings ----------------------------------------------------------------------------------

#define TOLVA_SOUND_BEFORE_INIT()      \
    do                                  \
    {                                   \
        if (m_Initialized)              \
            return kErrInitialized;     \
    } while (0)

Result System::setOutput(OutputType output)
{
    // Leaves the method with kErrInitialized while the system runs, since the open output, the
    // buffers and the pool were built from these settings.
    TOLVA_SOUND_BEFORE_INIT();
    if (output < kOutputAutoDetect || output > kOutputSDL || output == kOutputUnknown)
        return kErrInvalidParam;
    m_OutputType = output;
    return kOK;
}

Result System::getOutput(OutputType* output)
{
    if (output == nullptr)
        return kErrInvalidParam;
    *output = m_OutputType;
    return kOK;
}

Result System::setDriver(int driver)
{
    int count = 0;
    getNumDrivers(&count);
    // -1 stands for the default and becomes driver 0 below, even when no driver is counted; an
    // explicit index must be below the count.
    if (driver < -1 || (driver >= 0 && driver >= count))
        return kErrInvalidParam;
    driver = driver < 0 ? 0 : driver;
    if (!m_Initialized)
    {
        m_Driver = driver;
        return kOK;
    }
    return SwitchDriver(driver);
}

// A running system stops its output, opens the new driver's and goes on mixing into it. When
// the new driver does not open, the previous one is opened again (or, failing that, the mix
// goes nowhere) and the switch answers 60.
Result System::SwitchDriver(int driver)
{
    // The mixer thread uses m_Output without a lock, so it must have ended before the output is
    // replaced. In MixBlocks mode there is no such thread to stop.
    const bool mixerRan = !m_MixBlocksMode;
    if (mixerRan)
    {
        // A flag of its own rather than m_Quit, which would end the stream and loader threads as
        // well.
        m_StopMixer.store(true, std::memory_order_release);
        m_MixerThread.WaitForExit();
        // Cleared before the restart, or the new thread would leave its loop at once.
        m_StopMixer.store(false, std::memory_order_relaxed);
    }
    m_Output->Close();
    KitDelete(m_Output);
    m_Output = nullptr;
    // m_Driver changes when the new driver has opened. Until then it still names the previous one,
    // which the fallback below reopens.
    Result result = OpenOutput(m_OutputType, driver);
    if (result == kOK)
        m_Driver = driver;
    else if (OpenOutput(m_OutputType, m_Driver) != kOK)
        OpenOutput(kOutputNoSound, 0);
    if (mixerRan)
        m_MixerThread.Run(&System::MixerThreadMain, this);
    return result == kOK ? kOK : kErrOutputInit;
}

// Sets m_Output once the output is open. On failure the half-open output is closed and deleted
// here and m_Output stays untouched, so a caller may simply try another type or driver.
Result System::OpenOutput(OutputType type, int driver)
{
    Output* output = CreateOutput(type, driver, m_ExtraDriverData);
    if (output == nullptr)
        return kErrOutputInit;
    // The mix is stereo throughout; the block length and buffer count are those of
    // setDSPBufferSize.
    Result result = output->Open(m_SampleRate, 2, m_SoftwareFormat, m_BlockLength, m_NumBuffers);
    if (result != kOK)
    {
        output->Close();
        KitDelete(output);
        return result;
    }
    m_Output = output;
    return kOK;
}

Result System::getDriver(int* driver)
{
    if (driver == nullptr)
        return kErrInvalidParam;
    *driver = m_Driver;
    return kOK;
}

// The mode is kept and answered back. It does not change the channel count, as OpenOutput asks for
// two in any case.
Result System::setSpeakerMode(SpeakerMode mode)
{
    TOLVA_SOUND_BEFORE_INIT();
    if (mode < kSpeakerModeRaw || mode > kSpeakerModeMatrix)
        return kErrInvalidParam;
    m_SpeakerMode = mode;
    return kOK;
}

Result System::getSpeakerMode(SpeakerMode* mode)
{
    if (mode == nullptr)
        return kErrInvalidParam;
    *mode = m_SpeakerMode;
    return kOK;
}

// Sets the rate and sample format of the output. The two channel counts are checked for range but
// not stored: getSoftwareFormat answers 2 and 8 whatever was passed.
Result System::setSoftwareFormat(int sampleRate, SoundFormat format, int numOutputChannels, int maxInputChannels, int)
{
    TOLVA_SOUND_BEFORE_INIT();
    if (sampleRate < 8000 || sampleRate > 192000 || (format != kFormatPCM16 && format != kFormatPCMFloat) ||
        numOutputChannels < 0 || numOutputChannels > 2 || maxInputChannels < 0)
        return kErrInvalidParam;
    m_SampleRate = sampleRate;
    m_SoftwareFormat = format;
    return kOK;
}

Result System::getSoftwareFormat(int* sampleRate, SoundFormat* format, int* numOutputChannels, int* maxInputChannels,
                                 int* resampler, int* bits)
{
    if (sampleRate != nullptr)
        *sampleRate = m_SampleRate;
    if (format != nullptr)
        *format = m_SoftwareFormat;
    if (numOutputChannels != nullptr)
        *numOutputChannels = 2;
    if (maxInputChannels != nullptr)
        *maxInputChannels = 8;
    if (resampler != nullptr)
        *resampler = 1;  // linear
    if (bits != nullptr)
        *bits = BytesPerSample(m_SoftwareFormat) * 8;
    return kOK;
}

// The number of channels that may be real at a time, used by playSound and ChooseVoices. 0 is
// allowed and makes every sound start virtual.
Result System::setSoftwareChannels(int count)
{
    TOLVA_SOUND_BEFORE_INIT();
    if (count < 0 || count > 4096)
        return kErrInvalidParam;
    m_SoftwareChannels = count;
    return kOK;
}

Result System::setDSPBufferSize(unsigned int length, int numBuffers)
{
    TOLVA_SOUND_BEFORE_INIT();
    if (length < 16 || length > 16384 || numBuffers < 2 || numBuffers > 64)
        return kErrInvalidParam;
    m_BlockLength = length;
    m_NumBuffers = numBuffers;
    return kOK;
}

Result System::getDSPBufferSize(unsigned int* length, int* numBuffers)
{
    if (length != nullptr)
        *length = m_BlockLength;
    if (numBuffers != nullptr)
        *numBuffers = m_NumBuffers;
    return kOK;
}

Result System::setStreamBufferSize(unsigned int size, TimeUnit unit)
{
    if (unit != kTimeUnitRawBytes && unit != kTimeUnitPCM && unit != kTimeUnitMS && unit != kTimeUnitPCMBytes)
        return kErrInvalidParam;
    if (size == 0)
        return kErrInvalidParam;
    // The ring of a playing stream holds this many frames (at least two blocks).
    uint64_t frames = unit == kTimeUnitPCM ? size : unit == kTimeUnitMS ? uint64_t(size) * m_SampleRate / 1000 : size / 4;
    // Milliseconds use the rate set at this moment, and bytes count as 4 a frame: 100 ms at 48000
    // Hz is 4800 frames, 65536 bytes are 16384. The result is held between 4096 and 1048576 frames
    // and applies to streams played from now on.
    m_StreamBufferSize = static_cast<unsigned int>(std::min<uint64_t>(std::max<uint64_t>(frames, 4096), 1u << 20));
    return kOK;
}

Result System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                             FileSeekCallback seek, void* asyncRead, void* asyncCancel, int)
{
    // Asynchronous reading is refused as a whole, so the callbacks set before stay in place.
    if (asyncRead != nullptr || asyncCancel != nullptr)
        return kErrUnsupported;
    m_Files = FileCallbacks{open, close, read, seek};
    return kOK;
}

Result System::setCallback(SystemCallback callback)
{
    m_Callback = callback;
    return kOK;
}

// Handles are the list position plus one: the first plug-in gets 1, and 0 is never valid. The
// record is copied but its name pointer is not followed, so the text stays the caller's.
Result System::registerOutput(const OutputDescription* description, unsigned int* handle)
{
    if (description == nullptr || handle == nullptr || description->name == nullptr)
        return kErrInvalidParam;
    m_OutputPlugins.push_back(*description);
    *handle = static_cast<unsigned int>(m_OutputPlugins.size());
    return kOK;
}

// Counts the plug-in's drivers and then starts it on driver 0. A callback left null is skipped and
// counts as success. The new state is kept by the system until its destructor, and the caller gets
// a borrowed pointer.
Result System::createOutputFromPlugin(unsigned int handle, OutputState** output, int* driverCount)
{
    if (output == nullptr || handle == 0 || handle > m_OutputPlugins.size())
        return kErrInvalidParam;
    const OutputDescription& description = m_OutputPlugins[handle - 1];
    OutputState* state = KitNew<OutputState>();
    int drivers = 0;
    Result result = description.getnumdrivers != nullptr ? description.getnumdrivers(state, &drivers) : kOK;
    if (result == kOK && description.init != nullptr)
    {
        // The plug-in gets pointers to copies, so what it writes there does not change the
        // system's own rate or format.
        int rate = m_SampleRate;
        SoundFormat format = m_SoftwareFormat;
        result = description.init(state, 0, &rate, 2, &format, int(m_BlockLength), m_NumBuffers, nullptr);
    }
    if (result != kOK)
    {
        KitDelete(state);
        return result;
    }
    m_PluginOutputs.push_back(state);
    *output = state;
    if (driverCount != nullptr)
        *driverCount = drivers;
    return kOK;
}

Result System::setChannelAudibilityCallback(ChannelAudibilityCallback callback)
{
    m_AudibilityCallback = callback;
    return kOK;
}

// Null brings back the built-in roll-off. Compute3D calls this from update without a lock but from
// playSound with the graph lock held, so the callback must not do anything that takes that lock.
Result System::set3DRolloffCallback(RolloffCallback callback)
{
    m_RolloffCallback = callback;
    return kOK;
}

// The new values are heard after the next update, which computes the 3D channels again. The
// distance factor scales the speed of sound and therefore may not be 0.
Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    if (IsBadSystemFloat(dopplerScale) || IsBadSystemFloat(distanceFactor) || IsBadSystemFloat(rolloffScale))
        return kErrInvalidFloat;
    if (dopplerScale < 0.0f || distanceFactor <= 0.0f || rolloffScale < 0.0f)
        return kErrInvalidParam;
    m_DopplerScale = dopplerScale;
    m_DistanceFactor = distanceFactor;
    m_RolloffScale = rolloffScale;
    return kOK;
}

Result System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                       const Vector* forward, const Vector* up)
{
    if (listener != 0)
        return kErrInvalidParam;
    // All four vectors are checked before one is stored, so a bad value leaves the listener as it
    // was. A null vector keeps its old value.
    for (const Vector* v : {position, velocity, forward, up})
        if (v != nullptr && (IsBadSystemFloat(v->x) || IsBadSystemFloat(v->y) || IsBadSystemFloat(v->z)))
            return kErrInvalidFloat;
    if (position != nullptr)
        m_ListenerPosition = *position;
    if (velocity != nullptr)
        m_ListenerVelocity = *velocity;
    if (forward != nullptr)
        m_ListenerForward = *forward;
    if (up != nullptr)
        m_ListenerUp = *up;
    return kOK;
}

// Start and stop ----------------------------------------------------------------------------

Result System::init(int maxChannels, unsigned int flags, void* extraDriverData)
{
    TOLVA_SOUND_BEFORE_INIT();
    if (maxChannels <= 0 || maxChannels > 4096)
        return kErrInvalidParam;
    // Auto-detect is settled here, and m_OutputType keeps the real type once it has opened, so
    // driver queries and SwitchDriver work on the same kind of output.
    OutputType type = m_OutputType;
    if (type == kOutputAutoDetect)
        type = SDLDeviceCount() > 0 ? kOutputSDL : kOutputNoSound;
    // Kept because SwitchDriver opens outputs again later and passes it on.
    m_ExtraDriverData = extraDriverData;
    // Comes before the rest is built, so a refusal has nothing to undo and the caller may change
    // the settings and call init again.
    Result result = OpenOutput(type, m_Driver);
    if (result != kOK)
        return result;
    m_OutputType = type;
    m_MixBuffer = static_cast<float*>(KitAlloc(size_t(m_BlockLength) * 2 * sizeof(float), kMemoryDSPBuffer));
    // The root is the unit MixBlock pulls. The master group feeds it, and new channels and groups
    // join the master group.
    m_Root = KitNew<DSP>(this, DSP::kUnit);
    std::strncpy(m_Root->m_Description.name, "Output", sizeof(m_Root->m_Description.name) - 1);
    m_Master = KitNew<ChannelGroup>(this, "Master");
    m_Master->AttachTo(m_Root);
    // The pool never grows after this. Channels are reused, so a channel pointer stays readable
    // until close, though it may later stand for another playback.
    m_ChannelPool.reserve(size_t(maxChannels));
    for (int i = 0; i < maxChannels; ++i)
        m_ChannelPool.push_back(KitNew<Channel>(this));
    m_DSPClock.store(0);
    m_BlockCount = 0;
    // An earlier close left this set, and the threads started below would return at once.
    m_Quit.store(false);
    m_MixBlocksMode = (flags & kInitMixBlocks) != 0;
    m_Initialized = true;
    m_LoaderThread.Run(&System::LoaderThreadMain, this);
    // Mixed by MixBlocks, the streams decode in step with the blocks instead.
    if (!m_MixBlocksMode)
    {
        m_StreamThread.Run(&System::StreamThreadMain, this);
        m_MixerThread.Run(&System::MixerThreadMain, this);
    }
    return kOK;
}

Result System::close()
{
    if (!m_Initialized)
        return kOK;
    // Set before the wakes. Taking each lock to notify closes the gap between a thread's look at
    // the flag and its wait; the loader waits without a time limit and would otherwise sleep
    // through it.
    m_Quit.store(true);
    {
        std::lock_guard<std::mutex> lock(m_StreamLock);
        m_StreamWake.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(m_LoaderLock);
        m_LoaderWake.notify_all();
    }
    // Nothing below may run beside these threads, as it takes apart the output, graph and sounds
    // they use.
    m_MixerThread.WaitForExit();
    m_StreamThread.WaitForExit();
    m_LoaderThread.WaitForExit();
    // Jobs the loader never reached: their sounds are marked as failed, so none stays loading
    // forever, and the copied names are freed.
    for (LoadJob& job : m_LoadJobs)
    {
        job.sound->m_OpenResult.store(kErrInvalidHandle);
        job.sound->m_OpenState.store(kOpenStateError);
        KitFree(job.nameOrData, kMemoryNormal);
    }
    m_LoadJobs.clear();
    // Channels end with their callbacks, then everything else goes.
    for (Channel* channel : m_ChannelPool)
        if (channel->m_InUse && !channel->m_Ending)
            channel->stop();
    // DeleteSound takes the sound off the list, which lets the loop end. The loops below need the
    // same of each release.
    while (!m_Sounds.empty())
        DeleteSound(m_Sounds.back());
    while (!m_Reverbs.empty())
        m_Reverbs.back()->release();
    while (!m_Units.empty())
        m_Units.back()->release();
    while (!m_Groups.empty())
        m_Groups.back()->release();
    // Deleted after the sounds, because DeleteSound walks the pool to find channels that play
    // them.
    for (Channel* channel : m_ChannelPool)
        KitDelete(channel);
    m_ChannelPool.clear();
    // The master group goes after the groups that hang on it, and the root after the master.
    KitDelete(m_Master);
    m_Master = nullptr;
    m_Root->Detach();
    KitDelete(m_Root);
    m_Root = nullptr;
    m_Output->Close();
    KitDelete(m_Output);
    m_Output = nullptr;
    KitFree(m_MixBuffer, kMemoryDSPBuffer);
    m_MixBuffer = nullptr;
    // Cleared last, so the system still counts as initialized while the end callbacks run.
    m_Initialized = false;
    return kOK;
}

// The destructor runs close, so a running system may be released directly. The pointer is dead
// afterwards.
Result System::release()
{
    KitDelete(this);
    return kOK;
}

// Queries -----------------------------------------------------------------------------------

Result System::getVersion(unsigned int* version)
{
    if (version == nullptr)
        return kErrInvalidParam;
    *version = kVersion;
    return kOK;
}

Result System::getNumDrivers(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    switch (m_OutputType)
    {
    case kOutputSDL:
    // Before init with auto-detect, the device count stands for what init would choose from. The
    // other outputs count as one driver.
    case kOutputAutoDetect: *count = SDLDeviceCount(); break;
    default: *count = 1; break;
    }
    return kOK;
}

Result System::getDriverInfo(int id, char* name, int nameLength, Guid* guid)
{
    char driverName[256] = {};
    if (m_OutputType == kOutputSDL || m_OutputType == kOutputAutoDetect)
    {
        if (!SDLDeviceName(id, driverName, sizeof(driverName)))
            return kErrInvalidParam;
    }
    else if (id == 0)
        std::snprintf(driverName, sizeof(driverName), "%s", m_OutputType == kOutputWavWriter ? "WAV file" : "No sound");
    else
        return kErrInvalidParam;
    // A name too long for the caller's buffer is cut and still ends in a zero.
    if (name != nullptr && nameLength > 0)
        std::snprintf(name, size_t(nameLength), "%s", driverName);
    // Made from the full name, not the cut one. Drivers with equal names get equal identities.
    if (guid != nullptr)
        *guid = GuidFromName(driverName);
    return kOK;
}

// The answers are fixed: no caps, 48000 Hz and stereo. The index is not compared with the number
// of drivers.
Result System::getDriverCaps(int id, unsigned int* caps, int* controlPanelOutputRate,
                             SpeakerMode* controlPanelSpeakerMode)
{
    if (id < 0)
        return kErrInvalidParam;
    if (caps != nullptr)
        *caps = 0;
    if (controlPanelOutputRate != nullptr)
        *controlPanelOutputRate = 48000;
    if (controlPanelSpeakerMode != nullptr)
        *controlPanelSpeakerMode = kSpeakerModeStereo;
    return kOK;
}

Result System::getDSPClock(unsigned int* high, unsigned int* low)
{
    // One load for both halves, so they belong to the same moment. The clock counts mixed frames:
    // 4294967312 is answered as high 1 and low 16.
    uint64_t clock = m_DSPClock.load(std::memory_order_acquire);
    if (high != nullptr)
        *high = static_cast<unsigned int>(clock >> 32);
    if (low != nullptr)
        *low = static_cast<unsigned int>(clock);
    return kOK;
}

Result System::getMasterChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    if (!m_Initialized)
        return kErrUninitialized;
    *group = m_Master;
    return kOK;
}

// Sounds ------------------------------------------------------------------------------------

Result System::createSound(const char* nameOrData, Mode mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    if (sound == nullptr)
        return kErrInvalidParam;
    *sound = nullptr;
    if (!m_Initialized)
        return kErrUninitialized;
    // Without details the record stays zeroed, and OpenSound reads 0 as not given.
    CreateSoundExInfo info{};
    if (exinfo != nullptr)
    {
        if (exinfo->cbsize <= 0 || size_t(exinfo->cbsize) < sizeof(int32_t))
            return kErrInvalidParam;
        info = *exinfo;
    }
    bool user = (mode & kOpenUser) != 0;
    bool memory = (mode & (kOpenMemory | kOpenMemoryPoint)) != 0;
    if (!user && nameOrData == nullptr)
        return kErrInvalidParam;
    // Memory data carries no length of its own, so the caller must give one.
    if (memory && info.length == 0)
        return kErrInvalidParam;
    Sound* created = KitNew<Sound>(this);
    if (created == nullptr)
        return kErrMemory;
    // Set before the sound can reach the loader thread, whose callbacks may ask for it.
    created->m_UserData.store(info.userdata);
    if ((mode & kNonBlocking) != 0)
    {
        // The name is copied, as the caller's text may be gone when the loader gets to it. Memory
        // data is passed as a pointer and must stay valid at least until the sound has opened.
        LoadJob job{created, nullptr, nullptr, mode, info};
        if (memory)
            job.data = nameOrData;
        else if (nameOrData != nullptr)
            job.nameOrData = CopyText(nameOrData);
        {
            std::lock_guard<std::mutex> lock(m_GraphLock);
            // Listed before the job is queued, so close finds the sound whether or not it ever
            // opens. The graph lock is let go before the loader lock is taken.
            m_Sounds.push_back(created);
        }
        std::lock_guard<std::mutex> lock(m_LoaderLock);
        m_LoadJobs.push_back(job);
        // Wakes everyone, because DeleteSound may wait on the same condition; a single wake could
        // go to it and not to the loader.
        m_LoaderWake.notify_all();
        *sound = created;
        return kOK;
    }
    Result result = OpenSound(created, nameOrData, mode, info);
    if (result != kOK)
    {
        // The sound is not in m_Sounds yet and no channel knows it, so a plain delete is enough.
        KitDelete(created);
        return result;
    }
    // The release store pairs with the acquire load in playSound: who sees ready also sees all
    // that OpenSound wrote.
    created->m_OpenState.store(kOpenStateReady, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_GraphLock);
        m_Sounds.push_back(created);
    }
    *sound = created;
    return kOK;
}

// Fills the sound in one of two ways. Streams, and encoded sounds asked to stay compressed, keep
// their source and are decoded anew for each playback; everything else is decoded here into one
// PCM buffer. Runs on the caller's thread or the loader's and takes no lock, since nobody plays
// the sound before it is marked ready.
Result System::OpenSound(Sound* sound, const char* nameOrData, Mode mode, const CreateSoundExInfo& info)
{
    sound->m_Mode = mode;
    bool decodeWhilePlaying = false;
    DecodedFormat format;
    Decoder* decoder = nullptr;
    if ((mode & kOpenUser) != 0)
    {
        int width = BytesPerSample(info.format);
        // Also keeps the divisor below from being 0.
        if (info.numchannels <= 0 || info.numchannels > 8 || info.defaultfrequency <= 0 || width == 0)
            return kErrInvalidParam;
        sound->m_PCMRead = info.pcmreadcallback;
        sound->m_PCMSetPosition = info.pcmsetposcallback;
        // The length is in bytes: 176400 bytes of 16-bit stereo are 44100 frames. An incomplete
        // last frame is dropped.
        uint64_t frames = info.length / (uint64_t(width) * info.numchannels);
        sound->m_DecodeBufferSize = info.decodebuffersize;
        decoder = KitNew<UserDecoder>(sound, info.pcmreadcallback, info.pcmsetposcallback, info.format,
                                      info.numchannels, info.defaultfrequency, frames, info.decodebuffersize);
        format = decoder->Format();
        format.type = kSoundTypeUnknown;
        decodeWhilePlaying = (mode & kCreateStream) != 0;
    }
    else
    {
        bool memory = (mode & (kOpenMemory | kOpenMemoryPoint)) != 0;
        RawFormat raw{info.format, info.numchannels, info.defaultfrequency};
        sound->m_Raw = (mode & kOpenRaw) != 0;
        sound->m_RawFormat = raw;
        ByteSource* source = nullptr;
        if (memory)
            source = CreateMemorySource(nameOrData, info.length);
        else
        {
            // The sound's own callbacks win as a set when useropen is given; otherwise those of
            // setFileSystem are used.
            FileCallbacks files = info.useropen != nullptr ? FileCallbacks{info.useropen, info.userclose, info.userread,
                                                                           info.userseek}
                                                           : m_Files;
            Result result = CreateFileSource(files, nameOrData, info.fileoffset, info.length, &source);
            if (result != kOK)
                return result;
            // The sound keeps the callbacks and window it was opened with, so a later
            // setFileSystem does not change them.
            sound->m_FileCallbacks = files;
            sound->m_FileOffset = info.fileoffset;
            sound->m_FileLength = source->Length();
        }
        // From here on the source is in the hands of OpenDecoder, also on failure; nothing below
        // frees it.
        Result result = OpenDecoder(source, info.suggestedsoundtype, sound->m_Raw ? &raw : nullptr, m_SampleRate, &decoder);
        if (result != kOK)
            return result;
        format = decoder->Format();
        // Encoded means compressed data or a tracker module. A plain WAV asked for as a compressed
        // sample is not, and is decoded at once.
        bool encoded = format.encodedFormat == kFormatMPEG || format.encodedFormat == kFormatVorbis ||
                       format.type == kSoundTypeIT || format.type == kSoundTypeXM || format.type == kSoundTypeS3M ||
                       format.type == kSoundTypeMOD;
        decodeWhilePlaying = (mode & kCreateStream) != 0 || ((mode & kCreateCompressedSample) != 0 && encoded);
        if (decodeWhilePlaying)
        {
            // Point mode uses the caller's bytes in place, so they must outlive the sound. Plain
            // memory mode copies them, and m_OwnsEncoded records that the copy is the sound's own.
            if (memory && (mode & kOpenMemoryPoint) != 0)
                sound->m_Encoded = reinterpret_cast<uint8_t*>(const_cast<char*>(nameOrData));
            else if (memory)
            {
                sound->m_Encoded = static_cast<uint8_t*>(KitAlloc(info.length, kMemorySampleData));
                if (sound->m_Encoded == nullptr)
                {
                    KitDelete(decoder);
                    return kErrMemory;
                }
                std::memcpy(sound->m_Encoded, nameOrData, info.length);
                sound->m_OwnsEncoded = true;
            }
            else
                sound->m_Name = CopyText(nameOrData);
            sound->m_EncodedLength = memory ? info.length : 0;
        }
    }
    sound->m_Type = format.type;
    sound->m_Channels = format.channels;
    sound->m_DefaultFrequency = static_cast<float>(format.rate);
    if (decodeWhilePlaying)
    {
        // A user sound keeps its PCM format here, because playSound builds the next UserDecoder
        // from it.
        sound->m_Format = (mode & kOpenUser) != 0 ? format.pcmFormat : format.encodedFormat;
        sound->m_Length = static_cast<uint32_t>(std::min<uint64_t>(format.frames, 0xFFFFFFFFu));
        // This decoder served to learn the format; every playback opens its own.
        KitDelete(decoder);
    }
    else
    {
        // Decode everything now, growing the buffer as the frames come.
        SoundFormat pcm = format.pcmFormat;
        size_t frameBytes = size_t(BytesPerSample(pcm)) * format.channels;
        // Refuses by the announced length before any memory is taken. 16-bit stereo fits up to
        // 67108864 frames, about 25 minutes at 44100 Hz.
        if (format.frames * frameBytes > kMaxSampleBytes)
        {
            KitDelete(decoder);
            return kErrMemory;  // too long to keep decoded: a stream's job
        }
        // The announced length is a first guess, at least one frame, so a decoder that announces 0
        // still gets a buffer that can grow.
        uint64_t capacityFrames = std::min<uint64_t>(std::max<uint64_t>(format.frames, 1), kMaxSampleBytes / frameBytes);
        uint8_t* data = static_cast<uint8_t*>(KitAlloc(capacityFrames * frameBytes, kMemorySampleData));
        uint64_t frames = 0;
        float chunk[4096];
        uint32_t chunkFrames = static_cast<uint32_t>(4096 / format.channels);
        Result result = data != nullptr ? kOK : kErrMemory;
        while (result == kOK)
        {
            uint32_t got = decoder->Read(chunk, chunkFrames);
            if (got == 0)
                break;
            if (frames + got > capacityFrames)
            {
                // Doubling keeps the number of copies low. Starting from 1 frame with reads of
                // 2048, the capacity goes 2048, 4096, 8192.
                uint64_t grown = std::max<uint64_t>(capacityFrames * 2, frames + got);
                if (grown * frameBytes > kMaxSampleBytes)
                {
                    result = kErrMemory;
                    break;
                }
                // The answer is held apart from data, so that after a failed growth the old buffer
                // is still known and freed below.
                uint8_t* bigger = static_cast<uint8_t*>(KitRealloc(data, grown * frameBytes, kMemorySampleData));
                if (bigger == nullptr)
                {
                    result = kErrMemory;
                    break;
                }
                data = bigger;
                capacityFrames = grown;
            }
            FloatToPCM(chunk, data + frames * frameBytes, uint64_t(got) * format.channels, pcm);
            frames += got;
        }
        KitDelete(decoder);
        // A user sound may be empty, for instance when its callback refuses the first read; other
        // sounds without a frame count as unreadable.
        if (result == kOK && frames == 0 && (mode & kOpenUser) == 0)
            result = kErrFormat;  // nothing decodable
        if (result != kOK)
        {
            KitFree(data, kMemorySampleData);
            return result;
        }
        sound->m_Data = data;
        sound->m_DataBytes = static_cast<uint32_t>(frames * frameBytes);
        sound->m_Format = pcm;
        sound->m_Length = static_cast<uint32_t>(frames);
    }
    sound->m_LoopStart = 0;
    // The loop end is inclusive: 44100 frames loop from 0 to 44099. An empty sound gets 0, which a
    // StreamVoice takes as no set end.
    sound->m_LoopEnd = sound->m_Length > 0 ? sound->m_Length - 1 : 0;
    return kOK;
}

// Takes the sound away from the loader, then from the channels, then from the list, and deletes it
// last, since a playing UserDecoder still points to it.
void System::DeleteSound(Sound* sound)
{
    {
        // A sound still waiting to open leaves the queue; one opening now is waited for.
        std::unique_lock<std::mutex> lock(m_LoaderLock);
        for (auto job = m_LoadJobs.begin(); job != m_LoadJobs.end(); ++job)
            if (job->sound == sound)
            {
                KitFree(job->nameOrData, kMemoryNormal);
                m_LoadJobs.erase(job);
                break;
            }
        // The loader clears m_Loading after the non-blocking callback has returned. That callback
        // must therefore not delete its own sound, or this would wait forever.
        m_LoaderWake.wait(lock, [&] { return m_Loading != sound; });
    }
    for (Channel* channel : m_ChannelPool)
    {
        bool plays = false;
        {
            // The lock covers only the look at the channel. stop runs without it, as it does in
            // close.
            std::lock_guard<std::mutex> lock(m_GraphLock);
            plays = channel->m_InUse && !channel->m_Ending && channel->m_Sound == sound;
        }
        if (plays)
            channel->stop();
    }
    {
        std::lock_guard<std::mutex> lock(m_GraphLock);
        auto found = std::find(m_Sounds.begin(), m_Sounds.end(), sound);
        if (found != m_Sounds.end())
            m_Sounds.erase(found);
    }
    KitDelete(sound);
}

// Groups, units, reverbs ---------------------------------------------------------------------

Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    if (!m_Initialized)
        return kErrUninitialized;
    ChannelGroup* created = KitNew<ChannelGroup>(this, name);
    // The mixer pulls the graph under this lock, so it meets the new group either not at all or
    // fully linked.
    std::lock_guard<std::mutex> lock(m_GraphLock);
    created->m_Parent = m_Master;
    m_Master->m_Groups.push_back(created);
    created->AttachTo(m_Master->m_Chain.head);
    m_Groups.push_back(created);
    *group = created;
    return kOK;
}

Result System::createDSP(const DSPDescription* description, DSP** unit)
{
    if (description == nullptr || unit == nullptr || description->numparameters < 0 ||
        (description->numparameters > 0 && description->paramdesc == nullptr))
        return kErrInvalidParam;
    if (!m_Initialized)
        return kErrUninitialized;
    DSP* created = KitNew<DSP>(this, DSP::kUnit);
    // The pointers in the description are copied as they are; the parameter records stay the
    // caller's.
    created->m_Description = *description;
    created->m_Description.name[sizeof(created->m_Description.name) - 1] = '\0';
    created->m_UserData.store(description->userdata);
    if (description->numparameters > 0)
    {
        created->m_ParameterCount = description->numparameters;
        // Raw memory holds no atomics yet, so each one is constructed in place with its default
        // value.
        created->m_Parameters = static_cast<std::atomic<float>*>(
            KitAlloc(sizeof(std::atomic<float>) * size_t(description->numparameters), kMemoryNormal));
        for (int i = 0; i < description->numparameters; ++i)
            new (&created->m_Parameters[i]) std::atomic<float>(description->paramdesc[i].defaultval);
    }
    // Called when the description, user data and parameters are in place, so the plug-in can use
    // them. A refusal deletes the unit before it is listed.
    if (description->create != nullptr)
    {
        Result result = description->create(&created->m_State);
        if (result != kOK)
        {
            KitDelete(created);
            return result;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_GraphLock);
        m_Units.push_back(created);
    }
    *unit = created;
    return kOK;
}

Result System::createDSPByType(DSPType type, DSP** unit)
{
    if (unit == nullptr)
        return kErrInvalidParam;
    *unit = nullptr;
    // The mixer type is the one unit offered. It has no read callback and goes through createDSP,
    // which also checks for init.
    if (type != kDSPTypeMixer)
        return kErrUnsupported;
    DSPDescription description{};
    std::strncpy(description.name, "Mix", sizeof(description.name) - 1);
    return createDSP(&description, unit);
}

Result System::createReverb(Reverb** reverb)
{
    if (reverb == nullptr)
        return kErrInvalidParam;
    if (!m_Initialized)
        return kErrUninitialized;
    Reverb* created = KitNew<Reverb>(this);
    std::lock_guard<std::mutex> lock(m_GraphLock);
    m_Reverbs.push_back(created);
    *reverb = created;
    return kOK;
}

// Playing -----------------------------------------------------------------------------------

Result System::playSound(int channelIndex, Sound* sound, bool paused, Channel** channel)
{
    // Cleared first, so that any refusal leaves the caller with null instead of an old channel.
    if (channel != nullptr)
        *channel = nullptr;
    if (sound == nullptr || channelIndex != kChannelFree)
        return kErrInvalidParam;
    if (!m_Initialized)
        return kErrUninitialized;
    // Seeing ready here makes everything the loader wrote into the sound visible.
    int openState = sound->m_OpenState.load(std::memory_order_acquire);
    if (openState == kOpenStateError)
        return sound->m_OpenResult.load();
    if (openState != kOpenStateReady)
        return kErrNotReady;
    StreamVoice* voice = nullptr;
    // Each playback of such a sound gets its own decoder and ring, so several can run at different
    // places. This happens before the graph lock is taken, because opening and decoding would hold
    // up the mixer.
    if (sound->PlaysDecoded())
    {
        Decoder* decoder = nullptr;
        Result result = kOK;
        if ((sound->m_Mode & kOpenUser) != 0)
            decoder = KitNew<UserDecoder>(sound, sound->m_PCMRead, sound->m_PCMSetPosition, sound->m_Format,
                                          sound->m_Channels, int(sound->m_DefaultFrequency), sound->m_Length,
                                          sound->m_DecodeBufferSize);
        else
            result = sound->OpenPlaybackDecoder(&decoder);
        if (result != kOK)
            return result == kErrFileNotFound || result == kErrFormat ? result : kErrNotReady;
        // Both loop modes play forward and jump back to the start here.
        bool loop = (sound->m_Mode & (kLoopNormal | kLoopBidi)) != 0;
        voice = KitNew<StreamVoice>(decoder, m_StreamBufferSize, loop, sound->m_LoopStart, sound->m_LoopEnd);
        if (!voice->Valid())
        {
            KitDelete(voice);
            return kErrMemory;
        }
        voice->Fill();  // the first frames are there before the channel starts
    }
    std::lock_guard<std::mutex> lock(m_GraphLock);
    Channel* free = nullptr;
    int real = 0;
    for (Channel* candidate : m_ChannelPool)
    {
        if (!candidate->m_InUse)
        {
            // Takes the free channel played longest ago: of orders 5 and 9, the one with 5. An
            // ended channel that a caller may still point to is thus reused as late as possible.
            if (free == nullptr || candidate->m_PlayOrder < free->m_PlayOrder)
                free = candidate;
        }
        else if (candidate->Live() && !candidate->m_Virtual.load(std::memory_order_relaxed))
            ++real;
    }
    if (free == nullptr)
    {
        // The voice was made before a channel was sure, so it has to go again here.
        KitDelete(voice);
        return kErrChannelAlloc;
    }
    Channel* c = free;
    // A reused channel still carries the settings of its last playback, so everything is set anew.
    // A field added to Channel needs its start value here too, and in playDSP where it matters
    // there.
    c->m_InUse = true;
    c->m_Ending = false;
    c->m_Ended.store(false);
    c->m_PlayOrder = ++m_PlayCounter;
    c->m_Sound = sound;
    c->m_PlayedUnit = nullptr;
    c->m_Stream = voice;
    c->m_Paused.store(paused);
    c->m_Mute.store(false);
    c->m_Volume.store(1.0f);
    c->m_Pan.store(0.0f);
    c->m_Frequency.store(sound->m_DefaultFrequency);
    c->m_Priority.store(sound->m_Priority);
    // A first guess until the next ChooseVoices: with 32 software channels and 32 real ones
    // playing, the new channel starts virtual.
    c->m_Virtual.store(real >= m_SoftwareChannels);
    c->m_UserData.store(nullptr);
    c->m_Callback = nullptr;
    c->m_LoopMode = 0;
    c->m_Position = 0;
    c->m_Fraction = 0.0;
    std::fill(std::begin(c->m_Delay), std::end(c->m_Delay), 0);
    std::fill(std::begin(c->m_HasDelay), std::end(c->m_HasDelay), false);
    c->m_Position3D = Vector{};
    c->m_Velocity3D = Vector{};
    c->m_MinDistance = 1.0f;
    c->m_MaxDistance = 10000.0f;
    c->m_PanLevel.store(1.0f);
    c->m_Spread = 0.0f;
    c->m_ConeInside = 360.0f;
    c->m_ConeOutside = 360.0f;
    c->m_ConeOutsideVolume = 1.0f;
    c->m_ConeOrientation = Vector{0.0f, 0.0f, 1.0f};
    c->m_Reverb = ReverbChannelProperties{};
    c->m_Attenuation3D.store(1.0f);
    c->m_Pan3D.store(0.0f);
    c->m_Doppler.store(1.0f);
    // Joins the mix after all fields are set.
    c->MoveToGroup(m_Master);
    if (voice != nullptr)
    {
        // Graph lock first, then stream lock, as in StopChannel and MixBlock. Taking them the
        // other way round elsewhere could lock up both threads.
        std::lock_guard<std::mutex> streamLock(m_StreamLock);
        m_Streams.push_back(voice);
        m_StreamWake.notify_one();
    }
    // Gives the first block 3D values without waiting for an update. The channel is still at the
    // origin at this point.
    if (c->Is3D())
        Compute3D(c);
    if (channel != nullptr)
        *channel = c;
    return kOK;
}

Result System::playDSP(int channelIndex, DSP* unit, bool paused, Channel** channel)
{
    if (channel != nullptr)
        *channel = nullptr;
    if (unit == nullptr || unit->m_Kind != DSP::kUnit || channelIndex != kChannelFree)
        return kErrInvalidParam;
    if (!m_Initialized)
        return kErrUninitialized;
    std::lock_guard<std::mutex> lock(m_GraphLock);
    // A unit can play on one channel at a time, and m_PlayingChannel records which.
    if (unit->m_PlayingChannel != nullptr)
        return kErrInvalidParam;
    Channel* free = nullptr;
    for (Channel* candidate : m_ChannelPool)
        if (!candidate->m_InUse && (free == nullptr || candidate->m_PlayOrder < free->m_PlayOrder))
            free = candidate;
    if (free == nullptr)
        return kErrChannelAlloc;
    // Leaves whatever it was attached to. This waits until a free channel is found, so a refusal
    // does not disturb the graph.
    unit->Detach();
    Channel* c = free;
    c->m_InUse = true;
    c->m_Ending = false;
    c->m_Ended.store(false);
    c->m_PlayOrder = ++m_PlayCounter;
    c->m_Sound = nullptr;
    c->m_Stream = nullptr;
    c->m_PlayedUnit = unit;
    // Channel and unit point to each other; StopChannel clears both links together.
    unit->m_PlayingChannel = c;
    c->m_Paused.store(paused);
    c->m_Mute.store(false);
    c->m_Volume.store(1.0f);
    c->m_Pan.store(0.0f);
    c->m_Frequency.store(float(m_SampleRate));
    c->m_Priority.store(128);
    c->m_Virtual.store(false);
    c->m_UserData.store(nullptr);
    c->m_Callback = nullptr;
    c->m_LoopMode = 0;
    std::fill(std::begin(c->m_HasDelay), std::end(c->m_HasDelay), false);
    c->m_Attenuation3D.store(1.0f);
    c->m_Pan3D.store(0.0f);
    c->m_Doppler.store(1.0f);
    c->MoveToGroup(m_Master);
    if (channel != nullptr)
        *channel = c;
    return kOK;
}

// First half of ending a channel, run with the graph lock held: takes it out of the mix and frees
// its stream. The channel remains in use until EndChannel, so playSound cannot hand it out before
// its callback has run.
void System::StopChannel(Channel* channel)
{
    channel->m_Ending = true;
    channel->MoveToGroup(nullptr);
    // Takes the added units off from the tail until the channel's own head is left. Each Detach
    // must move the tail back for this to end.
    while (channel->m_Chain.tail != channel->m_Chain.head)
        channel->m_Chain.tail->Detach();
    if (channel->m_PlayedUnit != nullptr)
    {
        channel->m_PlayedUnit->m_PlayingChannel = nullptr;
        channel->m_PlayedUnit = nullptr;
    }
    if (channel->m_Stream != nullptr)
    {
        // The stream thread fills under this lock, so once it is held no Fill runs on the voice,
        // and it can be unlisted and deleted.
        std::lock_guard<std::mutex> streamLock(m_StreamLock);
        m_Streams.erase(std::find(m_Streams.begin(), m_Streams.end(), channel->m_Stream));
        KitDelete(channel->m_Stream);
        channel->m_Stream = nullptr;
    }
}

// Second half: runs the end callback and then gives the channel back to the pool. During the
// callback the channel still has its sound and user data.
void System::EndChannel(Channel* channel)
{
    // The callback may call back into the kit: no lock is held.
    ChannelCallback callback = channel->m_Callback;
    if (callback != nullptr)
        callback(channel, kChannelCallbackEnd, nullptr, nullptr);
    std::lock_guard<std::mutex> lock(m_GraphLock);
    channel->m_InUse = false;
    channel->m_Ending = false;
    channel->m_Sound = nullptr;
    channel->m_Callback = nullptr;
    channel->m_UserData.store(nullptr);
}

// Works out attenuation, pan and doppler from the channel's place relative to the listener. The
// results are stored as atomics, since update calls this without the graph lock.
void System::Compute3D(Channel* channel)
{
    Vector relative{channel->m_Position3D.x - m_ListenerPosition.x, channel->m_Position3D.y - m_ListenerPosition.y,
                    channel->m_Position3D.z - m_ListenerPosition.z};
    float distance = std::sqrt(Dot(relative, relative));
    float attenuation = 1.0f;
    if (m_RolloffCallback != nullptr)
        attenuation = m_RolloffCallback(channel, distance);
    else
    {
        float minimum = channel->m_MinDistance;
        // Nearer than the minimum counts as the minimum, and beyond the maximum the volume falls
        // no further.
        float d = std::min(std::max(distance, minimum), channel->m_MaxDistance);
        // With a minimum of 1 and a roll-off scale of 1, a distance of 4 gives 1 / (1 + 3) = 0.25;
        // a scale of 2 gives 1 / 7.
        attenuation = d <= minimum ? 1.0f : minimum / (minimum + m_RolloffScale * (d - minimum));
    }
    // Written as a negation so that a NaN from the callback becomes 0 too, not just a negative
    // value.
    if (!(attenuation >= 0.0f))
        attenuation = 0.0f;
    channel->m_Attenuation3D.store(std::min(attenuation, 1.0f), std::memory_order_relaxed);
    float pan = 0.0f;
    float doppler = 1.0f;
    // At the listener's own place there is no direction, so pan and doppler stay neutral and
    // nothing is divided by 0.
    if (distance > 1e-6f)
    {
        const Vector& up = m_ListenerUp;
        const Vector& forward = m_ListenerForward;
        // The cross product of up and forward: up (0, 1, 0) and forward (0, 0, 1) give right (1,
        // 0, 0).
        Vector right{up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
                     up.x * forward.y - up.y * forward.x};
        float length = std::sqrt(Dot(right, right));
        // Up and forward on one line give no right side, and the pan stays in the middle.
        // Otherwise a source straight to the right has pan 1, or 0.5 with a spread of 180.
        if (length > 1e-6f)
            pan = Dot(relative, right) / (length * distance) * (1.0f - channel->m_Spread / 360.0f);
        if (m_DopplerScale > 0.0f)
        {
            Vector direction{relative.x / distance, relative.y / distance, relative.z / distance};
            float speed = 340.0f * m_DistanceFactor;
            float towardSource = Dot(m_ListenerVelocity, direction) * m_DopplerScale;
            float away = Dot(channel->m_Velocity3D, direction) * m_DopplerScale;
            // The pitch rises as the two approach. At a speed of 340, a source coming nearer at 34
            // gives 340 / 306, about 1.11, and one leaving at 34 gives 340 / 374, about 0.91. The
            // floor of 1 keeps the divisor positive for very fast sources.
            doppler = std::min(100.0f, std::max(0.01f, (speed + towardSource) / std::max(1.0f, speed + away)));
        }
    }
    channel->m_Pan3D.store(std::min(1.0f, std::max(-1.0f, pan)), std::memory_order_relaxed);
    channel->m_Doppler.store(doppler, std::memory_order_relaxed);
}

float System::ChannelAudibility(Channel* channel)
{
    if (channel->m_Mute.load(std::memory_order_relaxed))
        return 0.0f;
    float audibility = channel->m_Volume.load(std::memory_order_relaxed);
    // The pan level blends between flat and 3D volume: attenuation 0.25 at level 0.5 gives 1 -
    // 0.75 * 0.5 = 0.625.
    if (channel->Is3D())
        audibility *= 1.0f + (channel->m_Attenuation3D.load(std::memory_order_relaxed) - 1.0f) *
                                 channel->m_PanLevel.load(std::memory_order_relaxed);
    if (channel->m_Group != nullptr)
        audibility *= channel->m_Group->EffectiveAudibility();
    return audibility;
}

// Ranks the live channels and lets the first m_SoftwareChannels be real. The values are copied
// under the lock, so sorting works on fixed numbers while the mixer goes on.
void System::ChooseVoices()
{
    struct Candidate
    {
        Channel* channel;
        int priority;
        float audibility;
        uint64_t order;
    };
    Vec<Candidate> candidates;
    {
        std::lock_guard<std::mutex> lock(m_GraphLock);
        for (Channel* channel : m_ChannelPool)
            if (channel->Live() && !channel->m_Ended.load(std::memory_order_acquire))
                candidates.push_back(Candidate{channel, channel->m_Priority.load(std::memory_order_relaxed),
                                               ChannelAudibility(channel), channel->m_PlayOrder});
    }
    // Called after the lock is released, so the callback may use the kit.
    if (m_AudibilityCallback != nullptr)
        for (Candidate& candidate : candidates)
            candidate.audibility *= m_AudibilityCallback(candidate.channel);
    // Lower priority numbers come first, then the louder channel, then the older one. With two
    // real voices, a quiet channel of priority 0 and a loud one of 128 beat a quieter one of 128.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.priority != b.priority)
            return a.priority < b.priority;
        if (a.audibility != b.audibility)
            return a.audibility > b.audibility;
        return a.order < b.order;
    });
    for (size_t i = 0; i < candidates.size(); ++i)
        candidates[i].channel->m_Virtual.store(i >= size_t(m_SoftwareChannels), std::memory_order_relaxed);
}

// Call it regularly: ended channels get their callbacks and return to the pool here, not on the
// mixer thread.
Result System::update()
{
    if (!m_Initialized)
        return kErrUninitialized;
    Vec<Channel*> ended;
    {
        std::lock_guard<std::mutex> lock(m_GraphLock);
        for (Channel* channel : m_ChannelPool)
            if (channel->m_InUse && !channel->m_Ending && channel->m_Ended.load(std::memory_order_acquire))
            {
                // Stopped under the lock but ended after it, so that the callbacks below can call
                // back into the kit.
                StopChannel(channel);
                ended.push_back(channel);
            }
    }
    for (Channel* channel : ended)
        EndChannel(channel);
    // Comes before ChooseVoices, which weighs channels by the attenuation stored here.
    for (Channel* channel : m_ChannelPool)
        if (channel->Live() && channel->m_Sound != nullptr && channel->Is3D())
            Compute3D(channel);
    ChooseVoices();
    return kOK;
}

// Mixing ------------------------------------------------------------------------------------

void System::MixBlock(float* out)
{
    // Held for the whole block, so graph changes take effect between blocks, and code that holds
    // this lock for long delays the sound.
    std::lock_guard<std::mutex> lock(m_GraphLock);
    if (m_MixBlocksMode)
    {
        // Without real time the decoding keeps in step with the blocks.
        std::lock_guard<std::mutex> streamLock(m_StreamLock);
        for (StreamVoice* voice : m_Streams)
            voice->Fill();
    }
    ++m_BlockCount;
    const float* mixed = m_Root->Pull(m_BlockLength);
    std::memcpy(out, mixed, size_t(m_BlockLength) * 2 * sizeof(float));
    // Moves on after the block is done: blocks of 1024 frames raise the clock by 1024 each.
    m_DSPClock.fetch_add(m_BlockLength, std::memory_order_release);
}

// Mixes on the caller's thread, as fast as it is called. The output is written in any case; out
// may be null, or must hold blocks * block length * 2 floats, 20480 for 10 blocks of 1024.
Result System::MixBlocks(int blocks, float* out)
{
    if (!m_Initialized)
        return kErrUninitialized;
    if (!m_MixBlocksMode || blocks < 0)
        return kErrInvalidParam;
    for (int i = 0; i < blocks; ++i)
    {
        MixBlock(m_MixBuffer);
        m_Output->Write(m_MixBuffer, m_BlockLength);
        if (out != nullptr)
            std::memcpy(out + size_t(i) * m_BlockLength * 2, m_MixBuffer, size_t(m_BlockLength) * 2 * sizeof(float));
    }
    return kOK;
}

void* System::MixerThreadMain(void* argument)
{
    System* system = static_cast<System*>(argument);
    while (!system->m_Quit.load(std::memory_order_acquire) && !system->m_StopMixer.load(std::memory_order_acquire))
    {
        // Mixes when the output has room and otherwise looks again after a millisecond, which is
        // also how soon a stop is noticed.
        if (!system->m_Output->WantsBlock())
        {
            Thread::Sleep(0.001);
            continue;
        }
        system->MixBlock(system->m_MixBuffer);
        // Written after MixBlock has released the graph lock, so a slow output does not block the
        // rest of the kit.
        system->m_Output->Write(system->m_MixBuffer, system->m_BlockLength);
    }
    return nullptr;
}

void* System::StreamThreadMain(void* argument)
{
    System* system = static_cast<System*>(argument);
    std::unique_lock<std::mutex> lock(system->m_StreamLock);
    while (!system->m_Quit.load(std::memory_order_acquire))
    {
        bool worked = false;
        // Fill is called first in the expression, so no voice is skipped once another has worked.
        // The stream lock keeps the list unchanged meanwhile.
        for (StreamVoice* voice : system->m_Streams)
            worked = voice->Fill() || worked;
        // The wait lets go of the lock, which playSound and StopChannel need. After 5 ms at most
        // the rings are looked at again, even without a wake.
        if (!worked)
            system->m_StreamWake.wait_for(lock, std::chrono::milliseconds(5));
    }
    return nullptr;
}

void* System::LoaderThreadMain(void* argument)
{
    System* system = static_cast<System*>(argument);
    std::unique_lock<std::mutex> lock(system->m_LoaderLock);
    while (!system->m_Quit.load(std::memory_order_acquire))
    {
        if (system->m_LoadJobs.empty())
        {
            // A wake may be meant for DeleteSound, so the queue and the quit flag are checked
            // again.
            system->m_LoaderWake.wait(lock);
            continue;
        }
        // Leaving the queue and becoming m_Loading happen under one lock, so DeleteSound finds the
        // sound in one place or the other.
        LoadJob job = system->m_LoadJobs.front();
        system->m_LoadJobs.erase(system->m_LoadJobs.begin());
        system->m_Loading = job.sound;
        // Opening can take long; without the lock, createSound can queue more jobs meanwhile.
        lock.unlock();
        Result result = system->OpenSound(job.sound, job.data != nullptr ? job.data : job.nameOrData, job.mode, job.info);
        KitFree(job.nameOrData, kMemoryNormal);
        // Stored before the state, so that playSound, on seeing the error state, reads the
        // matching result.
        job.sound->m_OpenResult.store(result);
        job.sound->m_OpenState.store(result == kOK ? kOpenStateReady : kOpenStateError, std::memory_order_release);
        // Runs on the loader thread with no lock held, and the next job waits until it returns.
        if (job.info.nonblockcallback != nullptr)
            job.info.nonblockcallback(job.sound, result);
        lock.lock();
        system->m_Loading = nullptr;
        // Wakes a DeleteSound that waits for this sound.
        system->m_LoaderWake.notify_all();
    }
    return nullptr;
}

#undef TOLVA_SOUND_BEFORE_INIT
} // namespace sound
