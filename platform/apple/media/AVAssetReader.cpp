/*
 * Pulls decoded video frames from an asset, one per call. The reader holds the clip, time range
 * and status, and its single output drives them through a back pointer. Set the range and add the
 * output before StartReading, then call CopyNextSampleBuffer until it returns null. Nothing here
 * locks, so calls on a reader and its output must not overlap.
 */
#include "apple/media/AVAssetReader.h"

#include <algorithm>

Retained<AVAssetReaderTrackOutput> AVAssetReaderTrackOutput::Create(const AVAssetTrack& track, uint32_t pixelFormat)
{
    if (!track.IsVideo() || pixelFormat != kCVPixelFormatType_32BGRA)
        return nullptr;
    Retained<AVAssetReaderTrackOutput> output = Retained<AVAssetReaderTrackOutput>::Adopt(new AVAssetReaderTrackOutput());
    output->m_Track = track;
    output->m_PixelFormat = pixelFormat;
    return output;
}

Retained<CMSampleBuffer> AVAssetReaderTrackOutput::CopyNextSampleBuffer()
{
    AVAssetReader* reader = m_Reader;
    if (reader == nullptr || reader->m_Status != AVAssetReader::kStatusReading)
        return nullptr;
    MediaVideoFrame frame;
    // A range starting at 2 and lasting 3 seconds ends at 5, and a frame at 5 is left out. An
    // invalid duration gives -1, which means no end.
    double end = CMTimeIsValid(reader->m_Range.duration)
                     ? CMTimeGetSeconds(reader->m_Range.start) + CMTimeGetSeconds(reader->m_Range.duration)
                     : -1;
    for (;;)
    {
        if (!reader->m_Clip->ReadVideoFrame(frame))
        {
            // ReadVideoFrame returns false both at the end and on an error; the error text tells
            // them apart.
            bool failed = !reader->m_Clip->GetLastError().empty();
            reader->m_Status = failed ? AVAssetReader::kStatusFailed : AVAssetReader::kStatusCompleted;
            reader->m_Error = reader->m_Clip->GetLastError();
            return nullptr;
        }
        // Seeking may land on an earlier key frame, so frames before the start are decoded and
        // dropped. The 1e-6 absorbs rounding.
        if (frame.time + 1e-6 >= CMTimeGetSeconds(reader->m_Range.start))
            break;
    }
    if (end >= 0 && frame.time >= end - 1e-6)
    {
        reader->m_Status = AVAssetReader::kStatusCompleted;
        return nullptr;
    }
    Retained<CVPixelBuffer> image = CVPixelBuffer::Create(frame.width, frame.height);
    if (!image)
    {
        reader->m_Status = AVAssetReader::kStatusFailed;
        return nullptr;
    }
    std::copy(frame.bgra.begin(), frame.bgra.end(), image->GetBaseAddress());
    // A time scale must be positive, so a track without one falls back to 1.
    int32_t scale = std::max(m_Track.info.naturalTimeScale, 1);
    return CMSampleBuffer::Create(std::move(image), CMTimeMakeWithSeconds(frame.time, scale));
}

Retained<AVAssetReader> AVAssetReader::Create(AVURLAsset* asset, std::string* error)
{
    if (asset == nullptr)
    {
        if (error != nullptr)
            *error = "no asset";
        return nullptr;
    }
    Retained<AVAssetReader> reader = Retained<AVAssetReader>::Adopt(new AVAssetReader());
    // Retained because the clip may read through the asset's resource loader.
    reader->m_Asset = Retained<AVURLAsset>::Retain(asset);
    reader->m_Clip = asset->OpenClip(error);
    if (!reader->m_Clip)
        return nullptr;
    return reader;
}

AVAssetReader::~AVAssetReader()
{
    // The output may outlive the reader; with a null pointer its next copy returns null.
    if (m_Output)
        m_Output->m_Reader = nullptr;
}

bool AVAssetReader::CanAddOutput(AVAssetReaderTrackOutput* output) const
{
    if (output == nullptr || m_Output || m_Status != kStatusUnknown)
        return false;
    for (const MediaTrackInfo& track : m_Clip->GetTracks())
    {
        if (track.trackID == output->m_Track.info.trackID && track.kind == MediaKind::kVideo)
            return true;
    }
    return false;
}

void AVAssetReader::AddOutput(AVAssetReaderTrackOutput* output)
{
    if (!CanAddOutput(output))
        return;
    m_Output = Retained<AVAssetReaderTrackOutput>::Retain(output);
    // A plain pointer, since the reader already retains the output and a second retain would form
    // a cycle.
    output->m_Reader = this;
}

bool AVAssetReader::StartReading()
{
    if (m_Status != kStatusUnknown || !m_Output)
    {
        m_Error = "the reader has no output";
        m_Status = kStatusFailed;
        return false;
    }
    std::string error;
    if (!m_Clip->OpenDecoder(size_t(m_Output->m_Track.info.streamIndex), &error))
    {
        m_Error = error;
        m_Status = kStatusFailed;
        return false;
    }
    // The decoder must be open before the seek, which sets where its first frame comes from.
    if (CMTimeGetSeconds(m_Range.start) > 0)
        m_Clip->Seek(CMTimeGetSeconds(m_Range.start));
    m_Status = kStatusReading;
    return true;
}

void AVAssetReader::CancelReading()
{
    // A completed or failed reader keeps its status.
    if (m_Status == kStatusReading || m_Status == kStatusUnknown)
        m_Status = kStatusCancelled;
}
