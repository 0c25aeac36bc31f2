/*
 * Converts the values the analytics client remembers between its fields and one JSON text.
 * ReadText and WriteText handle the enclosing object and call the virtual Read and Write, so a
 * derived class adds its members by overriding those two and calling the base first. Keys must
 * agree between Read and Write, because the text written in one run is read back in the next.
 */
#include "online/analytics/PersistentValues.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "online/analytics/ConnectConfig.h"

// The extern declaration in the header gives this constant external linkage; without that include
// it would be local to this source.
const char* const kPrefAnalyticsValues = "tolva.analytics_values";

namespace TolvaEngine
{
namespace Connect
{
namespace
{
// A present key takes its value converted as the engine's JSON reader converts it (a number
// for a string field becomes its text, "true" or a non-zero number a set flag); an absent
// key leaves the field alone.
template<class Field, class Convert>
void ReadStoredValue(const rapidjson::Value& object, const char* key, Field& field, Convert convert)
{
    auto member = object.FindMember(key);
    // A key holding JSON null counts as present, so the converter decides what the field becomes.
    if (member != object.MemberEnd())
        field = convert(member->value);
}

// Empty strings are written too, so reading the text back clears the field instead of leaving its
// old value.
void WriteString(JSONWriter& writer, const char* key, const std::string& value)
{
    writer.Key(key);
    writer.String(value.c_str(), rapidjson::SizeType(value.size()));
}
} // namespace

// The engine and application versions are kept.
void BasePersistentValues::Clear()
{
    appInfoHash = 0;
    appInstalled = false;
    configETag.clear();
}

void BasePersistentValues::Read(const rapidjson::Value& object)
{
    ReadStoredValue(object, "config_etag", configETag, JSONToString);
    ReadStoredValue(object, "app_info_hash", appInfoHash, JSONToUInt);
    ReadStoredValue(object, "app_installed", appInstalled, JSONToBool);
    ReadStoredValue(object, "engine_ver", engineVersion, JSONToString);
    ReadStoredValue(object, "app_ver", appVersion, JSONToString);
}

// Writes members only; the caller must have opened the object, as WriteText does.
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
    // Text such as "[]" parses without error but has no members to look up, so it is refused
    // before Read touches a field.
    if (document.HasParseError() || !document.IsObject())
        return false;
    // A virtual call: on a PersistentValues object it also takes the custom event values.
    Read(document);
    return true;
}

// Write is virtual here as well, so the text holds the derived members after the base ones.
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
    ReadStoredValue(object, "custom_event_time", customEventTime, JSONToUInt64);
    ReadStoredValue(object, "custom_event_count", customEventCount, JSONToUInt);
}

// The time goes out as a 64-bit number, matching the JSONToUInt64 conversion in Read.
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
