#pragma once
// The player's calls into managed code, made by the scripting bridge: the loop's three
// methods of the core module's class table and the static methods that scripts ask to run
// when the game starts. Installed with the scripting services.
#include "player/services/PlayerManagedCalls.h"
#include "player/services/PlayerScripting.h"
#include "scripting/runtime/ScriptingTypes.h"

class ScriptingPlayerManagedCalls : public PlayerManagedCalls
{
public:
    void ExecuteSynchronizationContextTasks() override;
    void DoSendMouseEvents(int32_t skipRTCameras) override;
    void InvokeOnBeforeRender() override;
    void SceneLoaded(int32_t sceneHandle, int32_t mode) override;
    void SceneUnloaded(int32_t sceneHandle) override;
    void ActiveSceneChanged(int32_t previousHandle, int32_t newHandle) override;
    void LowMemory() override;
    // Only a static method without parameters is called: anything else would run without
    // its object or its arguments, so it counts as missing.
    bool CallStaticMethod(const char* assembly, const char* namespaze, const char* className, const char* methodName) override;
};

// What start-up, shutdown and scene loads ask of scripting: the script components'
// unload notices in execution order, the managed heap's collection and the runtime's
// shutdown.
class ScriptingPlayerScripting : public PlayerScripting
{
public:
    // Every script component that is not in the update managers.
    void CollectScriptsToUnload(std::vector<Object*>& out) override;
    bool CompareExecutionOrder(Object* a, Object* b) override;
    void WillUnloadScriptableObject(Object* script) override;
    void CollectGarbage() override;
    void ShutdownRuntime() override;
};

// Installs / removes both the managed calls and the scripting answers above.
void InstallScriptingPlayerManagedCalls();
void RemoveScriptingPlayerManagedCalls();

// Redirects of web requests resolved through the managed "RedirectTo" (installed with the calls above).
void InstallWebRequestRedirectResolver();
void RemoveWebRequestRedirectResolver();
// The managed calls of the request manager's pump of script-fed download handlers.
void InstallScriptDownloadHandlerCalls();
void RemoveScriptDownloadHandlerCalls();
