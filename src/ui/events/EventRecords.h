#pragma once
// TolvaEngine.UI event records: the base, axis and pointer records an input module fills and
// event dispatch hands to receivers, and RaycastResult, one hit of a raycaster. Records are
// reused from frame to frame (one per pointer, one shared base and axis record per module):
// receivers read them during the call and must not keep them.
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/ObsoleteAttribute.h"

namespace TolvaEngine
{
class Camera;
}

namespace TolvaEngine::UI
{
class EventSystem;
class InputModuleBase;
class RaycasterBase;

enum class NavigationDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

struct RaycastResult
{
    CIL_VALUE_TYPE(RaycastResult)
    CIL_FIELD(private, cilnat::Ref<GameObject>, m_GameObject);
    CIL_FIELD(public, cilnat::Ref<RaycasterBase>, raycaster);
    CIL_FIELD(public, float, distance) = 0.0f;
    // Position in the result list when appended: the last tie-break of the hit order.
    CIL_FIELD(public, float, index) = 0.0f;
    CIL_FIELD(public, int32_t, depth) = 0;
    CIL_FIELD(public, int32_t, sortingLayer) = 0;
    CIL_FIELD(public, int32_t, sortingOrder) = 0;
    CIL_FIELD(public, Vector3, worldPosition);
    CIL_FIELD(public, Vector3, worldNormal);
    CIL_FIELD(public, Vector2, screenPosition);

    CIL_METHOD(public, cilnat::Ref<GameObject>, get_gameObject, () const) { return m_GameObject; }
    CIL_METHOD(public, void, set_gameObject, (cilnat::Ref<GameObject> value)) { m_GameObject = value; }
    CIL_PROPERTY(gameObject, get_gameObject, set_gameObject);
    // A raycaster and an object, both alive.
    CIL_METHOD(public, bool, get_isValid, () const);
    CIL_PROPERTY(isValid, get_isValid, );
    // Every field zero but the normal, which points up.
    CIL_METHOD(public, void, Clear, ());
    // Empty for an invalid hit.
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);
};

class BaseEventInfo : public System::Object
{
    CIL_CLASS(BaseEventInfo, System::Object)
public:
    CIL_FIELD(private, bool, m_Used);
    CIL_FIELD(private, cilnat::Ref<EventSystem>, m_OwnerSystem);

public:
    BaseEventInfo() {}
    CIL_CONSTRUCTOR(public, explicit BaseEventInfo, (cilnat::Ref<EventSystem> eventSystem)) : m_OwnerSystem(eventSystem) {}
    static cilnat::Ref<BaseEventInfo> New(cilnat::Ref<EventSystem> eventSystem) { return cilnat::NewObject<BaseEventInfo>(eventSystem); }

    CIL_VIRTUAL_METHOD(public, void, Reset, ()) { m_Used = false; }
    CIL_VIRTUAL_METHOD(public, void, MarkUsed, ()) { m_Used = true; }
    CIL_VIRTUAL_METHOD(public, bool, get_isUsed, ()) { return m_Used; }
    CIL_PROPERTY(isUsed, get_isUsed, );

    CIL_METHOD(public, cilnat::Ref<InputModuleBase>, get_activeModule, ());
    // Selecting through a record sends the select events with this record.
    CIL_METHOD(public, cilnat::Ref<GameObject>, get_selectedObject, ());
    CIL_METHOD(public, void, set_selectedObject, (cilnat::Ref<GameObject> value));
    CIL_PROPERTY(activeModule, get_activeModule, );
    CIL_PROPERTY(selectedObject, get_selectedObject, set_selectedObject);
    cilnat::Ref<EventSystem> OwnerSystem() const { return m_OwnerSystem; }
};

class AxisEventInfo : public BaseEventInfo
{
    CIL_CLASS(AxisEventInfo, BaseEventInfo)
public:
    CIL_FIELD(public, Vector2, moveVector);
    CIL_FIELD(public, NavigationDirection, moveDirection) = NavigationDirection::None;

public:
    AxisEventInfo() {}
    CIL_CONSTRUCTOR(public, explicit AxisEventInfo, (cilnat::Ref<EventSystem> eventSystem)) : BaseEventInfo(eventSystem) {}
    static cilnat::Ref<AxisEventInfo> New(cilnat::Ref<EventSystem> eventSystem) { return cilnat::NewObject<AxisEventInfo>(eventSystem); }
};

// The state of one pointer (a touch, a mouse button, or a pointer another component drives),
// carried from frame to frame by its input module.
class PointerEventInfo : public BaseEventInfo
{
    CIL_CLASS(PointerEventInfo, BaseEventInfo)
public:
    using ObjectList = System::Collections::Generic::List<cilnat::Ref<GameObject>>;

    // The top of the hovered chain, as last delivered enter events.
    CIL_FIELD(public, cilnat::Ref<GameObject>, enteredObject);
    CIL_FIELD(private, cilnat::Ref<GameObject>, m_PressedObject);
    CIL_FIELD(private, cilnat::Ref<GameObject>, m_PreviousPressedObject);
    CIL_FIELD(public, cilnat::Ref<GameObject>, pressHitObject);
    CIL_FIELD(public, cilnat::Ref<GameObject>, dragObject);
    CIL_FIELD(public, RaycastResult, pointerCurrentRaycast);
    CIL_FIELD(public, RaycastResult, pointerPressRaycast);
    // Every object entered and not yet exited, in the order entered.
    CIL_FIELD(private, cilnat::Ref<ObjectList>, m_HoveredObjects);
    CIL_FIELD(public, bool, canClick);
    CIL_FIELD(public, int32_t, pointerId) = -1;
    CIL_FIELD(public, Vector2, position);
    CIL_FIELD(public, Vector2, moveDelta);
    CIL_FIELD(public, Vector2, pressScreenPosition);
    // Kept for older callers; nothing in the library writes them.
    CIL_FIELD(public, Vector3, worldPosition,
              cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("Use either pointerCurrentRaycast.worldPosition or "
                                                                       "pointerPressRaycast.worldPosition")>);
    CIL_FIELD(public, Vector3, worldNormal,
              cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("Use either pointerCurrentRaycast.worldNormal or "
                                                                       "pointerPressRaycast.worldNormal")>);
    CIL_FIELD(public, float, lastClickTime) = 0.0f;
    CIL_FIELD(public, int32_t, consecutiveClicks) = 0;
    CIL_FIELD(public, Vector2, scrollAmount);
    CIL_FIELD(public, bool, applyDragThreshold) = true;
    CIL_FIELD(public, bool, isDragging);
    CIL_FIELD(public, PointerButton, pointerButton) = PointerButton::Left;

public:
    PointerEventInfo();
    CIL_CONSTRUCTOR(public, explicit PointerEventInfo, (cilnat::Ref<EventSystem> eventSystem));
    static cilnat::Ref<PointerEventInfo> New(cilnat::Ref<EventSystem> eventSystem) { return cilnat::NewObject<PointerEventInfo>(eventSystem); }

    CIL_METHOD(public, cilnat::Ref<GameObject>, get_pressedObject, ()) { return m_PressedObject; }
    // A change to another object (engine equality) keeps the old one as the previous one.
    CIL_METHOD(public, void, set_pressedObject, (cilnat::Ref<GameObject> value));
    CIL_METHOD(public, cilnat::Ref<GameObject>, get_previousPressedObject, ()) { return m_PreviousPressedObject; }
    CIL_METHOD(public, cilnat::Ref<ObjectList>, get_hoveredObjects, ()) { return m_HoveredObjects; }
    CIL_PROPERTY(pressedObject, get_pressedObject, set_pressedObject);
    CIL_PROPERTY(previousPressedObject, get_previousPressedObject, );
    CIL_PROPERTY(hoveredObjects, get_hoveredObjects, );
    // The accessors the game calls by name.
    CIL_METHOD(public, Vector2, get_position, ()) { return position; }
    CIL_METHOD(public, void, set_position, (Vector2 value)) { position = value; }
    CIL_METHOD(public, int32_t, get_pointerId, ()) { return pointerId; }
    CIL_METHOD(public, void, set_pointerId, (int32_t value)) { pointerId = value; }
    CIL_METHOD(public, RaycastResult, get_pointerCurrentRaycast, ()) { return pointerCurrentRaycast; }
    CIL_METHOD(public, void, set_pointerPressRaycast, (RaycastResult value)) { pointerPressRaycast = value; }

    CIL_METHOD(public, bool, IsMoving, ()) { return moveDelta.get_sqrMagnitude() > 0.0f; }
    CIL_METHOD(public, bool, HasScroll, ()) { return scrollAmount.get_sqrMagnitude() > 0.0f; }
    // The camera of the raycaster of the current (press) hit, or null.
    CIL_METHOD(public, cilnat::Ref<Camera>, get_enterCamera, ());
    CIL_METHOD(public, cilnat::Ref<Camera>, get_pressCamera, ());
    CIL_PROPERTY(enterCamera, get_enterCamera, );
    CIL_PROPERTY(pressCamera, get_pressCamera, );
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());
};
} // namespace TolvaEngine::UI
