#pragma once
// Where a web request takes its body from. Reference counted like the download handler.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "objects/base/Object.h"
#include "online/web/WebRequestMemory.h"

class UploadHandler
{
public:
    // What Read answers for a handler with no data at all.
    static const uint32_t kNoData = 0xFFFFFFFFu;

    UploadHandler() = default;
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Drops the handle on the old managed wrapper and takes a weak one on the new (null: none).
    void BindScriptingObject(ScriptingObjectPtr wrapper);
    ScriptingObjectPtr GetScriptingObject() const { return m_ManagedWrapper.Resolve(); }
    bool HasScriptingObject() const { return m_ManagedWrapper.HasHandle(); }

    virtual void Rewind() = 0;
    // Copies up to size × count bytes from the read position; 0 at the end, kNoData without data.
    virtual uint64_t Read(void* destination, uint64_t size, uint64_t count) = 0;
    // The unread bytes; null and 0 when none are left.
    virtual const void* GetPendingData(uint64_t& length) = 0;
    virtual void ConsumeData(uint64_t count) = 0;
    virtual uint64_t GetRemaining() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual float GetProgress() const = 0;
    virtual void OnBytesSent(uint64_t) {}

    const std::string& GetContentType() const { return m_ContentType; }
    void SetContentType(const std::string& contentType) { m_ContentType = contentType; }

protected:
    virtual ~UploadHandler();
    virtual void OnReleaseScriptObject(ScriptingObjectPtr) {}
    virtual void OnSetScriptObject(ScriptingObjectPtr) {}

private:
    std::atomic<int32_t> m_RefCount{1};
    ScriptingGCHandle m_ManagedWrapper;
    std::string m_ContentType;
};

// Sends a copy of a byte array.
class UploadHandlerRaw : public UploadHandler
{
public:
    // Null data (or none) makes a handler without data.
    static UploadHandlerRaw* Create(const void* data, uint64_t length);

    void Rewind() override { m_Position.store(0, std::memory_order_release); }
    uint64_t Read(void* destination, uint64_t size, uint64_t count) override;
    const void* GetPendingData(uint64_t& length) override;
    void ConsumeData(uint64_t count) override { m_Position.fetch_add(count, std::memory_order_acq_rel); }
    uint64_t GetRemaining() const override;
    uint64_t GetPosition() const override { return m_Position.load(std::memory_order_acquire); }
    float GetProgress() const override;
    const dynamic_array<uint8_t>& GetData() const { return m_Data; }

private:
    UploadHandlerRaw() = default;
    dynamic_array<uint8_t> m_Data{kMemWebRequest};
    std::atomic<uint64_t> m_Position{0};
};
