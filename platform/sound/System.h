#pragma once
// The sound system: outputs, the mixer and its threads, and the factory of sounds, channel
// groups, units and reverbs.
//
// Threads: "Sound mixer" mixes blocks and hands them to the output (DSP read callbacks run
// there); "Sound stream" decodes the sounds that decode while playing; "Sound loader" opens
// non-blocking sounds. A system mixed by MixBlocks runs neither of the first two: its
// streams decode in step with the blocks. Values the calling thread sets and the mixer reads (volumes, pans, mix
// levels, bypass, active) are atomics taken at the next block; changes to the graph take the
// graph lock, which the mixer holds while it mixes a block.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/threads/Thread.h"
#include "sound/Channel.h"
#include "sound/ChannelGroup.h"
#include "sound/DSP.h"
#include "sound/Decoder.h"
#include "sound/Memory.h"
#include "sound/Output.h"
#include "sound/Reverb.h"
#include "sound/Sound.h"
#include "sound/SoundTypes.h"

namespace sound
{
class StreamVoice;

// init flag of this kit: no mixer thread; blocks are mixed by MixBlocks.
inline constexpr unsigned int kInitMixBlocks = 0x80000000u;

class System
{
public:
    Result setOutput(OutputType output);
    Result getOutput(OutputType* output);
    // Before init: the driver init opens. While running: the output switches to the driver
    // (60 when it does not open; the previous driver keeps playing).
    Result setDriver(int driver);
    Result getDriver(int* driver);
    Result setSpeakerMode(SpeakerMode mode);
    Result getSpeakerMode(SpeakerMode* mode);
    Result setSoftwareFormat(int sampleRate, SoundFormat format, int numOutputChannels, int maxInputChannels,
                             int resampler);
    Result getSoftwareFormat(int* sampleRate, SoundFormat* format, int* numOutputChannels, int* maxInputChannels,
                             int* resampler, int* bits);
    Result setSoftwareChannels(int count);
    Result setDSPBufferSize(unsigned int length, int numBuffers);
    Result getDSPBufferSize(unsigned int* length, int* numBuffers);
    Result setStreamBufferSize(unsigned int size, TimeUnit unit);
    // Files the kit opens by name go through these; asynchronous reads are not supported.
    Result setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek,
                         void* asyncRead, void* asyncCancel, int blockAlign);
    Result setCallback(SystemCallback callback);
    Result registerOutput(const OutputDescription* description, unsigned int* handle);
    // Creates an instance of a registered output plug-in (it does not replace the system's
    // output); driverCount is what the plug-in reports.
    Result createOutputFromPlugin(unsigned int handle, OutputState** output, int* driverCount);
    Result setChannelAudibilityCallback(ChannelAudibilityCallback callback);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                   const Vector* forward, const Vector* up);
    // maxChannels: the channel pool (virtual voices included).
    Result init(int maxChannels, unsigned int flags, void* extraDriverData);
    Result close();
    Result release();

    Result getVersion(unsigned int* version);
    Result getNumDrivers(int* count);
    Result getDriverInfo(int id, char* name, int nameLength, Guid* guid);
    Result getDriverCaps(int id, unsigned int* caps, int* controlPanelOutputRate, SpeakerMode* controlPanelSpeakerMode);
    Result getDSPClock(unsigned int* high, unsigned int* low);
    Result getMasterChannelGroup(ChannelGroup** group);

    Result createSound(const char* nameOrData, Mode mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result createDSP(const DSPDescription* description, DSP** unit);
    Result createDSPByType(DSPType type, DSP** unit);
    Result createReverb(Reverb** reverb);
    // Both start the channel paused when asked; the channel plays into the master group.
    Result playSound(int channelIndex, Sound* sound, bool paused, Channel** channel);
    Result playDSP(int channelIndex, DSP* unit, bool paused, Channel** channel);
    // Delivers end callbacks, computes 3D levels and chooses the real voices.
    Result update();

    // Mixes blocks without the mixer thread (init with kInitMixBlocks): each block goes to the
    // output and, when out is given, into out (interleaved stereo floats, blocks x length).
    Result MixBlocks(int blocks, float* out);

private:
    template<typename T, typename... Args>
    friend T* KitNew(Args&&... args);
    template<typename T>
    friend void KitDelete(T* object);
    friend Result System_Create(System** system);
    friend class DSP;
    friend class Channel;
    friend class ChannelGroup;
    friend class Sound;
    friend class Reverb;
    friend class StreamVoice;
    template<typename T>
    using Vec = std::vector<T, KitAllocator<T>>;

    System();
    ~System();
    Result OpenSound(Sound* sound, const char* nameOrData, Mode mode, const CreateSoundExInfo& info);
    Result OpenOutput(OutputType type, int driver);
    Result SwitchDriver(int driver);
    void MixBlock(float* out);
    void StopChannel(Channel* channel);  // graph locked: detaches and frees the voice
    void EndChannel(Channel* channel);   // calling thread: callback, then the slot is free
    void StartStream(Channel* channel);
    void Compute3D(Channel* channel);
    void ChooseVoices();
    float ChannelAudibility(Channel* channel);
    static void* MixerThreadMain(void* system);
    static void* StreamThreadMain(void* system);
    static void* LoaderThreadMain(void* system);
    void DeleteSound(Sound* sound);

    // Settings.
    OutputType m_OutputType = kOutputAutoDetect;
    int m_Driver = 0;
    SpeakerMode m_SpeakerMode = kSpeakerModeStereo;
    int m_SampleRate = 48000;
    SoundFormat m_SoftwareFormat = kFormatPCM16;
    int m_SoftwareChannels = 32;
    unsigned int m_BlockLength = 1024;
    int m_NumBuffers = 4;
    unsigned int m_StreamBufferSize = 16384;
    FileCallbacks m_Files{};
    SystemCallback m_Callback = nullptr;
    ChannelAudibilityCallback m_AudibilityCallback = nullptr;
    RolloffCallback m_RolloffCallback = nullptr;
    float m_DopplerScale = 1.0f;
    float m_DistanceFactor = 1.0f;
    float m_RolloffScale = 1.0f;
    Vector m_ListenerPosition{};
    Vector m_ListenerVelocity{};
    Vector m_ListenerForward{0.0f, 0.0f, 1.0f};
    Vector m_ListenerUp{0.0f, 1.0f, 0.0f};
    Vec<OutputDescription> m_OutputPlugins;
    Vec<OutputState*> m_PluginOutputs;

    // Running state.
    bool m_Initialized = false;
    bool m_MixBlocksMode = false;
    Output* m_Output = nullptr;
    std::mutex m_GraphLock;
    ChannelGroup* m_Master = nullptr;
    DSP* m_Root = nullptr;
    Vec<Channel*> m_ChannelPool;
    Vec<ChannelGroup*> m_Groups;
    Vec<DSP*> m_Units;
    Vec<Sound*> m_Sounds;
    Vec<Reverb*> m_Reverbs;
    std::atomic<uint64_t> m_DSPClock{0};
    uint64_t m_BlockCount = 0;
    uint64_t m_PlayCounter = 0;
    float* m_MixBuffer = nullptr;

    Thread m_MixerThread;
    Thread m_StreamThread;
    Thread m_LoaderThread;
    std::atomic<bool> m_Quit{false};
    std::atomic<bool> m_StopMixer{false};  // ends the mixer thread alone (driver switch)
    void* m_ExtraDriverData = nullptr;

    std::mutex m_StreamLock;
    std::condition_variable m_StreamWake;
    Vec<StreamVoice*> m_Streams;

    struct LoadJob
    {
        Sound* sound;
        char* nameOrData;  // a copy of the name (data is used where it is)
        const char* data;
        Mode mode;
        CreateSoundExInfo info;
    };
    std::mutex m_LoaderLock;
    std::condition_variable m_LoaderWake;
    Vec<LoadJob> m_LoadJobs;
    Sound* m_Loading = nullptr;
};

Result System_Create(System** system);
// The kit has no debug output; the level is kept.
Result Debug_GetLevel(unsigned int* level);
Result Debug_SetLevel(unsigned int level);
} // namespace sound
