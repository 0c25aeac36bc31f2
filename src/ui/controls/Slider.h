/*
 * Declares a slider whose settings are serialized and whose links to containers, transforms and
 * the fill image are worked out again at run time. The public value setters lead to SetValue,
 * while the direction setter just redraws. Layout is written at once when something changes, so
 * the canvas rebuild callbacks are empty. The private helpers pass the direction to SliderAxis as
 * a plain integer, which ties the enum's numbers to the rules there.
 */
#pragma once
// TolvaEngine.UI.Slider: a selectable that edits a float between a minimum and a maximum. It shows
// the value by the anchors of a fill and a handle rectangle inside their parents (or by the fill
// amount of a filled image), takes it from presses and drags along its axis and steps it with
// navigation moves.
#include "api/attributes/RuntimeField.h"
#include "api/events/PersistentEvent.h"
#include "api/transforms/DrivenPropertiesTracker.h"
#include "ui/controls/Selectable.h"
#include "ui/controls/SliderAxis.h"
#include "ui/core/CanvasRebuildRegistry.h"

namespace TolvaEngine::UI
{
// The numbers matter: SliderAxis treats 0 and 1 as horizontal, 2 and 3 as vertical, and 1 and 3 as
// reversed. They are also the values of a serialized field, so renumbering would change the
// meaning of saved sliders.
enum class SliderDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

// Carries the slider's value after clamping and, in whole-number mode, rounding.
class SliderChangedEvent : public Events::PersistentEvent1<float>
{
    CIL_CLASS(SliderChangedEvent, Events::PersistentEvent1<float>)
public:
    SliderChangedEvent() {}
};

class Slider : public Selectable, public IDragReceiver, public IInitializeDragReceiver, public IRebuildElement
{
    CIL_CLASS(Slider, Selectable, IDragReceiver, IInitializeDragReceiver, IRebuildElement)
public:
    // RefreshReferences sets this to null when the object is destroyed or is the slider's own
    // rectangle. Assign it through the setter, so that the cached references below follow.
    CIL_FIELD(private, cilnat::Ref<RectTransform>, m_FillRect, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<RectTransform>, m_HandleRect, TolvaEngine::SerializeField);
    CIL_FIELD(private, SliderDirection, m_Direction, TolvaEngine::SerializeField) = SliderDirection::LeftToRight;
    // Changing either limit through its setter clamps the value again and can raise the event.
    CIL_FIELD(private, float, m_MinValue, TolvaEngine::SerializeField) = 0.0f;
    CIL_FIELD(private, float, m_MaxValue, TolvaEngine::SerializeField) = 1.0f;
    CIL_FIELD(private, bool, m_WholeNumbers, TolvaEngine::SerializeField);
    // SetValue keeps this clamped, but loading and animation can write it directly; OnEnable and
    // OnDidApplyAnimationProperties clamp it afterwards.
    CIL_FIELD(private, float, m_Value, TolvaEngine::SerializeField) = 0.0f;
    // Created by the constructor. A notifying change invokes it directly, so an event object has
    // to be in place by then.
    CIL_FIELD(private, cilnat::Ref<SliderChangedEvent>, m_OnValueChanged, TolvaEngine::SerializeField);
    // Null when the fill has no Image. Its type is checked on each redraw, so an image switched to
    // Filled is picked up at the next one.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Image>, m_FillImage);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Transform>, m_FillTransform);
    // The rectangle of the fill's parent, within which the fill's anchors are fractions. The
    // redraw tests this reference, not m_FillRect, to decide whether there is a fill to lay out.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_FillContainerRect);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Transform>, m_HandleTransform);
    // The handle's counterpart, and the track DragTo measures against in preference to the fill's
    // container.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_HandleContainerRect);
    // Where in the handle the current press grabbed it, in the handle's local plane.
    CIL_RUNTIME_FIELD(private, Vector2, m_Offset);
    // Lists the anchors the slider drives; refilled by each redraw and emptied in OnDisable.
    CIL_RUNTIME_FIELD(private, DrivenPropertiesTracker, m_Tracker);

public:
    Slider();

    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_fillRect, ()) { return m_FillRect; }
    CIL_METHOD(public, void, set_fillRect, (cilnat::Ref<RectTransform> value));
    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_handleRect, ()) { return m_HandleRect; }
    CIL_METHOD(public, void, set_handleRect, (cilnat::Ref<RectTransform> value));
    CIL_METHOD(public, SliderDirection, get_direction, ()) { return m_Direction; }
    CIL_METHOD(public, void, set_direction, (SliderDirection value));
    CIL_METHOD(public, float, get_minValue, ()) { return m_MinValue; }
    CIL_METHOD(public, void, set_minValue, (float value));
    CIL_METHOD(public, float, get_maxValue, ()) { return m_MaxValue; }
    CIL_METHOD(public, void, set_maxValue, (float value));
    CIL_METHOD(public, bool, get_wholeNumbers, ()) { return m_WholeNumbers; }
    CIL_METHOD(public, void, set_wholeNumbers, (bool value));
    CIL_VIRTUAL_METHOD(public, float, get_value, ());
    // Notifies on a change; call SetValue with notify false to set the value silently.
    CIL_VIRTUAL_METHOD(public, void, set_value, (float value)) { SetValue(value, true); }
    CIL_METHOD(public, float, get_normalizedValue, ());
    CIL_METHOD(public, void, set_normalizedValue, (float value));
    CIL_METHOD(public, cilnat::Ref<SliderChangedEvent>, get_onValueChanged, ()) { return m_OnValueChanged; }
    CIL_METHOD(public, void, set_onValueChanged, (cilnat::Ref<SliderChangedEvent> value)) { m_OnValueChanged = value; }
    // A tenth of the range, so 0 to 5 steps by 0.5. Whole numbers step by 1, because a tenth of a
    // small range would be rounded away: in 0 to 3 a step of 0.3 from 1 gives 1.3, which rounds
    // back to 1.
    CIL_METHOD(public, float, get_stepSize, ()) { return m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f; }
    CIL_PROPERTY(fillRect, get_fillRect, set_fillRect);
    CIL_PROPERTY(handleRect, get_handleRect, set_handleRect);
    CIL_PROPERTY(direction, get_direction, set_direction);
    CIL_PROPERTY(minValue, get_minValue, set_minValue);
    CIL_PROPERTY(maxValue, get_maxValue, set_maxValue);
    CIL_PROPERTY(wholeNumbers, get_wholeNumbers, set_wholeNumbers);
    CIL_PROPERTY(value, get_value, set_value);
    CIL_PROPERTY(normalizedValue, get_normalizedValue, set_normalizedValue);
    CIL_PROPERTY(onValueChanged, get_onValueChanged, set_onValueChanged);
    // Derived from the limits and the whole-number mode, so it has no setter.
    CIL_PROPERTY(stepSize, get_stepSize, );

    // Sets the direction; with includeLayouts the rectangles turn and mirror with it.
    CIL_METHOD(public, void, SetDirection, (SliderDirection direction, bool includeLayouts));
    // Clamps (and rounds) the value, lays out fill and handle and, with notify, raises the event.
    CIL_VIRTUAL_METHOD(public, void, SetValue, (float input, bool notify));

    // RefreshVisuals has already placed the parts by the time a rebuild could run, so there is
    // nothing to do at any stage.
    CIL_OVERRIDE_METHOD(public, void, Rebuild, (CanvasUpdateStage)) {}
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Transform>, get_transform, ()) { return Component::get_transform(); }
    CIL_OVERRIDE_METHOD(public, void, OnLayoutRebuildDone, ()) {}
    CIL_OVERRIDE_METHOD(public, void, OnGraphicRebuildDone, ()) {}
    CIL_OVERRIDE_METHOD(public, bool, WasDestroyed, ()) { return IsDestroyed(); }

    CIL_OVERRIDE_METHOD(public, void, HandleInitializeDrag, (cilnat::Ref<PointerEventInfo> eventInfo))
    {
        // Lets a drag start without first travelling the threshold distance, so that small
        // adjustments reach HandleDrag.
        eventInfo->applyDragThreshold = false;
    }
    CIL_OVERRIDE_METHOD(public, void, HandleDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandlePointerDown, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleMove, (cilnat::Ref<AxisEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Selectable>, FindLeftNeighbour, ());
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Selectable>, FindRightNeighbour, ());
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Selectable>, FindUpNeighbour, ());
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Selectable>, FindDownNeighbour, ());

protected:
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnRectTransformDimensionsChange, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDidApplyAnimationProperties, ());

private:
    // 0 is x and 1 is y, used directly as the index into anchors, sizes and points.
    CIL_METHOD(private, int32_t, get_axis, ()) { return SliderAxis::AxisOf(int32_t(m_Direction)); }
    // True when the value grows towards the low end of the axis, so positions are taken as 1 minus
    // the normalized value.
    CIL_METHOD(private, bool, get_reverseValue, ()) { return SliderAxis::Reversed(int32_t(m_Direction)); }
    // Returns the adjusted value without storing it, so callers decide whether to redraw or
    // notify.
    CIL_METHOD(private, float, ClampValue, (float input));
    // Leaves the layout untouched; callers follow it with RefreshVisuals.
    CIL_METHOD(private, void, RefreshReferences, ());
    CIL_METHOD(private, void, RefreshVisuals, ());
    CIL_METHOD(private, bool, CanDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    // Expects CanDrag to have passed; it does not check the button or the slider's state itself.
    CIL_METHOD(private, void, DragTo, (cilnat::Ref<PointerEventInfo> eventInfo, cilnat::Ref<Camera> camera));
    // Along the axis, with automatic navigation, there are no neighbours: moves change the value.
    CIL_METHOD(private, bool, MovesAlong, (int32_t axis));
};
} // namespace TolvaEngine::UI
