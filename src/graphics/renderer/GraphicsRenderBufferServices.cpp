/*
 * Adapts the player loop's render-buffer interface to the graphics library: one object without
 * state of its own forwards each call to the render buffer manager, the quality settings or the
 * dynamic vertex buffers. Install publishes that object and then asks for the manager; removal
 * withdraws the object before it destroys the manager.
 */
#include "graphics/renderer/GraphicsRenderBufferServices.h"

#include "gfx/dynamicvbo/DynamicVBO.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "player/services/RenderBufferServices.h"

namespace
{
class GraphicsRenderBufferServices final : public RenderBufferServices
{
public:
    void GarbageCollectRenderBuffers(int32_t unusedFrames) override { GetRenderBufferManager().GarbageCollect(unusedFrames); }
    int32_t GetAsyncUploadTimeSlice() override
    {
        const QualitySettings* quality = GetQualitySettings();
        // Without quality settings the answer is 0, so callers need no null check of their own.
        return quality != nullptr ? quality->GetCurrent().asyncUploadTimeSlice : 0;
    }
    int32_t GetAsyncUploadBufferSize() override
    {
        const QualitySettings* quality = GetQualitySettings();
        return quality != nullptr ? quality->GetCurrent().asyncUploadBufferSize : 0;
    }
    void ApplyQualitySettings() override
    {
        if (QualitySettings* quality = GetQualitySettings())
            quality->ApplySettings(-1, false);
    }
    uint32_t AdvanceDynamicVBOFrame() override { return DynamicVBO::AdvanceFrame(); }
};

GraphicsRenderBufferServices gGraphicsRenderBufferServices;
} // namespace

void InstallGraphicsRenderBufferServices()
{
    SetRenderBufferServices(&gGraphicsRenderBufferServices);
    // The result is not needed here; the call makes the pool at install rather than at the first
    // collection.
    GetRenderBufferManager();
}

void RemoveGraphicsRenderBufferServices()
{
    // The address check leaves services in place that someone else has installed since.
    if (&GetRenderBufferServices() == &gGraphicsRenderBufferServices)
        SetRenderBufferServices(nullptr);
    // Shutdown has destroyed every object, the pooled textures among them.
    DestroyRenderBufferManager(false);
}
