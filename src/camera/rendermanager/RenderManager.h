#pragma once
// RenderManager: the registry of the cameras that render each frame. Cameras join while they
// are active and enabled: those with a target texture in the offscreen list, the others in the
// onscreen list, each list in ascending depth (a camera goes before the first one of strictly
// greater depth, so equal depths keep their order of arrival). Cameras are held by instance ID
// and looked up at each use. While the lists are being rendered, additions and removals are
// queued and applied when rendering ends. Main thread only.
//
// Each frame the offscreen list renders first, then per display the onscreen cameras of that
// display: every camera is made current, culled and rendered, stack by stack. The manager
// also keeps the behaviours that receive "OnRenderObject". It exists between the graphics
// settings class's start-up and shutdown; outside that GetRenderManager answers null and
// cameras skip their registration.
#include <cstdint>
#include <list>
#include <vector>

#include "core/containers/IntrusiveList.h"

class Behaviour;
class Camera;
class CameraStackRenderingState;
struct CameraPostRender;
struct CameraStack;

class RenderManager
{
public:
    typedef std::list<int32_t> CameraList;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    // The queued removals, then the queued additions, in queue order.
    void AddRemovePendingCameras();

    // The per-frame rendering of the offscreen list (then the reflection probes), and of the
    // onscreen cameras that target the display. Cameras added or removed meanwhile take
    // effect when the list is done.
    void RenderOffscreenCameras();
    void RenderDisplayCameras(int32_t display, const CameraPostRender* postRender);
    // With a scriptable render pipeline active: the onscreen then the offscreen cameras of the
    // display (-1: every display) go to the pipeline, and the answer is true; else false.
    bool RenderScriptableCameras(int32_t display);
    // Every listed behaviour's "OnRenderObject", in link order. A behaviour unlinked by an
    // earlier call is not called; one linked meanwhile waits for the next invocation.
    void InvokeOnRenderObjectCallbacks();
    void AddRenderObjectBehaviour(IntrusiveListNode<Behaviour>& node) { m_RenderObjectBehaviours.PushBack(node); }

    // Whether a listed, enabled camera asks for motion vectors; their previous
    // view-projections then advance once per frame.
    bool AnyCameraUsesMotionVectors() const;
    void UpdatePreviousViewProjections();
    void ClearAllIntermediateRenderers();
    // Onscreen cameras whose aspect follows their viewport recompute it.
    void UpdateAllCameraAspects();

    // The script API's listing: onscreen then offscreen, each in render order.
    int32_t GetCameraCount() const { return int32_t(m_Onscreen.size() + m_Offscreen.size()); }
    std::vector<Camera*> GetAllCameras() const;

    Camera* GetCurrentCamera() const;
    int32_t GetCurrentCameraID() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera);
    void SetCurrentCamera(Camera* camera, CameraStackRenderingState* state)
    {
        SetCurrentCamera(camera);
        m_CurrentStackState = state;
    }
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
    // display -1: the offscreen road.
    void RenderCameraStacks(const CameraList& cameras, int32_t display, const CameraPostRender* postRender);
    // stereo: the display road's stereo camera, rendered eye by eye.
    void RenderCamera(Camera& camera, CameraStackRenderingState& state, const CameraPostRender* postRender, bool stereo);

    int32_t m_CurrentCamera = 0;
    CameraStackRenderingState* m_CurrentStackState = nullptr;
    CameraList m_Onscreen;
    CameraList m_Offscreen;
    CameraList m_PendingAdd;
    CameraList m_PendingRemove;
    bool m_InsideRendering = false;
    IntrusiveList<Behaviour> m_RenderObjectBehaviours;
};

// The instance; null before it is initialised and after clean-up.
RenderManager* GetRenderManager();
// The graphics settings class's start-up and shutdown: the instance, and the player loop's
// render services over it.
void InitializeRenderManager();
void CleanupRenderManager();
