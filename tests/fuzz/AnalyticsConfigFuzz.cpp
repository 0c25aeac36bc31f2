// Fuzz target: the analytics client's stored text over arbitrary bytes: the persistent values
// read (and written back, which must read again to the same values) and the scan of earlier
// analytics data for its user id.
#include <cstddef>
#include <cstdint>
#include <string>

#include "online/analytics/PersistentValues.h"
#include "online/analytics/TolvaConnectService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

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
