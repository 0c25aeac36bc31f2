/*
 * Keeps the enabled cameras' IDs in two depth-sorted lists, one for cameras with a target texture
 * and one for the rest, and renders them stack by stack or hands them to the scriptable render
 * pipeline. Each stack gets a rendering state that lives only while its cameras draw. While the
 * built-in path renders, camera additions and removals are queued, so the lists being walked stay
 * unchanged; the queues are applied once the pass is over. Cameras are held by instance ID and
 * resolved at each use, so a destroyed one shows up as null.
 */
#include "camera/rendermanager/RenderManager.h"

#include "camera/camera/Camera.h"
#include "camera/camera/CameraRender.h"
#include "camera/culling/CullResults.h"
#include "camera/halos/HaloManager.h"
#include "camera/pipeline/ScriptableRenderContext.h"
#include "camera/lighting/LightingServices.h"
#include "camera/rendermanager/CameraLibraryServices.h"
#include "camera/rendermanager/CameraScriptEvents.h"
#include "camera/rendermanager/CameraStack.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/renderer/PerCameraIntermediateRenderers.h"
#include "graphics/scene/RendererScene.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/platform/PlayerShell.h"

namespace
{
RenderManager* gRenderManager = nullptr;

// ID 0 stands for no camera, so null can pass through the lists and the current-camera field
// without a special case.
int32_t InstanceIDOf(const Camera* camera)
{
    return camera != nullptr ? camera->GetInstanceID() : 0;
}

// The renderer scene hears which of its renderers each culling found visible.
void UpdateSceneBecameVisible(CullResults& results, const CullingParameters&)
{
    const VisibleIndices& statics = results.visible[kCullStaticRenderers];
    const VisibleIndices& dynamics = results.visible[kCullDynamicRenderers];
    GetRendererScene().UpdateBecameVisible(statics.indices.data(), statics.size, dynamics.indices.data(), dynamics.size);
}
} // namespace

RenderManager* GetRenderManager()
{
    return gRenderManager;
}

// Calling it again while the manager exists does nothing. The manager is created before the
// services and halos, and CleanupRenderManager takes everything down in the reverse order.
void InitializeRenderManager()
{
    if (gRenderManager != nullptr)
        return;
    gRenderManager = TOLVA_NEW(RenderManager, kMemRenderer)();
    GlobalCallbacks::Get().cullingFinished.Register(&UpdateSceneBecameVisible);
    InstallCameraLibraryServices();
    InitializeHaloManager();
}

void CleanupRenderManager()
{
    if (gRenderManager == nullptr)
        return;
    CleanupHaloManager();
    RemoveCameraLibraryServices();
    GlobalCallbacks::Get().cullingFinished.Unregister(&UpdateSceneBecameVisible);
    TOLVA_DELETE(gRenderManager, kMemRenderer);
    gRenderManager = nullptr;
}

// ---- Per-frame rendering ------------------------------------------------------------------------

void RenderManager::RenderOffscreenCameras()
{
    // With a scriptable render pipeline the offscreen cameras go to it with the onscreen ones.
    if (IsScriptableRenderPipelineActive())
        return;
    // The flag also covers the two lighting updates, so a camera added or removed during them is
    // queued too. It must be cleared before AddRemovePendingCameras, or the queued changes would
    // only be queued again.
    m_InsideRendering = true;
    GetLightingServices().UpdateProbeVolumes();
    // Display -1 turns off the display filter and the stereo path in RenderCameraStacks.
    RenderCameraStacks(m_Offscreen, -1, nullptr);
    GetLightingServices().UpdateReflectionProbes();
    m_InsideRendering = false;
    AddRemovePendingCameras();
}

void RenderManager::RenderDisplayCameras(int32_t display, const CameraPostRender* postRender)
{
    if (RenderScriptableCameras(display))
        return;
    m_InsideRendering = true;
    RenderCameraStacks(m_Onscreen, display, postRender);
    m_InsideRendering = false;
    AddRemovePendingCameras();
}

// Returns false when no scriptable pipeline is active, which tells RenderDisplayCameras to draw
// the stacks itself. Display -1 takes the cameras of every display the player renders; display 1
// takes only those that target display 1. Onscreen cameras come before offscreen ones, each group
// in depth order.
bool RenderManager::RenderScriptableCameras(int32_t display)
{
    if (!IsScriptableRenderPipelineActive())
        return false;
    std::vector<Camera*> cameras;
    for (const CameraList* list : {&m_Onscreen, &m_Offscreen})
        for (int32_t id : *list)
        {
            Camera* camera = dynamic_instanceID_cast<Camera>(id);
            const int32_t target = camera != nullptr ? camera->GetTargetDisplay() : 0;
            if ((display == -1 || display == target) && GetPlayerShell().IsDisplayRendered(target))
                cameras.push_back(camera);
        }
    RendererScene& scene = GetRendererScene();
    scene.BeginCameraRender();
    ScriptableRenderContext::RenderCameras(cameras.data(), int32_t(cameras.size()), nullptr);
    scene.EndCameraRender();
    return true;
}

void RenderManager::RenderCameraStacks(const CameraList& cameras, int32_t display, const CameraPostRender* postRender)
{
    std::vector<CameraStack> stacks;
    FindCameraStacks(cameras, stacks);
    for (size_t i = 0; i < stacks.size(); ++i)
    {
        // The state is local to this iteration, so m_CurrentStackState must be reset before the
        // iteration ends or it would point at a dead object.
        CameraStackRenderingState state;
        m_CurrentStackState = &state;
        state.SetupFromStack(stacks[i], i == 0);
        for (int32_t id : stacks[i].cameras)
        {
            Camera* camera = dynamic_instanceID_cast<Camera>(id);
            // Stacks are built from the whole list, and the display filter comes only here, so a
            // stack can be set up and released without drawing anything. For a display of 0 or
            // more this also drops null cameras, which the stereo test below relies on; for -1 the
            // null check before RenderCamera does that.
            if (display >= 0 && (camera == nullptr || !camera->GetEnabled() || camera->GetTargetDisplay() != display ||
                                 !GetPlayerShell().IsDisplayRendered(display)))
                continue;
            state.SetCurrentCamera(camera);
            // A stereo camera waits for a stereo device that can take the frame; its
            // intermediate renderers are still cleared.
            if (display >= 0 && camera->GetStereoEnabled())
            {
                IVRDevice* device = GetIVRDevice();
                if (device == nullptr || !device->IsReadyToRender())
                {
                    if (PerCameraIntermediateRenderers* perCamera = GetPerCameraIntermediateRenderers())
                        perCamera->ClearRenderers(id);
                    continue;
                }
            }
            if (camera != nullptr && camera->GetEnabled())
                RenderCamera(*camera, state, postRender, display >= 0 && camera->GetStereoEnabled());
        }
        // The order matters: the stereo intermediate must reach the device before
        // ReleaseTemporaries gives it back to the pool.
        state.FinishStereoStack();
        state.ReleaseTemporaries();
        m_CurrentStackState = nullptr;
    }
}

void RenderManager::RenderCamera(Camera& camera, CameraStackRenderingState& state, const CameraPostRender* postRender,
                                 bool stereo)
{
    // The ID is taken up front because it must still be usable for the lookups and the clearing
    // below if the camera is destroyed during the render.
    const int32_t id = camera.GetInstanceID();
    RendererScene& scene = GetRendererScene();
    scene.BeginCameraRender();
    state.SetCurrentCamera(&camera);
    SetCurrentCamera(&camera);
    if (stereo)
    {
        // The stereo road culls each eye by itself.
        DefaultPerformEyeRenderFunction eyes;
        camera.RenderStereo(kRenderFlagSetTargetAndViewport, 0, &eyes);
        if (PerCameraIntermediateRenderers* perCamera = GetPerCameraIntermediateRenderers())
            perCamera->ClearRenderers(id);
    }
    else
    {
        CullResults results;
        if (dynamic_instanceID_cast<Camera>(id) == &camera && camera.GetEnabled())
            camera.CullWithDefaultOptions(results, 0);
        // Checked again because the camera may have been destroyed or disabled during culling. The
        // lookup comes first, so GetEnabled is not called on an object that is gone.
        if (dynamic_instanceID_cast<Camera>(id) == &camera && camera.GetEnabled())
        {
            camera.UpdateVelocity();
            camera.RenderWithDefaultFunction(results, GetDefaultPassContext(), kRenderFlagSetTargetAndViewport, postRender);
        }
        if (PerCameraIntermediateRenderers* perCamera = GetPerCameraIntermediateRenderers())
            perCamera->ClearRenderers(id);
    }
    scene.EndCameraRender();
}

// Moves the whole list aside, then puts each node back just before its callback runs. A behaviour
// that a callback adds to the member list is therefore not called until the next pass, and each
// node sits in a list while its callback runs.
void RenderManager::InvokeOnRenderObjectCallbacks()
{
    IntrusiveList<Behaviour> pending;
    pending.SpliceBack(m_RenderObjectBehaviours);
    while (!pending.empty())
    {
        IntrusiveListNode<Behaviour>& node = *pending.begin();
        // Moving the node out of pending is what lets the loop advance and end.
        m_RenderObjectBehaviours.PushBack(node);
        if (node.owner != nullptr)
            GetCameraScriptEvents().CallOnRenderObject(*node.owner);
    }
}

bool RenderManager::AnyCameraUsesMotionVectors() const
{
    for (const CameraList* list : {&m_Onscreen, &m_Offscreen})
        for (int32_t id : *list)
        {
            const Camera* camera = dynamic_instanceID_cast<Camera>(id);
            if (camera != nullptr && camera->GetEnabled() && (camera->GetDepthTextureMode() & kDepthTextureMotionVectors) != 0)
                return true;
        }
    return false;
}

void RenderManager::UpdatePreviousViewProjections()
{
    for (const CameraList* list : {&m_Onscreen, &m_Offscreen})
        for (int32_t id : *list)
            if (Camera* camera = dynamic_instanceID_cast<Camera>(id))
                camera->UpdatePreviousViewProjection();
}

void RenderManager::ClearAllIntermediateRenderers()
{
    if (PerCameraIntermediateRenderers* perCamera = GetPerCameraIntermediateRenderers())
        perCamera->ClearAll();
}

// Only onscreen cameras are visited, and one whose aspect was set explicitly keeps it.
void RenderManager::UpdateAllCameraAspects()
{
    for (int32_t id : m_Onscreen)
        if (Camera* camera = dynamic_instanceID_cast<Camera>(id))
            if (camera->IsImplicitAspect())
                camera->ResetAspect();
}

// Entries follow list order, onscreen first, and one is null where its ID no longer resolves to a
// camera.
std::vector<Camera*> RenderManager::GetAllCameras() const
{
    std::vector<Camera*> cameras;
    cameras.reserve(m_Onscreen.size() + m_Offscreen.size());
    for (const CameraList* list : {&m_Onscreen, &m_Offscreen})
        for (int32_t id : *list)
            cameras.push_back(dynamic_instanceID_cast<Camera>(id));
    return cameras;
}

// Also serves to re-sort a camera already listed: it is taken out of both lists and inserted anew,
// so a changed depth or target texture takes effect.
void RenderManager::AddCamera(Camera* camera)
{
    const int32_t id = InstanceIDOf(camera);
    if (m_InsideRendering)
    {
        // Dropping the opposite request here and in RemoveCameraID means the last call made during
        // a render wins.
        m_PendingRemove.remove(id);
        m_PendingAdd.push_back(id);
        return;
    }
    m_PendingAdd.remove(id);
    m_PendingRemove.remove(id);
    m_Onscreen.remove(id);
    m_Offscreen.remove(id);
    if (camera == nullptr)
        return;
    CameraList& list = camera->GetTargetTexture() != nullptr ? m_Offscreen : m_Onscreen;
    const float depth = camera->GetDepth();
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        const Camera* listed = dynamic_instanceID_cast<Camera>(*it);
        // The strict comparison keeps equal depths in the order they were added: with depths 0, 1,
        // 2 listed, a new camera of depth 1 goes between 1 and 2.
        if (listed != nullptr && listed->GetDepth() > depth)
        {
            list.insert(it, id);
            return;
        }
    }
    list.push_back(id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    RemoveCameraID(InstanceIDOf(camera));
}

void RenderManager::RemoveCameraID(int32_t id)
{
    m_PendingAdd.remove(id);
    m_PendingRemove.remove(id);
    if (m_InsideRendering)
    {
        m_PendingRemove.push_back(id);
        return;
    }
    m_Onscreen.remove(id);
    m_Offscreen.remove(id);
    // The current camera falls back to the lowest-depth onscreen one, or to 0 when none is left.
    if (id == m_CurrentCamera)
        m_CurrentCamera = m_Onscreen.empty() ? 0 : m_Onscreen.front();
}

void RenderManager::AddRemovePendingCameras()
{
    CameraList removals;
    // Swapped into a local list because RemoveCameraID edits m_PendingRemove, which would disturb
    // a loop over it. The additions are handled the same way.
    removals.swap(m_PendingRemove);
    // By ID: a camera destroyed while queued must still leave the lists.
    for (int32_t id : removals)
        RemoveCameraID(id);
    CameraList additions;
    additions.swap(m_PendingAdd);
    // A camera destroyed while waiting resolves to null, and AddCamera then lists nothing.
    for (int32_t id : additions)
        AddCamera(dynamic_instanceID_cast<Camera>(id));
}

Camera* RenderManager::GetCurrentCamera() const
{
    return dynamic_instanceID_cast<Camera>(m_CurrentCamera);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = InstanceIDOf(camera);
}
