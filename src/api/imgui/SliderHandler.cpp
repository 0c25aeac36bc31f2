/*
 * Turns the current GUI event into a slider's new value. Handle picks a case by the event type; a
 * press starts a thumb drag, a jump to the pointer or paging, and later events carry it on only
 * while the control is hot. The geometry rests on one scale, pixels per unit, whose sign follows
 * the direction of the range. The drag origin sits in the control's state object, while the trough
 * side and the next repeat time are kept through GUI.
 */
#include "api/imgui/SliderHandler.h"

#include <algorithm>

#include "api/imgui/Event.h"
#include "api/imgui/GUI.h"
#include "api/imgui/GUIUtility.h"
#include "cilnat/System/Type.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// The smallest side of the area that grabs the thumb.
constexpr float kMinThumbHitSize = 12.0f;
} // namespace

// Gives a new state the shared none style and a content of its own, so neither reference starts
// out null.
TextEditingState::TextEditingState()
{
    style = GUIStyle::get_none();
    content = cilnat::NewObject<GUIContent>();
}

SliderHandler::SliderHandler(Rect position_, float value_, float pageSize_, float start_, float end_,
                             Ref<GUIStyle> slider_, Ref<GUIStyle> thumbStyle_, bool horizontal_, int32_t controlId_)
    : position(position_), value(value_), pageSize(pageSize_), start(start_), end(end_), slider(slider_),
      thumbStyle(thumbStyle_), horizontal(horizontal_), controlId(controlId_)
{
}

float SliderHandler::Handle()
{
    if (slider.Get() == nullptr || thumbStyle.Get() == nullptr)
        return value;
    switch (ControlEventType())
    {
    case EventType::MouseDown:
        return HandleMouseDown();
    case EventType::MouseUp:
        return HandleMouseUp();
    case EventType::MouseDrag:
        return HandleMouseDrag();
    case EventType::Repaint:
        return HandleRepaint();
    default:
        return value;
    }
}

EventType SliderHandler::ControlEventType() { return Event::get_current()->GetTypeForControl(controlId); }
Vector2 SliderHandler::MousePosition() { return Event::get_current()->get_mousePosition(); }

float SliderHandler::HandleMouseDown()
{
    // An empty range stops here, before PixelsPerUnit would divide by a zero span.
    if (!position.Contains(MousePosition()) || IsEmptyRange())
        return value;
    // Side 0 marks a press that is not paging. TroughSide returns only 1 or -1, so HandleRepaint
    // neither pages during a drag nor ends it when the pointer is on the thumb.
    GUI::SetTroughSide(0);
    GUIUtility::set_hotControl(controlId);
    Event::get_current()->Use();
    if (ThumbHitRect().Contains(MousePosition()))
    {
        BeginDrag(ClampValue(value));
        return value;
    }
    GUI::set_changed(true);
    if (!PagingAllowed())
    {
        // The drag starts from the unclamped value and only the result is clamped, so a press
        // beyond the last value keeps its full offset for the moves that follow.
        const float v = ValueAtPointer();
        BeginDrag(v);
        return ClampValue(v);
    }
    // The state outlives the event: a flag left true by an earlier drag would make HandleMouseDrag
    // move the thumb from a stale origin while paging.
    DragState()->dragging = false;
    // The press itself pages once; the next page waits at least 250 ms, and later ones at least 30
    // ms each.
    GUI::SetNextRepeatTime(AddMilliseconds(GUIRepeatClockNow(), 250));
    GUI::SetTroughSide(TroughSide());
    return PageValue();
}

float SliderHandler::HandleMouseDrag()
{
    if (GUIUtility::get_hotControl() != controlId)
        return value;
    Ref<SliderDragState> drag = DragState();
    if (!drag->dragging)
        return value;
    GUI::set_changed(true);
    Event::get_current()->Use();
    // Measured from the drag origin, not the last value, so clamping and rounding do not add up.
    // With the origin at pixel 30 and value 20, and 1 pixel per unit, a pointer at 45 gives 35.
    return ClampValue(drag->dragStartValue + (PointerAlongTrack() - drag->dragStartPosition) / PixelsPerUnit());
}

float SliderHandler::HandleMouseUp()
{
    if (GUIUtility::get_hotControl() == controlId)
    {
        Event::get_current()->Use();
        GUIUtility::set_hotControl(0);
    }
    return value;
}

float SliderHandler::HandleRepaint()
{
    slider->Draw(position, GUIContent::none, controlId, false);
    if (!IsEmptyRange())
        thumbStyle->Draw(ThumbRect(), GUIContent::none, controlId, false);
    if (GUIUtility::get_hotControl() != controlId || !position.Contains(MousePosition()) || IsEmptyRange())
        return value;
    if (ThumbRect().Contains(MousePosition()))
    {
        // A trough press that reached the thumb ends.
        if (GUI::GetTroughSide() != 0)
            GUIUtility::set_hotControl(0);
        return value;
    }
    // The repeat advances only inside repaints, so the next one is requested before the early
    // return below.
    GUI::InternalRepaintEditorWindow();
    const System::DateTime now = GUIRepeatClockNow();
    // Once a page carries the thumb past the pointer the side flips, and paging stops instead of
    // swinging back and forth.
    if (now < GUI::GetNextRepeatTime() || TroughSide() != GUI::GetTroughSide())
        return value;
    GUI::SetNextRepeatTime(AddMilliseconds(now, 30));
    if (!PagingAllowed())
        return ClampValue(value);
    DragState()->dragging = false;
    GUI::set_changed(true);
    return PageValue();
}

float SliderHandler::PointerAlongTrack()
{
    const Vector2 mouse = MousePosition();
    return horizontal ? mouse.x - position.get_x() : mouse.y - position.get_y();
}

// The thumb's length before any page is added. A fixed size of 0 counts as unset and falls back to
// the style's padding.
float SliderHandler::ThumbExtent()
{
    if (horizontal)
    {
        const float fixedWidth = thumbStyle->get_fixedWidth();
        return fixedWidth != 0.0f ? fixedWidth : float(thumbStyle->get_padding()->get_horizontal());
    }
    const float fixedHeight = thumbStyle->get_fixedHeight();
    return fixedHeight != 0.0f ? fixedHeight : float(thumbStyle->get_padding()->get_vertical());
}

// The thumb's own extent is taken off the track. A 120 pixel track with 10 of padding and a thumb
// extent of 10 gives 1 pixel per unit for 0 to 100, and -1 for 100 to 0.
float SliderHandler::PixelsPerUnit()
{
    Ref<RectOffset> padding = slider->get_padding();
    const float length = horizontal ? position.get_width() : position.get_height();
    const float along = float(horizontal ? padding->get_horizontal() : padding->get_vertical());
    return (length - along - ThumbExtent()) / (end - start);
}

float SliderHandler::LowestValue() const { return std::min(start, end); }
// The value is the low end of the page, so a page of 20 in 0 to 100 stops at 80.
float SliderHandler::HighestValue() const { return std::max(start, end) - pageSize; }
float SliderHandler::ClampValue(float v) const
{
    // The lower bound is tested first, so an inverted range gives its upper bound.
    if (v < LowestValue())
        return LowestValue();
    if (v > HighestValue())
        return HighestValue();
    return v;
}

Rect SliderHandler::ThumbRect() { return horizontal ? ThumbRectHorizontal() : ThumbRectVertical(); }

Rect SliderHandler::ThumbRectHorizontal()
{
    const float p = PixelsPerUnit();
    const float c = ClampValue(value);
    const float e = ThumbExtent();
    Ref<RectOffset> pad = slider->get_padding();
    if (start < end)
        return Rect(p * (c - start) + position.get_x() + float(pad->get_left()), position.get_y() + float(pad->get_top()),
                    p * pageSize + e, position.get_height() - float(pad->get_vertical()));
    // A reversed range keeps no vertical padding.
    return Rect(p * (c + pageSize - start) + position.get_x() + float(pad->get_left()), position.get_y(),
                e - p * pageSize, position.get_height());
}

Rect SliderHandler::ThumbRectVertical()
{
    const float p = PixelsPerUnit();
    const float c = ClampValue(value);
    const float e = ThumbExtent();
    Ref<RectOffset> pad = slider->get_padding();
    const float y = start < end ? p * (c - start) : p * (c + pageSize - start);
    const float height = start < end ? p * pageSize + e : e - p * pageSize;
    return Rect(position.get_x() + float(pad->get_left()), y + position.get_y() + float(pad->get_top()),
                position.get_width() - float(pad->get_horizontal()), height);
}

// Widens a small thumb evenly on both sides for presses only; drawing keeps ThumbRect. A thumb 4
// wide at x 50 is grabbed from 46 to 58.
Rect SliderHandler::ThumbHitRect()
{
    Rect r = ThumbRect();
    if (r.get_width() < kMinThumbHitSize)
    {
        // The shift needs the old width, so it comes before the width is set.
        r.set_x(r.get_x() - (kMinThumbHitSize - r.get_width()) / 2.0f);
        r.set_width(kMinThumbHitSize);
    }
    if (r.get_height() < kMinThumbHitSize)
    {
        r.set_y(r.get_y() - (kMinThumbHitSize - r.get_height()) / 2.0f);
        r.set_height(kMinThumbHitSize);
    }
    return r;
}

float SliderHandler::ValueAtPointer()
{
    const Rect thumb = ThumbRect();
    const float thumbLength = horizontal ? thumb.get_width() : thumb.get_height();
    return start + (PointerAlongTrack() - thumbLength * 0.5f) / PixelsPerUnit() - pageSize * 0.5f;
}

// Relative to the track's origin, like PointerAlongTrack, so PageValue can compare the two.
float SliderHandler::ThumbFarEdge()
{
    const Rect thumb = ThumbRect();
    return horizontal ? thumb.get_x() + thumb.get_width() - position.get_x()
                      : thumb.get_y() + thumb.get_height() - position.get_y();
}

int32_t SliderHandler::TroughSide()
{
    const Vector2 mouse = MousePosition();
    const Rect thumb = ThumbRect();
    return (horizontal ? mouse.x > thumb.get_x() : mouse.y > thumb.get_y()) ? 1 : -1;
}

bool SliderHandler::PagingAllowed() const { return pageSize != 0.0f && GUI::get_usePageScrollbars(); }

// Moves by nine tenths of a page, leaving a tenth of the old page in view: value 50 with page 20
// goes to 68 beyond the thumb. In a reversed range the same press gives 32.
float SliderHandler::PageValue()
{
    const float s = start > end ? -1.0f : 1.0f;
    const float d = PointerAlongTrack() > ThumbFarEdge() ? 1.0f : -1.0f;
    return ClampValue(value + d * pageSize * 0.9f * s);
}

void SliderHandler::BeginDrag(float v)
{
    Ref<SliderDragState> drag = DragState();
    drag->dragStartPosition = PointerAlongTrack();
    drag->dragStartValue = v;
    drag->dragging = true;
}

Ref<SliderDragState> SliderHandler::DragState()
{
    return cilnat::Cast<SliderDragState>(
        GUIUtility::ControlStateObject(System::TypeOps::Of<SliderDragState>(), controlId));
}
} // namespace TolvaEngine
