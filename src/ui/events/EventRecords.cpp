#include "ui/events/EventRecords.h"

#include <sstream>

#include "api/components/Camera.h"
#include "ui/events/EventSystem.h"
#include "ui/events/RaycasterBase.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
std::string RecordText(const Ref<TolvaEngine::Object>& object)
{
    if (object == nullptr)
        return "null";
    Ref<System::String> name = object->get_name();
    return name.Get() != nullptr ? name->ToUtf8() : std::string();
}

std::string RecordText(Vector2 v)
{
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ")";
    return out.str();
}

std::string RecordText(Vector3 v)
{
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}
} // namespace

bool RaycastResult::get_isValid() const { return raycaster != nullptr && m_GameObject != nullptr; }

void RaycastResult::Clear()
{
    *this = RaycastResult();
    worldNormal = Vector3(0.0f, 1.0f, 0.0f);
}

Ref<System::String> RaycastResult::ToString() const
{
    if (!get_isValid())
        return System::String::New("");
    std::ostringstream out;
    out << "gameObject: " << RecordText(m_GameObject) << "\n"
        << "raycaster: " << RecordText(raycaster) << "\n"
        << "distance: " << distance << "\n"
        << "index: " << index << "\n"
        << "depth: " << depth << "\n"
        << "worldNormal: " << RecordText(worldNormal) << "\n"
        << "worldPosition: " << RecordText(worldPosition) << "\n"
        << "screenPosition: " << RecordText(screenPosition) << "\n"
        << "sortOrderPriority: " << raycaster->get_sortOrderPriority() << "\n"
        << "renderOrderPriority: " << raycaster->get_renderOrderPriority() << "\n"
        << "sortingLayer: " << sortingLayer << "\n"
        << "sortingOrder: " << sortingOrder;
    return System::String::New(out.str().c_str());
}

Ref<InputModuleBase> BaseEventInfo::get_activeModule() { return m_OwnerSystem->get_activeModule(); }
Ref<GameObject> BaseEventInfo::get_selectedObject() { return m_OwnerSystem->get_currentSelectedGameObject(); }
void BaseEventInfo::set_selectedObject(Ref<GameObject> value) { m_OwnerSystem->SetSelectedGameObject(value, Ref<BaseEventInfo>(this)); }

PointerEventInfo::PointerEventInfo() { m_HoveredObjects = ObjectList::New(); }

PointerEventInfo::PointerEventInfo(Ref<EventSystem> eventSystem) : BaseEventInfo(eventSystem)
{
    m_HoveredObjects = ObjectList::New();
}

void PointerEventInfo::set_pressedObject(Ref<GameObject> value)
{
    if (m_PressedObject == value)
        return;
    m_PreviousPressedObject = m_PressedObject;
    m_PressedObject = value;
}

namespace
{
Ref<Camera> CameraOfRecordHit(const RaycastResult& hit)
{
    return hit.raycaster == nullptr ? Ref<Camera>() : hit.raycaster->get_raycastCamera();
}
} // namespace

Ref<Camera> PointerEventInfo::get_enterCamera() { return CameraOfRecordHit(pointerCurrentRaycast); }
Ref<Camera> PointerEventInfo::get_pressCamera() { return CameraOfRecordHit(pointerPressRaycast); }

Ref<System::String> PointerEventInfo::ToString()
{
    std::ostringstream out;
    out << "position: " << RecordText(position) << "\n"
        << "moveDelta: " << RecordText(moveDelta) << "\n"
        << "canClick: " << (canClick ? "true" : "false") << "\n"
        << "enteredObject: " << RecordText(enteredObject) << "\n"
        << "pressedObject: " << RecordText(m_PressedObject) << "\n"
        << "previousPressedObject: " << RecordText(m_PreviousPressedObject) << "\n"
        << "dragObject: " << RecordText(dragObject) << "\n"
        << "applyDragThreshold: " << (applyDragThreshold ? "true" : "false") << "\n"
        << "current hit:\n"
        << pointerCurrentRaycast.ToString()->ToUtf8() << "\n"
        << "press hit:\n"
        << pointerPressRaycast.ToString()->ToUtf8();
    return System::String::New(out.str().c_str());
}
} // namespace TolvaEngine::UI
