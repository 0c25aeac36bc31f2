// The scriptable render pipeline entry: when it is active, what the managed pipeline is given,
// and what a render context releases when it ends.
#include "camera/camera/CameraRenderTestSupport.h"

#include "camera/pipeline/ScriptableRenderContext.h"
#include "camera/rendermanager/CameraFrameTestSupport.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "objects/managers/GameManager.h"
#include "support/LogCapture.h"

using namespace cameratest;

namespace
{
// Fixture for the pipeline entry. It makes a GraphicsSettings object and puts it in the manager
// slot, because the pipeline counts as active when those settings name an asset and scripting is
// available. The events member carries the scripting flag and the onRenderLoop hook, so both last
// for one test.
class ScriptableRenderContextTest : public CameraRenderWorld
{
protected:
    void SetUp() override
    {
        CameraRenderWorld::SetUp();
        CameraEventLog().clear();
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
        m_Made.push_back(settings->GetInstanceID());
        SetGameManagerByIndex(kGraphicsSettingsIndex, settings);
    }
    void TearDown() override
    {
        // The settings leave the global slot before the base fixture takes the test world down, so
        // the slot does not point at a destroyed object afterwards.
        SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
        DestroyRenderBufferManager(true);
        CameraRenderWorld::TearDown();
    }
    // Any object stands for the pipeline asset: only its existence is asked.
    void SetPipelineAsset()
    {
        GameObject* asset = MakeObject("Pipeline Asset");
        settings->SetCustomRenderPipeline(asset->GetInstanceID());
    }

    GraphicsSettings* settings = nullptr;
    RecordingScriptEvents events;
};
} // namespace

TEST_F(ScriptableRenderContextTest, WithoutAPipelineAssetOrScriptsThePipelineIsInactive)
{
    events.scriptingAvailable = true;
    EXPECT_FALSE(IsScriptableRenderPipelineActive()) << "\"m_CustomRenderPipeline\" unset";
    SetPipelineAsset();
    EXPECT_TRUE(IsScriptableRenderPipelineActive());
    events.scriptingAvailable = false;
    EXPECT_FALSE(IsScriptableRenderPipelineActive()) << "no scripting";

    Camera* camera = MakeCamera("Built In");
    ScriptableRenderContext::RenderCameras(&camera, 1, nullptr);
    EXPECT_TRUE(CameraEventLog().empty()) << "no managed call without scripting";
}

TEST_F(ScriptableRenderContextTest, AnEmptyCameraArrayStillCallsTheManagedLoop)
{
    events.scriptingAvailable = true;
    SetPipelineAsset();
    LogCapture log;
    ScriptableRenderContext::RenderCameras(nullptr, 0, nullptr);
    // The text after the colon is the number of cameras handed over, so the managed loop was
    // called once with none. The array may be null because the count is 0.
    EXPECT_EQ(CameraEventLog(), (std::vector<std::string>{"DoRenderLoop:0"}));
    EXPECT_TRUE(log.Contains("Unable to use Blit. Shader is not yet initialized!")) << log.Text();
}

TEST_F(ScriptableRenderContextTest, BuffersAndTemporariesGivenToAContextAreReleasedWhenItEnds)
{
    events.scriptingAvailable = true;
    SetPipelineAsset();
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemTest, "Pipeline");
    RenderTextureDesc desc;
    desc.width = desc.height = 16;
    desc.depthFormat = 0;
    buffer->GetTemporaryRT(GetPropertyID("_PipelineTemp"), desc, 0);
    RenderBufferManager& pool = GetRenderBufferManager();
    // The pool's count is taken as a baseline before the pipeline runs. Executing the commands
    // inside the callback takes one temporary, so seenTaken is one more than this, and once the
    // context has ended the count is back at the baseline.
    const int32_t taken = pool.GetTakenCount();
    int32_t seenTaken = 0;
    // The managed loop hands the buffer to the context, runs it and then throws: the
    // scripting bridge catches the exception and the context still ends.
    events.onRenderLoop = [&](Object&, Camera* const*, int32_t, void* data) {
        ScriptableRenderContext& context = *static_cast<ScriptableRenderContext*>(data);
        context.AddCommandBuffer(buffer);
        RenderNodeQueue queue(kMemTest);
        buffer->Execute(GetDefaultPassContext(), queue, 0, nullptr, kCommandBufferGraphicsQueue, nullptr);
        context.CreateCullResults();
        seenTaken = pool.GetTakenCount();
        // The recorded data's first page is a job temporary.
        EXPECT_EQ(context.GetPageAllocator().GetLabel(), kMemTempJobAlloc);
        EXPECT_EQ(context.GetPageAllocator().GetPageCount(), 1);
    };
    Camera* camera = MakeCamera("Piped");
    ScriptableRenderContext::RenderCameras(&camera, 1, nullptr);
    EXPECT_EQ(CameraEventLog(), (std::vector<std::string>{"DoRenderLoop:1"}));
    EXPECT_EQ(seenTaken, taken + 1);
    EXPECT_EQ(pool.GetTakenCount(), taken) << "the buffer's temporary went back";
    // Create gave the test one reference and AddCommandBuffer added the context's own. The context
    // dropped its own on ending, so the buffer is still alive for these checks and the last
    // Release belongs to the test.
    EXPECT_EQ(buffer->GetRefCount(), 1) << "the context's reference was dropped";
    EXPECT_TRUE(buffer->GetOwnTempRTs().empty());
    buffer->Release();
}

TEST_F(ScriptableRenderContextTest, AnActivePipelineRendersEveryCameraOfTheFrameAndTheOffscreenStepDoesNothing)
{
    events.scriptingAvailable = true;
    SetPipelineAsset();
    Camera* onscreen = MakeCamera("On");
    Camera* offscreen = MakeCamera("Off");
    offscreen->SetTargetTexture(MakeRenderTexture(32, 32));
    RenderManager& manager = *GetRenderManager();
    manager.RenderOffscreenCameras();
    EXPECT_TRUE(CameraEventLog().empty());
    // The camera with a target texture is drawn here too: the active pipeline gets both cameras in
    // one call, which the 2 in the event shows. Had the off-screen step drawn it as well, it would
    // have been rendered twice in the frame.
    manager.RenderDisplayCameras(0, nullptr);
    EXPECT_EQ(CameraEventLog(), (std::vector<std::string>{"DoRenderLoop:2"}));
    (void)onscreen;
}
