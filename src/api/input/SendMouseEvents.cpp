#include "api/input/SendMouseEvents.h"

#include <cmath>
#include <limits>

#include "api/input/Input.h"
#include "api/math/Mathf.h"
#include "api/ui/GUIElement.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
constexpr int32_t kSlotCount = 3;
constexpr int32_t kGUILayerSlot = 0;
constexpr int32_t kRaySlot = 1;
constexpr int32_t kRay2DSlot = 2;

// The names of the script methods that receive the events, by their index in messageNames.
enum Message : int32_t
{
    kMouseDown,
    kMouseUpAsButton,
    kMouseUp,
    kMouseDrag,
    kMouseOver,
    kMouseExit,
    kMouseEnter,
};
constexpr const char* kMessageNames[] = {"OnMouseDown", "OnMouseUpAsButton", "OnMouseUp", "OnMouseDrag",
                                         "OnMouseOver", "OnMouseExit",       "OnMouseEnter"};

// The camera's clear flags after which an empty ray test hides what earlier cameras hit.
bool HidesEarlierHits(CameraClearFlags flags)
{
    return int32_t(flags) == 1 || int32_t(flags) == 2;
}
} // namespace

void SendMouseEvents::ClassConstructor()
{
    mouseUsedByGUI = false;
    lastHits = cilnat::Array<HitInfo>::New(kSlotCount);
    pressedHits = cilnat::Array<HitInfo>::New(kSlotCount);
    currentHits = cilnat::Array<HitInfo>::New(kSlotCount);
    Ref<cilnat::Array<Ref<System::String>>> names = cilnat::Array<Ref<System::String>>::New(int32_t(std::size(kMessageNames)));
    for (int32_t i = 0; i < names->Length(); ++i)
        (*names)[i] = System::String::New(kMessageNames[i]);
    messageNames = names;
}

void SendMouseEvents::HitInfo::Send(Ref<System::String> messageName) const
{
    // A receiver of an earlier message may have destroyed the target.
    if (target == nullptr)
        return;
    target->SendMessage(messageName, nullptr, SendMessageOptions::DontRequireReceiver);
}

bool SendMouseEvents::HitInfo::op_Implicit(HitInfo exists)
{
    return exists.target != nullptr && exists.camera != nullptr;
}

bool SendMouseEvents::HitInfo::SameAs(HitInfo lhs, HitInfo rhs)
{
    return TolvaEngine::Object::op_Equality(lhs.target, rhs.target) && TolvaEngine::Object::op_Equality(lhs.camera, rhs.camera);
}

void SendMouseEvents::SetMouseMoved()
{
    mouseUsedByGUI = true;
}

void SendMouseEvents::HitTestGUILayer(Ref<Camera> camera, Vector3 mousePosition, HitInfo& hit)
{
    Ref<GUILayer> layer = camera->GetComponent<GUILayer>();
    if (layer == nullptr)
        return;
    Ref<GUIElement> element = layer->HitTest(mousePosition);
    hit = element != nullptr ? HitInfo(element->get_gameObject(), camera) : HitInfo();
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    const Vector3 mousePosition = Input::get_mousePosition();

    const int32_t cameraCount = Camera::get_allCamerasCount();
    Ref<cilnat::Array<Ref<Camera>>> cameras = cameraBuffer.Get();
    if (cameras.Get() == nullptr || cameras->Length() != cameraCount)
    {
        cameras = cilnat::Array<Ref<Camera>>::New(cameraCount);
        cameraBuffer = cameras;
    }
    Camera::GetAllCameras(cameras);

    Ref<cilnat::Array<HitInfo>> hits = currentHits.Get();
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        (*hits)[slot] = HitInfo();

    if (!mouseUsedByGUI)
    {
        for (int32_t i = 0; i < cameras->Length(); ++i)
        {
            Ref<Camera> camera = (*cameras)[i];
            if (camera == nullptr)
                continue;
            if (skipRTCameras != 0 && camera->get_targetTexture() != nullptr)
                continue;
            // Half-open: a point on the right or top edge is outside.
            const Rect pixelRect = camera->get_pixelRect();
            if (!(mousePosition.x >= pixelRect.get_xMin() && mousePosition.x < pixelRect.get_xMax() &&
                  mousePosition.y >= pixelRect.get_yMin() && mousePosition.y < pixelRect.get_yMax()))
                continue;

            HitTestGUILayer(camera, mousePosition, (*hits)[kGUILayerSlot]);
            const int32_t eventMask = camera->get_eventMask();
            if (eventMask == 0)
                continue;

            const Ray ray = camera->ScreenPointToRay(mousePosition);
            const float directionZ = ray.get_direction().z;
            const float distance = Mathf::Approximately(0.0f, directionZ)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / directionZ);
            const int32_t mask = camera->get_cullingMask() & eventMask;

            Ref<GameObject> hit3D = camera->RaycastTry(ray, distance, mask);
            if (hit3D != nullptr)
                (*hits)[kRaySlot] = HitInfo(hit3D, camera);
            else if (HidesEarlierHits(camera->get_clearFlags()))
                (*hits)[kRaySlot] = HitInfo();

            Ref<GameObject> hit2D = camera->RaycastTry2D(ray, distance, mask);
            if (hit2D != nullptr)
                (*hits)[kRay2DSlot] = HitInfo(hit2D, camera);
            else if (HidesEarlierHits(camera->get_clearFlags()))
                (*hits)[kRay2DSlot] = HitInfo();
        }
    }

    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        DispatchSlot(slot, (*hits)[slot]);
    mouseUsedByGUI = false;
}

void SendMouseEvents::DispatchSlot(int32_t slot, HitInfo hit)
{
    cilnat::Array<Ref<System::String>>& names = *messageNames.Get();
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);

    // Copies of the slot's hits: receivers run in between and the slots must stay as they were
    // read.
    HitInfo pressed = (*pressedHits.Get())[slot];
    if (down)
    {
        if (HitInfo::op_Implicit(hit))
        {
            (*pressedHits.Get())[slot] = hit;
            hit.Send(names[kMouseDown]);
        }
    }
    else if (!held)
    {
        if (HitInfo::op_Implicit(pressed))
        {
            if (HitInfo::SameAs(hit, pressed))
                pressed.Send(names[kMouseUpAsButton]);
            pressed.Send(names[kMouseUp]);
            (*pressedHits.Get())[slot] = HitInfo();
        }
    }
    else if (HitInfo::op_Implicit(pressed))
    {
        pressed.Send(names[kMouseDrag]);
    }

    const HitInfo last = (*lastHits.Get())[slot];
    if (HitInfo::SameAs(hit, last))
    {
        if (HitInfo::op_Implicit(hit))
            hit.Send(names[kMouseOver]);
    }
    else
    {
        if (HitInfo::op_Implicit(last))
            last.Send(names[kMouseExit]);
        if (HitInfo::op_Implicit(hit))
        {
            hit.Send(names[kMouseEnter]);
            hit.Send(names[kMouseOver]);
        }
    }
    (*lastHits.Get())[slot] = hit;
}
} // namespace TolvaEngine
