#include "online/analytics/PersistentValues.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

const char* const kPrefAnalyticsValues = "tolva.analytics_values";

namespace TolvaEngine
{
namespace Connect
{
namespace
{
void ReadString(const rapidjson::Value& object, const char* key, std::string& field)
{
    auto member = object.FindMember(key);
    if (member != object.MemberEnd() && member->value.IsString())
        field.assign(member->value.GetString(), member->value.GetStringLength());
}

void ReadBool(const rapidjson::Value& object, const char* key, bool& field)
{
    auto member = object.FindMember(key);
    if (member != object.MemberEnd() && member->value.IsBool())
        field = member->value.GetBool();
}

void ReadUint(const rapidjson::Value& object, const char* key, uint32_t& field)
{
    auto member = object.FindMember(key);
    if (member != object.MemberEnd() && member->value.IsUint())
        field = member->value.GetUint();
}

void ReadUint64(const rapidjson::Value& object, const char* key, uint64_t& field)
{
    auto member = object.FindMember(key);
    if (member != object.MemberEnd() && member->value.IsUint64())
        field = member->value.GetUint64();
}

void WriteString(JSONWriter& writer, const char* key, const std::string& value)
{
    writer.Key(key);
    writer.String(value.c_str(), rapidjson::SizeType(value.size()));
}
} // namespace

void BasePersistentValues::Clear()
{
    appInfoHash = 0;
    appInstalled = false;
    configETag.clear();
}

void BasePersistentValues::Read(const rapidjson::Value& object)
{
    ReadString(object, "config_etag", configETag);
    ReadUint(object, "app_info_hash", appInfoHash);
    ReadBool(object, "app_installed", appInstalled);
    ReadString(object, "engine_ver", engineVersion);
    ReadString(object, "app_ver", appVersion);
}

void BasePersistentValues::Write(JSONWriter& writer) const
{
    WriteString(writer, "config_etag", configETag);
    writer.Key("app_info_hash");
    writer.Uint(appInfoHash);
    writer.Key("app_installed");
    writer.Bool(appInstalled);
    WriteString(writer, "engine_ver", engineVersion);
    WriteString(writer, "app_ver", appVersion);
}

bool BasePersistentValues::ReadText(const std::string& text)
{
    if (text.empty())
        return false;
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return false;
    Read(document);
    return true;
}

std::string BasePersistentValues::WriteText() const
{
    JSONBuffer buffer;
    JSONWriter writer(buffer);
    writer.StartObject();
    Write(writer);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void PersistentValues::Clear()
{
    BasePersistentValues::Clear();
    customEventTime = 0;
    customEventCount = 0;
}

void PersistentValues::Read(const rapidjson::Value& object)
{
    BasePersistentValues::Read(object);
    ReadUint64(object, "custom_event_time", customEventTime);
    ReadUint(object, "custom_event_count", customEventCount);
}

void PersistentValues::Write(JSONWriter& writer) const
{
    BasePersistentValues::Write(writer);
    writer.Key("custom_event_time");
    writer.Uint64(customEventTime);
    writer.Key("custom_event_count");
    writer.Uint(customEventCount);
}
} // namespace Connect
} // namespace TolvaEngine
