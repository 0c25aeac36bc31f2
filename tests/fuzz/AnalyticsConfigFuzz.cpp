// Fuzz target: the analytics client's outside text over arbitrary bytes: the configuration
// document (the "connect" record, the remote settings of "prefs", every listener of the
// offered text), the persistent values read (and written back, which must read again to the
// same values) and the scan of earlier analytics data for its user id.
#include <cstddef>
#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "online/analytics/ConnectConfig.h"
#include "online/analytics/PersistentValues.h"
#include "online/analytics/TolvaConnectService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    static const bool quiet = [] {
        SetConsoleOutputHook([](int, const char*, va_list) { return 0; });
        return true;
    }();
    (void)quiet;

    using namespace TolvaEngine::Connect;
    ConnectConfig config;
    RemoteSettingsStore store;
    ConfigListenerMap* listeners = TOLVA_NEW(ConfigListenerMap, kMemCloudService)();
    struct Targets
    {
        ConnectConfig* config;
        RemoteSettingsStore* store;
    } targets{&config, &store};
    listeners->RegisterConfigListener("connect", [](const void* t, const std::string&, const rapidjson::Value& root) {
        static_cast<const Targets*>(t)->config->Read(root);
    }, &targets);
    listeners->RegisterConfigListener("prefs", [](const void* t, const std::string&, const rapidjson::Value& root) {
        static_cast<const Targets*>(t)->store->ReadPrefs(root);
    }, &targets);
    listeners->OfferConfigText(input);
    listeners->Release();
    // The record's lists keep at most 20 entries and never become empty.
    if (config.appRunningTimeouts.empty() || config.appRunningTimeouts.size() > ConnectConfig::kMaxListEntries ||
        config.dispatchRetries.empty() || config.dispatchRetries.size() > ConnectConfig::kMaxListEntries || config.resumeTimeout == 0)
        __builtin_trap();
    for (int32_t value : config.appRunningTimeouts)
        if (value == 0)
            __builtin_trap();

    TolvaEngine::Connect::PersistentValues values;
    values.ReadText(input);
    const std::string written = values.WriteText();
    TolvaEngine::Connect::PersistentValues again;
    if (!again.ReadText(written) || again.WriteText() != written)
        __builtin_trap();

    const std::string id = TolvaConnectService::ScanEarlierUserId(input);
    if (id.find('"') != std::string::npos || id.size() > input.size())
        __builtin_trap();
    return 0;
}
