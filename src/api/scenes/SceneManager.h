#pragma once
// TolvaEngine.SceneManagement.SceneManager: the active scene, scene loads by name, and the
// three scene notifications the engine's runtime scene manager sends into the script world.
// Loads always name the scene (build index -1); the immediate load differs from the
// asynchronous one only in asking the runtime scene manager to finish by the next frame.
#include "api/async/AsyncOperation.h"
#include "api/scenes/SceneCallbacks.h"

namespace TolvaEngine::SceneManagement
{
class SceneManager : public System::Object
{
    CIL_CLASS(SceneManager, System::Object)
public:
    // Subscribers of the notifications. No member of the API assigns them: they are for
    // engine-side code and tests.
    CIL_STATIC_FIELD(internal, cilnat::Ref<SceneLoadedCallback>, sceneLoaded);
    CIL_STATIC_FIELD(internal, cilnat::Ref<SceneUnloadedCallback>, sceneUnloaded);
    CIL_STATIC_FIELD(internal, cilnat::Ref<ActiveSceneChangedCallback>, activeSceneChanged);

public:
    // The active scene; handle 0 when there is none (or the binding writes nothing).
    CIL_STATIC_METHOD(public, Scene, GetActiveScene, ());
    CIL_STATIC_METHOD(public, void, LoadScene, (cilnat::Ref<System::String> sceneName));
    // Any mode but Additive loads as Single.
    CIL_STATIC_METHOD(public, void, LoadScene, (cilnat::Ref<System::String> sceneName, LoadSceneMode mode));
    // The operation of the queued load (kept to hold back activation), or null when the scene
    // cannot be loaded. Any mode but Additive loads as Single.
    CIL_STATIC_METHOD(public, cilnat::Ref<AsyncOperation>, LoadSceneAsync, (cilnat::Ref<System::String> sceneName));
    CIL_STATIC_METHOD(public, cilnat::Ref<AsyncOperation>, LoadSceneAsync, (cilnat::Ref<System::String> sceneName, LoadSceneMode mode));

    // Called by the engine by name on the main thread. Each reads its field once and, when
    // there are subscribers, calls them first to last with the same arguments; an exception
    // from one stops the later ones and goes on to the engine.
    CIL_STATIC_METHOD(private, void, Internal_SceneLoaded, (Scene scene, LoadSceneMode mode));
    CIL_STATIC_METHOD(private, void, Internal_SceneUnloaded, (Scene scene));
    CIL_STATIC_METHOD(private, void, Internal_ActiveSceneChanged, (Scene previousActiveScene, Scene newActiveScene));

    // The load binding: queues the load and gives its operation, or null when the scene
    // cannot be loaded (the runtime scene manager logs why).
    CIL_STATIC_METHOD(private, cilnat::Ref<AsyncOperation>, LoadSceneAsyncNameIndexInternal,
                      (cilnat::Ref<System::String> sceneName, int32_t sceneBuildIndex, bool isAdditive, bool mustCompleteNextFrame));
};
} // namespace TolvaEngine::SceneManagement
