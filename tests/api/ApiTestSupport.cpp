#include "ApiTestSupport.h"

#include <filesystem>
#include <string>
#include <unistd.h>

#include "api/modules/ScriptApiModules.h"
#include "cilnat/RuntimeApi.h"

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
class ApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterTestNatives();
        cilnat::SetBuildImagesHook(&RegisterImages);
        cilnat::RegisterBuildImages();
        char pattern[] = "/tmp/tolva-api-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_DataDir = pattern;
        ASSERT_TRUE(cilnat::WriteMetadataFile((m_DataDir + "/global-metadata.dat").c_str()));
        RuntimeApiSetDataDir(m_DataDir.c_str());
        ASSERT_TRUE(RuntimeApiInit("CILNAT Root Domain"));
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_DataDir, ignored);
    }

private:
    std::string m_DataDir;
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new ApiEnvironment());
} // namespace
} // namespace ApiTests
