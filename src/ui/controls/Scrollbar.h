#pragma once
// TolvaEngine.UI.Scrollbar: a selectable whose handle covers a fraction (size) of its track and
// slides along it to show a position from 0 to 1, optionally in discrete steps. The handle is
// dragged, paged towards a held press once per frame, or stepped by navigation moves.
#include "api/attributes/RuntimeField.h"
#include "api/events/PersistentEvent.h"
#include "api/transforms/DrivenPropertiesTracker.h"
#include "ui/controls/Selectable.h"
#include "ui/controls/SliderAxis.h"
#include "ui/core/CanvasRebuildRegistry.h"

namespace TolvaEngine::UI
{
enum class ScrollbarDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

class ScrollbarChangedEvent : public Events::PersistentEvent1<float>
{
    CIL_CLASS(ScrollbarChangedEvent, Events::PersistentEvent1<float>)
public:
    ScrollbarChangedEvent() {}
};

class Scrollbar : public Selectable,
                  public IBeginDragReceiver,
                  public IDragReceiver,
                  public IInitializeDragReceiver,
                  public IRebuildElement
{
    CIL_CLASS(Scrollbar, Selectable, IBeginDragReceiver, IDragReceiver, IInitializeDragReceiver, IRebuildElement)
public:
    CIL_FIELD(private, cilnat::Ref<RectTransform>, m_HandleRect, TolvaEngine::SerializeField);
    CIL_FIELD(private, ScrollbarDirection, m_Direction, TolvaEngine::SerializeField) = ScrollbarDirection::LeftToRight;
    CIL_FIELD(private, float, m_Value, TolvaEngine::SerializeField) = 0.0f;
    CIL_FIELD(private, float, m_Size, TolvaEngine::SerializeField) = 0.2f;
    CIL_FIELD(private, int32_t, m_NumberOfSteps, TolvaEngine::SerializeField) = 0;
    CIL_FIELD(private, cilnat::Ref<ScrollbarChangedEvent>, m_OnValueChanged, TolvaEngine::SerializeField);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RectTransform>, m_ContainerRect);
    // Where the current drag grabbed the handle, from the handle rectangle's centre.
    CIL_RUNTIME_FIELD(private, Vector2, m_Offset);
    CIL_RUNTIME_FIELD(private, DrivenPropertiesTracker, m_Tracker);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Coroutine>, m_RepeatCoroutine);
    // A left press is held on the scrollbar and no drag has begun.
    CIL_RUNTIME_FIELD(private, bool, m_HeldWithoutDrag);

public:
    Scrollbar();

    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_handleRect, ()) { return m_HandleRect; }
    CIL_METHOD(public, void, set_handleRect, (cilnat::Ref<RectTransform> value));
    CIL_METHOD(public, ScrollbarDirection, get_direction, ()) { return m_Direction; }
    CIL_METHOD(public, void, set_direction, (ScrollbarDirection value));
    // The stored value, or with two or more steps the nearest step.
    CIL_METHOD(public, float, get_value, ());
    CIL_METHOD(public, void, set_value, (float value)) { SetValue(value, true); }
    CIL_METHOD(public, float, get_size, ()) { return m_Size; }
    CIL_METHOD(public, void, set_size, (float value));
    CIL_METHOD(public, int32_t, get_numberOfSteps, ()) { return m_NumberOfSteps; }
    CIL_METHOD(public, void, set_numberOfSteps, (int32_t value));
    CIL_METHOD(public, cilnat::Ref<ScrollbarChangedEvent>, get_onValueChanged, ()) { return m_OnValueChanged; }
    CIL_METHOD(public, void, set_onValueChanged, (cilnat::Ref<ScrollbarChangedEvent> value)) { m_OnValueChanged = value; }
    CIL_METHOD(public, float, get_stepSize, ()) { return m_NumberOfSteps > 1 ? 1.0f / float(m_NumberOfSteps - 1) : 0.1f; }
    CIL_PROPERTY(handleRect, get_handleRect, set_handleRect);
    CIL_PROPERTY(direction, get_direction, set_direction);
    CIL_PROPERTY(value, get_value, set_value);
    CIL_PROPERTY(size, get_size, set_size);
    CIL_PROPERTY(numberOfSteps, get_numberOfSteps, set_numberOfSteps);
    CIL_PROPERTY(onValueChanged, get_onValueChanged, set_onValueChanged);
    CIL_PROPERTY(stepSize, get_stepSize, );

    CIL_METHOD(public, void, SetDirection, (ScrollbarDirection direction, bool includeLayouts));
    // Stores the value clamped to 0..1; the handle and the event follow only when the stepped
    // value differs from the old stored one.
    CIL_METHOD(public, void, SetValue, (float input, bool notify));

    CIL_OVERRIDE_METHOD(public, void, Rebuild, (CanvasUpdateStage)) {}
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Transform>, get_transform, ()) { return Component::get_transform(); }
    CIL_OVERRIDE_METHOD(public, void, OnLayoutRebuildDone, ()) {}
    CIL_OVERRIDE_METHOD(public, void, OnGraphicRebuildDone, ()) {}
    CIL_OVERRIDE_METHOD(public, bool, WasDestroyed, ()) { return IsDestroyed(); }

    CIL_OVERRIDE_METHOD(public, void, HandleInitializeDrag, (cilnat::Ref<PointerEventInfo> eventInfo))
    {
        eventInfo->applyDragThreshold = false;
    }
    CIL_OVERRIDE_METHOD(public, void, HandleBeginDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandlePointerDown, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandlePointerUp, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleMove, (cilnat::Ref<AxisEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Selectable>, FindLeftNeighbour, ());
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Selectable>, FindRightNeighbour, ());
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Selectable>, FindUpNeighbour, ());
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Selectable>, FindDownNeighbour, ());

protected:
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnRectTransformDimensionsChange, ());

private:
    CIL_METHOD(private, int32_t, get_axis, ()) { return SliderAxis::AxisOf(int32_t(m_Direction)); }
    CIL_METHOD(private, bool, get_reverseValue, ()) { return SliderAxis::Reversed(int32_t(m_Direction)); }
    CIL_METHOD(private, void, RefreshReferences, ());
    CIL_METHOD(private, void, RefreshVisuals, ());
    CIL_METHOD(private, bool, CanDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_METHOD(private, void, DragTo, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_METHOD(private, bool, MovesAlong, (int32_t axis));
    // Pages the handle towards the held press once per frame, at the end of the frame.
    static cilnat::Ref<System::Collections::IEnumerator> RepeatClicks(cilnat::Ref<Scrollbar> scrollbar,
                                                                      cilnat::Ref<PointerEventInfo> press);
};
} // namespace TolvaEngine::UI
