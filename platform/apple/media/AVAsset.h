#pragma once
// Assets named by URL: a file path or file URL, an http(s) URL, or a URL of a custom scheme
// whose bytes a resource-loader delegate serves in byte ranges. Keys load asynchronously on
// the media loading queue by opening the clip with FFmpeg; each later decoder opens its
// own reader of the same bytes.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apple/RefCounted.h"
#include "apple/media/MediaClip.h"
#include "apple/media/MediaTime.h"

class OperationQueue;
class AVURLAsset;

// Bytes handed over without a copy; the deallocator runs when the last holder lets go.
class DataBlock : public RefCounted
{
public:
    static Retained<DataBlock> NoCopy(const void* bytes, size_t length, std::function<void()> deallocator)
    {
        return Retained<DataBlock>::Adopt(new DataBlock(bytes, length, std::move(deallocator)));
    }
    const uint8_t* GetBytes() const { return static_cast<const uint8_t*>(m_Bytes); }
    size_t GetLength() const { return m_Length; }

private:
    DataBlock(const void* bytes, size_t length, std::function<void()> deallocator)
        : m_Bytes(bytes), m_Length(length), m_Deallocator(std::move(deallocator)) {}
    ~DataBlock() override
    {
        if (m_Deallocator)
            m_Deallocator();
    }
    const void* m_Bytes;
    size_t m_Length;
    std::function<void()> m_Deallocator;
};

class AVAssetResourceLoadingRequest : public RefCounted
{
public:
    struct ContentInformationRequest
    {
        std::string contentType;
        int64_t contentLength = 0;
        bool byteRangeAccessSupported = false;
    };
    struct DataRequest
    {
        int64_t requestedOffset = 0;
        int64_t requestedLength = 0;
    };

    static Retained<AVAssetResourceLoadingRequest> Create(std::string url, bool wantsContentInformation,
                                                          DataRequest range, bool hasDataRequest);

    const std::string& GetURL() const { return m_URL; }
    // Null when the request does not ask for it.
    ContentInformationRequest* GetContentInformationRequest() { return m_WantsInfo ? &m_Info : nullptr; }
    const DataRequest* GetDataRequest() const { return m_HasData ? &m_Range : nullptr; }

    void RespondWithData(Retained<DataBlock> data);
    void FinishLoading();
    void FinishLoadingWithError(const std::string& error);
    bool IsCancelled() const;
    bool IsFinished() const;

    // The requesting side.
    void Cancel();
    // Waits until finished, failed or cancelled, at most the seconds; true when finished.
    bool WaitUntilFinished(double seconds);
    std::vector<Retained<DataBlock>> TakeResponses();
    ContentInformationRequest GetContentInformation() const;

private:
    AVAssetResourceLoadingRequest() = default;
    std::string m_URL;
    bool m_WantsInfo = false;
    bool m_HasData = false;
    ContentInformationRequest m_Info;
    DataRequest m_Range;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Done;
    std::vector<Retained<DataBlock>> m_Responses;
    bool m_Finished = false;
    bool m_Failed = false;
    bool m_Cancelled = false;
};

class AVAssetResourceLoader;

class AVAssetResourceLoaderDelegate
{
public:
    virtual ~AVAssetResourceLoaderDelegate() = default;
    // Called on the delegate queue: true when the delegate takes the request on (it finishes
    // it now or later), false when it cannot serve it.
    virtual bool ShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader* loader,
                                                         AVAssetResourceLoadingRequest* request) = 0;
    virtual void DidCancelLoadingRequest(AVAssetResourceLoader*, AVAssetResourceLoadingRequest*) {}
};

class AVAssetResourceLoader
{
public:
    // The delegate is not retained; set null before it goes away.
    void SetDelegate(AVAssetResourceLoaderDelegate* delegate, OperationQueue* queue);
    AVAssetResourceLoaderDelegate* GetDelegate() const;
    // Hands the request to the delegate on its queue and waits for the answer; false when
    // there is no delegate or it refused the request.
    bool Load(AVAssetResourceLoadingRequest* request);

private:
    mutable std::mutex m_Mutex;
    AVAssetResourceLoaderDelegate* m_Delegate = nullptr;
    OperationQueue* m_Queue = nullptr;
    // Calls into the delegate in flight; SetDelegate waits for them when it detaches.
    int32_t m_Calls = 0;
    std::condition_variable m_CallsDone;
};

enum AVKeyValueStatus : int32_t
{
    AVKeyValueStatusUnknown = 0,
    AVKeyValueStatusLoading = 1,
    AVKeyValueStatusLoaded = 2,
    AVKeyValueStatusFailed = 3,
    AVKeyValueStatusCancelled = 4,
};

// A track of an asset as loaded (a value; the asset keeps the list).
struct AVAssetTrack
{
    MediaTrackInfo info;
    bool IsVideo() const { return info.kind == MediaKind::kVideo; }
    bool IsAudio() const { return info.kind == MediaKind::kAudio; }
};

class AVURLAsset : public RefCounted
{
public:
    static Retained<AVURLAsset> Create(const std::string& url, bool preferPreciseDuration);

    const std::string& GetURL() const { return m_URL; }
    // Lower-case scheme; empty for a plain path.
    std::string GetScheme() const;
    bool IsFileURL() const;
    AVAssetResourceLoader& GetResourceLoader() { return m_ResourceLoader; }

    // Loads the keys on the loading queue, then calls the handler there.
    void LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> handler);
    AVKeyValueStatus StatusOfValueForKey(const std::string& key, std::string* error) const;

    // Valid once loaded.
    bool IsPlayable() const;
    CMTime GetDuration() const;
    std::vector<AVAssetTrack> GetTracks() const;
    std::vector<AVAssetTrack> GetTracksWithMediaType(MediaKind kind) const;

    // A new reader of the asset's bytes for a decoder.
    std::unique_ptr<MediaClip> OpenClip(std::string* error);

    // Tests: the key fails to load in the next count loads of any asset (-1: always).
    static void SetKeyFailureForTests(const std::string& key, int32_t count);
    // Assets created so far (tests count reopenings).
    static int32_t GetCreatedCountForTests();

private:
    explicit AVURLAsset(std::string url) : m_URL(std::move(url)) {}
    std::string LocalPath() const;

    std::string m_URL;
    AVAssetResourceLoader m_ResourceLoader;
    mutable std::mutex m_Mutex;
    bool m_Loaded = false;
    std::string m_Error;
    std::vector<std::string> m_FailedKeys;
    std::vector<AVAssetTrack> m_Tracks;
    double m_Duration = 0;
};

// Percent-escapes the text for use in a URL (UTF-8 bytes outside the unreserved set and
// the path separators).
std::string AddPercentEscapes(const std::string& text);
