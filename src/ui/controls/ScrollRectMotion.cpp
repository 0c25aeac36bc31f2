// How a scroll rect moves its content: left-button drags, scroll input, and the per-frame spring,
// inertia and clamping with the value-changed notice.
#include <cmath>
#include <limits>

#include "api/math/Mathf.h"
#include "api/time/Time.h"
#include "api/ui/CanvasRenderer.h"
#include "api/ui/RectTransformUtility.h"
#include "ui/controls/ScrollRect.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

float ScrollRect::ElasticDisplacement(float overshoot, float viewSize)
{
    const float sign = overshoot >= 0.0f ? 1.0f : -1.0f;
    // Grows almost linearly at first and flattens towards viewSize. In a view of 200, an overshoot
    // of 100 shows about 43 units and one of 200 about 71.
    return (1.0f - 1.0f / (std::fabs(overshoot) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

void ScrollRect::MoveContentTo(Vector2 position)
{
    const Vector2 current = m_Content->get_anchoredPosition();
    // A locked axis takes back its current coordinate, so callers may compute both axes without
    // checking the settings.
    if (!m_Horizontal)
        position.x = current.x;
    if (!m_Vertical)
        position.y = current.y;
    if (position == current)
        return;
    m_Content->set_anchoredPosition(position);
    // The cached content bounds still describe the place before the move; the next limit test and
    // the scrollbar update need the new ones.
    RefreshBounds();
}

void ScrollRect::HandleInitializeDrag(Ref<PointerEventInfo> eventInfo)
{
    // A press stops the movement.
    if (eventInfo->pointerButton == PointerButton::Left)
        m_Velocity = Vector2(0.0f, 0.0f);
}

void ScrollRect::HandleBeginDrag(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->pointerButton != PointerButton::Left || !IsActive())
        return;
    RefreshBounds();
    m_DragStartCursor = Vector2(0.0f, 0.0f);
    // A failed conversion leaves the start at the view's origin.
    RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventInfo->get_position(), eventInfo->get_pressCamera(),
                                                             m_DragStartCursor);
    m_DragStartContentPos = m_Content->get_anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::HandleDrag(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->pointerButton != PointerButton::Left || !IsActive())
        return;
    Vector2 cursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventInfo->get_position(), eventInfo->get_pressCamera(),
                                                                  cursor))
        return;
    RefreshBounds();
    // Total travel since the drag began, so the content follows the pointer again as soon as it
    // comes back inside the limits.
    Vector2 position = m_DragStartContentPos + (cursor - m_DragStartCursor);
    // On the limit, then for elastic content out past it by the damped amount.
    const Vector2 offset = OffsetToLimits(position - m_Content->get_anchoredPosition());
    position = position + offset;
    if (m_MovementType == MovementType::Elastic)
    {
        // The offset points back towards the limit, so subtracting its displacement moves
        // outwards. With x 30 past the right limit in a view of 200, the offset is -30, the
        // displacement about -15.2, and the content rests 15.2 past the limit.
        const Vector3 viewSize = m_ViewBounds.get_size();
        if (offset.x != 0.0f)
            position.x -= ElasticDisplacement(offset.x, viewSize.x);
        if (offset.y != 0.0f)
            position.y -= ElasticDisplacement(offset.y, viewSize.y);
    }
    MoveContentTo(position);
}

// There is no IsActive test, so a drag also ends on a scroll rect that became inactive meanwhile.
// The velocity is kept for inertia to use.
void ScrollRect::HandleEndDrag(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->pointerButton == PointerButton::Left)
        m_Dragging = false;
}

void ScrollRect::HandleScroll(Ref<PointerEventInfo> eventInfo)
{
    if (!IsActive())
        return;
    EnsureLayoutDone();
    RefreshBounds();
    Vector2 delta = eventInfo->scrollAmount;
    // Flipped because a positive anchored y moves content up, while positive scroll input should
    // reveal what lies above.
    delta.y = -delta.y;
    // A rect that moves along one axis takes the larger input on it.
    if (m_Vertical && !m_Horizontal)
    {
        // Compares magnitudes, so a sideways swipe can scroll a vertical list: an input of (3, 1)
        // becomes (3, -1) and then moves y by 3 before sensitivity.
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    else if (m_Horizontal && !m_Vertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    const Vector2 current = m_Content->get_anchoredPosition();
    Vector2 position = current + delta * m_ScrollSensitivity;
    // Elastic content may pass the limit here; LateUpdate springs it back.
    if (m_MovementType == MovementType::Clamped)
        position = position + OffsetToLimits(position - current);
    MoveContentTo(position);
    RefreshBounds();
}

void ScrollRect::LateUpdate()
{
    if (!Object::op_Implicit(m_Content))
        return;
    EnsureLayoutDone();
    RefreshBounds();
    // Unscaled time keeps the scroll rect moving while the game's time scale is zero.
    const float dt = Time::get_unscaledDeltaTime();
    Vector2 offset = OffsetToLimits(Vector2(0.0f, 0.0f));
    if (!m_Dragging && (offset != Vector2(0.0f, 0.0f) || m_Velocity != Vector2(0.0f, 0.0f)))
    {
        const Vector2 anchored = m_Content->get_anchoredPosition();
        Vector2 position = anchored;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            if (m_MovementType == MovementType::Elastic && offset.get_Item(axis) != 0.0f)
            {
                // SmoothDamp takes the speed by reference and updates it, so a coast that crosses
                // the limit flows into the spring without a jump.
                float speed = m_Velocity.get_Item(axis);
                position.set_Item(axis, Mathf::SmoothDamp(anchored.get_Item(axis), anchored.get_Item(axis) + offset.get_Item(axis), speed,
                                                          m_Elasticity, std::numeric_limits<float>::infinity(), dt));
                if (std::fabs(speed) < 1.0f)
                    speed = 0.0f;
                m_Velocity.set_Item(axis, speed);
            }
            else if (m_Inertia)
            {
                // Raising the rate to the power dt makes the decay independent of frame rate.
                // Speeds under one unit per second are cut to zero, since the decay alone would
                // never end.
                float speed = m_Velocity.get_Item(axis) * std::pow(m_DecelerationRate, dt);
                if (std::fabs(speed) < 1.0f)
                    speed = 0.0f;
                m_Velocity.set_Item(axis, speed);
                position.set_Item(axis, position.get_Item(axis) + speed * dt);
            }
            else
                m_Velocity.set_Item(axis, 0.0f);
        }
        if (m_MovementType == MovementType::Clamped)
        {
            // Measured again from the new position, because inertia may have crossed a limit that
            // the first test found clear. SyncScrollbars later receives this updated offset.
            offset = OffsetToLimits(position - anchored);
            position = position + offset;
        }
        MoveContentTo(position);
    }
    // A frame that took no time gives no velocity estimate.
    if (m_Dragging && m_Inertia && dt > 0.0f)
    {
        const Vector2 moved = (m_Content->get_anchoredPosition() - m_PrevPosition) / dt;
        // Blends instead of replacing, which evens out jumpy pointer input: at 60 frames per
        // second the factor is about 0.17, so a speed of 0 with a measured 600 becomes 100.
        m_Velocity = Vector2::op_Implicit(Vector3::Lerp(Vector2::op_Implicit(m_Velocity), Vector2::op_Implicit(moved), dt * 10.0f));
    }
    if (m_ViewBounds != m_PrevViewBounds || m_ContentBounds != m_PrevContentBounds || m_Content->get_anchoredPosition() != m_PrevPosition)
    {
        // The scrollbars are updated before the event, so listeners find them in step with the
        // content.
        SyncScrollbars(offset);
        UISystemProfilerApi::AddMarker(System::String::New("ScrollRect.value"), Ref<Object>(this));
        m_OnValueChanged->Invoke(get_normalized());
        // A listener may have destroyed the scroll rect.
        if (!Object::op_Implicit(Ref<Object>(this)))
            return;
        StorePrevState();
    }
    RefreshScrollbarVisibility();
}
} // namespace TolvaEngine::UI
