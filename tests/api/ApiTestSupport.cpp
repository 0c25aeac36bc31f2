#include "ApiTestSupport.h"

#include <filesystem>
#include <string>
#include <unistd.h>

#include "api/modules/ScriptApiModules.h"
#include "cilnat/RuntimeApi.h"
#include "support/RuntimeTestEnvironment.h"

namespace ModuleTests
{
void RegisterModuleTestImage();
}

namespace ApiTests
{
void RegisterTestImage();
void RegisterTestNatives();
void RegisterAssetTestImage();
}
namespace RenderingTests
{
void RegisterRenderingTestImage();
}
namespace WebTests
{
void RegisterWebTestImage();
}
namespace ApiTests
{

namespace
{
void RegisterImages()
{
    api::RegisterScriptApiImages();
    RegisterTestImage();
    RenderingTests::RegisterRenderingTestImage();
    RegisterAssetTestImage();
    ModuleTests::RegisterModuleTestImage();
    WebTests::RegisterWebTestImage();
}

// Registers the API's images the way start-up does (through the hook), writes the metadata
// file for them and starts the runtime once for the whole program.
testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new RuntimeTestEnvironment(&RegisterTestNatives, &RegisterImages, "/tmp/tolva-api-XXXXXX"));
} // namespace
} // namespace ApiTests
