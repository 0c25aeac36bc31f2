#pragma once
// Starts the managed runtime once for a benchmark program: the program registers its images
// (registerImages, after the class library's), a metadata file is written for them into a
// scratch folder, and the runtime starts over it. False when it did not start.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"

namespace bench
{
inline bool StartManagedRuntime(void (*registerImages)())
{
    cilnat::RegisterCorlib();
    registerImages();
    char dir[] = "/tmp/tolva_benchXXXXXX";
    if (mkdtemp(dir) == nullptr)
        return false;
    const std::string path = std::string(dir) + "/global-metadata.dat";
    if (!cilnat::WriteMetadataFile(path.c_str()))
        return false;
    RuntimeApiSetDataDir(dir);
    const bool ok = RuntimeApiInit("CILNAT Root Domain");
    std::remove(path.c_str());
    rmdir(dir);
    return ok;
}
} // namespace bench
