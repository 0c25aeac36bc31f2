/*
 * Holds a float within a range and shows it by writing anchors, or a fill amount, on the fill and
 * handle. Presses and drags go through DragTo, which turns a screen point into a 0 to 1 position;
 * navigation moves add a signed step. Both paths end in SetValue, which clamps, stores, redraws
 * and then notifies. RefreshReferences has to run before RefreshVisuals whenever a part changes,
 * because the redraw relies on the container references it caches. Animation writes the fields
 * directly, so OnDidApplyAnimationProperties does the clamping, redrawing and notifying for that
 * case.
 */
#include "ui/controls/Slider.h"

#include "api/math/Mathf.h"
#include "api/ui/CanvasRenderer.h"
#include "api/ui/RectTransformUtility.h"
#include "ui/core/Image.h"
#include "ui/core/PropertySetter.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
// Tells a live object from a destroyed one, which a plain null test on the reference would let
// through.
bool SliderPartAlive(const Ref<Object>& object) { return Object::op_Implicit(object); }
} // namespace

Slider::Slider() : m_OnValueChanged(cilnat::NewObject<SliderChangedEvent>()) {}

void Slider::set_fillRect(Ref<RectTransform> value)
{
    if (!PropertySetter::AssignReference(m_FillRect, value))
        return;
    RefreshReferences();
    RefreshVisuals();
}

void Slider::set_handleRect(Ref<RectTransform> value)
{
    if (!PropertySetter::AssignReference(m_HandleRect, value))
        return;
    RefreshReferences();
    RefreshVisuals();
}

void Slider::set_direction(SliderDirection value)
{
    if (PropertySetter::AssignValue(m_Direction, value))
        RefreshVisuals();
}

void Slider::set_minValue(float value)
{
    if (!PropertySetter::AssignValue(m_MinValue, value))
        return;
    // The stored value may now lie below the range: with value 1, raising the minimum from 0 to 2
    // moves it to 2 and raises the event.
    SetValue(m_Value, true);
    RefreshVisuals();
}

void Slider::set_maxValue(float value)
{
    if (!PropertySetter::AssignValue(m_MaxValue, value))
        return;
    SetValue(m_Value, true);
    // SetValue returns early when the value is unchanged, yet its place in the range has moved: 5
    // sits at 0.5 in 0 to 10 but at 0.25 in 0 to 20.
    RefreshVisuals();
}

void Slider::set_wholeNumbers(bool value)
{
    if (!PropertySetter::AssignValue(m_WholeNumbers, value))
        return;
    // Switching whole numbers on rounds the stored value, so 2.6 becomes 3 and listeners hear of
    // it; switching them off leaves the value as it is.
    SetValue(m_Value, true);
    RefreshVisuals();
}

// SetValue already stores rounded values in this mode; rounding on read covers an m_Value filled
// in by loading or animation and not yet clamped.
float Slider::get_value() { return m_WholeNumbers ? Mathf::Round(m_Value) : m_Value; }

float Slider::get_normalizedValue()
{
    // Equal limits leave no width to divide by, so the position is fixed at 0.
    if (Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0.0f;
    return Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value());
}

// Goes through set_value, so it clamps and notifies: 0.25 in a range of 2 to 10 sets 4.
void Slider::set_normalizedValue(float value) { set_value(Mathf::Lerp(m_MinValue, m_MaxValue, value)); }

float Slider::ClampValue(float input)
{
    const float clamped = Mathf::Clamp(input, m_MinValue, m_MaxValue);
    // Rounds after clamping, so in whole-number mode the result is whole: in 0 to 10, 12.4 gives
    // 10 and 3.7 gives 4.
    return m_WholeNumbers ? Mathf::Round(clamped) : clamped;
}

void Slider::SetValue(float input, bool notify)
{
    const float v = ClampValue(input);
    if (m_Value == v)
        return;
    // Stored before the event is raised, so a listener that reads the slider sees the new value,
    // and one that sets the same value again stops at the test above.
    m_Value = v;
    RefreshVisuals();
    if (!notify)
        return;
    UISystemProfilerApi::AddMarker(System::String::New("Slider.value"), Ref<Object>(this));
    m_OnValueChanged->Invoke(v);
}

void Slider::SetDirection(SliderDirection direction, bool includeLayouts)
{
    // Read before set_direction overwrites it, since CarryLayout compares the old direction with
    // the new one.
    const SliderDirection old = m_Direction;
    set_direction(direction);
    if (includeLayouts)
        SliderAxis::CarryLayout(cilnat::As<RectTransform>(Component::get_transform()), int32_t(old), int32_t(direction));
}

void Slider::RefreshReferences()
{
    Ref<Transform> own = Component::get_transform();
    // The slider's own rectangle is refused as a part: its container would be the slider's parent,
    // and the redraw would then drive the slider's own anchors.
    if (SliderPartAlive(m_FillRect) && !Object::op_Equality(m_FillRect, own))
    {
        m_FillTransform = m_FillRect->get_transform();
        m_FillImage = m_FillRect->GetComponent<Image>();
        if (m_FillTransform->get_parent().Get() != nullptr)
            m_FillContainerRect = m_FillTransform->get_parent()->GetComponent<RectTransform>();
    }
    else
    {
        m_FillRect = nullptr;
        // A null container is what makes RefreshVisuals and DragTo pass over this part.
        m_FillContainerRect = nullptr;
        m_FillImage = nullptr;
    }
    if (SliderPartAlive(m_HandleRect) && !Object::op_Equality(m_HandleRect, own))
    {
        m_HandleTransform = m_HandleRect->get_transform();
        if (m_HandleTransform->get_parent().Get() != nullptr)
            m_HandleContainerRect = m_HandleTransform->get_parent()->GetComponent<RectTransform>();
    }
    else
    {
        m_HandleRect = nullptr;
        m_HandleContainerRect = nullptr;
    }
}

void Slider::RefreshVisuals()
{
    // The records are rebuilt on each redraw, so a part that was replaced or dropped does not stay
    // listed as driven.
    m_Tracker.Clear();
    const int32_t axis = get_axis();
    const bool reverse = get_reverseValue();
    if (m_FillContainerRect.Get() != nullptr)
    {
        m_Tracker.Add(Ref<Object>(this), m_FillRect, SliderAxis::kDrivenAnchors);
        Vector2 anchorMin(0.0f, 0.0f);
        Vector2 anchorMax(1.0f, 1.0f);
        // A filled image keeps its full anchors and takes the value as its fill amount, whatever
        // the direction; any other fill is resized by one anchor. At 0.3 it spans 0 to 0.3
        // forwards and 0.7 to 1 in reverse.
        if (m_FillImage.Get() != nullptr && m_FillImage->get_type() == ImageType::Filled)
            m_FillImage->set_fillAmount(get_normalizedValue());
        else if (reverse)
            anchorMin.set_Item(axis, 1.0f - get_normalizedValue());
        else
            anchorMax.set_Item(axis, get_normalizedValue());
        m_FillRect->set_anchorMin(anchorMin);
        m_FillRect->set_anchorMax(anchorMax);
    }
    if (m_HandleContainerRect.Get() != nullptr)
    {
        m_Tracker.Add(Ref<Object>(this), m_HandleRect, SliderAxis::kDrivenAnchors);
        Vector2 anchorMin(0.0f, 0.0f);
        Vector2 anchorMax(1.0f, 1.0f);
        const float p = reverse ? 1.0f - get_normalizedValue() : get_normalizedValue();
        // Both anchors meet at one point along the axis, while across it they stay at 0 and 1, so
        // the handle stretches over the container's other dimension.
        anchorMin.set_Item(axis, p);
        anchorMax.set_Item(axis, p);
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }
}

bool Slider::CanDrag(Ref<PointerEventInfo> eventInfo)
{
    return IsActive() && AllowsInteraction() && eventInfo->pointerButton == PointerButton::Left;
}

void Slider::DragTo(Ref<PointerEventInfo> eventInfo, Ref<Camera> camera)
{
    // The handle's container is the track when there is one, otherwise the fill's; with neither,
    // the pointer cannot set the value.
    Ref<RectTransform> clickRect = m_HandleContainerRect.Get() != nullptr ? m_HandleContainerRect : m_FillContainerRect;
    if (Object::op_Equality(clickRect, nullptr))
        return;
    const int32_t axis = get_axis();
    const Rect rect = clickRect->get_rect();
    const float length = rect.get_size().get_Item(axis);
    // Guards the division below; written this way round, the test also turns away NaN.
    if (!(length > 0.0f))
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, eventInfo->get_position(), camera, local))
        return;
    // Measures from the track's start and takes off the grab point. On a track 200 long starting
    // at -100, a point at 50 with no offset becomes 150, so t is 0.75, or 0.25 once reversed.
    local = local - rect.get_position() - m_Offset;
    const float t = Mathf::Clamp01(local.get_Item(axis) / length);
    set_normalizedValue(get_reverseValue() ? 1.0f - t : t);
}

void Slider::HandleDrag(Ref<PointerEventInfo> eventInfo)
{
    if (CanDrag(eventInfo))
        DragTo(eventInfo, eventInfo->get_pressCamera());
}

void Slider::HandlePointerDown(Ref<PointerEventInfo> eventInfo)
{
    if (!CanDrag(eventInfo))
        return;
    Selectable::HandlePointerDown(eventInfo);
    // The press's receivers may have destroyed the slider.
    if (!SliderPartAlive(Ref<Object>(this)))
        return;
    // Without this reset, a press beside the handle would be shifted by the grab point of an
    // earlier press.
    m_Offset = Vector2(0.0f, 0.0f);
    if (m_HandleContainerRect.Get() != nullptr &&
        RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventInfo->get_position(), eventInfo->get_enterCamera()))
    {
        // A press on the handle keeps the value; the drag keeps the grab point under the pointer.
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventInfo->get_position(),
                                                                     eventInfo->get_pressCamera(), local))
            m_Offset = local;
        return;
    }
    DragTo(eventInfo, eventInfo->get_pressCamera());
}

void Slider::HandleMove(Ref<AxisEventInfo> eventInfo)
{
    if (!IsActive() || !AllowsInteraction())
    {
        Selectable::HandleMove(eventInfo);
        return;
    }
    const int32_t step = SliderAxis::ValueStep(*this, eventInfo->moveDirection, int32_t(m_Direction));
    if (step == 0)
    {
        Selectable::HandleMove(eventInfo);
        return;
    }
    // The result is clamped by SetValue, so a move at the end of the range changes nothing, yet it
    // is still used up here and does not pass to the base class.
    SetValue(get_value() + float(step) * get_stepSize(), true);
}

bool Slider::MovesAlong(int32_t axis)
{
    return get_navigation().get_mode() == NavigationMode::Automatic && get_axis() == axis;
}

// Left and right belong to axis 0, up and down to axis 1. Returning null along the slider's axis
// makes ValueStep find no neighbour and step the value; otherwise the base search decides.
Ref<Selectable> Slider::FindLeftNeighbour() { return MovesAlong(0) ? nullptr : Selectable::FindLeftNeighbour(); }
Ref<Selectable> Slider::FindRightNeighbour() { return MovesAlong(0) ? nullptr : Selectable::FindRightNeighbour(); }
Ref<Selectable> Slider::FindUpNeighbour() { return MovesAlong(1) ? nullptr : Selectable::FindUpNeighbour(); }
Ref<Selectable> Slider::FindDownNeighbour() { return MovesAlong(1) ? nullptr : Selectable::FindDownNeighbour(); }

void Slider::OnEnable()
{
    Selectable::OnEnable();
    RefreshReferences();
    // Brings a loaded value into range without telling listeners. The redraw after it is needed
    // because SetValue skips its own when the value was already valid.
    SetValue(m_Value, false);
    RefreshVisuals();
}

void Slider::OnDisable()
{
    m_Tracker.Clear();
    Selectable::OnDisable();
}

void Slider::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    // While inactive this callback does not redraw, so it does not list the anchors as driven
    // again after OnDisable cleared them.
    if (IsActive())
        RefreshVisuals();
}

void Slider::OnDidApplyAnimationProperties()
{
    m_Value = ClampValue(m_Value);
    const int32_t axis = get_axis();
    // The animation has already overwritten m_Value, so the previous position is read back from
    // what the parts still show. With neither part in place this starting value stands, and no
    // event follows.
    float old = get_normalizedValue();
    if (m_FillContainerRect.Get() != nullptr)
    {
        if (m_FillImage.Get() != nullptr && m_FillImage->get_type() == ImageType::Filled)
            old = m_FillImage->get_fillAmount();
        else
            old = get_reverseValue() ? 1.0f - m_FillRect->get_anchorMin().get_Item(axis) : m_FillRect->get_anchorMax().get_Item(axis);
    }
    else if (m_HandleContainerRect.Get() != nullptr)
    {
        const float at = m_HandleRect->get_anchorMin().get_Item(axis);
        old = get_reverseValue() ? 1.0f - at : at;
    }
    // Has to come after the read-back above, as it overwrites the anchors and fill amount. If a
    // plain forward fill shows 0.2 and the value is now 5 in 0 to 10, the position becomes 0.5 and
    // the event carries 5.
    RefreshVisuals();
    if (old == get_normalizedValue())
        return;
    UISystemProfilerApi::AddMarker(System::String::New("Slider.value"), Ref<Object>(this));
    m_OnValueChanged->Invoke(m_Value);
}
} // namespace TolvaEngine::UI
