#pragma once
// The managed runtime of a fuzz target without the engine, started once: the engine's console
// output silenced, the target's natives registered, its images built through the start-up
// hook and their metadata written into a temporary folder that is removed again.
#include <cstdarg>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "core/logging/Log.h"

namespace fuzz
{
inline int SilentConsole(int, const char*, va_list) { return 0; }

inline bool StartManagedRuntime(void (*registerImages)())
{
    SetConsoleOutputHook(SilentConsole);
    cilnat::SetBuildImagesHook(registerImages);
    cilnat::RegisterBuildImages();
    char pattern[] = "/tmp/tolva-fuzz-runtime-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return false;
    const std::string dir = pattern;
    bool started = cilnat::WriteMetadataFile((dir + "/global-metadata.dat").c_str());
    if (started)
    {
        RuntimeApiSetDataDir(dir.c_str());
        started = RuntimeApiInit("CILNAT Root Domain");
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return started;
}
} // namespace fuzz
