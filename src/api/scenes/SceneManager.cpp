/*
 * Starts scene loads, reads the active scene and passes the engine's scene notifications on to
 * subscribers. The four public load methods differ only in the two flags they give one shared
 * binding: additive or not, and whether the load must complete by the next frame.
 */
#include "api/scenes/SceneManager.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine::SceneManagement
{
using cilnat::Ref;

Scene SceneManager::GetActiveScene()
{
    static constinit api::InternalCall<void(Scene*)> getActive(
        "TolvaEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene(TolvaEngine.SceneManagement.Scene&)");
    // The binding writes the scene through a pointer, so a local receives it and is then returned
    // by value.
    return api::ResultThroughLocal<Scene>(getActive);
}

Ref<AsyncOperation> SceneManager::LoadSceneAsyncNameIndexInternal(Ref<System::String> sceneName, int32_t sceneBuildIndex,
                                                                  bool isAdditive, bool mustCompleteNextFrame)
{
    static constinit api::InternalCall<System::Object*(System::Object*, int32_t, bool, bool)> load(
        "TolvaEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System.Int32,System."
        "Boolean,System.Boolean)");
    return Ref<AsyncOperation>::FromObject(load(sceneName.Object(), sceneBuildIndex, isAdditive, mustCompleteNextFrame));
}

void SceneManager::LoadScene(Ref<System::String> sceneName)
{
    // The returned operation is dropped, so the null given for a scene that cannot be loaded does
    // not reach the caller.
    LoadSceneAsyncNameIndexInternal(sceneName, -1, false, true);
}

void SceneManager::LoadScene(Ref<System::String> sceneName, LoadSceneMode mode)
{
    LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode::Additive, true);
}

Ref<AsyncOperation> SceneManager::LoadSceneAsync(Ref<System::String> sceneName)
{
    // The same request without the next-frame flag; the operation goes back to the caller to
    // follow the load.
    return LoadSceneAsyncNameIndexInternal(sceneName, -1, false, false);
}

Ref<AsyncOperation> SceneManager::LoadSceneAsync(Ref<System::String> sceneName, LoadSceneMode mode)
{
    return LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode::Additive, false);
}

void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    // The local keeps this round of calls on one delegate, even when a subscriber changes the
    // field during it.
    Ref<SceneLoadedCallback> subscribers = sceneLoaded.Get();
    if (subscribers.Get() != nullptr)
        subscribers->Invoke(scene, mode);
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    Ref<SceneUnloadedCallback> subscribers = sceneUnloaded.Get();
    if (subscribers.Get() != nullptr)
        subscribers->Invoke(scene);
}

void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    Ref<ActiveSceneChangedCallback> subscribers = activeSceneChanged.Get();
    if (subscribers.Get() != nullptr)
        subscribers->Invoke(previousActiveScene, newActiveScene);
}
} // namespace TolvaEngine::SceneManagement
