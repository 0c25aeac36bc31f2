#pragma once
// The managed runtime starts only over a data folder holding its metadata file: benchmarks
// write one into a temporary folder for the start.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "cilnat/Runtime.h"

namespace bench
{
// Writes the metadata file into a new temporary folder, runs start(folder) and removes the
// folder again; false when any step fails.
template<class Start>
bool WithTemporaryMetadata(Start start)
{
    char dir[] = "/tmp/tolva_benchXXXXXX";
    if (mkdtemp(dir) == nullptr)
        return false;
    const std::string path = std::string(dir) + "/global-metadata.dat";
    const bool ok = cilnat::WriteMetadataFile(path.c_str()) && start(static_cast<const char*>(dir));
    std::remove(path.c_str());
    rmdir(dir);
    return ok;
}
} // namespace bench
