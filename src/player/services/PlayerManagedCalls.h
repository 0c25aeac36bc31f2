#pragma once
// The managed methods the player loop invokes: the synchronization context's tasks in the
// fixed block, the mouse events of scripts and the before-render hook of the application;
// and the static methods that scripts ask to run when the game starts.
// The scripting library installs an implementation that finds them through the core
// module's class table and calls them with managed exceptions caught. The loop calls them
// only while a MonoManager is loaded, so nothing is looked up before scripts exist.
#include <cstdint>

class PlayerManagedCalls
{
public:
    virtual ~PlayerManagedCalls() = default;
    // "ExecuteTasks" of "TolvaEngine.TolvaSynchronizationContext".
    virtual void ExecuteSynchronizationContextTasks() = 0;
    // "DoSendMouseEvents" of "TolvaEngine.SendMouseEvents" with the integer argument.
    virtual void DoSendMouseEvents(int32_t skipRTCameras) = 0;
    // "InvokeOnBeforeRender" of "TolvaEngine.Application".
    virtual void InvokeOnBeforeRender() = 0;
    // "Internal_SceneLoaded" of "TolvaEngine.SceneManagement.SceneManager" with the scene of
    // the handle and the load mode: tells the scripts' scene-loaded subscribers.
    virtual void SceneLoaded(int32_t sceneHandle, int32_t mode) = 0;
    // "Internal_SceneUnloaded" with the scene of the handle, and "Internal_ActiveSceneChanged"
    // with the previous active scene (handle 0 for none) and the new one.
    virtual void SceneUnloaded(int32_t sceneHandle) = 0;
    virtual void ActiveSceneChanged(int32_t previousHandle, int32_t newHandle) = 0;
    // "CallLowMemory" of "TolvaEngine.Application": the scripts' low-memory subscribers.
    virtual void LowMemory() = 0;
    // The class (assembly, namespace, name), then a static method of that name without
    // parameters in it or its bases, called without arguments; an exception it raises is
    // logged with its managed stack trace. False, silently, when either is missing (an
    // instance method or one with parameters counts as missing).
    virtual bool CallStaticMethod(const char* assembly, const char* namespaze, const char* className,
                                  const char* methodName) = 0;
};

class NullPlayerManagedCalls : public PlayerManagedCalls
{
public:
    void ExecuteSynchronizationContextTasks() override {}
    void DoSendMouseEvents(int32_t) override {}
    void InvokeOnBeforeRender() override {}
    void SceneLoaded(int32_t, int32_t) override {}
    void SceneUnloaded(int32_t) override {}
    void ActiveSceneChanged(int32_t, int32_t) override {}
    void LowMemory() override {}
    bool CallStaticMethod(const char*, const char*, const char*, const char*) override { return false; }
};

PlayerManagedCalls& GetPlayerManagedCalls();
// Null restores the Null calls.
void SetPlayerManagedCalls(PlayerManagedCalls* calls);
