// Scenes by handle, scene loads and the asynchronous operations that follow them.
#include "files/preload/AsyncOperation.h"
#include "files/scenes/LoadSceneOperation.h"
#include "files/scenes/RuntimeScene.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "scripting/bindings/AsyncOperationWrapper.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
// ---- Scenes -----------------------------------------------------------------------------------
ScriptingObjectPtr GetNameInternal(int32_t handle)
{
    // The handle is looked up afresh on each call, so no scene pointer is held between calls. A
    // handle the manager does not find gives a null string, not an exception.
    RuntimeScene* scene = GetRuntimeSceneManager().GetSceneByHandle(handle);
    return scene != nullptr ? ScriptingStringNew(scene->GetName().c_str()) : nullptr;
}

// The Scene value is the 32-bit handle alone.
void GetActiveScene(int32_t* scene)
{
    // With no active scene the caller gets handle 0, so the output is written on both paths.
    RuntimeScene* active = GetRuntimeSceneManager().GetActiveScene();
    *scene = active != nullptr ? active->GetHandle() : 0;
}

ScriptingObjectPtr LoadSceneAsyncNameIndexInternal(ScriptingObjectPtr sceneName, int32_t buildIndex, bool additive,
                                                   bool mustCompleteNextFrame)
{
    // The converted name stays in a local because the call below takes a pointer into it.
    const core::string name = ScriptingStringToUtf8(sceneName);
    // Name and build index are both passed on; the choice between them is left to the manager.
    AsyncOperation* operation = GetRuntimeSceneManager().LoadSceneAsync(name.c_str(), buildIndex, additive, mustCompleteNextFrame);
    // Scripts get a managed wrapper, through which they can follow the load with the calls below.
    return WrapAsyncOperationForScripts(operation);
}

// ---- AsyncOperation ---------------------------------------------------------------------------
AsyncOperation& Operation(ScriptingObjectPtr self) { return GetNativeRecordOrThrow<AsyncOperation>(self); }
// These accessors go through Operation, which throws when the wrapper has no native record.
// InternalDestroy skips that lookup and hands the wrapper itself to the release.
bool GetIsDone(ScriptingObjectPtr self) { return Operation(self).IsDone(); }
float GetProgress(ScriptingObjectPtr self) { return Operation(self).GetProgress(); }
bool GetAllowSceneActivation(ScriptingObjectPtr self) { return Operation(self).GetAllowSceneActivation(); }
void SetAllowSceneActivation(ScriptingObjectPtr self, bool allow) { Operation(self).SetAllowSceneActivation(allow); }

// From the finalizer.
void InternalDestroy(ScriptingObjectPtr self) { ReleaseAsyncOperationWrapper(self); }
} // namespace

// Ties the script names of three managed types to the functions above. A renamed or re-typed
// function has to keep agreeing with its managed declaration, as the string is the link between
// them.
void RegisterSceneBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.AsyncOperation::get_allowSceneActivation", &GetAllowSceneActivation);
    registrar.Add("TolvaEngine.AsyncOperation::get_isDone", &GetIsDone);
    registrar.Add("TolvaEngine.AsyncOperation::get_progress", &GetProgress);
    registrar.Add("TolvaEngine.AsyncOperation::InternalDestroy", &InternalDestroy);
    registrar.Add("TolvaEngine.AsyncOperation::set_allowSceneActivation", &SetAllowSceneActivation);
    registrar.Add("TolvaEngine.SceneManagement.Scene::GetNameInternal", &GetNameInternal);
    registrar.Add("TolvaEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene", &GetActiveScene);
    registrar.Add("TolvaEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal", &LoadSceneAsyncNameIndexInternal);
}
