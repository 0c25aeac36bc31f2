#pragma once
// The analytics configuration: a JSON document the client downloads and keeps as the file
// "config" of its service folder. Its top-level members go to listeners registered per
// member name: "connect" fills the ConnectConfig record (switch, endpoints, protocol version,
// reporting schedule, dispatch and grouping limits), "prefs" fills the remote-settings store
// and tells scripts that remote settings changed.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <rapidjson/fwd.h>

namespace TolvaEngine::Connect
{
// The endpoints are settings; this build names no outside host, so all three are empty
// unless a program sets them (or the test settings override them).
struct ConnectEndpoints
{
    std::string configUrl;
    std::string eventsUrl;
    std::string newEventsUrl;
};
void SetConnectEndpoints(const ConnectEndpoints& endpoints);
ConnectEndpoints GetConnectEndpoints();

struct ConnectConfig
{
    static constexpr size_t kMaxListEntries = 20;

    ConnectConfig();

    bool enabled = true;
    std::string eventsEndPoint;
    std::string eventsNewEndPoint;
    std::string configEndPoint;
    int32_t protocolVersion = -1;
    std::vector<int32_t> appRunningTimeouts{60, 120, 120, 300, 600, 900};
    int32_t resumeTimeout = 1800;
    std::vector<int32_t> dispatchRetries{1, 2, 30, 60, 120, 300};
    uint32_t maxNumInQueue = 300;
    uint32_t maxNumInGroup = 30;
    uint32_t minWaitNumInGroup = 1;
    uint32_t maxTimeout = 300;
    uint32_t archivedSessionExpiry = 2592000;
    uint32_t maxContinuousRequest = 20;
    uint32_t maxContinuousRequestTimeout = 60;

    // The "connect" member of a configuration root; members absent or of the wrong kind
    // leave their fields as they were.
    void Read(const rapidjson::Value& root);
};

// Value conversions as the engine's JSON reader makes them.
bool JSONToBool(const rapidjson::Value& value);
std::string JSONToString(const rapidjson::Value& value);
int32_t JSONToInt(const rapidjson::Value& value);
uint32_t JSONToUInt(const rapidjson::Value& value);
uint64_t JSONToUInt64(const rapidjson::Value& value);
// Null gives an empty list; a value that is not an array logs "Unexpected node type." and
// answers false (the list is left alone).
bool JSONToIntList(const rapidjson::Value& value, std::vector<int32_t>& list);

// Top-level member listeners of configuration texts.
class ConfigListenerMap
{
public:
    typedef void (*Listener)(const void* userData, const std::string& key, const rapidjson::Value& root);
    static constexpr size_t kMaxCallback = 65;

    ConfigListenerMap() = default;
    ConfigListenerMap(const ConfigListenerMap&) = delete;
    ConfigListenerMap& operator=(const ConfigListenerMap&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release frees the map.
    void Release();

    bool RegisterConfigListener(const std::string& key, Listener listener, const void* userData);
    void UnregisterConfigListener(const std::string& key, Listener listener, const void* userData);
    size_t GetCount(const std::string& key) const;
    // Parses the text; for every key (in key order) whose member the root object holds,
    // calls its listeners in registration order. Text that does not parse calls nobody.
    void OfferConfigText(const std::string& text);

    // Through Release only.
    ~ConfigListenerMap() = default;

private:
    struct Entry
    {
        Listener listener;
        const void* userData;
    };

    mutable std::mutex m_Mutex;
    std::map<std::string, std::vector<Entry>> m_Listeners;
    std::atomic<int32_t> m_RefCount{1};
};

// Remote settings of the "prefs" member: typed values by key.
class RemoteSettingsStore
{
public:
    enum ValueType : int32_t
    {
        kInt = 0,
        kFloat = 1,
        kBool = 2,
        kString = 3,
    };
    struct Value
    {
        int32_t type = kInt;
        int64_t integer = 0; // the int32, or the bool as 0/1
        double number = 0.0;
        std::string text;
    };

    // Empties the store and refills it from "prefs" when that is an object (true); anything
    // else changes nothing (false). Members without a settled type (integers beyond int32,
    // arrays, objects, null) are skipped with one warning naming the key.
    bool ReadPrefs(const rapidjson::Value& root);
    bool Get(const std::string& key, Value& value) const;
    size_t Size() const;

    bool listenerRegistered = false;

private:
    mutable std::mutex m_Mutex;
    std::map<std::string, Value> m_Values;
};
} // namespace TolvaEngine::Connect
