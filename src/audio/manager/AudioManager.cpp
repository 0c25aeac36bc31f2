/*
 * Owns the sound kit's system and takes it through start, configuration, shutdown and restart.
 * AwakeAfterLoad is where settings take effect: it starts the system if there is none, restarts it
 * when a setting differs from its applied copy, and then sets volume and rolloff. InitFMOD uses
 * InitNormal for the output device and CreateChannelGroups for the mix tree; CloseFMOD takes both
 * apart, users of kit objects before the objects they use. The callbacks that give the kit its
 * memory and files are here too, as are the lookups of effect plugins.
 */
#include "audio/manager/AudioManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/clips/AudioClip.h"
#include "audio/core/LiveObjects.h"
#include "audio/core/SoundResultCheck.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/sounds/SoundManager.h"
#include "audio/listener/AudioCustomFilter.h"
#include "audio/listener/AudioListener.h"
#include "audio/sources/AudioSource.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/archive/ArchiveFormat.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/FileAccessor.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/platform/PlatformClock.h"
#include "player/settings/PlayerSettings.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace
{
// The clips are gathered first and called afterwards, so the call never runs in the middle of the
// search.
template<class Call>
void ForEachLiveClip(Call call)
{
    std::vector<Object*> clips;
    Object::FindObjectsOfType(TypeOf<AudioClip>(), clips, true);
    for (Object* clip : clips)
        call(*static_cast<AudioClip*>(clip));
}

constexpr unsigned int kKitDebugLevel = 0x09000000u;
constexpr int kStereo = 2;
constexpr int kSpeakerModeNeverLowered = 7;

AudioOutputChoice gOutputChoice;
SharedDSPState gSharedDSPState;

const char* const kSetupChannelGroupsMessage = "FMOD failed to setup channel groups ... ";

template<class T>
void UnlinkAll(IntrusiveList<T>& list)
{
    // Each pass unlinks the head, so the loop ends once the list is empty. The entries themselves
    // are not deleted.
    while (!list.empty())
        list.begin()->RemoveFromList();
}

int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    // The low bound is applied first and then the high one, so low must not exceed high. With
    // bounds 1 and 7, 0 becomes 1 and 9 becomes 7.
    return std::min(std::max(value, low), high);
}

// A stored NaN would pass min and max unchanged; it becomes the low bound.
float Clamp(float value, float low, float high)
{
    return value >= low ? std::min(value, high) : low;
}

// The master unit: counts the blocks into the shared DSP clock and passes its input on.
int32_t MasterDSPProcess(AudioEffectInstance*, float* in, float* out, uint32_t length, int32_t inChannels, int32_t)
{
    // length counts frames, so the clock advances the same for mono and stereo: three blocks of
    // 1024 add 3072.
    gSharedDSPState.dspClock.fetch_add(length, std::memory_order_relaxed);
    // When the unit works in place the data is already there, and memcpy onto the same memory
    // would be undefined.
    if (in != out)
        std::memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    return 0;
}

AudioEffectDefinition MasterDSPDefinition()
{
    AudioEffectDefinition definition{};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.paramStructSize = kAudioEffectParameterDefinitionSize;
    std::strncpy(definition.name, "MasterDSP", sizeof(definition.name) - 1);
    definition.process = &MasterDSPProcess;
    return definition;
}

uint64_t ReadDSPClock(sound::System* system)
{
    // The kit gives its clock in two 32-bit halves: high 1 and low 5 make 4294967301. A failed
    // query counts as clock 0.
    unsigned int high = 0, low = 0;
    if (system->getDSPClock(&high, &low) != sound::kOK)
        return 0;
    return (uint64_t(high) << 32) | low;
}

// Kit memory comes from the engine's allocator, labelled by the kit's memory type.
void* KitMemoryAlloc(unsigned int size, sound::MemoryType type, const char*)
{
    // The three memory callbacks map the type through the same function, so a block is freed under
    // the label it was allocated with as long as the kit passes the same type.
    return TOLVA_MALLOC_ALIGNED(AudioMemoryLabelForKitType(type), size, 16);
}
void* KitMemoryRealloc(void* pointer, unsigned int size, sound::MemoryType type, const char*)
{
    return TOLVA_REALLOC_ALIGNED(AudioMemoryLabelForKitType(type), pointer, size, 16);
}
void KitMemoryFree(void* pointer, sound::MemoryType type, const char*)
{
    TOLVA_FREE(AudioMemoryLabelForKitType(type), pointer);
}

sound::Result RecorderDriverCount(sound::OutputState*, int* numDrivers)
{
    *numDrivers = 1;
    return sound::kOK;
}
sound::Result RecorderDriverName(sound::OutputState*, int, char* name, int nameLength)
{
    if (name != nullptr && nameLength > 0)
    {
        // strncpy leaves a name that fills its space unterminated, hence the zero written
        // afterwards. A nameLength of 6 yields "Tolva".
        std::strncpy(name, "TolvaAudioRenderer", size_t(nameLength) - 1);
        name[nameLength - 1] = '\0';
    }
    return sound::kOK;
}
sound::Result RecorderInit(sound::OutputState*, int, int*, int, sound::SoundFormat* outputFormat, int, int, void*)
{
    // Asks the mixer for float samples; the rate and the channel count stay as the kit proposes
    // them.
    if (outputFormat != nullptr)
        *outputFormat = sound::kFormatPCMFloat;
    return sound::kOK;
}
const sound::OutputDescription kRecorderOutput{"TolvaAudioRenderer", 0x10000, &RecorderDriverCount,
                                               &RecorderDriverName, &RecorderInit, nullptr};
} // namespace

void SetAudioOutputChoice(const AudioOutputChoice& choice) { gOutputChoice = choice; }
const AudioOutputChoice& GetAudioOutputChoice() { return gOutputChoice; }
void BuildPlatformOutputData(const PlayerSettings* settings, uint8_t (&data)[8])
{
    const bool recording = settings != nullptr && settings->prepareIOSForRecording;
    const bool muteOthers = settings != nullptr && settings->muteOtherAudioSources;
    // Recording wins over muting: with both set the category is 4, while byte 5 below still
    // follows the mute setting. Null settings give category 1.
    const int32_t category = recording ? 4 : muteOthers ? 2 : 1;
    std::memset(data, 0, sizeof(data));
    // Layout of the block: bytes 0 to 3 hold the category in native byte order, byte 4 the speaker
    // flag, byte 5 the opposite of muting, and bytes 6 and 7 stay zero.
    std::memcpy(data, &category, sizeof(category));
    data[4] = settings != nullptr && settings->forceIOSSpeakersWhenRecording ? 1 : 0;
    data[5] = muteOthers ? 0 : 1;
}
SharedDSPState& GetSharedDSPState() { return gSharedDSPState; }
const sound::OutputDescription& GetRecorderOutputDescription() { return kRecorderOutput; }

MemLabelId AudioMemoryLabelForKitType(uint32_t type)
{
    // The low 16 bits alone choose the label, so 0x10002 is treated like 2. A combination such as
    // 3 matches no case and gets the general label.
    switch (type & 0xFFFFu)
    {
        case 1:
        case 2: return kMemFMODStream;
        case 4: return kMemFMODSample;
        case 8: return kMemFMODExtraDSP;
        default: return kMemFMOD;
    }
}

// File callbacks ------------------------------------------------------------------------------

sound::Result AudioFileOpen(const char* name, int, unsigned int* fileSize, void** handle, void**)
{
    if (name == nullptr || handle == nullptr)
        return sound::kErrInvalidParam;
    // Names come from data: only relative paths without "." or ".." segments, so clips read
    // inside the folder the player runs in.
    if (!IsSafeArchiveNodePath(name, std::strlen(name)))
        return sound::kErrFileNotFound;
    void* memory = TOLVA_MALLOC_NULL(kMemAudio, sizeof(FileAccessor));
    if (memory == nullptr)
        return sound::kErrMemory;
    // The accessor is built by placement new in engine memory, so its destructor and TOLVA_FREE
    // must be called by hand: below when the open fails, otherwise in AudioFileClose.
    FileAccessor* accessor = new (memory) FileAccessor();
    PathString path = PathToAbsolute(PathString(name));
    if (!accessor->OpenPath(path.c_str(), kFileRead))
    {
        accessor->~FileAccessor();
        TOLVA_FREE(kMemAudio, memory);
        return sound::kErrFileNotFound;
    }
    // The kit's size is 32 bits wide. A larger file is reported as 4294967295 bytes; a plain cast
    // would wrap to a small number.
    if (fileSize != nullptr)
        *fileSize = static_cast<unsigned int>(std::min<uint64_t>(accessor->Size(), 0xFFFFFFFFu));
    *handle = accessor;
    return sound::kOK;
}

sound::Result AudioFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return sound::kErrFileBad;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    // The accessor is destroyed and freed even when closing fails, so the handle is dead after
    // this call whatever the result.
    bool closed = accessor->Close();
    accessor->~FileAccessor();
    TOLVA_FREE(kMemAudio, accessor);
    return closed ? sound::kOK : sound::kErrFileBad;
}

sound::Result AudioFileRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void*)
{
    if (handle == nullptr)
        return sound::kErrInternal;
    uint64_t read = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(size, buffer, &read))
        return sound::kErrFileBad;
    if (bytesRead != nullptr)
        *bytesRead = static_cast<unsigned int>(read);
    // A short read still delivers its bytes: asking for 4096 with 1000 left sets bytesRead to 1000
    // and returns the end-of-file result.
    return read < size ? sound::kErrFileEOF : sound::kOK;
}

sound::Result AudioFileSeek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return sound::kErrInternal;
    // Widened to 64 bits before the seek, so that positions above 2 GB do not turn negative.
    return static_cast<FileAccessor*>(handle)->Seek(int64_t(position), kSeekBegin) ? sound::kOK : sound::kErrFileBad;
}

// The manager ----------------------------------------------------------------------------------

void AudioManager::RegisterClass()
{
    ObjectClassDescription description{"AudioManager", "", kAudioManagerClassID, false, false, nullptr, nullptr, nullptr};
    description.module = "Audio";
    RegisterObjectClass<AudioManager>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(AudioManager)

AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Volume(1.0f)
    , m_AppliedVolume(1.0f)
    , m_RolloffScale(1.0f)
    , m_DopplerFactor(1.0f)
    , m_SpeakerMode(2)
    , m_SampleRate(0)
    , m_DSPBufferSize(0)
    , m_VirtualVoiceCount(512)
    , m_RealVoiceCount(32)
    , m_DisableAudio(false)
    , m_VirtualizeEffects(true)
{
    // A configuration change (restart, new device) may change the block length and channel
    // counts the script arrays are sized for.
    GlobalCallbacks::Get().audioConfigurationReset.Register(&AudioManager::ReallocateScriptBuffers, this);
}

// Cleanup has normally unregistered already; a manager destroyed without it must not stay listed.
AudioManager::~AudioManager()
{
    GlobalCallbacks::Get().audioConfigurationReset.Unregister(&AudioManager::ReallocateScriptBuffers, this);
}

void AudioManager::ReallocateScriptBuffers(const void* userData)
{
    // The registration passes the manager itself as user data, and that object is not const, so
    // casting the const away is valid.
    AudioManager* manager = const_cast<AudioManager*>(static_cast<const AudioManager*>(userData));
    if (manager->m_ScriptBufferCache == nullptr)
        manager->m_ScriptBufferCache = TOLVA_NEW(ScriptBufferCache, kMemAudio)();
    // With audio disabled the cache object exists but gets no arrays.
    if (!manager->m_DisableAudio)
        manager->m_ScriptBufferCache->Allocate(manager->m_FMODSystem);
}

void AudioManager::Reset()
{
    Super::Reset();
    // Puts the stored settings back to the constructor's values. The applied copies and a running
    // system are left alone; the difference shows in the next AwakeAfterLoad.
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_SpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_AmbisonicDecoderPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    std::memset(m_RequestedOutputDevice, 0, sizeof(m_RequestedOutputDevice));
    std::memset(m_CurrentOutputDevice, 0, sizeof(m_CurrentOutputDevice));
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Stored values can be anything, and InitNormal calls this before handing them to the kit. 0
    // stays allowed for sample rate and buffer size, where it selects the kit's own value; a
    // sample rate of 500000 becomes 96000.
    m_Volume = Clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = Clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = Clamp(m_DopplerFactor, 0.0f, 10.0f);
    m_SpeakerMode = Clamp(m_SpeakerMode, 1, 7);
    m_SampleRate = Clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = Clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = Clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = Clamp(m_RealVoiceCount, 1, 255);
}

void AudioManager::MainThreadCleanup()
{
    // The entries belong to other objects that may live on, so they are unlinked before the
    // manager and its list heads go away.
    UnlinkAll(m_Sources);
    UnlinkAll(m_ScheduledSources);
    UnlinkAll(m_Listeners);
    UnlinkAll(m_Mixers);
    if (m_FMODSystem != nullptr)
    {
        // CloseFMOD lets units, groups and sounds go while the system still exists; the system
        // itself can be released only after that.
        CloseFMOD();
        SOUND_CHECK(__FILE__, m_FMODSystem->release());
        m_FMODSystem = nullptr;
    }
    // The cache goes after the system, because the filters' read callback uses it on the mixer
    // thread for as long as the system runs.
    if (m_ScriptBufferCache != nullptr)
        TOLVA_DELETE(m_ScriptBufferCache, kMemAudio);
    m_EffectRegistry.Clear();
    GlobalCallbacks::Get().audioConfigurationReset.Unregister(&AudioManager::ReallocateScriptBuffers, this);
    Super::MainThreadCleanup();
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The quoted names and their order are what the transfer functions work with. Some differ from
    // the member, such as "Default Speaker Mode" for m_SpeakerMode, so renaming a string or moving
    // a line can make existing data unreadable.
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_SpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_AmbisonicDecoderPlugin, "m_AmbisonicDecoderPlugin");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(AudioManager)

bool AudioManager::CheckStartStep(sound::Result result, const char* message)
{
    // Success leaves the last error as it was. Failure stores text and code, logs them and returns
    // false, so callers can chain steps with && or return at once.
    if (result == sound::kOK)
        return true;
    m_LastErrorText = SoundErrorString(result);
    m_LastErrorCode = result;
    ErrorStringMsg("%s%s", message, m_LastErrorText.c_str());
    return false;
}

bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;

    unsigned int level = 0;
    // The level is set just when it differs, and the message appears for the unsupported result
    // alone; other failures do not hold up the start.
    if (sound::Debug_GetLevel(&level) == sound::kOK && level != kKitDebugLevel &&
        sound::Debug_SetLevel(kKitDebugLevel) == sound::kErrUnsupported)
        ErrorString("This version of FMOD does not support debug output. Please rebuild Tolva with the Debug (-D "
                    "postfixed) version of the FMOD libraries, or turn off the FMOD logging switches.");

    // A restart comes here with a system that is closed but not released, so the memory and file
    // callbacks are installed only along with a new system.
    if (m_FMODSystem == nullptr)
    {
        // Has to come before the system is created: the kit must not get memory from one allocator
        // and give it back to another.
        sound::Memory_Initialize(nullptr, 0, &KitMemoryAlloc, &KitMemoryRealloc, &KitMemoryFree, 0xFFFFFFFFu);
        if (!CheckStartStep(sound::System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
        m_FMODSystem->setFileSystem(&AudioFileOpen, &AudioFileClose, &AudioFileRead, &AudioFileSeek, nullptr,
                                    nullptr, -1);
    }

    unsigned int version = 0;
    SOUND_CHECK(__FILE__, m_FMODSystem->getVersion(&version));
    if (!CheckStartStep(m_FMODSystem->registerOutput(&kRecorderOutput, &m_RecorderPluginHandle),
                        "FMOD failed to register internal output recorder ... "))
        return false;
    if (!CheckStartStep(
            m_FMODSystem->createOutputFromPlugin(m_RecorderPluginHandle, &m_RecorderOutput, &m_RecorderDriverCount),
            "FMOD failed to create internal output recorder ... "))
        return false;
    if (!CheckStartStep(m_FMODSystem->setStreamBufferSize(64000, sound::kTimeUnitRawBytes), "FMOD failed to initialize ... "))
        return false;
    if (!CheckStartStep(m_FMODSystem->setCallback(&AudioManager::SystemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    // Sources compute their distance attenuation; the kit asks each channel's through this
    // (1 for a channel the engine does not play).
    if (!CheckStartStep(m_FMODSystem->set3DRolloffCallback(&AudioSource::RolloffCallback), "FMOD failed to setup channel callbacks ... "))
        return false;

    // A failed device start is treated as lasting. With m_DisableAudio set, later calls of
    // InitFMOD and AwakeAfterLoad return at once. CloseFMOD copes with the half-started system
    // because it tests each pointer it releases.
    if (!InitNormal())
    {
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
        m_DisableAudio = true;
        return false;
    }

    if (!CheckStartStep(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), kSetupChannelGroupsMessage) ||
        !CreateChannelGroups())
    {
        // Nothing may keep a system without its groups: release it so the next apply starts
        // again (m_DisableAudio stays as it is).
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
        return false;
    }

    RerouteReverb();
    // InitNormal may have lowered the applied speaker mode to what the device offers. Storing the
    // requested values here makes AwakeAfterLoad react to changed settings; otherwise that lowered
    // mode would look like a change and cause a restart at each call.
    m_AppliedSpeakerMode = m_SpeakerMode;
    m_AppliedSampleRate = m_SampleRate;
    m_AppliedDSPBufferSize = m_DSPBufferSize;
    m_AppliedVirtualVoiceCount = m_VirtualVoiceCount;
    m_AppliedRealVoiceCount = m_RealVoiceCount;
    // Made after the steps that can fail, so RestartSoundSystem can take its presence as the sign
    // that clips may be loaded again.
    m_SoundManager = TOLVA_NEW(SoundManager, kMemAudio)(m_FMODSystem);
    ++m_StartCount;
    m_MixStartTime = GetTimeSinceStartup();
    m_MixedBlocks = 0;
    return true;
}

bool AudioManager::CreateChannelGroups()
{
    int rate = 0;
    unsigned int blockLength = 0;
    // Read back from the kit instead of the settings: a setting of 0 means the kit's own value,
    // and a requested rate may have been refused.
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    m_FMODSystem->getDSPBufferSize(&blockLength, nullptr);
    gSharedDSPState.sampleRate.store(rate, std::memory_order_relaxed);
    gSharedDSPState.dspBufferSize.store(blockLength, std::memory_order_relaxed);
    // Starts from the kit's own clock, so the blocks MasterDSPProcess adds continue that count.
    gSharedDSPState.dspClock.store(ReadDSPClock(m_FMODSystem), std::memory_order_relaxed);

    // The unit keeps the definition alive; the holder is only needed to make it.
    const AudioEffectDefinitionHolder master(MasterDSPDefinition());
    m_MasterDSP = CreateEffectDSP(master, m_FMODSystem, &gSharedDSPState, nullptr, nullptr, nullptr);
    if (m_MasterDSP == nullptr)
        return CheckStartStep(sound::kErrInternal, kSetupChannelGroupsMessage);
    SOUND_CHECK(__FILE__, m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));

    struct Made
    {
        const char* name;
        sound::ChannelGroup** field;
    };
    // Pairs each name with the field it fills, and the loop stops at the first failure. Groups
    // made before it are released by the CloseFMOD call in InitFMOD.
    for (const Made& made : {Made{"FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume}, Made{"FX_UseVol", &m_ChannelGroup_FX_UseVolume},
                             Made{"NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume},
                             Made{"NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume}})
        if (!CheckStartStep(m_FMODSystem->createChannelGroup(made.name, made.field), kSetupChannelGroupsMessage))
            return false;
    // Builds two branches under the master group, each with its UseVol group inside its IgnoreVol
    // group. Volume set on FX_UseVol therefore leaves sounds placed directly in FX_IgnoreVol
    // alone, while a script filter on FX_IgnoreVol processes both.
    return CheckStartStep(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), kSetupChannelGroupsMessage) &&
           CheckStartStep(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), kSetupChannelGroupsMessage) &&
           CheckStartStep(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), kSetupChannelGroupsMessage) &&
           CheckStartStep(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), kSetupChannelGroupsMessage);
}

bool AudioManager::InitNormal()
{
    CheckConsistency();
    // The chosen output first, so the driver count is that output's.
    sound::OutputType output = gOutputChoice.output;
    m_FMODSystem->setOutput(output);
    int numDrivers = 0;
    sound::Result driversResult = m_FMODSystem->getNumDrivers(&numDrivers);
    if (driversResult != sound::kOK)
        CheckStartStep(driversResult, "FMOD failed to get number of drivers ... ");
    // A machine without a sound device is no failure: the silent output is selected and the start
    // goes on. The local output changes too, because the extra data for init depends on it.
    if (driversResult != sound::kOK || numDrivers == 0 || m_DisableAudio)
    {
        output = sound::kOutputNoSound;
        if (!CheckStartStep(m_FMODSystem->setOutput(output), "FMOD failed to initialize nosound device ... "))
            return false;
    }

    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    sound::SpeakerMode controlPanelMode = sound::kSpeakerModeStereo;
    if (!CheckStartStep(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, NULL, &controlPanelMode),
                        "FMOD failed to get driver capabilities ... "))
        return false;
    m_ControlPanelSpeakerMode = controlPanelMode;

    m_AppliedSpeakerMode = m_SpeakerMode;
    m_AppliedSampleRate = m_SampleRate;
    m_AppliedDSPBufferSize = m_DSPBufferSize;
    m_AppliedVirtualVoiceCount = m_VirtualVoiceCount;
    m_AppliedRealVoiceCount = m_RealVoiceCount;
    // Modes are compared as numbers. With a control panel mode of 2, a request for 6 is lowered to
    // 2, a request for 1 stays 1, and 7 is exempt.
    if (m_ControlPanelSpeakerMode < m_SpeakerMode && m_SpeakerMode != kSpeakerModeNeverLowered)
        m_AppliedSpeakerMode = m_ControlPanelSpeakerMode;

    BuildPlatformOutputData(GetPlayerSettings(), m_PlatformOutputData);

    if (m_FMODSystem->setSpeakerMode(sound::SpeakerMode(m_AppliedSpeakerMode)) != sound::kOK)
    {
        WarningString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        if (!CheckStartStep(m_FMODSystem->setSpeakerMode(sound::SpeakerMode(kStereo)), "FMOD failed to set speaker mode ... "))
            return false;
    }

    // Remembered from the first start, because later the kit would report the length set by an
    // earlier start. When the setting goes from 256 back to 0, the real default is used again.
    if (m_DefaultDSPBufferLength == 0)
        m_FMODSystem->getDSPBufferSize(&m_DefaultDSPBufferLength, nullptr);
    int numBuffers = 0;
    if (!CheckStartStep(m_FMODSystem->getDSPBufferSize(nullptr, &numBuffers), "FMOD failed to get number of DSP buffers"))
        return false;
    const unsigned int length = m_DSPBufferSize != 0 ? unsigned(m_DSPBufferSize) : m_DefaultDSPBufferLength;
    if (!CheckStartStep(m_FMODSystem->setDSPBufferSize(length, numBuffers), "FMOD failed to set DSP Buffer size ... "))
        return false;

    int rate = 0;
    sound::SoundFormat format = sound::kFormatPCM16;
    int resampler = 0;
    // Format and resampler are read so that they can be handed back unchanged; of the three values
    // queried, the project settings change the rate alone.
    if (!CheckStartStep(m_FMODSystem->getSoftwareFormat(&rate, &format, NULL, NULL, &resampler, NULL),
                        "FMOD failed to get driver capabilities ... "))
        return false;
    sound::Result formatResult =
        m_FMODSystem->setSoftwareFormat(m_AppliedSampleRate != 0 ? m_AppliedSampleRate : rate, format, 0, 8, resampler);
    // A rate the kit rejects as invalid falls back to the one it reported itself. Other errors go
    // straight to the check below.
    if (formatResult == sound::kErrInvalidParam)
        formatResult = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    if (!CheckStartStep(formatResult, "FMOD failed to get driver capabilities ... "))
        return false;
    // Sets how many voices are really mixed, while the count passed to init limits how many can
    // play at all. With the defaults, 512 sounds may play and 32 of them are mixed.
    if (!CheckStartStep(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;

    // The WAV writer takes its file name as its extra data; the other outputs the session data.
    void* extra = output == sound::kOutputWavWriter && !gOutputChoice.wavPath.empty()
                      ? static_cast<void*>(const_cast<char*>(gOutputChoice.wavPath.c_str()))
                      : static_cast<void*>(m_PlatformOutputData);
    const unsigned int flags = gOutputChoice.initFlags;
    sound::Result initResult = m_FMODSystem->init(m_VirtualVoiceCount, flags, extra);
    if (initResult != sound::kOK)
    {
        ErrorString("FMOD failed to initialize the output device, attempting to initialize the null output.");
        // The retry passes the session data even when the first attempt had a WAV path, since the
        // silent output has no use for a file name.
        m_FMODSystem->setOutput(sound::kOutputNoSound);
        initResult = m_FMODSystem->init(m_VirtualVoiceCount, flags, m_PlatformOutputData);
    }
    return CheckStartStep(initResult, "FMOD failed to initialize ... ");
}

void AudioManager::RerouteReverb()
{
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    SOUND_CHECK(__FILE__, m_FMODSystem->update());
    sound::DSP* dspMaster = nullptr;
    SOUND_CHECK(__FILE__, m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster));
    // Each lookup in this walk may find nothing, and the method then leaves the graph as it is.
    // Nothing is moved until both the parent and the target are known.
    if (dspMaster == nullptr)
        return;
    sound::DSP* dspMasterParent = nullptr;
    SOUND_CHECK(__FILE__, dspMaster->getOutput(0, &dspMasterParent, NULL));
    if (dspMasterParent == nullptr)
        return;
    // The target lies two levels below the master group's head: the first input of its first
    // input. A reverb moved there passes through the master chain; before, it fed the parent
    // beside that chain.
    sound::DSP* dspTarget = nullptr;
    SOUND_CHECK(__FILE__, dspMaster->getInput(0, &dspTarget, NULL));
    if (dspTarget == nullptr)
        return;
    SOUND_CHECK(__FILE__, dspTarget->getInput(0, &dspTarget, NULL));
    if (dspTarget == nullptr)
        return;
    int numInputs = 0;
    SOUND_CHECK(__FILE__, dspMasterParent->getNumInputs(&numInputs));
    // A moved unit leaves the parent's inputs, and those after it move up one place: the same
    // index is read again, so neighbouring reverbs all move and no index past the end is asked.
    for (int n = 0; n < numInputs;)
    {
        sound::DSP* dspToBeRerouted = nullptr;
        SOUND_CHECK(__FILE__, dspMasterParent->getInput(n, &dspToBeRerouted, NULL));
        char namebuf[256] = {};
        if (dspToBeRerouted != nullptr)
            SOUND_CHECK(__FILE__, dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL));
        if (dspToBeRerouted == nullptr || std::strcmp(namebuf, "SFX Reverb") != 0)
        {
            ++n;
            continue;
        }
        // Cuts the outputs and keeps the inputs, so the reverb still receives what was sent to it
        // and only its destination changes.
        SOUND_CHECK(__FILE__, dspToBeRerouted->disconnectAll(false, true));
        SOUND_CHECK(__FILE__, dspTarget->addInput(dspToBeRerouted, NULL));
        int remaining = 0;
        SOUND_CHECK(__FILE__, dspMasterParent->getNumInputs(&remaining));
        if (remaining >= numInputs)
            ++n;  // the unit did not leave: go on past it
        // With inputs master, reverb, reverb the count is 3. Index 0 is passed over, index 1 is
        // moved and the count drops to 2, index 1 is moved again and the count drops to 1, which
        // ends the loop.
        numInputs = remaining;
    }
}

void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    if (m_MasterDSP != nullptr)
        MixToPlatformClock();
    // Script filters keep their bypass state across the restart.
    AudioCustomFilter::ForEach([](AudioCustomFilter& filter) {
        // The bypass state lives in the unit, so it has to be read before the releases below. A
        // new unit starts bypassed and would otherwise lose it.
        sound::DSP* dsp = filter.GetDSP();
        if (dsp == nullptr)
            return;
        AudioCustomFilter* customFilter = nullptr;
        sound::Result result = dsp->getUserData((void**)&customFilter);
        if (CheckSoundResult(result, __FILE__, __LINE__, "result = dsp->getUserData((void**)&customFilter)") &&
            customFilter != nullptr)
        {
            result = dsp->getBypass(&customFilter->m_SavedBypassState);
            CheckSoundResult(result, __FILE__, __LINE__, "result = dsp->getBypass(&customFilter->m_SavedBypassState)");
        }
    });
    // From here the order runs from users to what they use: sources, listener filters, remaining
    // filters, mixers, groups, master unit, clips, sound manager and finally the system. Releasing
    // a group or sound earlier would leave a source or mixer pointing at it.
    ForEachLive<AudioSource>([](AudioSource& source) {
        source.ReleaseFMODResources();
        source.ReleaseVideoAudio();
    });
    ForEachLive<AudioListener>([](AudioListener& listener) { listener.ReleaseFilters(); });
    // No unit may outlive the system: filters neither a source nor the listener carried.
    AudioCustomFilter::ForEach([](AudioCustomFilter& filter) { filter.ReleaseDSP(); });
    ForEachLive<AudioMixer>([](AudioMixer& mixer) { mixer.ReleaseRuntime(); });
    for (sound::ChannelGroup** group : {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                        &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume})
    {
        if (*group != nullptr)
            SOUND_CHECK(__FILE__, (*group)->release());
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        SOUND_CHECK(__FILE__, m_MasterDSP->release());
    m_MasterDSP = nullptr;
    // The master group belongs to the system, so it is forgotten here and not released.
    m_ChannelGroup_FMODMaster = nullptr;
    // Every clip lets its sound go; then the sounds left go with the sound manager.
    if (m_SoundManager != nullptr)
        ForEachLiveClip([](AudioClip& clip) { clip.ReleaseSound(); });
    if (m_SoundManager != nullptr)
        TOLVA_DELETE(m_SoundManager, kMemAudio);
    // Closes the system without releasing it. RestartSoundSystem starts the same one again;
    // MainThreadCleanup and the failure paths in InitFMOD release it themselves.
    SOUND_CHECK(__FILE__, m_FMODSystem->close());
}

void AudioManager::RestartSoundSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    InitFMOD();
    // Clips that had their sound open it again on the new system.
    if (m_SoundManager != nullptr)
        ForEachLiveClip([](AudioClip& clip) {
            // A script clip is reloaded whatever its load type. Another clip needs the preload
            // flag and must not be streaming, so a streaming clip that is set to preload is passed
            // over.
            if (clip.IsScriptClip() || (clip.GetPreloadAudioData() && clip.GetLoadType() != kLoadTypeStreaming))
                clip.Reload();
        });
    ForEachLive<AudioSource>([](AudioSource& source) { source.AwakeAfterLoad(kDefaultAwakeFromLoadInactive); });
    ForEachEntry(m_Listeners, [](AudioListenerEntry& listener) { listener.AttachFilters(); });
    // Comes after the sources and listeners have had their turn, because that is when units are
    // made again. A filter still without a unit is skipped.
    AudioCustomFilter::ForEach([](AudioCustomFilter& filter) {
        sound::DSP* dsp = filter.GetDSP();
        if (dsp == nullptr)
            return;
        // If the filter cannot be read back from its unit, the saved state is not used and the
        // bypass follows the behaviour: off when it is enabled, on when it is not.
        AudioCustomFilter* customFilter = nullptr;
        if (CheckSoundResult(dsp->getUserData((void**)&customFilter), __FILE__, __LINE__,
                             "result = dsp->getUserData((void**)&customFilter)") &&
            customFilter != nullptr)
            CheckSoundResult(dsp->setBypass(customFilter->m_SavedBypassState), __FILE__, __LINE__,
                             "dsp->setBypass(customFilter->m_SavedBypassState)");
        else if (filter.GetBehaviour() != nullptr)
            CheckSoundResult(dsp->setBypass(!filter.GetBehaviour()->GetEnabled()), __FILE__, __LINE__,
                             "dsp->setBypass(!behaviour->GetEnabled())");
    });
    // Announced last, when clips, sources, listeners and filters have been set up on the new
    // system.
    m_ConfigurationChanged.store(true, std::memory_order_relaxed);
    DeliverConfigurationChange();
}

void AudioManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_ListenerPaused = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    // These five settings are fixed when the system starts, so a change needs a restart. Right
    // after InitFMOD succeeds the copies equal the settings and this is false. Volume and rolloff
    // are missing here because they are simply set below.
    if (m_AppliedSpeakerMode != m_SpeakerMode || m_AppliedSampleRate != m_SampleRate ||
        m_AppliedDSPBufferSize != m_DSPBufferSize || m_AppliedVirtualVoiceCount != m_VirtualVoiceCount ||
        m_AppliedRealVoiceCount != m_RealVoiceCount)
    {
        RestartSoundSystem();
        if (m_FMODSystem == nullptr)
            return;
    }
    m_AppliedVolume = m_Volume;
    // Volume goes to the two UseVol groups; their IgnoreVol parents keep their own, so sounds
    // placed directly there are not affected.
    SOUND_CHECK(__FILE__, m_ChannelGroup_FX_UseVolume->setVolume(m_Volume));
    SOUND_CHECK(__FILE__, m_ChannelGroup_NoFX_UseVolume->setVolume(m_AppliedVolume));
    // The first argument is the kit's doppler scale. At 0 the kit adds no doppler shift of its
    // own.
    SOUND_CHECK(__FILE__, m_FMODSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale));
}

AudioManager* GetAudioManager()
{
    GameManager* manager = GetGameManagerByIndex(kAudioManagerIndex);
    // The type is tested before the cast, so an empty slot or one holding another kind of manager
    // gives null. Callers have to expect that.
    return (manager != nullptr && manager->Is<AudioManager>()) ? static_cast<AudioManager*>(manager) : nullptr;
}

sound::System* GetFMODSystem()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

// Effect definitions --------------------------------------------------------------------------

AudioEffectDefinitionHolder* const* AudioManager::GetAudioEffectDefinitions(int32_t* count)
{
    // Disabled audio looks like an empty registry: the count becomes 0, and the registry is not
    // refreshed.
    if (m_DisableAudio)
    {
        if (count != nullptr)
            *count = 0;
        return nullptr;
    }
    return m_EffectRegistry.Refresh(count);
}

void AudioManager::GetAudioEffectDefinitionsWithFlags(dynamic_array<AudioEffectDefinitionHolder*>& target,
                                                      uint64_t mask)
{
    m_EffectRegistry.GetWithFlags(target, mask);
}

AudioEffectDefinitionHolder* AudioManager::FindSpatializerPlugin()
{
    // An empty setting means no spatializer was chosen, which is not the same as a name that
    // cannot be found, though both give null.
    if (m_SpatializerPlugin.empty())
        return nullptr;
    return m_EffectRegistry.Find(m_SpatializerPlugin.c_str(), kAudioEffectFlagSpatializer);
}

const char* AudioManager::GetSpatializerPluginName()
{
    // The cached name is the last one that was found. While the setting still equals it the
    // registry search is skipped; a changed setting no longer matches and is looked up again.
    if (!m_SpatializerPlugin.empty() && m_SpatializerPlugin == m_CachedSpatializerName)
        return m_SpatializerPlugin.c_str();
    AudioEffectDefinitionHolder* holder = FindSpatializerPlugin();
    if (holder == nullptr)
        return "";
    // Stored on success alone, so a name that is not found is searched for again at the next call
    // and is picked up once its plugin is registered.
    m_CachedSpatializerName = m_SpatializerPlugin;
    return holder->GetName();
}

AudioEffectDefinitionHolder* AudioManager::FindAmbisonicDecoderPlugin(uint64_t mask)
{
    if (m_AmbisonicDecoderPlugin.empty())
        return nullptr;
    return m_EffectRegistry.Find(m_AmbisonicDecoderPlugin.c_str(), mask);
}

const char* AudioManager::GetAmbisonicDecoderPluginName(uint64_t mask)
{
    // Works like the spatializer name above, with the caller's mask narrowing the registry search
    // when the cached name does not match.
    if (!m_AmbisonicDecoderPlugin.empty() && m_AmbisonicDecoderPlugin == m_CachedAmbisonicDecoderName)
        return m_AmbisonicDecoderPlugin.c_str();
    AudioEffectDefinitionHolder* holder = FindAmbisonicDecoderPlugin(mask);
    if (holder == nullptr)
        return "";
    m_CachedAmbisonicDecoderName = m_AmbisonicDecoderPlugin;
    return holder->GetName();
}

ScriptBufferCache* AudioManager::GetScriptBufferCache()
{
    // Made on first request, unless a configuration reset has already done so. No lock guards
    // this, so the first call belongs on the main thread, where GetOrCreateDSP makes it before a
    // block needs the cache.
    if (m_ScriptBufferCache == nullptr)
    {
        m_ScriptBufferCache = TOLVA_NEW(ScriptBufferCache, kMemAudio)();
        if (!m_DisableAudio)
            m_ScriptBufferCache->Allocate(m_FMODSystem);
    }
    return m_ScriptBufferCache;
}
