#pragma once
// The hook through which the engine hands camera rendering to a script-defined pipeline:
// the engine calls RenderPipelineManager's DoRenderLoop_Internal with the pipeline asset,
// the cameras and its render context, and CleanupRenderPipeline when it lets go. The manager
// holds at most one asset and the one pipeline made from it; a new asset releases the old
// asset's pipelines first, and a disposed pipeline is made again at the next render.
#include "api/components/Camera.h"
#include "cilnat/Class.h"

namespace TolvaEngine
{
namespace Experimental
{
namespace Rendering
{
// The engine's render context for one render call.
struct ScriptableRenderContext
{
    CIL_VALUE_TYPE(ScriptableRenderContext)
    CIL_FIELD(private, void*, m_Ptr) = nullptr;

public:
    ScriptableRenderContext() = default;
    CIL_CONSTRUCTOR(internal, explicit ScriptableRenderContext, (void* ptr)) : m_Ptr(ptr) {}
    void* NativePointer() const { return m_Ptr; }
};

class IPipeline : public cilnat::Interface
{
    CIL_INTERFACE(IPipeline)
public:
    CIL_ABSTRACT_METHOD(public, bool, get_disposed, ());
    CIL_ABSTRACT_METHOD(public, void, Render,
                        (ScriptableRenderContext renderContext, cilnat::Ref<cilnat::Array<cilnat::Ref<Camera>>> cameras));
};

class IPipelineAsset : public cilnat::Interface
{
    CIL_INTERFACE(IPipelineAsset)
public:
    // Disposes every pipeline the asset made.
    CIL_ABSTRACT_METHOD(public, void, ReleaseCreatedPipelines, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<IPipeline>, CreatePipeline, ());
};

class RenderPipelineManager : public System::Object
{
    CIL_CLASS(RenderPipelineManager, System::Object)
    CIL_STATIC_FIELD(internal, cilnat::Ref<IPipelineAsset>, s_CurrentAsset);
    CIL_STATIC_FIELD(private, cilnat::Ref<IPipeline>, s_CurrentPipeline);

public:
    CIL_STATIC_METHOD(public, cilnat::Ref<IPipeline>, get_currentPipeline, ()) { return s_CurrentPipeline.Get(); }
    CIL_STATIC_METHOD(private, void, set_currentPipeline, (cilnat::Ref<IPipeline> value)) { s_CurrentPipeline = value; }
    CIL_PROPERTY(currentPipeline, get_currentPipeline, set_currentPipeline);

    // Releases the current asset's pipelines and forgets the asset and its pipeline.
    CIL_STATIC_METHOD(internal, void, CleanupRenderPipeline, ());
    CIL_STATIC_METHOD(internal, void, DoRenderLoop_Internal,
                      (cilnat::Ref<IPipelineAsset> pipe, cilnat::Ref<cilnat::Array<cilnat::Ref<Camera>>> cameras, void* loopPtr));

private:
    // Makes the asset current and gives it a live pipeline.
    CIL_STATIC_METHOD(private, void, PreparePipeline, (cilnat::Ref<IPipelineAsset> pipe));
    RenderPipelineManager() {}
};
} // namespace Rendering
} // namespace Experimental
} // namespace TolvaEngine
