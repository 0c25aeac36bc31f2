// The scriptable render pipeline entry through the scripting bridge: the managed loop is
// called with the asset, an array of the cameras and the native context, and a context whose
// loop raised still releases what it was given.
#include <gtest/gtest.h>

#include "camera/camera/Camera.h"
#include "camera/commandbuffers/RenderingCommandBuffer.h"
#include "camera/pipeline/ScriptableRenderContext.h"
#include "camera/rendermanager/CameraScriptEvents.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/GameManager.h"
#include "scripting/ScriptingTestSupport.h"
#include "scripting/player/ScriptingCameraEvents.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "support/LogCapture.h"

using ScriptingTests::RenderPipelineManager;

namespace
{
// The hook is a plain function pointer that receives only the context, so the buffer reaches it
// through this global. The test that sets it holds the reference and clears the pointer when done.
RenderingCommandBuffer* gHandedBuffer = nullptr;
void HandBufferToContext(void* context)
{
    static_cast<ScriptableRenderContext*>(context)->AddCommandBuffer(gHandedBuffer);
}

// Gives each test an active pipeline: graphics settings in their manager slot, naming by instance
// id an asset that has a managed script bound to it. The camera calls are installed for the length
// of the test.
class ScriptingRenderPipelineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallScriptingCameraEvents();
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
        SetGameManagerByIndex(kGraphicsSettingsIndex, settings);
        asset = MakeNative<TestWidget>();
        ScriptingObjectPtr script = ScriptingObjectNew(ManagedClassOf("TolvaEngine", "PipelineAssetScript"));
        BindScriptingWrapper(script, asset);
        settings->SetCustomRenderPipeline(asset->GetInstanceID());
        // The managed fixture's fields are static and outlive a test, so counts, the raise flag
        // and the hook start from known values here.
        RenderPipelineManager::cameraCounts.clear();
        RenderPipelineManager::raise = false;
        RenderPipelineManager::onRenderLoop = nullptr;
    }
    void TearDown() override
    {
        RenderPipelineManager::raise = false;
        RenderPipelineManager::onRenderLoop = nullptr;
        // The slot is emptied before the settings are destroyed, so a lookup through it can't
        // return a dead object.
        SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
        DestroySingleObject(settings);
        DestroySingleObject(asset);
        RemoveScriptingCameraEvents();
    }
    GraphicsSettings* settings = nullptr;
    TestWidget* asset = nullptr;
};
} // namespace

TEST_F(ScriptingRenderPipelineTest, AnEmptyCameraArrayStillCallsTheManagedLoop)
{
    ASSERT_TRUE(IsScriptableRenderPipelineActive());
    LogCapture log;
    ScriptableRenderContext::RenderCameras(nullptr, 0, nullptr);
    // A single 0 means one call with an empty array. No call would leave the list empty, and a
    // null array would be noted as -1.
    EXPECT_EQ(RenderPipelineManager::cameraCounts, std::vector<int32_t>{0});
}

TEST_F(ScriptingRenderPipelineTest, QuittingCleansUpTheManagedPipelineOnce)
{
    RenderPipelineManager::cleanups = 0;
    // Installing twice still registers one cleanup.
    InstallScriptingCameraEvents();
    // Invoking the callback directly runs the quit handlers without ending the test process. A
    // handler registered twice would make the count 2.
    GlobalCallbacks::Get().playerQuitting.Invoke();
    EXPECT_EQ(RenderPipelineManager::cleanups, 1);
    RemoveScriptingCameraEvents();
    GlobalCallbacks::Get().playerQuitting.Invoke();
    EXPECT_EQ(RenderPipelineManager::cleanups, 1) << "no cleanup once the bridge's camera calls are removed";
    // TearDown removes the calls once more, so they are put back to match what SetUp left.
    InstallScriptingCameraEvents();
}

TEST_F(ScriptingRenderPipelineTest, BuffersGivenToAContextAreReleasedWhenTheLoopRaises)
{
    // Create leaves the test with one reference of its own. The count must be back at 1 after the
    // loop, whatever the context held in between.
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemTest, "Piped");
    gHandedBuffer = buffer;
    RenderPipelineManager::onRenderLoop = &HandBufferToContext;
    // The managed loop runs the hook first and raises afterwards, so the context already has the
    // buffer when the exception leaves the loop.
    RenderPipelineManager::raise = true;
    int32_t seen = 0;
    LogCapture log;
    ScriptableRenderContext::RenderCameras(nullptr, 0, nullptr);
    seen = int32_t(RenderPipelineManager::cameraCounts.size());
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(log.Contains("pipeline failed")) << log.Text();
    EXPECT_EQ(buffer->GetRefCount(), 1) << "the context dropped its reference";
    // The test's own reference is dropped only after the count was read, since the buffer may be
    // gone after this.
    buffer->Release();
    gHandedBuffer = nullptr;

    // Settings and asset are still in place here, so the inactive answer depends on the removed
    // calls alone.
    RemoveScriptingCameraEvents();
    EXPECT_FALSE(IsScriptableRenderPipelineActive()) << "without scripting";
    InstallScriptingCameraEvents();
}

// ---- Image filters of a camera's game object -----------------------------------------------

#include "ScriptTestClasses.h"
#include "camera/imagefilters/ImageFilters.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/behaviour/MonoBehaviour.h"

TEST(ScriptingCameraImageFilters, ACameraAddedAfterItsObjectsScriptsTakesTheirImageFilters)
{
    // This test doesn't use the fixture above, so it installs and removes the camera calls itself.
    InstallScriptingCameraEvents();
    struct Case
    {
        const char* what;
        bool scriptEnabled;
        size_t filters;
    };
    const Case cases[] = {
        {"an enabled image-filter script", true, 1u},
        {"a disabled one", false, 0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* go = CreateGameObjectWithComponents("Filtered", true, {"Transform"});
        auto* script = static_cast<MonoBehaviour*>(AddComponentUnchecked(*go, TypeOf<MonoBehaviour>()));
        script->CreateInstanceForClass(ScriptClass("CameraImage"));
        // Set before the camera exists, so the camera's awake meets the script in its final state:
        // enabled gives 1 filter, disabled gives 0.
        script->SetEnabled(c.scriptEnabled);
        // The script found no camera to register with; the camera made from code asks again.
        auto* camera = static_cast<Camera*>(AddComponentUnchecked(*go, TypeOf<Camera>()));
        ASSERT_NE(camera, nullptr);
        // The awake is run by hand with the mode for objects created from code.
        camera->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        EXPECT_EQ(camera->GetImageFilters().GetFinalFilters().size(), c.filters);
        EXPECT_TRUE(camera->GetImageFilters().GetOpaqueFilters().empty());
        DestroyObjectChecked(go);
    }
    RemoveScriptingCameraEvents();
}
