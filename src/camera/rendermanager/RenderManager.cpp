#include "camera/rendermanager/RenderManager.h"

#include "camera/camera/Camera.h"

namespace
{
RenderManager* gRenderManager = nullptr;

int32_t InstanceIDOf(const Camera* camera)
{
    return camera != nullptr ? camera->GetInstanceID() : 0;
}
} // namespace

RenderManager* GetRenderManager()
{
    return gRenderManager;
}

void RenderManager::AddCamera(Camera* camera)
{
    const int32_t id = InstanceIDOf(camera);
    if (m_InsideRendering)
    {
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
    if (id == m_CurrentCamera)
        m_CurrentCamera = m_Onscreen.empty() ? 0 : m_Onscreen.front();
}

void RenderManager::AddRemovePendingCameras()
{
    CameraList removals;
    removals.swap(m_PendingRemove);
    // By ID: a camera destroyed while queued must still leave the lists.
    for (int32_t id : removals)
        RemoveCameraID(id);
    CameraList additions;
    additions.swap(m_PendingAdd);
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
