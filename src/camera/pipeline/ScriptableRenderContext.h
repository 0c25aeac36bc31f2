#pragma once
// The scriptable render pipeline entry. When the graphics settings name a custom render
// pipeline asset, cameras are handed to the managed pipeline instead of the built-in render
// loops: the render manager, a camera's standalone render and cube rendering all come here.
// The managed side receives a native render context that lives for one call; whatever it
// collected (culling results, command buffer references, temporaries) goes when the call
// ends, also when the managed method threw. Main thread only.
#include <cstdint>

#include "camera/commandbuffers/RenderingCommandBuffer.h"
#include "core/containers/dynamic_array.h"
#include "core/memory/PageAllocator.h"

class Camera;
class Material;
struct CameraPostRender;
struct CullResults;

inline constexpr char kRenderPipelineBlitShaderName[] = "Hidden/BlitCopyWithDepth";
inline constexpr char kRenderPipelineBlitMissingMessage[] = "Unable to use Blit. Shader is not yet initialized!";

// False without scripting; else whether the asset "m_CustomRenderPipeline" names exists.
bool IsScriptableRenderPipelineActive();

class ScriptableRenderContext
{
public:
    // The first context makes the shared blit material (kept for the run), logging
    // kRenderPipelineBlitMissingMessage when its shader is missing.
    ScriptableRenderContext();
    // Destroys the culling results, cleans up and releases the command buffers and returns
    // the temporaries.
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    // Hands the cameras to the managed pipeline with a context of its own; the cameras'
    // intermediate renderers are cleared afterwards.
    static void RenderCameras(Camera* const* cameras, int32_t count, const CameraPostRender* postRender);

    // The context holds a reference on the buffer until it ends.
    void AddCommandBuffer(RenderingCommandBuffer* buffer);
    // A culling result the context owns.
    CullResults& CreateCullResults();
    TempRTPairList& GetTempRTs() { return m_TempRTs; }
    const CameraPostRender* GetPostRender() const { return m_PostRender; }
    int32_t GetCommandBufferCount() const { return int32_t(m_CommandBuffers.size()); }
    const PageAllocator& GetPageAllocator() const { return m_Allocator; }
    // The shared "Hidden/BlitCopyWithDepth" material; null when its shader was missing.
    static Material* GetBlitMaterial();

private:
    PageAllocator m_Allocator;
    PageBuffer m_Pages;
    const CameraPostRender* m_PostRender = nullptr;
    TempRTPairList m_TempRTs;
    dynamic_array<RenderingCommandBuffer*> m_CommandBuffers;
    dynamic_array<CullResults*> m_CullResults;
};
