#include "datatools/DataToolsScripting.h"

#include <cstdlib>
#include <filesystem>

#include "cilnat/Metadata.h"
#include "cilnat/Runtime.h"
#include "imgui/dispatch/IMGUIModule.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
bool gStarted = false;
}

bool IsDataToolsScriptingStarted() { return gStarted; }

void CollectDataToolsScriptGarbage()
{
    if (gStarted)
        ScriptingGCCollect();
}

bool StartDataToolsScripting(std::string& error)
{
    if (gStarted)
        return true;
    namespace fs = std::filesystem;
    // The runtime checks a metadata file before it starts: this process writes its own into
    // a private folder, removed again once the runtime has read it.
    cilnat::RegisterBuildImages();
    char pattern[] = "/tmp/tolva-databuild-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        error = "cannot make a temporary folder for the script metadata";
        return false;
    }
    const std::string folder = pattern;
    const bool written = cilnat::WriteMetadataFile((folder + "/" + cilnat::kMetadataFileName).c_str());
    const char* const arguments[] = {""};
    const bool started = written && InitializeScriptingRuntime(folder.c_str(), folder.c_str(), 1, arguments);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!started)
    {
        error = "the scripting runtime did not start";
        return false;
    }
    // Script fields of the GUI's style class serialize through the GUI module: it must be
    // there before a script manager fills the field transfer tables.
    CreateIMGUIModule();
    InstallScriptFieldSerialization();
    gStarted = true;
    return true;
}

std::vector<core::string> BuildAssemblyNames()
{
    std::vector<core::string> names;
    const std::vector<cilnat::ImageInfo*>& images = cilnat::AllImages();
    for (const cilnat::ImageInfo* image : images)
        if (image->name == "TolvaEngine.dll")
            names.emplace_back(image->name.c_str());
    for (const cilnat::ImageInfo* image : images)
        if (image->name != "TolvaEngine.dll" && image->name != "mscorlib.dll")
            names.emplace_back(image->name.c_str());
    return names;
}
