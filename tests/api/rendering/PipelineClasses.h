#pragma once
// A script-defined render pipeline for the hook's tests: the asset counts the pipelines it
// makes and releases, each pipeline records its renders in Calls() and can be marked disposed.
#include "api/rendering/RenderPipeline.h"

namespace RenderingTests
{
namespace Rendering = TolvaEngine::Experimental::Rendering;

class RecordingPipeline : public System::Object, public Rendering::IPipeline
{
    CIL_CLASS(RecordingPipeline, System::Object, Rendering::IPipeline)
public:
    CIL_FIELD(public, int32_t, number) = 0;
    CIL_FIELD(public, bool, disposed) = false;

public:
    RecordingPipeline() {}
    CIL_OVERRIDE_METHOD(public, bool, get_disposed, ()) { return disposed; }
    CIL_OVERRIDE_METHOD(public, void, Render,
                        (Rendering::ScriptableRenderContext renderContext,
                         cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::Camera>>> cameras));
};

class RecordingPipelineAsset : public System::Object, public Rendering::IPipelineAsset
{
    CIL_CLASS(RecordingPipelineAsset, System::Object, Rendering::IPipelineAsset)
public:
    CIL_FIELD(public, int32_t, created) = 0;
    CIL_FIELD(public, int32_t, released) = 0;

public:
    RecordingPipelineAsset() {}
    CIL_OVERRIDE_METHOD(public, void, ReleaseCreatedPipelines, ()) { ++released; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Rendering::IPipeline>, CreatePipeline, ());
};

// Registers the two classes in an image of their own (called by the tests' image hook).
void RegisterRenderingTestImage();
} // namespace RenderingTests
