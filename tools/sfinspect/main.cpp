// tolva-sfinspect: prints a serialized file as the engine reads it (see
// datatools/FileInspector.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "datatools/DataToolsEngine.h"
#include "datatools/FileInspector.h"

// Exits with 0 on success, 1 when the inspection fails and 2 for a bad command line.
int main(int argc, char** argv)
{
    bool json = false;
    const char* path = nullptr;
    bool bad = false;
    for (int i = 1; i < argc; ++i)
    {
        // The flag may stand before or after the path; a second path or any other argument
        // starting with a dash, even "-" alone, leads to the usage text.
        if (strcmp(argv[i], "--json") == 0)
            json = true;
        else if (path == nullptr && argv[i][0] != '-')
            path = argv[i];
        else
            bad = true;
    }
    if (path == nullptr || bad)
    {
        fprintf(stderr, "usage: %s [--json] <serialized file>\n", argv[0]);
        return 2;
    }
    std::string output;
    std::string error;
    const bool ok = InspectSerializedFile(path, json, output, error);
    StopDataToolsEngine();
    // Written before ok is checked, so text gathered ahead of a failure still precedes the error.
    fwrite(output.data(), 1, output.size(), stdout);
    fflush(stdout);
    if (!ok)
    {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
