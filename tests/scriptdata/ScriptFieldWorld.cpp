#include "ScriptFieldWorld.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "ScriptFieldTestClasses.h"
#include "cilnat/Runtime.h"
#include "core/logging/Log.h"
#include "files/init/RegisterFilesClasses.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/GameManager.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/init/ScriptingServices.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScript.h"

namespace
{
// The test images hold only what the serialization needs: the module tables' reports of the
// classes they miss are not part of what is tested.
int QuietConsole(int, const char*, va_list) { return 0; }

std::string gDataDir;
MonoManager* gManager = nullptr;
std::map<std::string, MonoScript*> gScripts;

void RegisterNativeClasses()
{
    RegisterFilesClasses();
    RegisterScriptingClasses();
}

template<class T>
T* MakeNativeObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

bool StartScriptFieldWorld()
{
    InitializeObjectModel(&RegisterNativeClasses);
    CreateFileSystem();
    cilnat::RegisterCorlib();
    RegisterScriptFieldTestClasses();
    char pattern[] = "/tmp/tolva-scriptdata-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        std::fprintf(stderr, "script field world: no temporary folder\n");
        return false;
    }
    gDataDir = pattern;
    if (!cilnat::WriteMetadataFile((gDataDir + "/global-metadata.dat").c_str()))
    {
        std::fprintf(stderr, "script field world: the metadata file could not be written\n");
        return false;
    }
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(gDataDir.c_str(), gDataDir.c_str(), 1, arguments))
    {
        std::fprintf(stderr, "script field world: the runtime did not start\n");
        return false;
    }
    InstallScriptFieldSerialization();
    gManager = MakeNativeObject<MonoManager>();
    const std::vector<core::string> names = {"TolvaEngine.CoreModule.dll", "Assembly-CSharp.dll"};
    gManager->SetAssemblyNames(names, dynamic_array<int32_t>(names.size(), 0, kMemScriptManager));
    SetGameManagerByIndex(kScriptManagerIndex, gManager);
    const ConsoleOutputHook previous = GetConsoleOutputHook();
    SetConsoleOutputHook(&QuietConsole);
    gManager->AwakeAfterLoad(kDidLoadFromDisk);
    SetConsoleOutputHook(previous);
    return true;
}

void StopScriptFieldWorld()
{
    for (auto& [name, script] : gScripts)
        DestroySingleObject(script);
    gScripts.clear();
    SetGameManagerByIndex(kScriptManagerIndex, nullptr);
    DestroySingleObject(gManager);
    gManager = nullptr;
    RemoveScriptFieldSerialization();
    ShutdownScriptingRuntime();
    std::error_code ignored;
    std::filesystem::remove_all(gDataDir, ignored);
    CleanupObjectModel();
}

ScriptingClassPtr FieldTestClass(const char* name) { return FindScriptingClass("Assembly-CSharp.dll", "", name); }
ScriptingClassPtr EngineTestClass(const char* name) { return FindScriptingClass("TolvaEngine.CoreModule.dll", "TolvaEngine", name); }

MonoScript* ScriptAssetOf(const char* className)
{
    auto found = gScripts.find(className);
    return found != gScripts.end() ? found->second : nullptr;
}

MonoBehaviour* NewScriptComponent(const char* className, bool withScriptAsset)
{
    if (withScriptAsset && ScriptAssetOf(className) == nullptr)
    {
        MonoScript* script = MakeNativeObject<MonoScript>();
        script->Init(core::string(kMemString), className, "", "Assembly-CSharp.dll", false);
        script->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        gManager->AddScript(script->GetInstanceID());
        gScripts[className] = script;
    }
    MonoBehaviour* behaviour = MakeNativeObject<MonoBehaviour>();
    behaviour->CreateInstanceForClass(FieldTestClass(className));
    return behaviour;
}

char* InstanceFieldAddress(MonoBehaviour& behaviour, const char* fieldName)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(behaviour.GetClass(), fieldName);
    return ScriptingObjectBytes(behaviour.GetInstance()) + ScriptingFieldGetOffset(field);
}
