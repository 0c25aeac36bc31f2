#pragma once
// The callback delegates of the scene manager's notifications: the generic callbacks closed
// over the scene values they carry.
#include "api/events/EventCallback.h"
#include "api/scenes/Scene.h"

namespace TolvaEngine::SceneManagement
{
// A scene whose load completed, and how it was loaded.
using SceneLoadedCallback = Events::EventCallback2<Scene, LoadSceneMode>;
// A scene being unloaded.
using SceneUnloadedCallback = Events::EventCallback1<Scene>;
// The previously active scene (handle 0 when there was none) and the new one.
using ActiveSceneChangedCallback = Events::EventCallback2<Scene, Scene>;
} // namespace TolvaEngine::SceneManagement
