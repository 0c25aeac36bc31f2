#pragma once
// TolvaEngine.SceneManagement.Scene: a loaded scene as the engine's 32-bit scene handle
// (0 names no scene). Two Scenes are the same scene exactly when their handles are equal; a
// handle stays meaningful only while its scene is loaded.
#include <cstdint>

#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace TolvaEngine::SceneManagement
{
enum class LoadSceneMode : int32_t
{
    Single = 0,     // the new scene replaces the loaded ones
    Additive = 1,   // the new scene is added to them
};

struct Scene
{
    CIL_VALUE_TYPE(Scene)
    CIL_FIELD(private, int32_t, m_Handle) = 0;

public:
    Scene() = default;
    explicit Scene(int32_t handle) : m_Handle(handle) {}

    CIL_METHOD(public, int32_t, get_handle, () const) { return m_Handle; }
    // The scene's name, or null when the handle names no loaded scene.
    CIL_METHOD(public, cilnat::Ref<System::String>, get_name, () const) { return GetNameInternal(m_Handle); }
    CIL_METHOD(public, int32_t, GetHashCode, () const) { return m_Handle; }
    // Exactly a boxed Scene with the same handle.
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);
    CIL_PROPERTY(handle, get_handle, );
    CIL_PROPERTY(name, get_name, );

    CIL_STATIC_METHOD(private, cilnat::Ref<System::String>, GetNameInternal, (int32_t sceneHandle));
};
static_assert(sizeof(Scene) == 4, "a Scene is its 32-bit handle");
} // namespace TolvaEngine::SceneManagement
