#pragma once
// RenderManager: the registry of the cameras that render each frame. Cameras join while they
// are active and enabled: those with a target texture in the offscreen list, the others in the
// onscreen list, each list in ascending depth (a camera goes before the first one of strictly
// greater depth, so equal depths keep their order of arrival). Cameras are held by instance ID
// and looked up at each use. While the lists are being rendered, additions and removals are
// queued and applied when rendering ends. Main thread only.
//
// This holds the camera lists and the current camera; the per-frame rendering of the lists
// joins with culling and the camera render. No manager exists before that: GetRenderManager
// answers null, and cameras skip their registration.
#include <cstdint>
#include <list>
#include <vector>

class Camera;
class CameraStackRenderingState;
struct CameraStack;

class RenderManager
{
public:
    typedef std::list<int32_t> CameraList;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    // The queued removals, then the queued additions, in queue order.
    void AddRemovePendingCameras();

    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    bool IsInsideRendering() const { return m_InsideRendering; }
    // The rendering state of the camera stack being rendered (null between stacks); the
    // render loops ask it for the stack's built-in temporaries.
    CameraStackRenderingState* GetCurrentCameraStackState() const { return m_CurrentStackState; }
    void SetCurrentCameraStackState(CameraStackRenderingState* state) { m_CurrentStackState = state; }
    // Groups the cameras of a list that exist and are active and enabled into stacks of equal
    // targets; only neighbours are compared, so A, B, A makes three stacks.
    static void FindCameraStacks(const CameraList& cameras, std::vector<CameraStack>& stacks);

    const CameraList& GetOnscreenCameras() const { return m_Onscreen; }
    const CameraList& GetOffscreenCameras() const { return m_Offscreen; }
    const CameraList& GetPendingAdditions() const { return m_PendingAdd; }
    const CameraList& GetPendingRemovals() const { return m_PendingRemove; }

protected:
    // Set by the list rendering for its duration.
    void SetInsideRendering(bool inside) { m_InsideRendering = inside; }

private:
    void RemoveCameraID(int32_t id);

    int32_t m_CurrentCamera = 0;
    CameraStackRenderingState* m_CurrentStackState = nullptr;
    CameraList m_Onscreen;
    CameraList m_Offscreen;
    CameraList m_PendingAdd;
    CameraList m_PendingRemove;
    bool m_InsideRendering = false;
};

// The instance; null before it is initialised and after clean-up.
RenderManager* GetRenderManager();
