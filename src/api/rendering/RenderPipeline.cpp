/*
 * Keeps the current asset and pipeline in step with what the engine passes for each render, then
 * forwards the cameras.
 */
#include "api/rendering/RenderPipeline.h"

namespace TolvaEngine
{
namespace Experimental
{
namespace Rendering
{
using cilnat::Ref;

void RenderPipelineManager::CleanupRenderPipeline()
{
    Ref<IPipelineAsset> asset = s_CurrentAsset.Get();
    if (asset.Object() != nullptr)
        asset->ReleaseCreatedPipelines();
    s_CurrentAsset = nullptr;
    set_currentPipeline(nullptr);
}

void RenderPipelineManager::PreparePipeline(Ref<IPipelineAsset> pipe)
{
    // Compares object identity. A null pipe also counts as a change: the old asset is cleaned up
    // and no pipeline remains.
    if (pipe.Object() != s_CurrentAsset.Get().Object())
    {
        // Cleanup must precede the assignment, because it reads s_CurrentAsset to find whose
        // pipelines to release.
        if (s_CurrentAsset.Get().Object() != nullptr)
            CleanupRenderPipeline();
        s_CurrentAsset = pipe;
    }
    Ref<IPipelineAsset> asset = s_CurrentAsset.Get();
    if (asset.Object() == nullptr)
        return;
    Ref<IPipeline> current = get_currentPipeline();
    if (current.Object() != nullptr && !current->get_disposed())
        return;
    set_currentPipeline(asset->CreatePipeline());
}

void RenderPipelineManager::DoRenderLoop_Internal(Ref<IPipelineAsset> pipe, Ref<cilnat::Array<Ref<Camera>>> cameras, void* loopPtr)
{
    PreparePipeline(pipe);
    Ref<IPipeline> pipeline = get_currentPipeline();
    // Null when no asset is set; the cameras are then not rendered here.
    if (pipeline.Object() != nullptr)
        pipeline->Render(ScriptableRenderContext(loopPtr), cameras);
}
} // namespace Rendering
} // namespace Experimental
} // namespace TolvaEngine
