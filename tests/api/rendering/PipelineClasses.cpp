/*
 * Records each render as a line in Calls(), numbers pipelines in the order their asset makes them,
 * and registers both classes once in an image of their own. The number ties a render line to the
 * creation it came from, so the first pipeline reports as 1.
 */
#include "PipelineClasses.h"

#include "NativeRecorder.h"
#include "cilnat/Registration.h"

namespace RenderingTests
{
void RecordingPipeline::Render(Rendering::ScriptableRenderContext renderContext, cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::Camera>>> cameras)
{
    // A null camera array is recorded as -1, an empty one as 0.
    Calls().push_back(Format("Render pipeline %d context %s cameras %d", number, Id(renderContext.NativePointer()).c_str(),
                             cameras.Get() != nullptr ? cameras->Length() : -1));
}

cilnat::Ref<Rendering::IPipeline> RecordingPipelineAsset::CreatePipeline()
{
    cilnat::Ref<RecordingPipeline> pipeline = cilnat::NewObject<RecordingPipeline>();
    pipeline->number = ++created;
    return pipeline;
}

void RegisterRenderingTestImage()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    cilnat::ImageBuilder image("RenderingTests.dll");
    image.Class<RecordingPipeline>("RenderingTests", "RecordingPipeline");
    image.Class<RecordingPipelineAsset>("RenderingTests", "RecordingPipelineAsset");
}
} // namespace RenderingTests
