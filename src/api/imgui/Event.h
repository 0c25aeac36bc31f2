#pragma once
// TolvaEngine.Event: the script face of one native input event. The object holds only the
// pointer to its native record; every property reads the record through a binding, so
// nothing is cached on the managed side. The engine reuses one master event for everything
// it dispatches to GUI code and makes it current before each GUI pass.
#include "api/input/Input.h"
#include "api/math/Vector2.h"
#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
enum class EventType : int32_t
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    DragUpdated = 9,
    DragPerform = 10,
    Ignore = 11,
    Used = 12,
    ValidateCommand = 13,
    ExecuteCommand = 14,
    DragExited = 15,
    ContextClick = 16,
    MouseEnterWindow = 20,
    MouseLeaveWindow = 21,
};

enum class EventModifiers : int32_t
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Numeric = 16,
    CapsLock = 32,
    FunctionKey = 64,
};

class Event : public System::Object
{
    CIL_CLASS(Event, System::Object)
public:
    // The InputEvent record this object owns or shows.
    CIL_FIELD(internal, void*, m_NativeEvent);
    CIL_STATIC_FIELD(internal, cilnat::Ref<Event>, s_CurrentEvent);
    CIL_STATIC_FIELD(internal, cilnat::Ref<Event>, s_MasterEvent);

public:
    Event() { Init(0); }
    CIL_CONSTRUCTOR(public, Event, (int32_t displayIndex)) { Init(displayIndex); }
    // Cleanup, then the base finalizer (which runs also when Cleanup raises).
    void Finalize() override;

    CIL_METHOD(private, void, Init, (int32_t displayIndex));
    CIL_METHOD(private, void, Cleanup, ());

    CIL_METHOD(public, EventType, get_rawType, ());
    CIL_METHOD(public, EventType, get_type, ());
    CIL_METHOD(public, EventType, GetTypeForControl, (int32_t controlID));
    CIL_METHOD(public, Vector2, get_mousePosition, ());
    CIL_METHOD(public, Vector2, get_mouseDelta, ());
    CIL_METHOD(public, EventModifiers, get_modifiers, ());
    CIL_METHOD(public, char16_t, get_character, ());
    CIL_METHOD(public, cilnat::Ref<System::String>, get_commandName, ());
    CIL_METHOD(public, KeyCode, get_keyCode, ());
    CIL_STATIC_METHOD(private, void, Internal_SetNativeEvent, (void* record));
    CIL_METHOD(internal, void, set_displayIndex, (int32_t value));
    CIL_METHOD(private, void, Internal_Use, ());
    // Moves the oldest queued input event into the target; false when there is none.
    CIL_STATIC_METHOD(public, bool, PopEvent, (cilnat::Ref<Event> outEvent));

    CIL_STATIC_METHOD(public, cilnat::Ref<Event>, get_current, ()) { return s_CurrentEvent; }
    // Called by the engine before every event it hands to GUI code.
    CIL_STATIC_METHOD(internal, void, Internal_MakeMasterEventCurrent, (int32_t displayIndex));
    CIL_METHOD(public, bool, get_isKeyEvent, ());
    CIL_METHOD(public, bool, get_isMouseEvent, ());
    // Marks the event used; a layout or repaint event is used with a warning.
    CIL_METHOD(public, void, Use, ());

    CIL_OVERRIDE_METHOD(public, int32_t, GetHashCode, ());
    CIL_OVERRIDE_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> obj));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());

    CIL_PROPERTY(rawType, get_rawType, );
    CIL_PROPERTY(type, get_type, );
    CIL_PROPERTY(mousePosition, get_mousePosition, );
    CIL_PROPERTY(mouseDelta, get_mouseDelta, );
    CIL_PROPERTY(modifiers, get_modifiers, );
    CIL_PROPERTY(character, get_character, );
    CIL_PROPERTY(commandName, get_commandName, );
    CIL_PROPERTY(keyCode, get_keyCode, );
    CIL_PROPERTY(displayIndex, , set_displayIndex);
    CIL_PROPERTY(current, get_current, );
    CIL_PROPERTY(isKeyEvent, get_isKeyEvent, );
    CIL_PROPERTY(isMouseEvent, get_isMouseEvent, );

    // Pointer events: below KeyDown, or ContextClick and the two window pointer events.
    static bool IsPointerType(EventType type);
    static bool IsKeyType(EventType type) { return type == EventType::KeyDown || type == EventType::KeyUp; }

    // Platform invoke: the one pointer crosses both ways.
    struct Record
    {
        void* nativeEvent;
    };
    struct Marshal
    {
        static void ToNative(const Event& managed, Record& record) { record.nativeEvent = managed.m_NativeEvent; }
        static void FromNative(const Record& record, Event& managed) { managed.m_NativeEvent = record.nativeEvent; }
        static void Cleanup(Record&) {}
    };
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::Event, m_NativeEvent, 16)
