/*
 * Turns configuration text into typed settings. OfferConfigText parses a text once and passes its
 * root to the listeners of the members it holds; ConnectConfig::Read and
 * RemoteSettingsStore::ReadPrefs each take a root and pick out their own member. The scalar
 * conversions used by Read fall back to zero, false or an empty string for kinds they cannot
 * convert. The endpoints, the listener map and the settings store each have a mutex, but a
 * ConnectConfig has none, so its users must order their own access.
 */
#include "online/analytics/ConnectConfig.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include <rapidjson/document.h>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/text/StringUtilities.h"

namespace TolvaEngine::Connect
{
namespace
{
std::mutex gEndpointsMutex;
ConnectEndpoints gEndpoints;

// The result points into the document and is valid only while that lives. RapidJSON's FindMember
// needs an object, so callers check IsObject first.
const rapidjson::Value* Find(const rapidjson::Value& object, const char* key)
{
    auto member = object.FindMember(key);
    return member != object.MemberEnd() ? &member->value : nullptr;
}

// Integer-valued text as the reader parses it: leading decimal digits, 0 when none.
int64_t ParseDecimal(const rapidjson::Value& value)
{
    return std::strtoll(value.GetString(), nullptr, 10);
}

// Up to 20 entries are looked at; zeros are skipped; the list changes only when at least
// one non-zero entry remains.
void ReadScheduleList(const rapidjson::Value& object, const char* key, std::vector<int32_t>& list)
{
    const rapidjson::Value* value = Find(object, key);
    if (value == nullptr)
        return;
    std::vector<int32_t> read;
    if (!JSONToIntList(*value, read))
        return;
    // The limit counts entries read, not entries kept, so zeros use it up. [0, 30, 0, 60] gives
    // 30, 60, while [0, 0] or null leaves the old list in place.
    std::vector<int32_t> kept;
    for (size_t i = 0; i < read.size() && i < ConnectConfig::kMaxListEntries; ++i)
        if (read[i] != 0)
            kept.push_back(read[i]);
    if (!kept.empty())
        list = std::move(kept);
}

// Only an absent member keeps the field. A present one is converted whatever its kind, so a null
// count is stored as 0.
template<class Convert, class Field>
void ReadField(const rapidjson::Value& object, const char* key, Field& field, Convert convert)
{
    if (const rapidjson::Value* value = Find(object, key))
        field = convert(*value);
}
} // namespace

void SetConnectEndpoints(const ConnectEndpoints& endpoints)
{
    std::lock_guard<std::mutex> lock(gEndpointsMutex);
    gEndpoints = endpoints;
}

// Returns a copy made under the lock, so a later SetConnectEndpoints cannot change strings the
// caller is using.
ConnectEndpoints GetConnectEndpoints()
{
    std::lock_guard<std::mutex> lock(gEndpointsMutex);
    return gEndpoints;
}

// Text counts only when it spells "true" in any letter case: the string "1" gives false, the
// number 1 gives true.
bool JSONToBool(const rapidjson::Value& value)
{
    if (value.IsBool())
        return value.GetBool();
    if (value.IsString())
        return strcasecmp(value.GetString(), "true") == 0;
    if (value.IsNumber())
        return value.GetDouble() != 0.0;
    return false;
}

std::string JSONToString(const rapidjson::Value& value)
{
    if (value.IsString())
        return std::string(value.GetString(), value.GetStringLength());
    if (value.IsBool())
        return value.GetBool() ? "true" : "false";
    // Integers are tested before the general number so that they print exactly; 9007199254740993
    // would lose its last digit as a double.
    if (value.IsInt64())
        return std::to_string(value.GetInt64());
    if (value.IsUint64())
        return std::to_string(value.GetUint64());
    if (value.IsNumber())
        return std::string(DoubleToString(value.GetDouble()).c_str());
    return std::string();
}

int32_t JSONToInt(const rapidjson::Value& value)
{
    if (value.IsInt())
        return value.GetInt();
    // Keeps the low 32 bits, so 4294967301 becomes 5.
    if (value.IsInt64())
        return int32_t(value.GetInt64());
    if (value.IsUint64())
        return int32_t(value.GetUint64());
    if (value.IsNumber())
    {
        const double d = value.GetDouble();
        // The open bounds lie one outside the int32 range because the cast truncates: 2147483647.5
        // still gives 2147483647. NaN fails both comparisons and gives 0.
        return (d > -2147483649.0 && d < 2147483648.0) ? int32_t(d) : 0;
    }
    if (value.IsString())
        return int32_t(ParseDecimal(value));
    return 0;
}

uint32_t JSONToUInt(const rapidjson::Value& value)
{
    if (value.IsUint())
        return value.GetUint();
    // Negative integers arrive here and wrap, -1 becoming 4294967295; a real number of -1.0 or
    // less gives 0 further down.
    if (value.IsInt64())
        return uint32_t(value.GetInt64());
    if (value.IsUint64())
        return uint32_t(value.GetUint64());
    if (value.IsNumber())
    {
        const double d = value.GetDouble();
        return (d > -1.0 && d < 4294967296.0) ? uint32_t(d) : 0u;
    }
    if (value.IsString())
        return uint32_t(std::strtoull(value.GetString(), nullptr, 10));
    return 0;
}

uint64_t JSONToUInt64(const rapidjson::Value& value)
{
    if (value.IsUint64())
        return value.GetUint64();
    // Only negative integers get this far, since the test above takes the others.
    if (value.IsInt64())
        return uint64_t(value.GetInt64());
    if (value.IsNumber())
    {
        const double d = value.GetDouble();
        // The upper bound is 2 to the power 64, which a double holds exactly; casting that value
        // or more would be undefined.
        return (d > -1.0 && d < 18446744073709551616.0) ? uint64_t(d) : 0u;
    }
    if (value.IsString())
        return std::strtoull(value.GetString(), nullptr, 10);
    return 0;
}

bool JSONToIntList(const rapidjson::Value& value, std::vector<int32_t>& list)
{
    if (value.IsNull())
    {
        list.clear();
        return true;
    }
    if (!value.IsArray())
    {
        ErrorString("Unexpected node type.");
        return false;
    }
    list.clear();
    // Elements are converted one by one and none is dropped: ["5", true, 7] gives 5, 0, 7.
    for (const rapidjson::Value& element : value.GetArray())
        list.push_back(JSONToInt(element));
    return true;
}

// Takes the endpoints as they are at construction, so SetConnectEndpoints has no effect on
// existing records. Read can replace both event endpoints but does not touch configEndPoint.
ConnectConfig::ConnectConfig()
{
    const ConnectEndpoints endpoints = GetConnectEndpoints();
    eventsEndPoint = endpoints.eventsUrl;
    eventsNewEndPoint = endpoints.newEventsUrl;
    configEndPoint = endpoints.configUrl;
}

void ConnectConfig::Read(const rapidjson::Value& root)
{
    if (!root.IsObject())
        return;
    const rapidjson::Value* connect = Find(root, "connect");
    if (connect == nullptr || !connect->IsObject())
        return;
    ReadField(*connect, "enabled", enabled, JSONToBool);
    ReadField(*connect, "events_end_point", eventsEndPoint, JSONToString);
    ReadField(*connect, "events_new_end_point", eventsNewEndPoint, JSONToString);
    ReadField(*connect, "protocol_version", protocolVersion, JSONToInt);
    ReadScheduleList(*connect, "app_running_timeout_in_sec", appRunningTimeouts);
    // Leaving here, or at "grouping" below, keeps the fields already read; there is no rollback.
    const rapidjson::Value* session = Find(*connect, "session");
    if (session == nullptr || !session->IsObject())
        return;
    // Zero counts as no answer, so 0, null or text without leading digits keeps the current
    // timeout.
    if (const rapidjson::Value* resume = Find(*session, "resume_timeout_in_sec"))
        if (const int32_t read = JSONToInt(*resume); read != 0)
            resumeTimeout = read;
    ReadScheduleList(*session, "dispatch_retry_in_sec", dispatchRetries);
    const rapidjson::Value* grouping = Find(*session, "grouping");
    if (grouping == nullptr || !grouping->IsObject())
        return;
    ReadField(*grouping, "max_num_in_queue", maxNumInQueue, JSONToUInt);
    ReadField(*grouping, "max_num_in_group", maxNumInGroup, JSONToUInt);
    ReadField(*grouping, "min_wait_num_in_group", minWaitNumInGroup, JSONToUInt);
    ReadField(*grouping, "max_timeout_in_sec", maxTimeout, JSONToUInt);
    ReadField(*grouping, "archived_session_expiry_time_in_sec", archivedSessionExpiry, JSONToUInt);
    ReadField(*grouping, "max_continuous_request", maxContinuousRequest, JSONToUInt);
    ReadField(*grouping, "max_continuous_request_timeout_in_sec", maxContinuousRequestTimeout, JSONToUInt);
}

// ---- Listener map ------------------------------------------------------------------------------
void ConfigListenerMap::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last owner. Acquire-release
    // ordering makes the other owners' earlier writes visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    ConfigListenerMap* self = this;
    TOLVA_DELETE(self, kMemCloudService);
}

// Duplicates are accepted: a pair registered twice is called twice and needs two unregistrations.
// The limit applies per key, not to the whole map.
bool ConfigListenerMap::RegisterConfigListener(const std::string& key, Listener listener, const void* userData)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<Entry>& entries = m_Listeners[key];
    if (entries.size() >= kMaxCallback)
    {
        ErrorString("Callback registration failed. Increase kMaxCallback.");
        return false;
    }
    entries.push_back(Entry{listener, userData});
    return true;
}

// Removes the first entry that matches both function and userData. The key stays in the map even
// when its list becomes empty, which OfferConfigText allows for.
void ConfigListenerMap::UnregisterConfigListener(const std::string& key, Listener listener, const void* userData)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Listeners.find(key);
    if (found == m_Listeners.end())
        return;
    std::vector<Entry>& entries = found->second;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->listener == listener && it->userData == userData)
        {
            entries.erase(it);
            return;
        }
}

size_t ConfigListenerMap::GetCount(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Listeners.find(key);
    return found != m_Listeners.end() ? found->second.size() : 0;
}

void ConfigListenerMap::OfferConfigText(const std::string& text)
{
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return;
    // The entries are copied under the lock and called after it is released, so a listener can
    // register or unregister without deadlocking on the mutex. An entry removed after the copy is
    // still called, so its userData must stay valid until then. The document dies on return, so
    // listeners must not keep references into it.
    std::vector<std::pair<std::string, std::vector<Entry>>> calls;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const auto& [key, entries] : m_Listeners)
            if (!entries.empty() && document.HasMember(key.c_str()))
                calls.emplace_back(key, entries);
    }
    for (const auto& [key, entries] : calls)
        for (const Entry& entry : entries)
            entry.listener(entry.userData, key, document);
}

// ---- Remote settings ---------------------------------------------------------------------------
bool RemoteSettingsStore::ReadPrefs(const rapidjson::Value& root)
{
    if (!root.IsObject())
        return false;
    const rapidjson::Value* prefs = Find(root, "prefs");
    if (prefs == nullptr || !prefs->IsObject())
        return false;
    // Collected here so that the warnings are logged after the lock is released.
    std::vector<std::string> skipped;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Clearing and refilling under one lock means that readers never see a half-filled store.
        m_Values.clear();
        for (const auto& member : prefs->GetObject())
        {
            std::string key(member.name.GetString(), member.name.GetStringLength());
            const rapidjson::Value& v = member.value;
            Value value;
            // RapidJSON tells the number kinds apart by how they were written: 1 is stored as kInt
            // and 1.0 as kFloat, while 3000000000 matches neither and is skipped.
            if (v.IsInt())
            {
                value.type = kInt;
                value.integer = v.GetInt();
            }
            else if (v.IsDouble())
            {
                value.type = kFloat;
                value.number = v.GetDouble();
            }
            else if (v.IsBool())
            {
                value.type = kBool;
                value.integer = v.GetBool() ? 1 : 0;
            }
            else if (v.IsString())
            {
                value.type = kString;
                value.text.assign(v.GetString(), v.GetStringLength());
            }
            else
            {
                skipped.push_back(std::move(key));
                continue;
            }
            // emplace does not overwrite, so the first of two members with the same key wins.
            m_Values.emplace(std::move(key), std::move(value));
        }
    }
    for (const std::string& key : skipped)
        WarningStringMsg("Remote setting '%s' has no supported type and was skipped", key.c_str());
    return true;
}

// Copies the value out, so the caller holds nothing that a later ReadPrefs could destroy. On
// false, value is unchanged.
bool RemoteSettingsStore::Get(const std::string& key, Value& value) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Values.find(key);
    if (found == m_Values.end())
        return false;
    value = found->second;
    return true;
}

size_t RemoteSettingsStore::Size() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values.size();
}
} // namespace TolvaEngine::Connect
