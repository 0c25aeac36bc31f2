/*
 * Runs what is attached to one camera event: the camera's callbacks first, then its command
 * buffers, provided that the callbacks left the camera alive.
 */
#include "camera/commandbuffers/CameraEventCommandBuffers.h"

#include "camera/camera/Camera.h"
#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/scene/RenderNodeQueue.h"

void ExecuteCameraEventCommandBuffers(Camera* camera, int32_t event)
{
    if (camera == nullptr)
        return;
    // Taken before the callbacks because they may destroy the camera. Afterwards the ID is looked
    // up and compared with the pointer, which needs no read through it.
    const int32_t id = camera->GetInstanceID();
    switch (event)
    {
    case kCameraEventBeforeForwardOpaque: camera->InvokeRenderEventCallbacks(1); break;
    case kCameraEventBeforeForwardAlpha: camera->InvokeRenderEventCallbacks(0); break;
    case kCameraEventAfterForwardAlpha: camera->InvokeRenderEventCallbacks(2); break;
    default: break;
    }
    if (dynamic_instanceID_cast<Camera>(id) != camera)
        return;
    RenderEventCommandBuffers& buffers = camera->GetCommandBuffers();
    if (buffers.GetBuffers(event).empty())
        return;
    RenderNodeQueue queue(kMemTempAlloc);
    buffers.ExecuteAtEvent(event, -1, GetDefaultPassContext(), queue);
}
