#include "BridgeWorld.h"
#include "support/LeftoverScriptObjects.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <filesystem>
#include <unistd.h>

#include "api/modules/ScriptApiModules.h"
#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "core/logging/Log.h"
#include "files/init/RegisterFilesClasses.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/GameManager.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/init/ScriptingServices.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace BridgeTests
{
namespace
{
// The module tables report the classes the test images miss; that is not what is tested.
int QuietConsole(int, const char*, va_list) { return 0; }

void RegisterImages()
{
    api::RegisterScriptApiImages();
    cilnat::ImageBuilder engine("TolvaEngine.dll");
    // The hook runs at every runtime start; the script image is registered once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    cilnat::ImageBuilder scripts("Assembly-CSharp.dll");
    scripts.Class<EventHolder>("", "EventHolder", cilnat::kTypeAttrPublic | cilnat::kTypeAttrSerializable);
}

void RegisterNatives()
{
    RegisterFilesClasses();
    RegisterScriptingClasses();
}

std::string gDataDir;
MonoManager* gManager = nullptr;

class EventDataEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel(&RegisterNatives);
        CreateFileSystem();
        cilnat::SetBuildImagesHook(&RegisterImages);
        cilnat::RegisterBuildImages();
        char pattern[] = "/tmp/tolva-api-eventdata-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        gDataDir = pattern;
        ASSERT_TRUE(cilnat::WriteMetadataFile((gDataDir + "/global-metadata.dat").c_str()));
        const char* arguments[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(gDataDir.c_str(), gDataDir.c_str(), 1, arguments));
        InstallScriptFieldSerialization();
        gManager = static_cast<MonoManager*>(
            Object::Produce(TypeOf<MonoManager>(), TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        const std::vector<core::string> names = {"TolvaEngine.dll", "TolvaEngine.CoreModule.dll", "Assembly-CSharp.dll"};
        gManager->SetAssemblyNames(names, dynamic_array<int32_t>(names.size(), 0, kMemScriptManager));
        SetGameManagerByIndex(kScriptManagerIndex, gManager);
        const ConsoleOutputHook previous = GetConsoleOutputHook();
        SetConsoleOutputHook(&QuietConsole);
        gManager->AwakeAfterLoad(kDidLoadFromDisk);
        SetConsoleOutputHook(previous);
        SetIsGameWorldRunning(true);
    }
    void TearDown() override
    {
        DestroyLeftoverScriptObjects();
        SetIsGameWorldRunning(false);
        SetGameManagerByIndex(kScriptManagerIndex, nullptr);
        DestroySingleObject(gManager);
        gManager = nullptr;
        RemoveScriptFieldSerialization();
        ShutdownScriptingRuntime();
        std::error_code ignored;
        std::filesystem::remove_all(gDataDir, ignored);
        CleanupObjectModel();
    }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new EventDataEnvironment());

} // namespace
} // namespace BridgeTests
