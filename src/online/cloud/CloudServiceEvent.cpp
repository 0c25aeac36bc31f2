#include "online/cloud/CloudServiceEvent.h"

#include <cstdio>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/memory/MemoryManager.h"

namespace TolvaEngine::CloudWebService
{
void CloudServiceEvent::WriteFields(JSONWriter& writer) const
{
    writer.Key("ts");
    writer.Uint64(m_TimeStamp);
}

void DataErrorEvent::WriteFields(JSONWriter& writer) const
{
    CloudServiceEvent::WriteFields(writer);
    writer.Key("name");
    writer.String("delete_failed");
    writer.Key("custom_params");
    writer.StartObject();
    writer.Key("path");
    writer.String(path.c_str(), rapidjson::SizeType(path.size()));
    writer.Key("folder");
    writer.String(folder.c_str(), rapidjson::SizeType(folder.size()));
    writer.Key("files");
    writer.StartArray();
    for (const FileResult& file : files)
    {
        writer.StartObject();
        writer.Key("name");
        writer.String(file.name.c_str(), rapidjson::SizeType(file.name.size()));
        writer.Key("result");
        writer.Int(file.result);
        writer.Key("locked");
        writer.Int(file.locked);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
}

void WriteEventEnvelope(const CloudServiceEvent& event, std::string& out, uint32_t version, const char* prefix)
{
    JSONBuffer buffer;
    JSONWriter writer(buffer);
    writer.StartObject();
    writer.Key("type");
    if (version != 0)
    {
        char type[512];
        if (prefix != nullptr)
            snprintf(type, sizeof(type), "%s.%s.v%u", prefix, event.GetName().c_str(), version);
        else
            snprintf(type, sizeof(type), "%s.v%u", event.GetName().c_str(), version);
        writer.String(type);
        writer.Key("msg");
        writer.StartObject();
        event.WriteFields(writer);
        writer.EndObject();
    }
    else
    {
        writer.String(event.GetName().c_str(), rapidjson::SizeType(event.GetName().size()));
        event.WriteFields(writer);
    }
    writer.EndObject();
    out.assign(buffer.GetString(), buffer.GetSize());
}

EventEnvelope* EventEnvelope::Create(std::string text, uint32_t priority, int32_t formatMarker, std::string secondText)
{
    EventEnvelope* envelope = TOLVA_NEW(EventEnvelope, kMemCloudService)();
    envelope->m_Text = std::move(text);
    envelope->m_SecondText = std::move(secondText);
    envelope->m_Priority = priority;
    envelope->m_FormatMarker = formatMarker;
    return envelope;
}

void EventEnvelope::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    EventEnvelope* self = this;
    TOLVA_DELETE(self, kMemCloudService);
}
} // namespace TolvaEngine::CloudWebService
