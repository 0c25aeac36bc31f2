// Fuzz target: arbitrary bytes served as a clip in byte ranges through an asset's
// resource-loader delegate, as clips stored inside the application's files are read; every
// track is decoded for a few frames.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "apple/media/AVAsset.h"
#include "apple/media/MediaQueues.h"

namespace
{
// Serves loading requests from one borrowed buffer and finishes each within the callback that
// delivers it. The entry point points a local delegate at the input, registers it on the asset,
// opens one clip to count the tracks, then a fresh clip for each track it decodes, so no reader
// inherits another's position. The delegate neither copies nor owns the input, which must outlive
// the loads.
class MemoryDelegate : public AVAssetResourceLoaderDelegate
{
public:
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool ShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader*, AVAssetResourceLoadingRequest* request) override
    {
        if (auto* info = request->GetContentInformationRequest())
        {
            info->contentLength = int64_t(size);
            info->byteRangeAccessSupported = true;
        }
        if (const auto* range = request->GetDataRequest())
        {
            if (range->requestedOffset < 0 || uint64_t(range->requestedOffset) > size)
                return false;
            size_t offset = size_t(range->requestedOffset);
            // Clamps the reply to what is left: with 100 bytes, offset 90 and a requested length
            // of 50, 10 are served. A negative length becomes 0, and an offset equal to the size
            // gives an empty reply.
            size_t length = std::min<size_t>(size - offset, size_t(std::max<int64_t>(range->requestedLength, 0)));
            // Ownership goes with the block: its callback frees this copy, so it must not be
            // deleted here.
            uint8_t* copy = new uint8_t[length + 1];
            std::memcpy(copy, data + offset, length);
            request->RespondWithData(DataBlock::NoCopy(copy, length, [copy] { delete[] copy; }));
        }
        request->FinishLoading();
        return true;
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryDelegate delegate;
    delegate.data = data;
    delegate.size = size;
    Retained<AVURLAsset> asset = AVURLAsset::Create("tolvavideo://fuzz.mp4", true);
    asset->GetResourceLoader().SetDelegate(&delegate, &GetGlobalDispatchQueue(DispatchQueuePriority::kHigh));
    std::string error;
    std::unique_ptr<MediaClip> clip = asset->OpenClip(&error);
    size_t tracks = clip ? clip->GetTracks().size() : 0;
    // A clip that failed to open counts as zero tracks and skips the loop.
    for (size_t t = 0; t < tracks && t < 4; t++)
    {
        std::unique_ptr<MediaClip> reader = asset->OpenClip(&error);
        if (!reader || !reader->OpenDecoder(t, &error))
            continue;
        MediaVideoFrame frame;
        MediaAudioChunk chunk;
        for (int i = 0; i < 8; i++)
        {
            // Audio is read only when no video frame came; the loop stops early once neither gives
            // anything.
            if (!reader->ReadVideoFrame(frame) && !reader->ReadAudio(chunk))
                break;
        }
        reader->Seek(0.1);
        reader->ReadVideoFrame(frame);
    }
    // The delegate is a local, so the loader must let go of its address before this function
    // returns.
    asset->GetResourceLoader().SetDelegate(nullptr, nullptr);
    return 0;
}
