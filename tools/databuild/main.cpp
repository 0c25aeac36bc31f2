// tolva-databuild: writes a Data folder from a JSON description (see datatools/DataBuilder.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "datatools/DataBuilder.h"
#include "datatools/DataToolsEngine.h"
#include "scripts/BuildScriptImages.h"

int main(int argc, char** argv)
{
    std::string metadataTool;
    std::string arguments[2];
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--metadata-tool") == 0 && i + 1 < argc)
            metadataTool = argv[++i];
        else if (argv[i][0] != '-' && count < 2)
            arguments[count++] = argv[i];
        else
            count = 3;
    }
    if (count != 2)
    {
        fprintf(stderr, "usage: %s [--metadata-tool <program>] <description.json> <Data folder>\n", argv[0]);
        return 2;
    }
    // Script components are described against the same script classes the player registers.
    sample::InstallBuildScriptImages();
    std::string error;
    const bool built = BuildDataFolder(arguments[0], arguments[1], metadataTool, error);
    StopDataToolsEngine();
    if (!built)
    {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
