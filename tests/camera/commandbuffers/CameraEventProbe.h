#pragma once
// Observing a camera's events from tests: a command buffer attached at the event whose only
// command is a plug-in event that calls the callback with the event number and the data.
#include <cstdint>

#include "camera/camera/Camera.h"
#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "camera/commandbuffers/RenderingCommandBuffer.h"

typedef void (*CameraEventProbeCallback)(int32_t event, void* data);

inline void AttachCameraEventProbe(Camera& camera, int32_t event, CameraEventProbeCallback callback, void* data)
{
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemTest, "Event Probe");
    buffer->IssuePluginEventAndData(callback, uint32_t(event), data);
    camera.GetCommandBuffers().AddCommandBuffer(event, buffer);
    // The camera's set holds the buffer from here on.
    buffer->Release();
}
