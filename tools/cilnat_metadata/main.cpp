// Writes the script metadata file "global-metadata.dat" for the managed classes of this
// build into the given data folder, so the runtime accepts that folder at start-up.
#include <cstdio>
#include <string>

#include "scripts/BuildScriptImages.h"
#include "cilnat/Runtime.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    sample::InstallBuildScriptImages();
    cilnat::RegisterBuildImages();
    std::string path = argv[1];
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += cilnat::kMetadataFileName;
    if (!cilnat::WriteMetadataFile(path.c_str()))
        return 1;
    std::printf("%s: %u classes\n", path.c_str(), cilnat::RegisteredClassCount());
    return 0;
}
