#pragma once
// What the player loop asks of the render buffers, the dynamic vertex buffers and the
// current quality level. The renderer library installs itself; until then there is nothing
// to collect and the upload budget is 0. Main thread only.
#include <cstdint>

class RenderBufferServices
{
public:
    virtual ~RenderBufferServices() = default;
    // Releases render buffers not used for more than `unusedFrames` frames.
    virtual void GarbageCollectRenderBuffers(int32_t unusedFrames) = 0;
    // The current quality level's asynchronous upload budget.
    virtual int32_t GetAsyncUploadTimeSlice() = 0;  // milliseconds
    virtual int32_t GetAsyncUploadBufferSize() = 0; // megabytes
    // Pushes the current quality level into the texture and LOD systems again (after every
    // scene load).
    virtual void ApplyQualitySettings() = 0;
    // Moves the dynamic vertex buffers to the next frame; answers the new frame index.
    virtual uint32_t AdvanceDynamicVBOFrame() = 0;
};

class NullRenderBufferServices : public RenderBufferServices
{
public:
    void GarbageCollectRenderBuffers(int32_t) override {}
    int32_t GetAsyncUploadTimeSlice() override { return 0; }
    int32_t GetAsyncUploadBufferSize() override { return 0; }
    void ApplyQualitySettings() override {}
    uint32_t AdvanceDynamicVBOFrame() override { return 0; }
};

RenderBufferServices& GetRenderBufferServices();
// Null restores the Null render buffers.
void SetRenderBufferServices(RenderBufferServices* services);
