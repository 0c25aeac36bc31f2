#include "datatools/DataToolsEngine.h"

#include <cstdio>

#include "animation/init/RegisterAnimationClasses.h"
#include "audio/init/RegisterAudioClasses.h"
#include "camera/init/RegisterCameraClasses.h"
#include "core/logging/Log.h"
#include "core/threads/ThreadId.h"
#include "files/async/AsyncReadManager.h"
#include "files/init/RegisterFilesClasses.h"
#include "files/persistent/PersistentManager.h"
#include "files/vfs/FileSystem.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "objects/base/ObjectModel.h"
#include "online/init/RegisterOnlineClasses.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics/setup/PhysicsModule.h"
#include "files/modules/ModuleCallbacks.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"
#include "player/init/RegisterPlayerClasses.h"
#include "scripting/bindings/StaticModuleList.h"
#include "scripting/init/ScriptingServices.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "text/init/RegisterTextClasses.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "shaders/shader/Shader.h"

void StartDataToolsEngine()
{
    SetConsoleOutputFile(stderr);
    // The tools load and release engine objects on the thread that started them; the engine's
    // main-thread checks (sound handles, for one) compare against this record.
    SetMainThreadID();
    if (!IsObjectModelInitialized())
    {
        InitializeObjectModel([] {
            RegisterFilesClasses();
            RegisterPlayerClasses();
            RegisterScriptingClasses();
            RegisterShadersClasses();
            RegisterGraphicsClasses();
            RegisterCameraClasses();
            RegisterLightingClasses();
            RegisterAudioClasses();
            RegisterPhysics2DClasses();
            RegisterPhysicsClasses();
            RegisterAnimationClasses();
            RegisterOnlineClasses();
            RegisterTextClasses();
        });
        // The named modules give their classes the module name that picks the assembly of their
        // managed class (a font's is in the text rendering module's), so script fields that
        // refer to such objects keep them. Their callbacks stay unused: nothing here runs them.
        ModuleCallbacks unused;
        for (const StaticModuleEntry& entry : GetStaticModuleList())
            if (entry.name != nullptr)
                entry.registerModule(unused);
        // Collision streams are cooked through the 3D physics module's interface, which the
        // Physics module's initialise callback installs in the player.
        InstallPhysicsModuleInterfaces();
    }
    // Materials key their saved properties by name ID in memory: without the table of names a
    // material read from a file keeps its properties under the one unnamed ID, and one written
    // keys every property with the unnamed text. The player makes the table at start as well.
    InitializePropertyNameRegistry();
    // The tools read and write shaders as they are; nothing here renders.
    Shader::SetBuildRuntimeForms(false);
    SetKeepShaderProgramBlocks(true);
    if (GetFileSystem() == nullptr)
        CreateFileSystem();
    if (GetAsyncReadManager() == nullptr)
        CreateAsyncReadManager();
    if (GetPersistentManagerPtr() == nullptr)
        CreatePersistentManager();
}

void StopDataToolsEngine()
{
    if (AsyncReadManager* reads = GetAsyncReadManager())
    {
        reads->CloseAllCachedFiles();
        ReleaseAsyncReadManager();
    }
}
