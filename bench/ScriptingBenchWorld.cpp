/*
 * Builds the world in one fixed sequence: native object model and file system, then the managed
 * images, then the runtime, and last the MonoManager. Each stage uses what the earlier ones
 * registered. The caller's own classes come in through a callback that runs between the engine
 * images and the runtime start. StartScriptingWorld does not remember an earlier call, so the
 * caller has to see that it runs once.
 */
#include "ScriptingBenchWorld.h"

#include <vector>

#include "cilnat/Registration.h"
#include "files/init/RegisterFilesClasses.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/GameManager.h"
#include "scripting/init/ScriptingServices.h"
#include "scripting/manager/MonoManager.h"

namespace
{
// The main engine assembly's image, through which the engine finds its module classes.
class EngineMarker : public System::Object
{
    CIL_CLASS(EngineMarker, System::Object)
public:
    EngineMarker() {}
};

// Handed to InitializeObjectModel as a callback.
void RegisterClasses()
{
    RegisterFilesClasses();
    RegisterScriptingClasses();
}
} // namespace

namespace bench
{
bool StartScriptingWorld(void (*registerScripts)())
{
    InitializeObjectModel(&RegisterClasses);
    CreateFileSystem();
    cilnat::RegisterCorlib();
    {
        cilnat::ImageBuilder image("TolvaEngine.dll");
        image.Class<EngineMarker>("TolvaEngine", "EngineMarker");
    }
    {
        cilnat::ImageBuilder image("TolvaEngine.CoreModule.dll");
        image.Class<TolvaEngine::Object>("TolvaEngine", "Object");
        image.Class<TolvaEngine::Component>("TolvaEngine", "Component");
        image.Class<TolvaEngine::Behaviour>("TolvaEngine", "Behaviour");
        image.Class<TolvaEngine::MonoBehaviour>("TolvaEngine", "MonoBehaviour");
        image.Class<TolvaEngine::Transform>("TolvaEngine", "Transform");
    }
    // Has to run before the runtime starts, and must register an image called "BenchScripts.dll",
    // which the name list below expects.
    registerScripts();
    // The lambda's result comes back through WithTemporaryMetadata, and the same directory serves
    // for both path arguments.
    const bool started = WithTemporaryMetadata([](const char* dir) {
        const char* arguments[] = {""};
        return InitializeScriptingRuntime(dir, dir, 1, arguments);
    });
    if (!started)
        return false;
    MonoManager* manager = static_cast<MonoManager*>(
        Object::Produce(TypeOf<MonoManager>(), TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    const std::vector<core::string> names = {core::string("TolvaEngine.dll"), core::string("TolvaEngine.CoreModule.dll"),
                                             core::string("BenchScripts.dll")};
    // The second array needs one entry per assembly name, so it takes its size from names.
    manager->SetAssemblyNames(names, dynamic_array<int32_t>(names.size(), 0, kMemScriptManager));
    // The manager is put in its slot before it awakes, so code that looks it up by index during
    // AwakeAfterLoad finds it.
    SetGameManagerByIndex(kScriptManagerIndex, manager);
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    return true;
}
} // namespace bench
