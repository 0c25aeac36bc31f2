#pragma once
// SampleClip (class ID 271): what describes a clip's audio data (frequency, channels, length,
// format, where the encoded data lies) and how to load it, and the clip's sound. Sounds refer
// to their clip through its weak block (SoundClipLink), so a clip that goes leaves its sounds
// without one.
#include "audio/sounds/SoundClipLink.h"
#include "audio/sounds/SoundHandle.h"
#include "objects/base/NamedObject.h"

inline constexpr int32_t kSampleClipClassID = 271;

// Load types.
enum AudioClipLoadType : int32_t
{
    kLoadTypeDecompressOnLoad = 0,
    kLoadTypeCompressedInMemory = 1,
    kLoadTypeStreaming = 2,
};

class SampleClip : public NamedObject, public SoundClipLink
{
    TOLVA_DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
public:
    SampleClip(MemLabelId label, ObjectCreationMode mode);

    // The load state of the clip's sound (0 while audio is disabled or without a sound).
    virtual SoundHandle::LoadState GetLoadState() const;

    int32_t GetClipInstanceID() const override { return GetInstanceID(); }
    const char* GetClipName() const override { return GetName(); }
    int32_t GetClipCompressionFormat() const override { return m_CompressionFormat; }
    float GetClipLengthSeconds() const override { return m_Length; }
    int32_t GetClipFrequency() const override { return m_Frequency; }
    const StreamedResource& GetClipResource() const override { return m_Resource; }
    void ReleaseSoundIfHeld(SoundHandle::Instance* instance) override;
    bool GetClipPreloadsAudioData() const override { return m_PreloadAudioData; }
    void RestoreClipFromFile() override;

    const SoundHandle& GetSound() const { return m_Sound; }
    int32_t GetLoadType() const { return m_LoadType; }
    const StreamedResource& GetResource() const { return m_Resource; }
    int32_t GetCompressionFormat() const { return m_CompressionFormat; }
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    bool GetLoadInBackground() const { return m_LoadInBackground; }
    bool IsTrackerFormat() const { return m_IsTrackerFormat; }
    bool IsAmbisonic() const { return m_Ambisonic; }
    bool IsLegacy3D() const { return m_Legacy3D; }

    // Settings, as the data builder and tests give them.
    void SetFormat(int32_t frequency, int32_t channels, int32_t bitsPerSample, float lengthSeconds)
    {
        m_Frequency = frequency;
        m_Channels = channels;
        m_BitsPerSample = bitsPerSample;
        m_Length = lengthSeconds;
    }
    void SetLoading(int32_t loadType, bool preload, bool background)
    {
        m_LoadType = loadType;
        m_PreloadAudioData = preload;
        m_LoadInBackground = background;
    }
    void SetTrackerFormat(bool tracker) { m_IsTrackerFormat = tracker; }
    void SetAmbisonic(bool ambisonic) { m_Ambisonic = ambisonic; }
    void SetCompressionFormat(int32_t format) { m_CompressionFormat = format; }
    void SetResource(const StreamedResource& resource) { m_Resource = resource; }

protected:
    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    bool m_Ambisonic = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = kLoadTypeDecompressOnLoad;
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;
};
