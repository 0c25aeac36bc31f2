/*
 * Compares scenes by their handles and asks the engine for a scene's name.
 */
#include "api/scenes/Scene.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine::SceneManagement
{
using cilnat::Ref;

bool Scene::Equals(Ref<System::Object> other) const
{
    // The class test has to precede the unboxing. A boxed Int32 holding the same number as the
    // handle is not equal.
    if (other.Object() == nullptr || other.Object()->GetClass() != cilnat::ClassOf<Scene>())
        return false;
    return cilnat::Unbox<Scene>(other).m_Handle == m_Handle;
}

Ref<System::String> Scene::GetNameInternal(int32_t sceneHandle)
{
    static constinit api::InternalCall<System::Object*(int32_t)> getName(
        "TolvaEngine.SceneManagement.Scene::GetNameInternal(System.Int32)");
    return Ref<System::String>::FromObject(getName(sceneHandle));
}
} // namespace TolvaEngine::SceneManagement
