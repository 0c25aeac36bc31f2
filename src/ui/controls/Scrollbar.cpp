/*
 * Keeps one stored value and turns it into handle anchors, and turns pointer and navigation input
 * back into that value. Input paths end in SetValue, which clamps, redraws the handle and then
 * notifies listeners. RefreshReferences has to run before RefreshVisuals, because drawing depends
 * on the container rectangle taken from the handle's parent. A press starts a coroutine that pages
 * the value, and the start of a drag or the release of the pointer ends it by clearing a shared
 * flag.
 */
#include "ui/controls/Scrollbar.h"

#include "api/math/Mathf.h"
#include "api/time/YieldInstructions.h"
#include "api/ui/CanvasRenderer.h"
#include "api/ui/RectTransformUtility.h"
#include "cilnat/Coroutine.h"
#include "ui/core/PropertySetter.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

// SetValue invokes the event without a null test, so it must exist from the start.
Scrollbar::Scrollbar() : m_OnValueChanged(cilnat::NewObject<ScrollbarChangedEvent>()) {}

void Scrollbar::set_handleRect(Ref<RectTransform> value)
{
    if (!PropertySetter::AssignReference(m_HandleRect, value))
        return;
    // The container comes from the new handle's parent, so it has to be found before the anchors
    // are written.
    RefreshReferences();
    RefreshVisuals();
}

void Scrollbar::set_direction(ScrollbarDirection value)
{
    if (PropertySetter::AssignValue(m_Direction, value))
        RefreshVisuals();
}

float Scrollbar::get_value()
{
    if (m_NumberOfSteps < 2)
        return m_Value;
    const float steps = float(m_NumberOfSteps - 1);
    // Rounds on a scale of steps minus one, so both ends can be reached. With five steps, a stored
    // 0.3 becomes 1.2, rounds to 1 and returns 0.25. Fewer than two steps would leave nothing to
    // divide by and are handled above.
    return Mathf::Round(m_Value * steps) / steps;
}

void Scrollbar::set_size(float value)
{
    if (PropertySetter::AssignValue(m_Size, Mathf::Clamp01(value)))
        RefreshVisuals();
}

void Scrollbar::set_numberOfSteps(int32_t value)
{
    if (!PropertySetter::AssignValue(m_NumberOfSteps, value))
        return;
    SetValue(m_Value, true);
    // SetValue returns early when the stored value equals the newly stepped one, yet the handle
    // may still have to move: a stored 0.3 drawn at 0.25 under five steps must go to 0.3 when
    // stepping is turned off.
    RefreshVisuals();
}

void Scrollbar::SetValue(float input, bool notify)
{
    const float old = m_Value;
    // The raw clamped value is stored, not the stepped one, so a later change to the number of
    // steps starts from the finer value.
    m_Value = Mathf::Clamp01(input);
    const float stepped = get_value();
    if (old == stepped)
        return;
    // The handle moves before the event is raised, so listeners see it in its new place.
    RefreshVisuals();
    if (!notify)
        return;
    UISystemProfilerApi::AddMarker(System::String::New("Scrollbar.value"), Ref<Object>(this));
    m_OnValueChanged->Invoke(stepped);
}

void Scrollbar::SetDirection(ScrollbarDirection direction, bool includeLayouts)
{
    // Read before set_direction overwrites it, because CarryLayout needs both the old and the new
    // direction.
    const ScrollbarDirection old = m_Direction;
    set_direction(direction);
    if (includeLayouts)
        SliderAxis::CarryLayout(cilnat::As<RectTransform>(Component::get_transform()), int32_t(old), int32_t(direction));
}

void Scrollbar::RefreshReferences()
{
    if (Object::op_Implicit(m_HandleRect) && m_HandleRect->get_parent().Get() != nullptr)
        m_ContainerRect = m_HandleRect->get_parent()->GetComponent<RectTransform>();
    else
        m_ContainerRect = nullptr;
}

void Scrollbar::RefreshVisuals()
{
    // Clearing first releases the anchors driven so far, so a repeated call does not register them
    // twice and a scrollbar that lost its container drives nothing.
    m_Tracker.Clear();
    if (m_ContainerRect.Get() == nullptr)
        return;
    m_Tracker.Add(Ref<Object>(this), m_HandleRect, SliderAxis::kDrivenAnchors);
    Vector2 anchorMin(0.0f, 0.0f);
    Vector2 anchorMax(1.0f, 1.0f);
    // The handle can travel only the part of the track it does not cover. With value 0.25 and size
    // 0.2 the movement is 0.2, giving anchors 0.2 to 0.4, or 0.6 to 0.8 when reversed. Across the
    // track the handle fills the full width.
    const float movement = get_value() * (1.0f - m_Size);
    const int32_t axis = get_axis();
    if (get_reverseValue())
    {
        anchorMin.set_Item(axis, 1.0f - movement - m_Size);
        anchorMax.set_Item(axis, 1.0f - movement);
    }
    else
    {
        anchorMin.set_Item(axis, movement);
        anchorMax.set_Item(axis, movement + m_Size);
    }
    m_HandleRect->set_anchorMin(anchorMin);
    m_HandleRect->set_anchorMax(anchorMax);
}

bool Scrollbar::CanDrag(Ref<PointerEventInfo> eventInfo)
{
    return IsActive() && AllowsInteraction() && eventInfo->pointerButton == PointerButton::Left;
}

void Scrollbar::HandleBeginDrag(Ref<PointerEventInfo> eventInfo)
{
    // Also a refused drag ends a running click repeat.
    m_HeldWithoutDrag = false;
    if (!CanDrag(eventInfo) || Object::op_Equality(m_ContainerRect, nullptr))
        return;
    // Stays zero when the press began outside the handle, in which case the drag centres the
    // handle on the pointer.
    m_Offset = Vector2(0.0f, 0.0f);
    Vector2 local;
    if (RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventInfo->get_position(), eventInfo->get_enterCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventInfo->get_position(),
                                                                 eventInfo->get_pressCamera(), local))
        m_Offset = local - m_HandleRect->get_rect().get_center();
}

void Scrollbar::HandleDrag(Ref<PointerEventInfo> eventInfo)
{
    if (CanDrag(eventInfo) && m_ContainerRect.Get() != nullptr)
        DragTo(eventInfo);
}

void Scrollbar::DragTo(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->pointerButton != PointerButton::Left || Object::op_Equality(m_ContainerRect, nullptr))
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_ContainerRect, eventInfo->get_position(),
                                                                  eventInfo->get_pressCamera(), local))
        return;
    const Rect track = m_ContainerRect->get_rect();
    const Vector2 centre = local - m_Offset - track.get_position();
    // Subtracting sizeDelta leaves only the part of the size that comes from the anchors; half of
    // it leads from the centre to the lower left corner, the point that the value measures.
    const Vector2 corner = centre - (m_HandleRect->get_rect().get_size() - m_HandleRect->get_sizeDelta()) * 0.5f;
    const float length = get_axis() == 0 ? track.get_width() : track.get_height();
    // The distance the corner can travel. On a track 200 long with size 0.2 it is 160, so a corner
    // at 80 gives 0.5. A handle that fills the track leaves zero, and the return below avoids
    // dividing by it.
    const float remaining = length * (1.0f - m_Size);
    if (remaining <= 0.0f)
        return;
    switch (m_Direction)
    {
    case ScrollbarDirection::LeftToRight: SetValue(corner.x / remaining, true); break;
    case ScrollbarDirection::RightToLeft: SetValue(1.0f - corner.x / remaining, true); break;
    case ScrollbarDirection::BottomToTop: SetValue(corner.y / remaining, true); break;
    case ScrollbarDirection::TopToBottom: SetValue(1.0f - corner.y / remaining, true); break;
    }
}

void Scrollbar::HandlePointerDown(Ref<PointerEventInfo> eventInfo)
{
    if (!CanDrag(eventInfo))
        return;
    Selectable::HandlePointerDown(eventInfo);
    // The press's receivers may have destroyed the scrollbar.
    if (!Object::op_Implicit(Ref<Object>(this)))
        return;
    // Set before the coroutine starts, because its loop tests this flag first and would otherwise
    // end at once.
    m_HeldWithoutDrag = true;
    m_RepeatCoroutine = StartCoroutine(RepeatClicks(Ref<Scrollbar>(this), eventInfo));
}

void Scrollbar::HandlePointerUp(Ref<PointerEventInfo> eventInfo)
{
    Selectable::HandlePointerUp(eventInfo);
    // Clearing the flag is enough to end the paging: the coroutine tests it before each further
    // step.
    m_HeldWithoutDrag = false;
}

Ref<System::Collections::IEnumerator> Scrollbar::RepeatClicks(Ref<Scrollbar> scrollbar, Ref<PointerEventInfo> press)
{
    // Ends at the first step that finds the press released or turned into a drag (or the
    // scrollbar destroyed by a listener).
    while (Object::op_Implicit(scrollbar) && scrollbar->m_HeldWithoutDrag)
    {
        Ref<RectTransform> handle = scrollbar->m_HandleRect;
        Vector2 local;
        // Without a handle there is nothing to page; the rectangle tests would raise on it.
        if (Object::op_Implicit(handle) &&
            !RectTransformUtility::RectangleContainsScreenPoint(handle, press->get_position(), press->get_enterCamera()) &&
            RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, press->get_position(), press->get_pressCamera(), local))
        {
            // Measured from the handle's pivot along the sliding axis; the sign picks whether one
            // handle size is subtracted or added.
            const float along = local.get_Item(scrollbar->get_axis());
            const float size = scrollbar->m_Size;
            scrollbar->SetValue(along < 0.0f ? scrollbar->get_value() - size : scrollbar->get_value() + size, true);
        }
        co_yield cilnat::NewObject<WaitForEndOfFrame>();
    }
}

void Scrollbar::HandleMove(Ref<AxisEventInfo> eventInfo)
{
    if (!IsActive() || !AllowsInteraction())
    {
        Selectable::HandleMove(eventInfo);
        return;
    }
    const int32_t step = SliderAxis::ValueStep(*this, eventInfo->moveDirection, int32_t(m_Direction));
    // Zero means the move does not change the value, so the base class handles it as it does for
    // an inactive scrollbar.
    if (step == 0)
    {
        Selectable::HandleMove(eventInfo);
        return;
    }
    // Starts from the stepped value, so with five steps a move from a stored 0.3 goes from 0.25 to
    // 0.5. Without steps each move is 0.1.
    SetValue(get_value() + float(step) * get_stepSize(), true);
}

// True when automatic navigation runs along the scrollbar's own axis. The four lookups below then
// report no neighbour there, while other navigation modes keep the base class's answer.
bool Scrollbar::MovesAlong(int32_t axis)
{
    return get_navigation().get_mode() == NavigationMode::Automatic && get_axis() == axis;
}

Ref<Selectable> Scrollbar::FindLeftNeighbour() { return MovesAlong(0) ? nullptr : Selectable::FindLeftNeighbour(); }
Ref<Selectable> Scrollbar::FindRightNeighbour() { return MovesAlong(0) ? nullptr : Selectable::FindRightNeighbour(); }
Ref<Selectable> Scrollbar::FindUpNeighbour() { return MovesAlong(1) ? nullptr : Selectable::FindUpNeighbour(); }
Ref<Selectable> Scrollbar::FindDownNeighbour() { return MovesAlong(1) ? nullptr : Selectable::FindDownNeighbour(); }

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    RefreshReferences();
    // Clamps the serialized value without notifying, since enabling is not a change made by the
    // user.
    SetValue(m_Value, false);
    // Needed besides SetValue, which skips drawing when the value is unchanged, as it usually is
    // here.
    RefreshVisuals();
}

void Scrollbar::OnDisable()
{
    // Releases the handle's anchors, which are driven only while the scrollbar is enabled.
    m_Tracker.Clear();
    Selectable::OnDisable();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    // Size changes can arrive while the scrollbar is inactive; OnEnable redraws it later in that
    // case.
    if (IsActive())
        RefreshVisuals();
}
} // namespace TolvaEngine::UI
