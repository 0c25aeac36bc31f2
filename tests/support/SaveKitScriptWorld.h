#pragma once
// A scripting world for the save kit's programs outside the test executables (the scene record
// fuzz target, the scene saver benchmark): the engine's classes, the script API's images and
// the kit's, a script manager whose assemblies include "SaveKit.dll" (a script class can be
// added as a component only when its assembly is listed there), the tag manager, and the
// type registry by its static start.
#include <string>

#include "api/modules/ScriptApiModules.h"
#include "api/objects/GameObject.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "savekit/SaveKitImage.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/ScriptComponents.h"
#include "support/EngineClasses.h"
#include "support/ScriptingTestWorld.h"

namespace savekitworld
{
inline void RegisterImages()
{
    api::RegisterScriptApiImages();
    savekit::RegisterSaveKitImage();
    cilnat::ImageBuilder engine("TolvaEngine.dll");
}

// False when the runtime did not start; dataDir holds the metadata folder.
inline bool Start(const char* folderPattern, std::string& dataDir)
{
    if (!StartScriptingTestRuntime(&RegisterEngineClassesForTests, &RegisterImages, folderPattern, dataDir))
        return false;
    MonoManager* manager = NewTestMonoManager({"TolvaEngine.dll", "TolvaEngine.CoreModule.dll", "TolvaEngine.SharedInternalsModule.dll",
                                               savekit::kSaveKitImageName});
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    TagManager* tags = static_cast<TagManager*>(::Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    tags->Reset();
    SetGameManagerByIndex(kTagManagerIndex, tags);
    savekit::SaveKitInit::Init();
    return true;
}

inline cilnat::Ref<TolvaEngine::GameObject> NewObject(const char* name)
{
    ::GameObject* go = CreateGameObjectWithComponents(name, true, {"Transform"});
    return cilnat::Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(go)));
}

template<class C>
cilnat::Ref<C> AddScript(cilnat::Ref<TolvaEngine::GameObject> go)
{
    auto* native = static_cast<::GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(go.Get())));
    ScriptingObjectPtr added = AddComponentWithType(*native, reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<C>().Object()));
    return cilnat::Ref<C>::FromObject(reinterpret_cast<System::Object*>(added));
}
} // namespace savekitworld
