#pragma once
// The events a cloud client queues, and the envelope text each becomes: one JSON object per
// event, held by a reference-counted EventEnvelope until the event's block was sent.
#include <atomic>
#include <cstdint>
#include <string>

#include <rapidjson/fwd.h>

namespace TolvaEngine::CloudWebService
{
typedef rapidjson::GenericStringBuffer<rapidjson::UTF8<char>, rapidjson::CrtAllocator> JSONBuffer;
typedef rapidjson::Writer<JSONBuffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>, rapidjson::CrtAllocator, 0> JSONWriter;

// Priority bits of an envelope.
enum EventPriority : uint32_t
{
    kEventSendNow = 1u << 0,
    kEventArchiveNow = 1u << 1,
};

class CloudServiceEvent
{
public:
    explicit CloudServiceEvent(const char* name, int32_t priority = 0) : m_Name(name), m_Priority(priority) {}
    virtual ~CloudServiceEvent() = default;
    // The event's own members; the base writes "ts".
    virtual void WriteFields(JSONWriter& writer) const;

    const std::string& GetName() const { return m_Name; }
    int32_t GetPriority() const { return m_Priority; }
    void SetTimeStamp(uint64_t milliseconds) { m_TimeStamp = milliseconds; }
    uint64_t GetTimeStamp() const { return m_TimeStamp; }

private:
    std::string m_Name;
    int32_t m_Priority;
    uint64_t m_TimeStamp = 0;
};

// Reports a block folder that could not be deleted.
class DataErrorEvent : public CloudServiceEvent
{
public:
    struct FileResult
    {
        std::string name;
        int32_t result = 0;
        int32_t locked = 0;
    };
    DataErrorEvent() : CloudServiceEvent("error", 1) {}
    void WriteFields(JSONWriter& writer) const override;

    std::string path;
    std::string folder;
    FileResult files[2];
};

// The envelope text of an event. A version other than 0 puts the fields inside "msg" under
// "type" "<prefix>.<name>.v<version>" (or "<name>.v<version>"); version 0 writes "type" as
// the bare name with the fields beside it.
void WriteEventEnvelope(const CloudServiceEvent& event, std::string& out, uint32_t version, const char* prefix);

class DataProducer;

// A queued event: its text, its priority and its format marker (0, 2, or 3 with a target URL
// in the second text).
class EventEnvelope
{
public:
    static EventEnvelope* Create(std::string text, uint32_t priority, int32_t formatMarker = 0, std::string secondText = {});
    EventEnvelope(const EventEnvelope&) = delete;
    EventEnvelope& operator=(const EventEnvelope&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    const std::string& GetText() const { return m_Text; }
    const std::string& GetSecondText() const { return m_SecondText; }
    uint32_t GetPriority() const { return m_Priority; }
    int32_t GetFormatMarker() const { return m_FormatMarker; }
    DataProducer* GetProducer() const { return m_Producer; }
    void SetProducer(DataProducer* producer) { m_Producer = producer; }

    // Through Release only.
    ~EventEnvelope() = default;

private:
    EventEnvelope() = default;

    std::string m_Text;
    std::string m_SecondText;
    uint32_t m_Priority = 0;
    DataProducer* m_Producer = nullptr;
    int32_t m_FormatMarker = 0;
    std::atomic<int32_t> m_RefCount{1};
};
} // namespace TolvaEngine::CloudWebService
