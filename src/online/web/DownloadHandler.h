#pragma once
// Where a web request puts the response body. Reference counted: the creator (usually a
// managed wrapper) holds one reference and every request that uses the handler another.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "objects/base/Object.h"
#include "online/web/WebRequestMemory.h"

class HeaderHelper;

class DownloadHandler
{
public:
    DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Dropping the last reference destroys the handler.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Drops the handle on the old managed wrapper and takes a weak one on the new (null:
    // none). The wrapper owns the handler, so the handle must not keep it alive.
    void BindScriptingObject(ScriptingObjectPtr wrapper);
    // The managed wrapper, null when none is bound or it was collected.
    ScriptingObjectPtr GetScriptingObject() const { return m_ManagedWrapper.Resolve(); }
    bool HasScriptingObject() const { return m_ManagedWrapper.HasHandle(); }

    // Bytes accepted; fewer than offered makes the file transport stop.
    virtual uint32_t ReceiveData(const void* bytes, uint32_t length) = 0;
    virtual void ReceiveContentLength(uint64_t length) = 0;
    virtual void OnFinishing() {}
    virtual void CompleteContent() { m_Complete.store(true, std::memory_order_release); }
    virtual bool NeedsMainThreadCompletion() const { return false; }
    virtual uint64_t GetDataLength() const { return 0; }
    // The bytes held so far; none for a handler that keeps no data.
    virtual std::vector<uint8_t> CopyData() const { return {}; }
    virtual float GetProgress() const { return 0.0f; }
    // Records the start time; a web error.
    virtual int32_t OnStart();
    virtual void OnAbort() {}
    virtual int32_t GetError() const { return 0; }
    virtual bool IsBusy() const { return false; }
    // Estimated seconds until the held data is all received, from the rate so far.
    virtual double GetTimeRemaining() const;

    bool IsComplete() const { return m_Complete.load(std::memory_order_acquire); }
    bool HeadersReceived() const { return m_HeadersReceived.load(std::memory_order_acquire); }
    void SetHeadersReceived() { m_HeadersReceived.store(true, std::memory_order_release); }
    uint64_t GetBytesReceived() const { return m_BytesReceived.load(std::memory_order_acquire); }
    double GetStartTime() const { return m_StartTime.load(std::memory_order_acquire); }
    std::string GetContentType() const;
    void SetContentType(const std::string& contentType);
    // Copies the response's "Content-Type" (any letter case) when it has one.
    void CopyContentTypeFromHeaders(const HeaderHelper& headers);

    // Room for at least size more bytes, written straight by a transport that reads into the
    // handler; null when the handler has no storage of its own. The bytes count once passed
    // to CommitWriteSpace.
    virtual uint8_t* GetWriteSpace(uint64_t size) { (void)size; return nullptr; }
    virtual void CommitWriteSpace(uint64_t count) { (void)count; }

protected:
    virtual ~DownloadHandler();
    virtual void OnReleaseScriptObject(ScriptingObjectPtr) {}
    virtual void OnSetScriptObject(ScriptingObjectPtr) {}
    void AddBytesReceived(uint64_t count) { m_BytesReceived.fetch_add(count, std::memory_order_acq_rel); }

private:
    ScriptingGCHandle m_ManagedWrapper;
    std::atomic<int32_t> m_RefCount{1};
    std::atomic<bool> m_HeadersReceived{false};
    std::atomic<bool> m_Complete{false};
    std::atomic<uint64_t> m_BytesReceived{0};
    std::atomic<double> m_StartTime{0.0};
    mutable std::mutex m_ContentTypeMutex;
    std::string m_ContentType;
};

// Collects the body in memory. The delegate thread appends while the main thread may read
// the progress or copy the data: both go through the handler's lock, so a copy taken
// mid-transfer is a consistent prefix of the body.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    static DownloadHandlerBuffer* Create() { return TOLVA_NEW_WEB_REQUEST(DownloadHandlerBuffer)(); }

    uint32_t ReceiveData(const void* bytes, uint32_t length) override;
    // The most room reserved ahead of the bytes: a length a server announces is not trusted
    // with a larger allocation.
    static constexpr uint64_t kMaxReserveAhead = 64u << 20;

    // Reserves room for the announced length (up to kMaxReserveAhead); the progress is then
    // held / announced bytes.
    void ReceiveContentLength(uint64_t length) override;
    uint64_t GetDataLength() const override;
    uint64_t GetBufferCapacity() const;
    float GetProgress() const override;
    std::vector<uint8_t> CopyData() const override;
    // A transport reading into the buffer appends without an intermediate copy: the bytes go
    // past the held ones, where readers do not look, and count once committed.
    uint8_t* GetWriteSpace(uint64_t size) override;
    void CommitWriteSpace(uint64_t count) override;

private:
    DownloadHandlerBuffer() = default;
    mutable std::mutex m_Mutex;
    dynamic_array<uint8_t> m_Data{kMemWebRequest};
    uint64_t m_AnnouncedLength = 0;
};
