#pragma once
// What the analytics client remembers between runs: the configuration ETag, the hash of the
// last device report, the install flag and the last reported engine and application
// versions. Stored as one compact JSON text, in a file of the service folder or in the
// preferences under "tolva.analytics_values".
#include <cstdint>
#include <string>

#include <rapidjson/fwd.h>

#include "online/cloud/CloudServiceEvent.h"

extern const char* const kPrefAnalyticsValues; // "tolva.analytics_values"

namespace TolvaEngine
{
namespace Connect
{
using CloudWebService::JSONBuffer;
using CloudWebService::JSONWriter;

class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() = default;
    // Hash 0, not installed, no ETag.
    virtual void Clear();
    // Takes each known key the object holds, converted as the engine's JSON reader converts;
    // a field whose key is absent keeps its value.
    virtual void Read(const rapidjson::Value& object);
    virtual void Write(JSONWriter& writer) const;

    // Parses the text and reads it; empty or unparsable text (or text that is not an object)
    // changes nothing and answers false.
    bool ReadText(const std::string& text);
    std::string WriteText() const;

    std::string configETag;
    uint32_t appInfoHash = 0;
    bool appInstalled = false;
    std::string engineVersion;
    std::string appVersion;
};

// Adds two values the client carries through unchanged.
class PersistentValues : public BasePersistentValues
{
public:
    void Clear() override;
    void Read(const rapidjson::Value& object) override;
    void Write(JSONWriter& writer) const override;

    uint64_t customEventTime = 0;
    uint32_t customEventCount = 0;
};
} // namespace Connect
} // namespace TolvaEngine
