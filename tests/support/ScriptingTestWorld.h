#pragma once
// What the test programs that run scripts over the real bridge share: starting the object
// model, the file system and the scripting runtime over a temporary metadata folder, a
// MonoManager over the given assemblies, and clearing the script objects the engine made on
// its own before the world is torn down.
#include <cstdlib>
#include <string>
#include <vector>

#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/Object.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/GameManager.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScript.h"

// Starts the object model with the program's natives, the file system and the runtime over
// the program's images; the metadata goes into a new folder made from folderPattern (a
// mkdtemp pattern), whose path lands in dataDir. False when any step fails.
inline bool StartScriptingTestRuntime(void (*registerNatives)(), void (*registerImages)(), const char* folderPattern,
                                      std::string& dataDir)
{
    InitializeObjectModel(registerNatives);
    CreateFileSystem();
    cilnat::SetBuildImagesHook(registerImages);
    cilnat::RegisterBuildImages();
    std::string pattern = folderPattern;
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    dataDir = pattern;
    if (!cilnat::WriteMetadataFile((dataDir + "/global-metadata.dat").c_str()))
        return false;
    const char* arguments[] = {""};
    return InitializeScriptingRuntime(dataDir.c_str(), dataDir.c_str(), 1, arguments);
}

// A MonoManager over the assemblies, installed as the script manager (not yet awake).
inline MonoManager* NewTestMonoManager(const std::vector<core::string>& assemblies)
{
    MonoManager* manager = static_cast<MonoManager*>(
        Object::Produce(TypeOf<MonoManager>(), TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->SetAssemblyNames(assemblies, dynamic_array<int32_t>(assemblies.size(), 0, kMemScriptManager));
    SetGameManagerByIndex(kScriptManagerIndex, manager);
    return manager;
}

// Script objects the engine makes on its own while a test runs and keeps for the rest of the
// process: the script records made the first time a class is added as a component, and script
// assets (behaviours without a game object). A test program destroys them before it tears the
// object model down, so leak checks see only real leaks.
inline void DestroyLeftoverScriptObjects()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), objects, false);
    for (Object* object : objects)
        if (static_cast<MonoBehaviour*>(object)->GetGameObjectPtr() == nullptr)
            DestroySingleObject(object);
    objects.clear();
    Object::FindObjectsOfType(TypeOf<MonoScript>(), objects, false);
    for (Object* object : objects)
        DestroySingleObject(object);
}
