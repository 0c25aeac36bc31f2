#pragma once
// TolvaEngine.UI.PointerInputModuleBase: one pointer record per pointer id (touches by finger
// id, the mouse buttons by the negative ids below), the conversion of touches and of the three
// mouse buttons into records, and the per-frame hover and drag processing with the drag
// threshold. Records are reused; a frame allocates only for a pointer id seen the first time.
#include "api/attributes/RuntimeField.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "ui/events/InputModuleBase.h"

namespace TolvaEngine::UI
{
// What a mouse button did this frame.
enum class PressTransition : int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    Unchanged = 3,
};

class MouseButtonFrame : public System::Object
{
    CIL_CLASS(MouseButtonFrame, System::Object)
public:
    CIL_FIELD(public, PressTransition, transition) = PressTransition::Pressed;
    CIL_FIELD(public, cilnat::Ref<PointerEventInfo>, pointer);

public:
    MouseButtonFrame() {}
    CIL_METHOD(public, bool, WasPressed, ())
    {
        return transition == PressTransition::Pressed || transition == PressTransition::PressedAndReleased;
    }
    CIL_METHOD(public, bool, WasReleased, ())
    {
        return transition == PressTransition::Released || transition == PressTransition::PressedAndReleased;
    }
};

class MouseButtonRecord : public System::Object
{
    CIL_CLASS(MouseButtonRecord, System::Object)
public:
    CIL_FIELD(public, PointerButton, button) = PointerButton::Left;
    CIL_FIELD(public, cilnat::Ref<MouseButtonFrame>, frame);

public:
    MouseButtonRecord() {}
};

class MouseButtonSet : public System::Object
{
    CIL_CLASS(MouseButtonSet, System::Object)
public:
    using RecordList = System::Collections::Generic::List<cilnat::Ref<MouseButtonRecord>>;
    CIL_FIELD(private, cilnat::Ref<RecordList>, m_Records);

public:
    MouseButtonSet() { m_Records = RecordList::New(); }
    CIL_METHOD(public, bool, AnyPressed, ());
    CIL_METHOD(public, bool, AnyReleased, ());
    // The button's record, appended when it has none yet.
    CIL_METHOD(public, cilnat::Ref<MouseButtonRecord>, RecordFor, (PointerButton button));
    CIL_METHOD(public, void, SetRecord, (PointerButton button, PressTransition transition, cilnat::Ref<PointerEventInfo> pointer));
};

class PointerInputModuleBase : public InputModuleBase
{
    CIL_CLASS(PointerInputModuleBase, InputModuleBase)
public:
    using PointerMap = System::Collections::Generic::Dictionary<int32_t, cilnat::Ref<PointerEventInfo>>;

    CIL_RUNTIME_FIELD(protected, (cilnat::Ref<PointerMap>), m_Pointers);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<MouseButtonSet>, m_MouseButtons);

public:
    CIL_CONST(public, int32_t, LeftMouseId, -1);
    CIL_CONST(public, int32_t, RightMouseId, -2);
    CIL_CONST(public, int32_t, MiddleMouseId, -3);

    PointerInputModuleBase();

    CIL_VIRTUAL_METHOD(protected, cilnat::Ref<MouseButtonSet>, MousePointers, ()) { return MousePointers(0); }
    // The three mouse records, refreshed from the source (the id is not used): only the left
    // pointer raycasts; right and middle share its position, movement, scroll and hit.
    CIL_VIRTUAL_METHOD(protected, cilnat::Ref<MouseButtonSet>, MousePointers, (int32_t id));
    CIL_VIRTUAL_METHOD(protected, void, ProcessPointerMove, (cilnat::Ref<PointerEventInfo> record));
    CIL_VIRTUAL_METHOD(protected, void, ProcessPointerDrag, (cilnat::Ref<PointerEventInfo> record));
    CIL_OVERRIDE_METHOD(public, bool, IsPointerOverObject, (int32_t pointerId));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());

    CIL_METHOD(protected, void, RemovePointer, (cilnat::Ref<PointerEventInfo> record));
    CIL_STATIC_METHOD(protected, void, CopyPointerState, (cilnat::Ref<PointerEventInfo> from, cilnat::Ref<PointerEventInfo> to));
    CIL_METHOD(protected, PressTransition, ButtonFrameState, (int32_t buttonId));
    CIL_METHOD(protected, cilnat::Ref<PointerEventInfo>, LastPointer, (int32_t id));
    CIL_STATIC_METHOD(protected, bool, PassesDragThreshold, (Vector2 pressPos, Vector2 currentPos, float threshold, bool apply));
    // Exits every hover, forgets every record and clears the selection.
    CIL_METHOD(protected, void, ClearAllPointers, ());
    // Pressing anything that is not (inside) the selected object clears the selection.
    CIL_METHOD(protected, void, DeselectIfPressElsewhere, (cilnat::Ref<GameObject> currentOverGo, cilnat::Ref<PointerEventInfo> record));

protected:
    // The record of the id; made (and reported as made) when create is set and there is none.
    bool FindOrCreatePointer(int32_t id, cilnat::Ref<PointerEventInfo>& record, bool create);
    // The touch's record, reset and raycast; pressed for a new record or a began touch,
    // released for an ended or cancelled one.
    cilnat::Ref<PointerEventInfo> PointerForTouch(const Touch& touch, bool& pressed, bool& released);
    // The press of a pointer over hit: selection, hover (touches only), pointer-down, the click
    // count and initialize-drag.
    void PressPointer(const cilnat::Ref<PointerEventInfo>& record, const cilnat::Ref<GameObject>& hit, bool updateHover);
    // The release: pointer-up, then click or drop, end-drag. The touch's final exit is the
    // caller's.
    void ReleasePointer(const cilnat::Ref<PointerEventInfo>& record, const cilnat::Ref<GameObject>& hit);
    // A touch's press and release: the release ends with an exit to the first exit receiver
    // from the entered object upwards.
    void PressAndReleaseTouch(const cilnat::Ref<PointerEventInfo>& record, bool pressed, bool released);
    // Every direct touch of the source: press, release, hover and drag; released records go.
    // True when the source had touches.
    bool ProcessTouchPointers();
    // Fills the record's current hit from every raycaster.
    void RaycastFor(const cilnat::Ref<PointerEventInfo>& record);
    static bool CursorLocked();
};
} // namespace TolvaEngine::UI
