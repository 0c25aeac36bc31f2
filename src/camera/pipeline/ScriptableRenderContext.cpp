/*
 * Runs one render call through the managed pipeline, with a native context on the stack as the
 * owner of everything collected on the way. RenderCameras makes the context, passes it to the
 * script events with the pipeline asset, and lets its destructor release the results, buffers and
 * temporaries. Only the blit material outlives the call, as an instance ID shared by all contexts.
 */
#include "camera/pipeline/ScriptableRenderContext.h"

#include "camera/camera/Camera.h"
#include "camera/culling/CullResults.h"
#include "camera/imagefilters/Blit.h"
#include "camera/rendermanager/CameraScriptEvents.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "graphics/renderer/PerCameraIntermediateRenderers.h"

namespace
{
// By instance ID: made by the first context, kept for the run.
int32_t gPipelineBlitMaterial = 0;

// Null both when no asset is set and when the stored ID no longer leads to an object.
Object* FindPipelineAsset()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr && settings->GetCustomRenderPipeline() != 0 ? PPtrToObject(settings->GetCustomRenderPipeline())
                                                                          : nullptr;
}
} // namespace

bool IsScriptableRenderPipelineActive()
{
    return GetCameraScriptEvents().IsScriptingAvailable() && FindPipelineAsset() != nullptr;
}

// The recorded data lives for one render call: its pages are job temporaries, which the
// four-frame check would report if a context were ever kept.
ScriptableRenderContext::ScriptableRenderContext()
    : m_Allocator("ScriptableRenderContext", kMemTempJobAlloc), m_TempRTs(kMemRenderer), m_CommandBuffers(kMemRenderer),
      m_CullResults(kMemRenderer)
{
    // The pages draw on m_Allocator, which is declared before them and so is destroyed after them.
    m_Pages.Init(&m_Allocator);
    if (GetBlitMaterial() == nullptr)
        ErrorString(kRenderPipelineBlitMissingMessage);
}

ScriptableRenderContext::~ScriptableRenderContext()
{
    for (CullResults* results : m_CullResults)
        TOLVA_DELETE(results, kMemRenderer);
    for (RenderingCommandBuffer* buffer : m_CommandBuffers)
    {
        buffer->CleanupAfterExecute();
        buffer->Release();
    }
    ReleaseTempRTPairs(m_TempRTs);
}

Material* ScriptableRenderContext::GetBlitMaterial()
{
    return GetOrCreateHiddenMaterial(gPipelineBlitMaterial, kRenderPipelineBlitShaderName);
}

void ScriptableRenderContext::AddCommandBuffer(RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Paired with the Release in the destructor. A buffer added twice is listed twice, and cleaned
    // up and released once per entry.
    buffer->AddRef();
    m_CommandBuffers.push_back(buffer);
}

CullResults& ScriptableRenderContext::CreateCullResults()
{
    CullResults* results = TOLVA_NEW(CullResults, kMemRenderer)();
    m_CullResults.push_back(results);
    return *results;
}

void ScriptableRenderContext::RenderCameras(Camera* const* cameras, int32_t count, const CameraPostRender* postRender)
{
    // IDs are taken up front because managed code may destroy a camera during the call; afterwards
    // the pointers are not touched. A null camera is entered as 0.
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(cameras[i] != nullptr ? cameras[i]->GetInstanceID() : 0);
    {
        // The inner block ends the context before the intermediate renderers are cleared. That
        // clearing also happens when there was no asset to render with.
        ScriptableRenderContext context;
        context.m_PostRender = postRender;
        CameraScriptEvents& events = GetCameraScriptEvents();
        Object* asset = events.IsScriptingAvailable() ? FindPipelineAsset() : nullptr;
        if (asset != nullptr)
            events.DoRenderLoop(*asset, cameras, count, &context);
    }
    if (PerCameraIntermediateRenderers* perCamera = GetPerCameraIntermediateRenderers())
        for (int32_t id : ids)
            perCamera->ClearRenderers(id);
}
