#include "api/imgui/Event.h"

#include "api/bindings/InternalCall.h"
#include "api/formatting/TextFormat.h"
#include "api/logging/Debug.h"
#include "api/objects/NativeOwner.h"
#include "cilnat/System/Reflection.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using Getter = api::InternalCall<int32_t(System::Object*)>;

Ref<System::String> Text(const char* utf8) { return System::String::New(utf8); }

template<class E>
Ref<System::Object> EnumName(E value)
{
    return System::EnumOps::ToString(value).Object();
}

Ref<System::String> FormatValues(const char* pattern, std::initializer_list<Ref<System::Object>> values)
{
    Ref<cilnat::Array<Ref<System::Object>>> args = cilnat::Array<Ref<System::Object>>::New(int32_t(values.size()));
    int32_t i = 0;
    for (const Ref<System::Object>& value : values)
        (*args)[i++] = value;
    return TextFormat::Format(Text(pattern), args);
}
} // namespace

void Event::Init(int32_t displayIndex)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> init("TolvaEngine.Event::Init(System.Int32)");
    init(this, displayIndex);
}

void Event::Cleanup()
{
    static constinit api::InternalCall<void(System::Object*)> cleanup("TolvaEngine.Event::Cleanup()");
    cleanup(this);
}

void Event::Finalize() { api::FinalizeNativeOwner(*this, &Event::Cleanup); }

EventType Event::get_rawType()
{
    static constinit Getter get("TolvaEngine.Event::get_rawType()");
    return EventType(get(this));
}

EventType Event::get_type()
{
    static constinit Getter get("TolvaEngine.Event::get_type()");
    return EventType(get(this));
}

EventType Event::GetTypeForControl(int32_t controlID)
{
    static constinit api::InternalCall<int32_t(System::Object*, int32_t)> get(
        "TolvaEngine.Event::GetTypeForControl(System.Int32)");
    return EventType(get(this, controlID));
}

Vector2 Event::get_mousePosition()
{
    static constinit api::InternalCall<void(System::Object*, Vector2*)> get(
        "TolvaEngine.Event::Internal_GetMousePosition(TolvaEngine.Vector2&)");
    return api::ResultThroughLocal<Vector2>(get, this);
}

Vector2 Event::get_mouseDelta()
{
    static constinit api::InternalCall<void(System::Object*, Vector2*)> get(
        "TolvaEngine.Event::Internal_GetMouseDelta(TolvaEngine.Vector2&)");
    return api::ResultThroughLocal<Vector2>(get, this);
}

EventModifiers Event::get_modifiers()
{
    static constinit Getter get("TolvaEngine.Event::get_modifiers()");
    return EventModifiers(get(this));
}

char16_t Event::get_character()
{
    static constinit api::InternalCall<char16_t(System::Object*)> get("TolvaEngine.Event::get_character()");
    return get(this);
}

Ref<System::String> Event::get_commandName()
{
    static constinit api::InternalCall<System::String*(System::Object*)> get("TolvaEngine.Event::get_commandName()");
    return Ref<System::String>(get(this));
}

KeyCode Event::get_keyCode()
{
    static constinit Getter get("TolvaEngine.Event::get_keyCode()");
    return KeyCode(get(this));
}

void Event::Internal_SetNativeEvent(void* record)
{
    static constinit api::InternalCall<void(void*)> set("TolvaEngine.Event::Internal_SetNativeEvent(System.IntPtr)");
    set(record);
}

void Event::set_displayIndex(int32_t value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> set(
        "TolvaEngine.Event::set_displayIndex(System.Int32)");
    set(this, value);
}

void Event::Internal_Use()
{
    static constinit api::InternalCall<void(System::Object*)> use("TolvaEngine.Event::Internal_Use()");
    use(this);
}

bool Event::PopEvent(Ref<Event> outEvent)
{
    static constinit api::InternalCall<bool(System::Object*)> pop("TolvaEngine.Event::PopEvent(TolvaEngine.Event)");
    return pop(outEvent.Get());
}

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    if (s_MasterEvent.Get().Get() == nullptr)
        s_MasterEvent = cilnat::NewObject<Event>(displayIndex);
    Ref<Event> master = s_MasterEvent;
    master->set_displayIndex(displayIndex);
    s_CurrentEvent = master;
    Internal_SetNativeEvent(master->m_NativeEvent);
}

bool Event::IsPointerType(EventType type)
{
    return int32_t(type) < int32_t(EventType::KeyDown) || type == EventType::ContextClick ||
           type == EventType::MouseEnterWindow || type == EventType::MouseLeaveWindow;
}

bool Event::get_isKeyEvent() { return IsKeyType(get_type()); }
bool Event::get_isMouseEvent() { return IsPointerType(get_type()); }

void Event::Use()
{
    const EventType type = get_type();
    if (type == EventType::Repaint || type == EventType::Layout)
        Debug::LogWarning(System::Concat(Text("Event.Use() should not be called for events of type "),
                                         System::EnumOps::ToString(type)));
    Internal_Use();
}

int32_t Event::GetHashCode()
{
    int32_t hash = 1;
    if (get_isKeyEvent())
        hash = int32_t(get_keyCode()) & 0xFFFF;
    if (get_isMouseEvent())
        hash = get_mousePosition().GetHashCode();
    return int32_t(uint32_t(hash) * 37u) | int32_t(get_modifiers());
}

bool Event::Equals(Ref<System::Object> obj)
{
    if (obj.Get() == nullptr)
        return false;
    if (obj.Get() == this)
        return true;
    if (obj->GetClass() != GetClass())
        return false;
    Event& other = *static_cast<Event*>(obj.Get());
    const EventType type = get_type();
    if (type != other.get_type())
        return false;
    if (((int32_t(get_modifiers()) ^ int32_t(other.get_modifiers())) & ~int32_t(EventModifiers::CapsLock)) != 0)
        return false;
    if (IsKeyType(type))
        return get_keyCode() == other.get_keyCode();
    if (IsPointerType(type))
        return Vector2::op_Equality(get_mousePosition(), other.get_mousePosition());
    return false;
}

Ref<System::String> Event::ToString()
{
    const EventType type = get_type();
    if (get_isKeyEvent())
    {
        const char16_t character = get_character();
        if (character == 0)
            return FormatValues("Event:{0}   Modifiers: {1}   KeyCode: {2}",
                                {EnumName(type), EnumName(get_modifiers()), EnumName(get_keyCode())});
        Ref<System::String> text = System::Concat(Text("Event:"), System::EnumOps::ToString(type));
        text = System::Concat(text, Text("   Character: "));
        text = System::Concat(text, cilnat::ConcatText(Ref<System::Object>(cilnat::Box<int32_t>(int32_t(character)))));
        text = System::Concat(text, Text("   Modifiers: "));
        text = System::Concat(text, System::EnumOps::ToString(get_modifiers()));
        text = System::Concat(text, Text("   KeyCode: "));
        return System::Concat(text, System::EnumOps::ToString(get_keyCode()));
    }
    if (get_isMouseEvent())
    {
        Vector2 position = get_mousePosition();
        return FormatValues("Event: {0}   Position: {1} Modifiers: {2}",
                            {EnumName(type), position.ToString().Object(), EnumName(get_modifiers())});
    }
    if (type == EventType::ValidateCommand || type == EventType::ExecuteCommand)
        return FormatValues("Event: {0}  \"{1}\"", {EnumName(type), get_commandName().Object()});
    return System::EnumOps::ToString(type);
}
} // namespace TolvaEngine
