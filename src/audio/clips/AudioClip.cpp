/*
 * Gives a clip its sound from one of four sources: an asset resource, script PCM callbacks, a
 * download stream or PCM queued for a video. The Init and Set methods first record the source in
 * the legacy data, then CreateSound picks the matching way to open it, and playback goes through
 * m_Sound. Asset clips may have their sound opened early in AwakeAfterRead and taken over in
 * AwakeAfterLoad. The sound kit calls back into the file and PCM functions, which find their
 * stream by name or their clip through the sound's user data.
 */
#include "audio/clips/AudioClip.h"
#include "audio/clips/StreamedResourceTransfer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "audio/core/SoundResultCheck.h"
#include "audio/manager/AudioManager.h"
#include "audio/manager/ScriptBufferCache.h"
#include "audio/module/AudioModule.h"
#include "audio/sounds/SoundManager.h"
#include "core/logging/Log.h"
#include "core/paths/PathNameUtility.h"
#include "core/text/StringUtilities.h"
#include "core/threads/Mutex.h"
#include "files/persistent/PersistentManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "sound/Result.h"
#include "sound/Sound.h"

namespace
{
// The PCM callbacks test each pointer before they call it, so an unset table makes script clips
// read as silence.
AudioClipScriptCalls gScriptCalls;

constexpr sound::Mode kModeHardware3DLoop = sound::kLoopNormal | sound::kMode3D | sound::kHardware;  // 0x32
constexpr sound::Mode kModeSoftware3DLoop = sound::kLoopNormal | sound::kMode3D | sound::kSoftware;  // 0x52

// The clip a kit sound's user data names, when it is a sound instance of a live clip.
AudioClip* ClipOfSound(sound::Sound* sound)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != sound::kOK || userData == nullptr)
        return nullptr;
    const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
    // The user data is an untyped pointer, so the tag must match before the object is cast to a
    // sound instance.
    if (record->tag != SoundInstanceUserDataTag() || record->object == nullptr)
        return nullptr;
    SoundClipLink* clip = static_cast<SoundHandle::Instance*>(record->object)->GetSampleClip();
    // The cast gives null for a link that is no AudioClip, so callers need only one null test for
    // all the failures.
    return dynamic_cast<AudioClip*>(clip);
}
// Download streams by the name their sound is opened under: the kit passes that name to the
// stream file callbacks (on its loading and stream threads).
std::mutex gStreamNamesLock;
// The pointers hold no reference of their own. An entry is valid because the clip that added it
// keeps the stream retained until the entry is erased.
std::map<std::string, AudioDownloadStream*> gStreamNames;
// Counts up under gStreamNamesLock and never goes back, so a name that was erased is not given to
// a later stream.
uint64_t gNextStreamName = 0;

AudioDownloadStream* FindStream(const char* name)
{
    // The lock covers the lookup only. The returned pointer is used after it is dropped and relies
    // on the clip releasing its sound before it gives up the stream.
    std::lock_guard<std::mutex> lock(gStreamNamesLock);
    auto it = name != nullptr ? gStreamNames.find(name) : gStreamNames.end();
    return it != gStreamNames.end() ? it->second : nullptr;
}

// The read cursor of one open of a download stream.
struct StreamCursor
{
    // The next byte to read, counted from the start of the download. Each open has its own cursor,
    // so several opens of one stream do not disturb each other.
    uint32_t position;
    AudioDownloadStream* stream;
    // The size announced when the stream was opened; StreamSeek uses it as a second limit beside
    // the bytes that have arrived.
    uint32_t totalSize;
};

sound::Result StreamOpen(const char* name, int, unsigned int* fileSize, void** handle, void** userData)
{
    AudioDownloadStream* stream = FindStream(name);
    if (stream == nullptr || handle == nullptr)
        return sound::kErrInvalidParam;
    stream->Lock();
    // Before the first byte arrives the open fails as not ready and creates no cursor, so there is
    // nothing to close. Lock and Unlock are paired by hand in these callbacks: each return after
    // Lock has to unlock first.
    if (stream->GetArrivedBytes() == 0)
    {
        stream->Unlock();
        return sound::kErrNotReady;
    }
    const uint32_t total = stream->GetTotalBytes();
    if (fileSize != nullptr)
        *fileSize = total;
    *handle = TOLVA_NEW(StreamCursor, kMemNewDelete)(StreamCursor{0, stream, total});
    if (userData != nullptr)
        *userData = stream;
    stream->Unlock();
    return sound::kOK;
}

sound::Result StreamClose(void* handle, void*)
{
    if (handle == nullptr)
        return sound::kErrInvalidParam;
    // Only the cursor is freed. The stream's reference belongs to the clip.
    StreamCursor* cursor = static_cast<StreamCursor*>(handle);
    TOLVA_DELETE(cursor, kMemNewDelete);
    return sound::kOK;
}

sound::Result StreamRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void*)
{
    if (handle == nullptr)
        return sound::kErrInvalidParam;
    StreamCursor& cursor = *static_cast<StreamCursor*>(handle);
    cursor.stream->Lock();
    const uint32_t arrived = cursor.stream->GetArrivedBytes();
    // Keeps the unsigned subtraction below from wrapping round to a huge count.
    if (arrived < cursor.position)
    {
        cursor.stream->Unlock();
        return sound::kErrNotReady;
    }
    // With 5000 bytes arrived, the position at 4096 and 4096 bytes asked, 904 are copied and the
    // position becomes 5000. The count is reported together with kErrFileEOF because it is less
    // than what was asked.
    const uint32_t copied = std::min(arrived - cursor.position, size);
    std::memcpy(buffer, cursor.stream->GetData() + cursor.position, copied);
    cursor.position += copied;
    cursor.stream->Unlock();
    if (bytesRead != nullptr)
        *bytesRead = copied;
    return copied < size ? sound::kErrFileEOF : sound::kOK;
}

sound::Result StreamSeek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return sound::kErrInvalidParam;
    StreamCursor& cursor = *static_cast<StreamCursor*>(handle);
    cursor.stream->Lock();
    // Seeking exactly to the end of the arrived bytes is allowed; a read from there copies nothing
    // until more data comes. A refused seek leaves the position as it was.
    if (cursor.stream->GetArrivedBytes() < position || cursor.totalSize < position)
    {
        cursor.stream->Unlock();
        return sound::kErrFileCouldNotSeek;
    }
    cursor.position = position;
    cursor.stream->Unlock();
    return sound::kOK;
}
} // namespace

void SetAudioClipScriptCalls(const AudioClipScriptCalls& calls) { gScriptCalls = calls; }

sound::SoundType AudioTypeFromURL(const char* url)
{
    if (url == nullptr)
        return sound::kSoundTypeUnknown;
    // Lower-casing lets "MP3" match the table. The entries carry no dot, so the match relies on
    // the extension coming without one.
    const TextString extension = ToLower(GetPathExtension(url));
    static const struct
    {
        const char* extension;
        sound::SoundType type;
    } kTypes[] = {{"ogg", sound::kSoundTypeOggVorbis}, {"mp2", sound::kSoundTypeMPEG}, {"mp3", sound::kSoundTypeMPEG},
                  {"wav", sound::kSoundTypeWAV},       {"it", sound::kSoundTypeIT},     {"xm", sound::kSoundTypeXM},
                  {"s3m", sound::kSoundTypeS3M},       {"mod", sound::kSoundTypeMOD}};
    for (const auto& entry : kTypes)
        if (extension == entry.extension)
            return entry.type;
    return sound::kSoundTypeUnknown;
}

bool IsTrackerAudioType(sound::SoundType type)
{
    // InitStreamClip uses this to refuse realtime streaming, so a tracker type added to the table
    // above has to be added here as well.
    return type == sound::kSoundTypeIT || type == sound::kSoundTypeMOD || type == sound::kSoundTypeS3M ||
           type == sound::kSoundTypeXM;
}

// SampleClip ------------------------------------------------------------------------------------

void SampleClip::RegisterClass()
{
    ObjectClassDescription description{"SampleClip", "", kSampleClipClassID, false, false, nullptr, nullptr, nullptr};
    description.module = "Audio";
    RegisterObjectClass<SampleClip>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(SampleClip)

SampleClip::SampleClip(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

SoundHandle::LoadState SampleClip::GetLoadState() const
{
    // Disabled audio and a clip without a sound both report kLoadStateNone; a caller cannot tell
    // them apart from the result.
    const AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled())
        return SoundHandle::kLoadStateNone;
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    return instance != nullptr ? instance->GetLoadState() : SoundHandle::kLoadStateNone;
}

void SampleClip::ReleaseSoundIfHeld(SoundHandle::Instance* instance)
{
    // The comparison protects a newer sound: if the handle has moved on to another instance, the
    // release of the old one must not drop it.
    if (m_Sound.GetInstance() == instance)
        m_Sound.Release();
}

void SampleClip::RestoreClipFromFile()
{
    // A clip that is not persistent has no stored data to read again, so it is left unchanged.
    if (!IsPersistent())
        return;
    if (PathNamePersistentManager* manager = GetPersistentManagerPtr())
        manager->ReloadFromDisk(this);
}

// AudioClip -------------------------------------------------------------------------------------

void AudioClip::RegisterClass()
{
    ObjectClassDescription description{"AudioClip", "", kAudioClipClassID, false, false, nullptr, nullptr, nullptr};
    description.module = "Audio";
    RegisterObjectClass<AudioClip>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(AudioClip)

AudioClip::AudioClip(MemLabelId label, ObjectCreationMode mode) : SampleClip(label, mode) {}

AudioClip::~AudioClip()
{
    // Only the record itself is freed. The download's name and reference are given back by
    // ReleaseExternalSource, which MainThreadCleanup calls, so that cleanup has to come before
    // destruction.
    if (m_LegacyData != nullptr)
        TOLVA_DELETE(m_LegacyData, kMemNewDelete);
}

AudioClipLegacyData& AudioClip::LegacyData()
{
    // Creating the record changes how the clip answers: while it is null, the length, channel and
    // frequency getters use the stored fields, and afterwards they ask the sound. Call this only
    // for clips that take their data from a runtime source.
    if (m_LegacyData == nullptr)
        m_LegacyData = TOLVA_NEW(AudioClipLegacyData, kMemNewDelete)();
    return *m_LegacyData;
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    // The order of the calls and the places of Align define the layout of the stored data. Moving,
    // adding or dropping one shifts everything after it for data written before. The prepared
    // sound and the legacy data are runtime state and are not transferred.
    Super::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Transfer(m_Ambisonic, "m_Ambisonic");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(AudioClip)

bool AudioClip::AudioDisabled() const
{
    // Stricter than the test in GetLoadState and ReleaseSound, since a manager without an FMOD
    // system also counts as disabled. The methods that create sounds start with this check and
    // then use the managers directly.
    const AudioManager* manager = GetAudioManager();
    return manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr;
}

sound::Mode AudioClip::CalculateFMODMode() const
{
    sound::Mode mode = (m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8)
                           ? kModeHardware3DLoop
                           : kModeSoftware3DLoop;
    // Tracker clips never get kNonBlocking: a request for background loading is only logged, and
    // the load blocks.
    if (m_IsTrackerFormat)
    {
        mode |= sound::kAccurateTime;
        if (m_LoadInBackground)
            LogMessage("At present background loading of tracked music files is not supported and will therefore "
                       "block the system. Consider changing the load type of the AudioClip such that it is loaded "
                       "when the scene is initialized.",
                       0, "", __LINE__, kLogError, GetInstanceID());
    }
    else if (m_LoadInBackground)
        mode |= sound::kNonBlocking;
    // The adjustments below work on a copy. m_LoadType keeps the authored value, which
    // AwakeAfterRead, AwakeAfterLoad and IsExclusive read.
    int32_t loadType = m_LoadType;
    // A six-channel clip set to compressed in memory becomes a stream, unless its compression
    // format is 0. With one or two channels the change goes the other way: a 0.3 second streaming
    // clip is held compressed in memory instead. The length rule does not reach clips with three
    // or more channels.
    if (m_Channels >= 3)
    {
        if (loadType == kLoadTypeCompressedInMemory && m_CompressionFormat != 0)
            loadType = kLoadTypeStreaming;
    }
    else if (m_Length < 0.5f && loadType == kLoadTypeStreaming)
        loadType = kLoadTypeCompressedInMemory;
    // A load type other than these two creates a plain sample.
    mode |= loadType == kLoadTypeStreaming            ? sound::kCreateStream
            : loadType == kLoadTypeCompressedInMemory ? sound::kCreateCompressedSample
                                                      : sound::kCreateSample;
    return mode;
}

bool AudioClip::IsExclusive(sound::Mode mode) const
{
    // A stream has a single read position, so it cannot serve several channels at once. The final
    // mode is tested, not only m_LoadType, so that a clip CalculateFMODMode turned into a stream
    // is covered as well.
    return (mode & sound::kCreateStream) != 0 || (m_IsTrackerFormat && m_LoadType == kLoadTypeCompressedInMemory);
}

void AudioClip::Load()
{
    // Without a resource m_Sound stays as it is, and CreateSound then returns that unchanged
    // handle.
    if (AudioDisabled() || m_Resource.m_Source.empty())
        return;
    const sound::Mode mode = CalculateFMODMode();
    m_Sound = GetSoundManager()->GetHandle(m_Resource, m_SubsoundIndex, mode,
                                           IsExclusive(mode) ? kSoundFlagExclusive : 0, this, false);
}

void AudioClip::AwakeAfterRead()
{
    Super::AwakeAfterRead();
    AudioManager* manager = GetAudioManager();
    // The FMOD system is not tested here, unlike in AudioDisabled, so the sound manager itself is
    // checked for null.
    SoundManager* sounds = manager != nullptr && !manager->IsAudioDisabled() ? manager->GetSoundManager() : nullptr;
    if (sounds == nullptr || !m_PreloadAudioData || m_LoadType == kLoadTypeStreaming || m_Resource.m_Source.empty() ||
        m_PreparedSound != nullptr)
        return;
    // The result is not looked at. If m_PreparedSound is still null afterwards, AwakeAfterLoad
    // takes its fallback and loads the clip through Reload.
    sounds->CreateFMODSound(&m_PreparedSound, m_Resource.m_Source.c_str(), CalculateFMODMode(), this,
                            uint32_t(m_Resource.m_Size), uint32_t(m_Resource.m_Offset), nullptr);
}

void AudioClip::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (AudioDisabled())
        return;
    if (m_PreparedSound != nullptr)
    {
        SoundHandle::Instance* prepared = m_PreparedSound;
        // Cleared before the hand-over so that MainThreadCleanup cannot pass the same instance to
        // the manager a second time.
        m_PreparedSound = nullptr;
        // The flag comes from the mode the instance was opened with. Calculating the mode again
        // could log the tracker message twice.
        m_Sound = GetSoundManager()->IntegrateFMODSound(prepared, m_Resource, IsExclusive(prepared->GetMode()) ? kSoundFlagExclusive : 0,
                                                        m_SubsoundIndex, SoundHandle::kLoadStateLoadingFSB);
        return;
    }
    // No threaded part opened the sound: a preloaded clip loads now; streaming clips and clips
    // without preload get their sound on demand.
    if (m_PreloadAudioData && m_LoadType != kLoadTypeStreaming && !m_Sound.IsValid())
        Reload();
}

void AudioClip::MainThreadCleanup()
{
    // A sound the loading thread opened for a clip that never woke: the manager takes it, and
    // dropping the handle releases it.
    if (m_PreparedSound != nullptr && !AudioDisabled())
    {
        SoundHandle::Instance* prepared = m_PreparedSound;
        m_PreparedSound = nullptr;
        GetSoundManager()->IntegrateFMODSound(prepared, m_Resource, 0, m_SubsoundIndex, SoundHandle::kLoadStateLoadingFSB);
    }
    // Both calls are needed: ReleaseSound unloads the clip at the manager only when it has a
    // resource, while ReleaseExternalSource does so for downloads and videos.
    ReleaseSound();
    ReleaseExternalSource();
    Super::MainThreadCleanup();
}

void AudioClip::ReleaseExternalSource()
{
    if (m_LegacyData == nullptr || !m_LegacyData->externalSource)
        return;
    // The kit reads the download or the queue on its threads until the sound is released: the
    // sound goes first, and only then the download's name and reference.
    m_Sound.Release();
    if (SoundManager* sounds = !AudioDisabled() ? GetSoundManager() : nullptr)
        sounds->UnloadClip(this);
    m_LegacyData->externalSource = false;
    m_LegacyData->videoSource = nullptr;
    // A video source ends here: it has no registered name, and the clip took no reference to it.
    if (m_LegacyData->downloadStream == nullptr)
        return;
    {
        // The name goes before the reference, so FindStream cannot hand out a stream the clip has
        // already given up. The lock ends with this block, and Release runs without it.
        std::lock_guard<std::mutex> lock(gStreamNamesLock);
        gStreamNames.erase(m_DownloadStreamName.c_str());
    }
    m_DownloadStreamName.clear();
    m_LegacyData->downloadStream->Release();
    m_LegacyData->downloadStream = nullptr;
}

SoundHandle AudioClip::CreateSound()
{
    if (AudioDisabled())
        return SoundHandle();
    // The external sources are tested before the script flag, so a clip set up by InitScriptClip
    // and later given a download or video plays that source.
    const AudioClipLegacyData* legacy = m_LegacyData;
    if (legacy != nullptr && legacy->externalSource && legacy->downloadStream != nullptr)
        return CreateStreamSound();
    if (legacy != nullptr && legacy->externalSource && legacy->videoSource != nullptr)
        return CreateVideoSound();
    if (legacy == nullptr || !legacy->scriptClip)
    {
        // Load assigns m_Sound itself, so the handle returned here is the clip's own.
        Load();
        return m_Sound;
    }
    sound::CreateSoundExInfo& exinfo = m_ScriptCreateInfo;
    // Resetting the whole member keeps settings of an earlier sound from leaking into this one.
    exinfo = sound::CreateSoundExInfo{};
    exinfo.cbsize = sizeof(exinfo);
    // The length is in bytes, at four per float sample: 2 channels of 44100 frames give 352800.
    // The product must fit in 32 bits.
    exinfo.length = uint32_t(uint64_t(m_Channels) * uint64_t(legacy->scriptLength) * 4u);
    exinfo.numchannels = m_Channels;
    exinfo.defaultfrequency = m_Frequency;
    exinfo.format = legacy->sampleFormat;
    exinfo.suggestedsoundtype = legacy->audioType;
    exinfo.pcmreadcallback = &ScriptPCMReadCallback;
    exinfo.pcmsetposcallback = &ScriptPCMSetPositionCallback;
    // kOpenUser means there is no file: the kit gets the samples from the callbacks above. A
    // script stream is read piece by piece during playback, a sample is filled as a whole.
    const sound::Mode mode = sound::kOpenUser | kModeSoftware3DLoop | (legacy->scriptStream ? sound::kCreateStream : sound::kCreateSample);
    m_ScriptMode = mode;
    SOUND_CHECK(__FILE__, GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this));
    return m_Sound;
}

bool AudioClip::Reload()
{
    if (AudioDisabled())
        return false;
    // The old sound is dropped before the new one is made. The result says only that a handle
    // exists; a sound opened with kNonBlocking may still be loading.
    ReleaseSound();
    m_Sound = CreateSound();
    return m_Sound.IsValid();
}

void AudioClip::ReleaseSound()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    m_Sound.Release();
    // Only clips with a resource are unloaded at the manager here. The null test is needed because
    // the guard above does not ask for an FMOD system.
    if (!m_Resource.m_Source.empty())
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->UnloadClip(this);
}

bool AudioClip::LoadAudioData()
{
    if (AudioDisabled())
        return false;
    // An existing sound is kept, so repeated calls do not load again. True means that audio is
    // enabled, not that the sound could be created.
    if (!m_Sound.IsValid())
        m_Sound = CreateSound();
    // Counterpart of the test in UnloadAudioData: loading registers a clip that would not have
    // loaded by itself, unloading one that would have. Each marks a departure from the clip's
    // preload setting.
    if (!m_PreloadAudioData)
        GetSoundManager()->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (AudioDisabled())
        return false;
    const SoundHandle::Instance* instance = m_Sound.GetInstance();
    // Unloading during a load only causes a warning and still goes ahead. A failed load counts as
    // finished.
    if (instance != nullptr && instance->GetLoadState() != SoundHandle::kLoadStateLoaded &&
        instance->GetLoadState() != SoundHandle::kLoadStateFailed)
        LogMessage("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, "
                   "some scripts may be doing too many dynamic load/unload operations which will negatively affect "
                   "performance.",
                   0, "", __LINE__, kLogWarning, GetInstanceID());
    GetSoundManager()->UnloadClip(this);
    if (m_PreloadAudioData)
        GetSoundManager()->RegisterModifiedClip(this);
    return true;
}

SoundChannel AudioClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (AudioDisabled())
        return SoundChannel();
    // Streaming clips and clips without preload get their sound here, at the first playback. If
    // that fails, the validity test below skips the delay and the caller receives an invalid
    // channel.
    if (!m_Sound.IsValid())
        m_Sound = CreateSound();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // The 64-bit clock value is passed as two halves: 0x100000005 becomes 1 and 5. A start time of
    // 0 means that no delay is set.
    if (channel.IsValid() && startTime != 0)
        CheckSoundResult(channel->setDelay(sound::kDelayDSPClockStart, uint32_t(startTime >> 32), uint32_t(startTime)),
                         __FILE__, __LINE__,
                         "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, Tolva_HiWord(startTime), Tolva_LoWord(startTime))");
    return channel;
}

bool AudioClip::SetData(const float* data, unsigned int frames, unsigned int offset)
{
    SoundHandleAPI* api = m_Sound.GetInstance();
    if (AudioDisabled() || api == nullptr || !api->SetData(data, frames, offset))
        return false;
    // Reached only after the write succeeded, so a failed call does not mark the clip as modified.
    GetSoundManager()->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::GetData(float* data, unsigned int frames, unsigned int offset) const
{
    const SoundHandleAPI* api = m_Sound.GetInstance();
    return !AudioDisabled() && api != nullptr && api->GetData(data, frames, offset);
}

unsigned int AudioClip::GetLengthSamples() const
{
    // An asset clip answers from its stored fields without a loaded sound: 2.5 seconds at 44100 Hz
    // give 110250, and a fraction is cut off. A video clip has no known end and reports 0, as does
    // a legacy clip without a sound.
    if (m_LegacyData == nullptr)
        return (unsigned int)(m_Length * float(m_Frequency));
    if (m_LegacyData->videoSource != nullptr)
        return 0;
    const SoundHandleAPI* api = m_Sound.GetInstance();
    return api != nullptr ? api->GetLengthPCM() : 0;
}

float AudioClip::GetLengthSeconds() const
{
    if (m_LegacyData == nullptr)
        return m_Length;
    if (m_LegacyData->videoSource != nullptr)
        return 0.0f;
    const SoundHandleAPI* api = m_Sound.GetInstance();
    // The sound reports milliseconds, so 1500 becomes 1.5 seconds.
    return api != nullptr ? api->GetLengthMS() * 0.001f : 0.0f;
}

int32_t AudioClip::GetChannels() const
{
    // Unlike the lengths, which fall to 0, the channel count and the frequency fall back to the
    // stored field when a legacy clip has no sound.
    const SoundHandleAPI* api = m_Sound.GetInstance();
    return m_LegacyData == nullptr || api == nullptr ? m_Channels : api->GetNumChannels();
}

int32_t AudioClip::GetFrequency() const
{
    const SoundHandleAPI* api = m_Sound.GetInstance();
    return m_LegacyData == nullptr || api == nullptr ? m_Frequency : int32_t(api->GetFrequency());
}

bool AudioClip::InitScriptClip(const char* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream)
{
    if (AudioDisabled())
        return false;
    AudioClipLegacyData& legacy = LegacyData();
    // The old sound goes before the fields change, and CreateSound comes last because it reads the
    // name, the format and the script settings stored in between.
    ReleaseSound();
    m_Frequency = frequency;
    m_Channels = channels;
    // 32 bits go with the float format set below; CreateSound counts four bytes per sample for the
    // same reason.
    m_BitsPerSample = 32;
    legacy.scriptClip = true;
    legacy.scriptLength = lengthSamples;
    legacy.scriptStream = stream;
    legacy.sampleFormat = sound::kFormatPCMFloat;
    SetName(name);
    // The kit's threads find the buffers ready: the cache is made here, on the main thread.
    GetAudioManager()->GetScriptBufferCache();
    // The return value tells that the clip was set up; m_Sound may still be invalid if the kit
    // refused the sound.
    m_Sound = CreateSound();
    return true;
}

bool AudioClip::InitStreamClip(AudioDownloadStream* stream, const char* url, bool streaming, bool compressed,
                               sound::SoundType type)
{
    if (AudioDisabled() || stream == nullptr)
        return false;
    // A type given by the caller wins; the URL is only consulted when there is none.
    if (type == sound::kSoundTypeUnknown)
        type = AudioTypeFromURL(url);
    if (type == sound::kSoundTypeUnknown)
    {
        ErrorStringMsg("Unable to determine the audio type from the URL (%s) . Please specify the type.",
                       url != nullptr ? url : "");
        return false;
    }
    // Both refusals come before the first change, so a rejected call leaves the clip and its
    // current source as they were.
    if (streaming && IsTrackerAudioType(type))
    {
        ErrorString("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before "
                    "they can play.");
        return false;
    }
    // Retained before the old source is released: if the clip already holds this same stream, its
    // reference could be the last one, and releasing first would destroy the stream.
    stream->Retain();
    ReleaseExternalSource();
    AudioClipLegacyData& legacy = LegacyData();
    legacy.downloadStream = stream;
    legacy.externalSource = true;
    legacy.audioType = type;
    legacy.streamFlag = streaming;
    legacy.compressedFlag = compressed;
    {
        std::lock_guard<std::mutex> lock(gStreamNamesLock);
        // The name must be registered before Reload, because the kit hands it to StreamOpen to
        // find the download. The first one is "download stream 1".
        m_DownloadStreamName = ("download stream " + std::to_string(++gNextStreamName)).c_str();
        gStreamNames[m_DownloadStreamName.c_str()] = stream;
    }
    {
        // The queue is shared with QueueAudioData and GetQueuedAudioData, so even reserving room,
        // which may move its storage, needs the lock.
        Mutex::AutoLock lock(GetAudioDataLock());
        legacy.queuedData.reserve(65536);
    }
    // For a download that does not stream and is not complete, this leaves the handle invalid.
    // LoadAudioData and CreateChannel try again when they find it so.
    Reload();
    return true;
}

void AudioClip::SetVideoSource(AudioVideoSource* video)
{
    if (video == nullptr)
        return;
    // Removes a former download or video first, so that the two source pointers are not set at the
    // same time; CreateSound would prefer the download.
    ReleaseExternalSource();
    AudioClipLegacyData& legacy = LegacyData();
    legacy.videoSource = video;
    legacy.externalSource = true;
    // Rate, channels and sample format repeat the constants in CreateVideoSound and must change
    // together with them. They make 44100 bytes per second.
    m_Frequency = 22050;
    m_Channels = 1;
    m_BitsPerSample = 16;
    legacy.audioType = sound::kSoundTypeRaw;
    legacy.sampleFormat = sound::kFormatPCM16;
    Reload();
}

bool AudioClip::QueueAudioData(const void* data, uint32_t size)
{
    if (AudioDisabled() || m_LegacyData == nullptr || (data == nullptr && size != 0))
        return false;
    // An empty block succeeds without taking the lock, even with a null pointer, provided that the
    // clip has legacy data.
    if (size == 0)
        return true;
    Mutex::AutoLock lock(GetAudioDataLock());
    dynamic_array<uint8_t>& queue = m_LegacyData->queuedData;
    const size_t queued = queue.size();
    // Growing may move the storage, so the lock has to cover the resize and the copy together. The
    // new bytes are uninitialised until the copy fills them.
    queue.resize_uninitialized(queued + size);
    std::memcpy(queue.data() + queued, data, size);
    return true;
}

bool AudioClip::GetQueuedAudioData(void** data, unsigned int size)
{
    if (AudioDisabled())
        return false;
    if (m_LegacyData == nullptr)
    {
        ErrorStringMsg("Trying to call %s on non-legacy AudioClip!", "bool AudioClip::GetQueuedAudioData(void **, unsigned int)");
        return false;
    }
    // The caller passes the address of its buffer pointer. The buffer is filled in place and the
    // pointer is not replaced.
    if (data == nullptr || *data == nullptr)
        return false;
    Mutex::AutoLock lock(GetAudioDataLock());
    dynamic_array<uint8_t>& queue = m_LegacyData->queuedData;
    // All or nothing: with 3000 bytes queued and 4096 asked, nothing is copied and the 3000 stay
    // for a later call.
    if (queue.size() < size)
        return false;
    std::memcpy(*data, queue.data(), size);
    // Erasing from the front keeps the oldest byte at index 0, so data leaves in the order in
    // which it was queued.
    queue.erase(queue.begin(), queue.begin() + size);
    return true;
}

size_t AudioClip::GetQueuedAudioBytes() const
{
    Mutex::AutoLock lock(GetAudioDataLock());
    return m_LegacyData != nullptr ? m_LegacyData->queuedData.size() : 0;
}

SoundHandle AudioClip::CreateStreamSound()
{
    const AudioClipLegacyData& legacy = *m_LegacyData;
    // The download can advance on another thread, so its state is read under its lock. The lock is
    // dropped before the sound is opened, since StreamOpen takes it again.
    legacy.downloadStream->Lock();
    const bool done = legacy.downloadStream->IsDone();
    legacy.downloadStream->Unlock();
    // A download that does not stream opens once it is complete.
    if (!legacy.streamFlag && !done)
        return SoundHandle();
    sound::CreateSoundExInfo exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.decodebuffersize = 0x4000;
    exinfo.defaultfrequency = m_Frequency;
    exinfo.numchannels = m_Channels;
    exinfo.format = legacy.sampleFormat;
    exinfo.suggestedsoundtype = legacy.audioType;
    // These four callbacks replace file access, which is why the name given to the kit is a key
    // into gStreamNames and not a path.
    exinfo.useropen = &StreamOpen;
    exinfo.userclose = &StreamClose;
    exinfo.userread = &StreamRead;
    exinfo.userseek = &StreamSeek;
    sound::Mode mode = legacy.audioType == sound::kSoundTypeMPEG
                           ? sound::kMPEGSearch | sound::kSoftware | sound::kMode3D | sound::kLoopOff
                           : sound::kIgnoreTags | sound::kSoftware | sound::kMode3D | sound::kLoopOff;
    // Streaming wins over the compressed flag, which matters only for a download opened as a
    // whole.
    mode |= legacy.streamFlag ? sound::kCreateStream : legacy.compressedFlag ? sound::kCreateCompressedSample : sound::kCreateSample;
    // Raw data has no header to describe it, so the kit has to take the format, channels and
    // frequency from exinfo.
    if (legacy.audioType == sound::kSoundTypeRaw)
        mode |= sound::kOpenRaw;
    return OpenExternalSound(m_DownloadStreamName.c_str(), mode, exinfo);
}

SoundHandle AudioClip::CreateVideoSound()
{
    // An endless stream of the 16-bit mono PCM the video queues, asked 4096 frames at a time.
    // The sound manager gives the sound its instance record as user data, through which the
    // read callback finds this clip.
    sound::CreateSoundExInfo exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = 0xFFFFFFFFu;
    exinfo.format = sound::kFormatPCM16;
    // 4096 frames of 16-bit mono are 8192 bytes, about 0.19 seconds at 22050 Hz.
    // GetQueuedAudioData must have a whole request queued before it delivers any.
    exinfo.decodebuffersize = 4096;
    exinfo.numchannels = 1;
    exinfo.defaultfrequency = 22050;
    exinfo.pcmreadcallback = &moviepcmread;
    const sound::Mode mode = sound::kIgnoreTags | sound::kOpenUser | sound::kCreateStream | sound::kSoftware |
                             sound::kMode3D | sound::kLoopOff;  // 0x20004D1
    // No name is needed, because a sound opened with kOpenUser gets its samples from the read
    // callback.
    return OpenExternalSound(nullptr, mode, exinfo);
}

SoundHandle AudioClip::OpenExternalSound(const char* name, sound::Mode mode, sound::CreateSoundExInfo& exinfo)
{
    SoundHandle::Instance* instance = nullptr;
    const sound::Result result = GetSoundManager()->CreateFMODSound(&instance, name, mode, this, 0, 0, &exinfo);
    // The error is kept at the audio manager and the caller gets an empty handle, so a failed open
    // looks to CreateSound's callers like a sound that is not there yet.
    if (result != sound::kOK)
    {
        GetAudioManager()->SetLastError(SoundErrorString(result), result);
        return SoundHandle();
    }
    return GetSoundManager()->GetHandleFromFMODSound(instance, IsExclusive(mode) ? kSoundFlagExclusive : 0, this);
}

sound::Result AudioClip::ScriptPCMReadCallback(sound::Sound* sound, void* data, unsigned int length)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return sound::kErrFileEOF;
    if (clip->m_LegacyData == nullptr)
    {
        ErrorStringMsg("Trying to call %s on non-legacy AudioClip!",
                       "static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)");
        return sound::kErrFileEOF;
    }
    AudioManager* manager = GetAudioManager();
    const ScriptFloatArrays& arrays = GetScriptFloatArrays();
    // Rounded down to whole floats: a request of 10 bytes gives 2 floats, so 8 bytes are copied
    // and the last 2 are zeroed.
    const unsigned int floats = length / sizeof(float);
    // The kit may call on a thread of its own, which is attached before script code runs. Nothing
    // between here and the detach returns early, so the two calls stay paired.
    if (gScriptCalls.attachThread != nullptr)
        gScriptCalls.attachThread();
    // This only looks the cache up; InitScriptClip has created it beforehand on the main thread.
    ScriptBufferCache* cache = manager != nullptr ? manager->FindScriptBufferCache() : nullptr;
    bool copied = false;
    if (cache != nullptr)
    {
        // Held from fetching the buffer until the copy is done, because the buffer comes from a
        // shared cache and another clip's read could overwrite it between the script's fill and
        // the copy.
        std::lock_guard<std::recursive_mutex> lock(cache->GetPCMLock());
        ScriptingObjectPtr buffer = cache->GetPCMBuffer(floats);
        // The script call stands last since it has side effects: it runs only when a buffer and a
        // way to read it are there.
        if (buffer != nullptr && arrays.data != nullptr && gScriptCalls.invokePCMReader != nullptr &&
            gScriptCalls.invokePCMReader(*clip, buffer))
        {
            // Whole floats from the buffer; a trailing partial float reads as silence.
            std::memcpy(data, arrays.data(buffer), size_t(floats) * sizeof(float));
            std::memset(static_cast<uint8_t*>(data) + size_t(floats) * sizeof(float), 0, length % sizeof(float));
            copied = true;
        }
    }
    // A missing cache or a failed script call yields silence and still reports kOK, so the kit
    // does not see an error.
    if (!copied)
        std::memset(data, 0, length);
    if (gScriptCalls.detachThread != nullptr)
        gScriptCalls.detachThread();
    return sound::kOK;
}

sound::Result AudioClip::ScriptPCMSetPositionCallback(sound::Sound* sound, int, unsigned int position, sound::TimeUnit)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return sound::kErrFileCouldNotSeek;
    if (clip->m_LegacyData == nullptr)
    {
        ErrorStringMsg("Trying to call %s on non-legacy AudioClip!",
                       "static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, "
                       "FMOD_TIMEUNIT)");
        return sound::kErrFileCouldNotSeek;
    }
    if (gScriptCalls.attachThread != nullptr)
        gScriptCalls.attachThread();
    // Only the position is passed on; the subsound and the time unit are ignored. No sample buffer
    // is involved, so the cache lock of the read callback is not needed.
    if (gScriptCalls.invokePCMSetPosition != nullptr)
        gScriptCalls.invokePCMSetPosition(*clip, int32_t(position));
    if (gScriptCalls.detachThread != nullptr)
        gScriptCalls.detachThread();
    return sound::kOK;
}

sound::Result AudioClip::moviepcmread(sound::Sound* sound, void* data, unsigned int length)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return sound::kErrFileNotFound;
    if (clip->m_LegacyData == nullptr)
    {
        ErrorStringMsg("Trying to call %s on non-legacy AudioClip!",
                       "static FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND *, void *, unsigned int)");
        return sound::kErrFileNotFound;
    }
    // The address of the local pointer is passed, and the kit's buffer behind it receives the
    // bytes. Too little queued data becomes kErrNotReady, not an end of file, so the endless
    // stream can go on once the video has queued more.
    return clip->GetQueuedAudioData(&data, length) ? sound::kOK : sound::kErrNotReady;
}
