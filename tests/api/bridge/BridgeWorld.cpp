/*
 * Builds the scripting world once for the whole test program and takes it down after the last
 * test. Two callbacks passed to the runtime start register the script images and the native
 * classes; a MonoManager is then woken over the three images. The data directory and the manager
 * are kept in file-level variables, because setup creates them and teardown has to release them.
 */
#include "BridgeWorld.h"
#include "support/ScriptingTestWorld.h"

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
    cilnat::ImageBuilder scripts("TestScripts.dll");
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
        ASSERT_TRUE(StartScriptingTestRuntime(&RegisterNatives, &RegisterImages, "/tmp/tolva-api-eventdata-XXXXXX", gDataDir));
        InstallScriptFieldSerialization();
        gManager = NewTestMonoManager({"TolvaEngine.dll", "TolvaEngine.CoreModule.dll", "TestScripts.dll"});
        // The quiet hook is in place just for the wake-up, and the earlier one is put back right
        // after, so the tests' own log output is not swallowed.
        const ConsoleOutputHook previous = GetConsoleOutputHook();
        SetConsoleOutputHook(&QuietConsole);
        gManager->AwakeAfterLoad(kDidLoadFromDisk);
        SetConsoleOutputHook(previous);
        SetIsGameWorldRunning(true);
    }
    void TearDown() override
    {
        // Teardown runs roughly backwards: script objects go while the runtime is still up, and
        // the manager's slot is emptied before the manager is destroyed, so it never points at a
        // dead object.
        DestroyLeftoverScriptObjects();
        SetIsGameWorldRunning(false);
        SetGameManagerByIndex(kScriptManagerIndex, nullptr);
        DestroySingleObject(gManager);
        gManager = nullptr;
        RemoveScriptFieldSerialization();
        ShutdownScriptingRuntime();
        // With an error code, a failed removal is ignored and does not throw out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(gDataDir, ignored);
        CleanupObjectModel();
    }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new EventDataEnvironment());

} // namespace
} // namespace BridgeTests
