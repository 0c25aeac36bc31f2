// Fuzz target: the defaults store reading a store file of arbitrary bytes (an unreadable
// one is kept aside and replaced), then answering every key it lists.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "apple/UserDefaults.h"
#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"

namespace
{
int QuietHook(int, const char*, va_list)
{
    return 0;
}

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/tolva-defaults-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern) != nullptr ? pattern : "/tmp");
    }();
    return folder;
}
} // namespace

// The player's start-up on the main thread, once before any input: with the full allocator
// set every block comes from the system heap, where the address sanitizer sees it, and no
// fallback pool is set up and released around each input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string store = Folder() + "/store.plist";
    FILE* file = fopen(store.c_str(), "wb");
    if (file == nullptr)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    SetConsoleOutputHook(&QuietHook);
    {
        UserDefaults defaults(store, "");
        for (const auto& entry : defaults.GetDictionaryRepresentation())
            defaults.GetObject(entry.first);
    }
    SetConsoleOutputHook(nullptr);
    unlink(store.c_str());
    unlink((store + ".corrupt").c_str());
    return 0;
}
