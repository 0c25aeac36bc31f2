#pragma once
// Starts the managed runtime once for a benchmark program: the program registers its images
// (registerImages, after the class library's), a metadata file is written for them into a
// scratch folder, and the runtime starts over it. False when it did not start.
#include "TemporaryMetadata.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"

namespace bench
{
inline bool StartManagedRuntime(void (*registerImages)())
{
    cilnat::RegisterCorlib();
    registerImages();
    return WithTemporaryMetadata([](const char* dir) {
        RuntimeApiSetDataDir(dir);
        return RuntimeApiInit("CILNAT Root Domain");
    });
}
} // namespace bench
