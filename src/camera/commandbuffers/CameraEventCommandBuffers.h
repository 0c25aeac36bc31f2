#pragma once
// Running a camera's command buffers at one of its events.
#include <cstdint>

class Camera;

// The camera's event callbacks first (event 10 calls kind 1, 16 kind 0, 17 kind 2; other
// events none), then, when the camera still exists, every command buffer of the event with
// pass mask -1, the default pass context and a node queue made for the event.
void ExecuteCameraEventCommandBuffers(Camera* camera, int32_t event);
