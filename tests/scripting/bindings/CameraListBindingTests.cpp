// "TolvaEngine.Camera::get_allCamerasCount" and "GetAllCameras": the render manager's cameras,
// onscreen then offscreen, into an array at least as long as the count, the rest nulled.
#include "camera/camera/Camera.h"
#include "camera/rendermanager/RenderManager.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/ScriptingTestSupport.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "scripting/runtime/ScriptingWrappers.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

TEST(CameraListBindings, ArraysOfTheCountAndLongerAreFilledShorterOnesRaise)
{
    // Made by the graphics settings class's start-up where the class list has it.
    const bool ownManager = GetRenderManager() == nullptr;
    if (ownManager)
        InitializeRenderManager();
    auto count = Binding<int32_t()>("TolvaEngine.Camera::get_allCamerasCount()");
    auto fill = Binding<int32_t(Ptr)>("TolvaEngine.Camera::GetAllCameras(TolvaEngine.Camera[])");
    const int32_t before = count();
    GameObject* a = CreateGameObjectWithComponents("ListedA", true, {"Transform", "Camera"});
    GameObject* b = CreateGameObjectWithComponents("ListedB", true, {"Transform", "Camera"});
    ASSERT_NE(a->QueryComponent<Camera>(), nullptr);
    ASSERT_TRUE(a->QueryComponent<Camera>()->IsAddedToManager());
    ASSERT_EQ(count(), before + 2);
    const std::vector<Camera*> listed = GetRenderManager()->GetAllCameras();
    ASSERT_NE(GetScriptingWrapper(listed.back()), nullptr);

    // The test image has no managed camera class: the elements are managed objects.
    ScriptingClassPtr cameraClass = ManagedClassOf("TolvaEngine", "Object");
    ASSERT_NE(cameraClass, nullptr);
    Ptr exact = ScriptingArrayNew(cameraClass, sizeof(Ptr), uint32_t(count()));
    EXPECT_EQ(fill(exact), count());
    for (uint32_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(*ScriptingArrayRefElementPtr(exact, i), GetScriptingWrapper(listed[i]));

    // Elements past the count are set to null, whatever the script put there.
    Ptr longer = ScriptingArrayNew(cameraClass, sizeof(Ptr), uint32_t(count() + 2));
    ScriptingArraySetObject(longer, uint32_t(count()), GetScriptingWrapper(listed[0]));
    ScriptingArraySetObject(longer, uint32_t(count() + 1), GetScriptingWrapper(listed[1]));
    EXPECT_EQ(fill(longer), count());
    for (uint32_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(*ScriptingArrayRefElementPtr(longer, i), GetScriptingWrapper(listed[i]));
    EXPECT_EQ(*ScriptingArrayRefElementPtr(longer, uint32_t(count())), nullptr);
    EXPECT_EQ(*ScriptingArrayRefElementPtr(longer, uint32_t(count() + 1)), nullptr);

    Ptr shorter = ScriptingArrayNew(cameraClass, sizeof(Ptr), uint32_t(count() - 1));
    const Raised raised = Catch([&] { fill(shorter); });
    EXPECT_EQ(raised.className, "System.ArgumentException");
    EXPECT_EQ(raised.message, "Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.");
    EXPECT_EQ(Catch([&] { fill(nullptr); }).className, "System.NullReferenceException");

    DestroyObjectChecked(a, true);
    DestroyObjectChecked(b, true);
    EXPECT_EQ(count(), before);
    if (ownManager)
        CleanupRenderManager();
}
