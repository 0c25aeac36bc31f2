#pragma once
// One slider control for one event: the GUI slider and both scrollbars fill one with the
// control's rect, value, range, styles and ID and ask it for the new value. It draws the track
// and thumb at repaint, follows thumb drags, jumps or pages on trough clicks and repeats the
// paging while the pointer is held in the trough. What must outlive the event (the drag
// origin) lives in a SliderDragState of the per-control state store.
#include "api/imgui/GUIStyle.h"

namespace TolvaEngine
{
enum class EventType : int32_t;

class SliderDragState : public System::Object
{
    CIL_CLASS(SliderDragState, System::Object)
public:
    CIL_FIELD(public, float, dragStartPosition);
    CIL_FIELD(public, float, dragStartValue);
    CIL_FIELD(public, bool, dragging);
    SliderDragState() {}
};

// The text editors' per-control state; only made through the state store.
class TextEditingState : public System::Object
{
    CIL_CLASS(TextEditingState, System::Object)
public:
    CIL_FIELD(public, cilnat::Ref<GUIStyle>, style);
    CIL_FIELD(public, cilnat::Ref<GUIContent>, content);
    CIL_FIELD(public, Vector2, scrollOffset);
    CIL_FIELD(public, int32_t, cursorIndex);
    CIL_FIELD(public, int32_t, selectIndex);
    CIL_FIELD(public, bool, hasFocus);
    CIL_FIELD(public, int32_t, lastControlID) = -1;
    TextEditingState();
};

struct SliderHandler
{
    CIL_VALUE_TYPE(SliderHandler)
    CIL_FIELD(private, Rect, position);
    CIL_FIELD(private, float, value);
    CIL_FIELD(private, float, pageSize);
    CIL_FIELD(private, float, start);
    CIL_FIELD(private, float, end);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, slider);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, thumbStyle);
    CIL_FIELD(private, bool, horizontal);
    CIL_FIELD(private, int32_t, controlId);

public:
    SliderHandler() = default;
    SliderHandler(Rect position, float value, float pageSize, float start, float end, cilnat::Ref<GUIStyle> slider,
                  cilnat::Ref<GUIStyle> thumbStyle, bool horizontal, int32_t controlId);

    // The new value for the current event.
    float Handle();

    // The parts the cases are built from (public for the tests that check the geometry).
    float PixelsPerUnit();
    Rect ThumbRect();
    Rect ThumbHitRect();

private:
    Rect ThumbRectHorizontal();
    Rect ThumbRectVertical();
    EventType ControlEventType();
    float HandleMouseDown();
    float HandleMouseDrag();
    float HandleMouseUp();
    float HandleRepaint();
    Vector2 MousePosition();
    float PointerAlongTrack();
    float ThumbExtent();
    float LowestValue() const;
    float HighestValue() const;
    float ClampValue(float v) const;
    float ValueAtPointer();
    float ThumbFarEdge();
    int32_t TroughSide();
    bool PagingAllowed() const;
    float PageValue();
    void BeginDrag(float v);
    cilnat::Ref<SliderDragState> DragState();
    bool IsEmptyRange() const { return start == end; }
};
} // namespace TolvaEngine
