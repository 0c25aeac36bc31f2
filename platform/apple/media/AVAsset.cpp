/*
 * Opens media assets by URL, publishes what a load found, and lets an application serve the bytes
 * of custom-scheme URLs itself. A load runs on the media loading queue: OpenClip picks a reader by
 * scheme, and the tracks, duration and error are stored under the asset's mutex before the handler
 * is called. For a custom scheme the clip reads through a byte source that creates loading
 * requests, hands them to the delegate on the delegate's queue and blocks until they end or time
 * out. The delegate must therefore be set before such a clip is opened.
 */
#include "apple/media/AVAsset.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "apple/OperationQueue.h"
#include "apple/media/MediaQueues.h"

namespace
{
// How long a reader waits for a delegate to finish one request.
constexpr double kRequestTimeout = 20.0;
// Bytes a reader asks for at a time beyond what the demuxer wants now.
constexpr int64_t kReadAhead = 1 << 20;

// Guards gKeyFailures, which all assets share. A negative count fails its key on each load, a
// positive one counts down, and zero has no effect.
std::mutex gFailureMutex;
std::vector<std::pair<std::string, int32_t>> gKeyFailures;
std::atomic<int32_t> gCreated{0};

std::string Lower(std::string text)
{
    // Shifts ASCII letters alone, 'A' (65) to 'a' (97), so the result does not depend on the
    // locale and UTF-8 bytes pass unchanged.
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    }
    return text;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string RemovePercentEscapes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++)
    {
        // Both digits must lie inside the text, so a trailing "%4" or a "%zz" is copied as it
        // stands. "%41" gives 4 * 16 + 1 = 65, the letter A. A decoded byte is not scanned again:
        // "%2541" becomes "%41".
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// Reads of a clip through the asset's resource-loader delegate: one content-information
// request for the size, then byte ranges, each answered by the delegate in pieces.
class ResourceLoaderByteSource : public MediaByteSource
{
public:
    ResourceLoaderByteSource(AVAssetResourceLoader& loader, std::string url) : m_Loader(loader), m_URL(std::move(url)) {}

    int64_t GetSize() override
    {
        // Success and failure are both remembered, so the delegate is asked for the size once per
        // source. After a failure later reads fail at once instead of waiting for another timeout.
        if (m_Size >= 0 || m_SizeFailed)
            return m_Size;
        AVAssetResourceLoadingRequest::DataRequest range{0, 2};
        Retained<AVAssetResourceLoadingRequest> request = AVAssetResourceLoadingRequest::Create(m_URL, true, range, true);
        if (!m_Loader.Load(request.Get()) || !request->WaitUntilFinished(kRequestTimeout))
        {
            request->Cancel();
            m_SizeFailed = true;
            return -1;
        }
        m_Size = std::max<int64_t>(request->GetContentInformation().contentLength, 0);
        return m_Size;
    }

    int64_t ReadAt(uint64_t offset, void* buffer, uint64_t count) override
    {
        int64_t size = GetSize();
        if (size < 0)
            return -1;
        if (offset >= uint64_t(size) || count == 0)
            return 0;
        count = std::min<uint64_t>(count, uint64_t(size) - offset);
        if (offset < m_CacheStart || offset >= m_CacheStart + m_Cache.size())
        {
            // Small reads share one larger fetch that stops at the end of the clip. With a size of
            // 3000000, a read of 4096 bytes at 2500000 fetches min(max(4096, 1048576), 500000) =
            // 500000 bytes.
            int64_t length = std::min<int64_t>(std::max<int64_t>(int64_t(count), kReadAhead), size - int64_t(offset));
            if (!Fetch(offset, length))
                return -1;
            // A delegate may finish a request without giving data. Without this check the read
            // would return 0 and look like the end of the clip.
            if (offset >= m_CacheStart + m_Cache.size())
                return -1;
        }
        // A read that crosses the end of the cache comes back short, and the caller's next read
        // starts a new fetch. With 12 bytes cached from 0, reading 5 at offset 10 returns 2.
        uint64_t available = std::min<uint64_t>(count, m_CacheStart + m_Cache.size() - offset);
        std::memcpy(buffer, m_Cache.data() + (offset - m_CacheStart), available);
        return int64_t(available);
    }

private:
    bool Fetch(uint64_t offset, int64_t length)
    {
        AVAssetResourceLoadingRequest::DataRequest range{int64_t(offset), length};
        Retained<AVAssetResourceLoadingRequest> request = AVAssetResourceLoadingRequest::Create(m_URL, false, range, true);
        if (!m_Loader.Load(request.Get()) || !request->WaitUntilFinished(kRequestTimeout))
        {
            request->Cancel();
            return false;
        }
        // The cache is replaced after the request succeeded, so a failed fetch leaves the earlier
        // bytes usable. The pieces are joined in the order the delegate gave them, which must be
        // their byte order.
        m_CacheStart = offset;
        m_Cache.clear();
        for (const Retained<DataBlock>& block : request->TakeResponses())
            m_Cache.insert(m_Cache.end(), block->GetBytes(), block->GetBytes() + block->GetLength());
        return true;
    }

    // A reference into the asset that owns the loader, so a clip reading through this source must
    // not outlive that asset.
    AVAssetResourceLoader& m_Loader;
    std::string m_URL;
    int64_t m_Size = -1;
    bool m_SizeFailed = false;
    uint64_t m_CacheStart = 0;
    std::vector<uint8_t> m_Cache;
};
}

// ---- loading requests

Retained<AVAssetResourceLoadingRequest> AVAssetResourceLoadingRequest::Create(std::string url, bool wantsContentInformation,
                                                                              DataRequest range, bool hasDataRequest)
{
    Retained<AVAssetResourceLoadingRequest> request = Retained<AVAssetResourceLoadingRequest>::Adopt(new AVAssetResourceLoadingRequest());
    request->m_URL = std::move(url);
    request->m_WantsInfo = wantsContentInformation;
    request->m_Range = range;
    request->m_HasData = hasDataRequest;
    return request;
}

void AVAssetResourceLoadingRequest::RespondWithData(Retained<DataBlock> data)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Data given after the request finished or failed is dropped, because the reader may already
    // have taken the pieces. Cancelling does not stop data from being stored.
    if (!m_Finished && !m_Failed && data)
        m_Responses.push_back(std::move(data));
}

void AVAssetResourceLoadingRequest::FinishLoading()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Finished = true;
    m_Done.notify_all();
}

void AVAssetResourceLoadingRequest::FinishLoadingWithError(const std::string&)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Failed = true;
    m_Done.notify_all();
}

bool AVAssetResourceLoadingRequest::IsCancelled() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Cancelled;
}

bool AVAssetResourceLoadingRequest::IsFinished() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Finished;
}

void AVAssetResourceLoadingRequest::Cancel()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Cancelling sets a flag and wakes the waiter. The delegate is not called, so it finds out by
    // polling IsCancelled.
    m_Cancelled = true;
    m_Done.notify_all();
}

bool AVAssetResourceLoadingRequest::WaitUntilFinished(double seconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The condition is tested under the lock before sleeping, so a request the delegate finished
    // before the wait began returns at once.
    m_Done.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_Finished || m_Failed || m_Cancelled; });
    return m_Finished;
}

std::vector<Retained<DataBlock>> AVAssetResourceLoadingRequest::TakeResponses()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::move(m_Responses);
}

AVAssetResourceLoadingRequest::ContentInformationRequest AVAssetResourceLoadingRequest::GetContentInformation() const
{
    // The delegate fills m_Info through a plain pointer, without this lock. Read it after
    // WaitUntilFinished returned true, when the delegate is done writing.
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Info;
}

// ---- resource loader

void AVAssetResourceLoader::SetDelegate(AVAssetResourceLoaderDelegate* delegate, OperationQueue* queue)
{
    // Replacing one delegate directly with another returns without waiting, so calls into the old
    // one may still be running. Detaching with null first is what makes the wait happen.
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Delegate = delegate;
    m_Queue = queue;
    // A detached delegate may go away at once: wait for the calls into it that already run.
    m_CallsDone.wait(lock, [this] { return m_Calls == 0 || m_Delegate != nullptr; });
}

AVAssetResourceLoaderDelegate* AVAssetResourceLoader::GetDelegate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Delegate;
}

// Queues the call to the delegate and blocks until the queue has run it, so it must not be called
// from that same queue if the queue is serial. The result says whether the delegate took the
// request on, not whether the data has arrived; for that the caller uses WaitUntilFinished.
bool AVAssetResourceLoader::Load(AVAssetResourceLoadingRequest* request)
{
    struct Answer
    {
        std::mutex mutex;
        std::condition_variable done;
        bool answered = false;
        bool accepted = false;
    };
    // Shared with the queued operation, which may still be unlocking the mutex while this function
    // returns.
    std::shared_ptr<Answer> answer = std::make_shared<Answer>();
    OperationQueue* queue;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Delegate == nullptr || m_Queue == nullptr)
            return false;
        queue = m_Queue;
    }
    Retained<AVAssetResourceLoadingRequest> held = Retained<AVAssetResourceLoadingRequest>::Retain(request);
    queue->AddOperation([this, answer, held] {
        bool accepted = false;
        AVAssetResourceLoaderDelegate* delegate;
        {
            // The delegate is read again because it may have been detached since the operation was
            // queued. Counting the call under the same lock means that a detach either sees the
            // call or this operation sees null.
            std::lock_guard<std::mutex> lock(m_Mutex);
            delegate = m_Delegate;
            if (delegate != nullptr)
                m_Calls++;
        }
        if (delegate != nullptr)
        {
            // Called without the lock, so the delegate may use the loader from inside the call.
            accepted = delegate->ShouldWaitForLoadingOfRequestedResource(this, held.Get());
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (--m_Calls == 0)
                m_CallsDone.notify_all();
        }
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->answered = true;
        answer->accepted = accepted;
        answer->done.notify_all();
    });
    std::unique_lock<std::mutex> lock(answer->mutex);
    answer->done.wait(lock, [&] { return answer->answered; });
    return answer->accepted;
}

// ---- assets

Retained<AVURLAsset> AVURLAsset::Create(const std::string& url, bool)
{
    if (url.empty())
        return nullptr;
    gCreated.fetch_add(1);
    return Retained<AVURLAsset>::Adopt(new AVURLAsset(url));
}

std::string AVURLAsset::GetScheme() const
{
    size_t colon = m_URL.find("://");
    if (colon == std::string::npos || colon == 0)
        return std::string();
    for (size_t i = 0; i < colon; i++)
    {
        char c = m_URL[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))
            return std::string();
    }
    return Lower(m_URL.substr(0, colon));
}

bool AVURLAsset::IsFileURL() const
{
    std::string scheme = GetScheme();
    return scheme.empty() || scheme == "file";
}

std::string AVURLAsset::LocalPath() const
{
    if (GetScheme() == "file")
        return RemovePercentEscapes(m_URL.substr(7));
    return m_URL;
}

std::unique_ptr<MediaClip> AVURLAsset::OpenClip(std::string* error)
{
    std::string scheme = GetScheme();
    if (IsFileURL())
        return MediaClip::OpenURL(LocalPath(), error);
    if (scheme == "http" || scheme == "https")
        return MediaClip::OpenURL(m_URL, error);
    // File and http(s) URLs were handled above, so a delegate is consulted for other schemes
    // alone, even when one is set.
    if (m_ResourceLoader.GetDelegate() == nullptr)
    {
        if (error != nullptr)
            *error = "unsupported URL";
        return nullptr;
    }
    return MediaClip::OpenSource(std::make_shared<ResourceLoaderByteSource>(m_ResourceLoader, m_URL), error);
}

void AVURLAsset::LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> handler)
{
    // Keeps the asset alive until the queued load has run, even if the caller lets go of it.
    Retained<AVURLAsset> self = Retained<AVURLAsset>::Retain(this);
    GetMediaLoadingQueue().AddOperation([self, keys, handler] {
        std::vector<std::string> failed;
        {
            std::lock_guard<std::mutex> lock(gFailureMutex);
            for (auto& failure : gKeyFailures)
            {
                // A count is used up just by loads that ask for its key: with 2, the next two such
                // loads fail and the third succeeds.
                if (failure.second != 0 && std::find(keys.begin(), keys.end(), failure.first) != keys.end())
                {
                    failed.push_back(failure.first);
                    if (failure.second > 0)
                        failure.second--;
                }
            }
        }
        std::string error;
        // The clip is opened before m_Mutex is taken, because a delegate may take many seconds to
        // answer and the getters would block meanwhile.
        std::unique_ptr<MediaClip> clip = self->OpenClip(&error);
        {
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            self->m_Loaded = true;
            self->m_Error = clip ? std::string() : error;
            self->m_FailedKeys = failed;
            self->m_Tracks.clear();
            if (clip)
            {
                for (const MediaTrackInfo& info : clip->GetTracks())
                    self->m_Tracks.push_back(AVAssetTrack{info});
                self->m_Duration = clip->GetDuration();
            }
        }
        // The lock is released by now, so the handler may call StatusOfValueForKey and the other
        // getters, which take it.
        if (handler)
            handler();
    });
}

AVKeyValueStatus AVURLAsset::StatusOfValueForKey(const std::string& key, std::string* error) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The clip loads as a whole, so one state answers for every key name, apart from keys marked
    // to fail. A load in progress is not reported as Loading.
    if (!m_Loaded)
        return AVKeyValueStatusUnknown;
    bool injected = std::find(m_FailedKeys.begin(), m_FailedKeys.end(), key) != m_FailedKeys.end();
    if (!m_Error.empty() || injected)
    {
        if (error != nullptr)
            *error = injected ? "The operation could not be completed" : m_Error;
        return AVKeyValueStatusFailed;
    }
    return AVKeyValueStatusLoaded;
}

bool AVURLAsset::IsPlayable() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const AVAssetTrack& track : m_Tracks)
    {
        if (track.IsVideo() || track.IsAudio())
            return true;
    }
    return false;
}

CMTime AVURLAsset::GetDuration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // At 600000 ticks a second, 1.5 seconds becomes 900000 ticks.
    return m_Loaded && m_Error.empty() ? CMTimeMakeWithSeconds(m_Duration, 600000) : kCMTimeInvalid;
}

std::vector<AVAssetTrack> AVURLAsset::GetTracks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Tracks;
}

std::vector<AVAssetTrack> AVURLAsset::GetTracksWithMediaType(MediaKind kind) const
{
    std::vector<AVAssetTrack> tracks;
    // Works on the copy that GetTracks returns; taking m_Mutex here as well would deadlock, as it
    // is not recursive.
    for (const AVAssetTrack& track : GetTracks())
    {
        if (track.info.kind == kind)
            tracks.push_back(track);
    }
    return tracks;
}

void AVURLAsset::SetKeyFailureForTests(const std::string& key, int32_t count)
{
    std::lock_guard<std::mutex> lock(gFailureMutex);
    for (auto& failure : gKeyFailures)
    {
        if (failure.first == key)
        {
            failure.second = count;
            return;
        }
    }
    gKeyFailures.emplace_back(key, count);
}

int32_t AVURLAsset::GetCreatedCountForTests()
{
    return gCreated.load();
}

std::string AddPercentEscapes(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        // A search with strchr also matches the terminating zero, hence the extra test for c != 0
        // below. The percent sign is not in the list, so it becomes "%25", and a space (0x20)
        // becomes "%20".
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::strchr("-._~/:!$&'()*+,;=@", c) != nullptr;
        if (plain && c != 0)
            out += char(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
