#pragma once
// What the player loop asks of the cameras and render loops: the camera lists' re-sort,
// the camera passes (not tied to a display, and per display), and the renderer scene's
// frame begin and end, render-node queues and scene-wide intermediate renderers, and the
// graphics settings' choice of the running platform's shader defines at graphics start-up.
// The camera library installs itself; until then the Null render manager has no cameras and
// renders nothing. Main thread only.
#include <cstdint>

class RenderManagerServices
{
public:
    virtual ~RenderManagerServices() = default;
    // When a camera is marked for re-sorting: raise the shared render-state counter and
    // rebuild the camera lists.
    virtual void ResortCamerasIfNeeded() = 0;
    virtual void RenderCameras() = 0;
    virtual void RenderDisplayCameras(int32_t display) = 0;
    virtual void BeginRendererSceneFrame() = 0;
    virtual void EndRendererSceneFrame() = 0;
    // The render-node queues and culling state of the frame.
    virtual void ClearRenderNodeQueues() = 0;
    // The renderers made for this frame that belong to no camera.
    virtual void ClearSceneIntermediateRenderers() = 0;
    // At graphics start-up: the graphics settings take the shader defines of the running
    // device's shader platform.
    virtual void SelectShaderDefinesForPlatform() = 0;
};

class NullRenderManagerServices : public RenderManagerServices
{
public:
    void ResortCamerasIfNeeded() override {}
    void RenderCameras() override {}
    void RenderDisplayCameras(int32_t) override {}
    void BeginRendererSceneFrame() override {}
    void EndRendererSceneFrame() override {}
    void ClearRenderNodeQueues() override {}
    void ClearSceneIntermediateRenderers() override {}
    void SelectShaderDefinesForPlatform() override {}
};

RenderManagerServices& GetRenderManagerServices();
// Null restores the Null render manager.
void SetRenderManagerServices(RenderManagerServices* services);
