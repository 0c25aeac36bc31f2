#pragma once
// Reading an asset's samples in order, without a player: a track output gives one sample
// buffer per decoded frame, each a BGRA pixel buffer with its presentation time. Decoding
// runs on the caller's thread.
#include <memory>
#include <string>

#include "apple/RefCounted.h"
#include "apple/media/AVAsset.h"
#include "apple/media/CoreVideo.h"

class AVAssetReader;

class AVAssetReaderTrackOutput : public RefCounted
{
public:
    // Only BGRA output is offered.
    static Retained<AVAssetReaderTrackOutput> Create(const AVAssetTrack& track, uint32_t pixelFormat);
    void SetAlwaysCopiesSampleData(bool copies) { m_AlwaysCopies = copies; }
    // The next frame, or null at the end (the reader is then completed) or on a failure.
    Retained<CMSampleBuffer> CopyNextSampleBuffer();
    uint32_t GetPixelFormat() const { return m_PixelFormat; }

private:
    friend class AVAssetReader;
    AVAssetReaderTrackOutput() = default;
    AVAssetTrack m_Track;
    uint32_t m_PixelFormat = 0;
    bool m_AlwaysCopies = true;
    AVAssetReader* m_Reader = nullptr;
};

class AVAssetReader : public RefCounted
{
public:
    enum Status
    {
        kStatusUnknown = 0,
        kStatusReading = 1,
        kStatusCompleted = 2,
        kStatusFailed = 3,
        kStatusCancelled = 4,
    };
    // Null with an error text when the asset cannot be read.
    static Retained<AVAssetReader> Create(AVURLAsset* asset, std::string* error);
    void SetTimeRange(CMTimeRange range) { m_Range = range; }
    bool CanAddOutput(AVAssetReaderTrackOutput* output) const;
    void AddOutput(AVAssetReaderTrackOutput* output);
    bool StartReading();
    void CancelReading();
    Status GetStatus() const { return m_Status; }
    const std::string& GetError() const { return m_Error; }

private:
    friend class AVAssetReaderTrackOutput;
    AVAssetReader() = default;
    ~AVAssetReader() override;
    Retained<AVURLAsset> m_Asset;
    Retained<AVAssetReaderTrackOutput> m_Output;
    std::unique_ptr<MediaClip> m_Clip;
    CMTimeRange m_Range{kCMTimeZero, kCMTimeInvalid};
    Status m_Status = kStatusUnknown;
    std::string m_Error;
};
