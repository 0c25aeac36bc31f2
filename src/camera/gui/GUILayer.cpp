/*
 * Draws GUI elements over a camera's image and finds the one under a screen point. Both paths walk
 * the shared element set by instance ID, keep the elements whose layer is in a mask and rank them
 * by local z. Drawing is static and is handed its mask and rectangle, while the hit test takes
 * both from the camera on the layer's own game object. The set must exist first; it is tied to
 * this class's init and clean-up hooks.
 */
#include "camera/gui/GUILayer.h"

#include <algorithm>
#include <vector>

#include "camera/camera/Camera.h"
#include "camera/gui/GUIElement.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "player/platform/ScreenManager.h"

namespace
{
// The layer the hit test never finds ("Ignore Raycast").
constexpr uint32_t kIgnoreRaycastLayer = 2;


// An element without a game object or transform counts as z 0, so it ranks between negative and
// positive depths.
float LocalZ(const GUIElement& element)
{
    const GameObject* go = element.GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

// The mask holds one bit per layer: layer 5 tests 0x20. An element without a game object is in no
// layer, so it is neither drawn nor hit.
bool LayerIn(const GUIElement& element, uint32_t mask)
{
    const GameObject* go = element.GetGameObjectPtr();
    return go != nullptr && (mask & (1u << go->GetLayer())) != 0;
}
} // namespace

void GUILayer::RegisterClass()
{
    ObjectClassDescription description{"GUILayer", "", kGUILayerClassID, false, false, nullptr, nullptr, nullptr};
    // These hooks tie the element set to the class's lifetime, which is why both users below check
    // it for null.
    description.onClassInit = &CreateGUIElementSet;
    description.onClassCleanup = &DestroyGUIElementSet;
    description.module = "Core";
    RegisterObjectClass<GUILayer>(description);
}

void GUILayer::RenderGUILayer(uint32_t cullingMask, ShaderPassContext& context, const Rectf& cameraRect)
{
    GUIElementSet* set = GetGUIElementSet();
    if (set == nullptr)
        return;
    // Must run before the emptiness test and the loop: the queue may hold the first element to add
    // or the last to remove.
    set->ApplyQueuedChanges();
    if (set->GetElements().empty())
        return;
    std::vector<GUIElement*> elements;
    elements.reserve(set->GetElements().size());
    for (int32_t id : set->GetElements())
        if (GUIElement* element = dynamic_instanceID_cast<GUIElement>(id))
            elements.push_back(element);
    // The stable sort keeps elements of equal z in set order, so their overlap stays the same from
    // frame to frame.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const GUIElement* a, const GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });
    // Remembered by ID: an element's drawing may destroy others.
    std::vector<int32_t> ids;
    ids.reserve(elements.size());
    for (const GUIElement* element : elements)
        ids.push_back(element->GetInstanceID());

    GfxDevice& device = GetGfxDevice();
    // Saved so that the caller's setting is back once the elements are drawn.
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    for (int32_t id : ids)
    {
        GUIElement* element = dynamic_instanceID_cast<GUIElement>(id);
        if (element != nullptr && LayerIn(*element, cullingMask))
            element->RenderGUIElement(cameraRect, context);
    }
    device.SetSRGBWrite(sRGBWrite);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    GameObject* go = GetGameObjectPtr();
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    GUIElementSet* set = GetGUIElementSet();
    if (camera == nullptr || set == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // The upper bounds are exclusive: x = 1.0 is already outside, so two viewports sharing an edge
    // do not both claim a point on it.
    if (viewport.x < 0.0f || viewport.x >= 1.0f || viewport.y < 0.0f || viewport.y >= 1.0f)
        return nullptr;
    ScreenManager& screen = GetScreenManager();
    const Vector2f point(viewport.x * float(screen.GetWidth()), viewport.y * float(screen.GetHeight()));
    const Rectf cameraRect = camera->GetScreenViewportRect();
    const uint32_t mask = camera->GetCullingMask() & ~(1u << kIgnoreRaycastLayer);
    GUIElement* best = nullptr;
    float bestZ = 0.0f;
    for (int32_t id : set->GetElements())
    {
        GUIElement* element = dynamic_instanceID_cast<GUIElement>(id);
        if (element == nullptr || !LayerIn(*element, mask) || !element->HitTest(point, cameraRect))
            continue;
        const float z = LocalZ(*element);
        // Strictly greater, so among equal z the first hit in set order is kept. Testing best for
        // null lets a first hit with negative z win over the initial 0.
        if (best == nullptr || z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

TOLVA_INSTANTIATE_OBJECT_TRANSFER(GUILayer)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(GUILayer)
