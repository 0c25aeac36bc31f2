/*
 * Connects managed GUIStyle and GUIStyleState objects to their native records. Property accessors
 * pass the managed object to an internal call, while the drawing and measuring calls mostly pass
 * the m_NativeStyle pointer. A style owns its native record and releases it on finalisation; the
 * states and offsets it hands out are wrappers around pointers obtained from it, and they carry a
 * reference back to the style. Strings convert to styles through the current skin, with the error
 * style as the fallback.
 */
#include "api/imgui/GUIStyle.h"

#include "api/bindings/InternalCall.h"
#include "api/imgui/GUISkin.h"
#include "api/logging/Debug.h"
#include "api/objects/NativeOwner.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using BoolGetter = api::InternalCall<bool(System::Object*)>;
using BoolSetter = api::InternalCall<void(System::Object*, bool)>;
using FloatGetter = api::InternalCall<float(System::Object*)>;
} // namespace

// ---- GUIStyleState ---------------------------------------------------------------------------
void GUIStyleState::Init()
{
    // The string names the managed method with its parameter types, and the template argument
    // gives the matching C++ signature; the two must be changed together. constinit has the
    // binding initialised at compile time, so entering the function runs no static initialiser.
    static constinit api::InternalCall<void(System::Object*)> init("TolvaEngine.GUIStyleState::Init()");
    init(this);
}

void GUIStyleState::Cleanup()
{
    static constinit api::InternalCall<void(System::Object*)> cleanup("TolvaEngine.GUIStyleState::Cleanup()");
    cleanup(this);
}

// A state without a source style owns its native record and cleans it up. One made by
// WrapNativeState points into a style's record, which the style releases, so cleaning it up here
// would free memory it doesn't own.
void GUIStyleState::Finalize()
{
    if (m_SourceStyle.Get() == nullptr)
        api::FinalizeNativeOwner(*this, &GUIStyleState::Cleanup);
    else
        System::Object::Finalize();
}

Ref<GUIStyleState> GUIStyleState::WrapNativeState(Ref<GUIStyle> sourceStyle, void* source)
{
    Ref<GUIStyleState> state = cilnat::NewObject<GUIStyleState>(sourceStyle, source);
    // Holds the native state's texture in a managed field as well, so the wrapper itself refers to
    // it. This must follow construction, as the getter reads through the new state.
    state->m_Background = state->GetBackgroundInternal();
    return state;
}

Ref<Texture2D> GUIStyleState::GetBackgroundInternal()
{
    static constinit api::InternalCall<Texture2D*(System::Object*)> get("TolvaEngine.GUIStyleState::GetBackgroundInternal()");
    return Ref<Texture2D>(get(this));
}

// The colour travels by address, as the Color& in the native's name requires; value is this call's
// own copy, so the pointer is valid until the native returns.
void GUIStyleState::set_textColor(Color value)
{
    static constinit api::InternalCall<void(System::Object*, Color*)> set(
        "TolvaEngine.GUIStyleState::INTERNAL_set_textColor(TolvaEngine.Color&)");
    set(this, &value);
}

// ---- GUIStyle --------------------------------------------------------------------------------
void GUIStyle::Init()
{
    static constinit api::InternalCall<void(System::Object*)> init("TolvaEngine.GUIStyle::Init()");
    init(this);
}

// Passes both objects: this receives the new record and other is the style to copy from. A null
// other reaches the native as a null pointer.
void GUIStyle::InitCopy(Ref<GUIStyle> other)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> init(
        "TolvaEngine.GUIStyle::InitCopy(TolvaEngine.GUIStyle)");
    init(this, other.Get());
}

void GUIStyle::Cleanup()
{
    static constinit api::InternalCall<void(System::Object*)> cleanup("TolvaEngine.GUIStyle::Cleanup()");
    cleanup(this);
}

// Frees the record through Cleanup. Wrappers from get_normal and MakeOffsetWrapper hold a
// reference to this style, which keeps it reachable while they are in use.
void GUIStyle::Finalize() { api::FinalizeNativeOwner(*this, &GUIStyle::Cleanup); }

Ref<System::String> GUIStyle::get_name()
{
    static constinit api::InternalCall<System::String*(System::Object*)> get("TolvaEngine.GUIStyle::get_name()");
    return Ref<System::String>(get(this));
}

void GUIStyle::set_name(Ref<System::String> value)
{
    static constinit api::InternalCall<void(System::Object*, System::String*)> set(
        "TolvaEngine.GUIStyle::set_name(System.String)");
    set(this, value.Get());
}

// The native writes the pointer through its last argument, so result starts null and stays so if
// nothing is written. The pointer refers to native memory of this style and mustn't be freed by
// the caller.
void* GUIStyle::GetStyleStatePtr(int32_t index)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, void**)> get(
        "TolvaEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr(TolvaEngine.GUIStyle,System.Int32,System.IntPtr&)");
    void* result = nullptr;
    get(this, index, &result);
    return result;
}

void* GUIStyle::GetRectOffsetPtr(int32_t index)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, void**)> get(
        "TolvaEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(TolvaEngine.GUIStyle,System.Int32,System.IntPtr&)");
    void* result = nullptr;
    get(this, index, &result);
    return result;
}

Ref<GUIStyleState> GUIStyle::get_normal()
{
    // Wraps state index 0 on first use and returns the same wrapper afterwards. A colour set on it
    // therefore reaches this style's native state, which is how BuildStyleCache turns the error
    // style's text red.
    if (m_Normal.Get() == nullptr)
        m_Normal = GUIStyleState::WrapNativeState(Ref<GUIStyle>(this), GetStyleStatePtr(0));
    return m_Normal;
}

// Makes a new wrapper on every call and replaces whatever slot held; any test for an existing
// wrapper belongs to the caller. Passing this as the owner ties the wrapper to the style whose
// memory it points into.
Ref<RectOffset> GUIStyle::MakeOffsetWrapper(Ref<RectOffset>& slot, int32_t index)
{
    slot = cilnat::NewObject<RectOffset>(Ref<System::Object>(this), GetRectOffsetPtr(index));
    return slot;
}

int32_t GUIStyle::get_imagePosition()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.GUIStyle::get_imagePosition()");
    return get(this);
}

// The enum crosses as a 32-bit integer, the form the C++ signature of the call declares.
void GUIStyle::set_alignment(TextAnchor value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> set(
        "TolvaEngine.GUIStyle::set_alignment(TolvaEngine.TextAnchor)");
    set(this, int32_t(value));
}

bool GUIStyle::get_wordWrap()
{
    static constinit BoolGetter get("TolvaEngine.GUIStyle::get_wordWrap()");
    return get(this);
}
void GUIStyle::set_wordWrap(bool value)
{
    static constinit BoolSetter set("TolvaEngine.GUIStyle::set_wordWrap(System.Boolean)");
    set(this, value);
}
float GUIStyle::get_fixedWidth()
{
    static constinit FloatGetter get("TolvaEngine.GUIStyle::get_fixedWidth()");
    return get(this);
}
float GUIStyle::get_fixedHeight()
{
    static constinit FloatGetter get("TolvaEngine.GUIStyle::get_fixedHeight()");
    return get(this);
}
bool GUIStyle::get_stretchWidth()
{
    static constinit BoolGetter get("TolvaEngine.GUIStyle::get_stretchWidth()");
    return get(this);
}
void GUIStyle::set_stretchWidth(bool value)
{
    static constinit BoolSetter set("TolvaEngine.GUIStyle::set_stretchWidth(System.Boolean)");
    set(this, value);
}
bool GUIStyle::get_stretchHeight()
{
    static constinit BoolGetter get("TolvaEngine.GUIStyle::get_stretchHeight()");
    return get(this);
}
void GUIStyle::set_stretchHeight(bool value)
{
    static constinit BoolSetter set("TolvaEngine.GUIStyle::set_stretchHeight(System.Boolean)");
    set(this, value);
}

// Created on first use and again after ReleaseGUIRunLongObjects clears s_None. Callers share the
// one object, so changing it changes the empty style for all of them.
Ref<GUIStyle> GUIStyle::get_none()
{
    if (s_None.Get().Get() == nullptr)
        s_None = cilnat::NewObject<GUIStyle>();
    return s_None;
}

void GUIStyle::Draw(Rect position, Ref<GUIContent> content, int32_t controlID, bool on)
{
    // Stops here with a logged error, so the native never receives a null content.
    if (content.Get() == nullptr)
    {
        Debug::LogError(System::String::New("Style.Draw may not be called with GUIContent that is null."));
        return;
    }
    static constinit api::InternalCall<void(void*, Rect*, System::Object*, int32_t, bool)> draw(
        "TolvaEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,TolvaEngine.Rect&,TolvaEngine.GUIContent,"
        "System.Int32,System.Boolean)");
    draw(m_NativeStyle, &position, content.Get(), controlID, on);
}

// Draws the style alone, with the empty GUIContent::none as content. The caller gives the
// interaction flags directly, where the overload above passes a control ID instead.
void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    static constinit api::InternalCall<void(System::Object*, Internal_DrawArguments*)> draw(
        "TolvaEngine.GUIStyle::Internal_Draw(TolvaEngine.GUIContent,TolvaEngine.Internal_DrawArguments&)");
    // Value-initialised, so any field not assigned below is zero when the native reads the struct.
    Internal_DrawArguments arguments{};
    arguments.target = m_NativeStyle;
    arguments.position = position;
    // The flags are stored in the struct as 1 or 0 instead of as bool.
    arguments.isHover = isHover ? 1 : 0;
    arguments.isActive = isActive ? 1 : 0;
    arguments.on = on ? 1 : 0;
    arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
    draw(GUIContent::none.Get().Get(), &arguments);
}

Vector2 GUIStyle::CalcSizeWithConstraints(Ref<GUIContent> content, Vector2 constraints)
{
    static constinit api::InternalCall<void(void*, System::Object*, Vector2*, Vector2*)> calc(
        "TolvaEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints(System.IntPtr,TolvaEngine.GUIContent,"
        "TolvaEngine.Vector2&,TolvaEngine.Vector2&)");
    Vector2 result;
    // constraints is read and result is written, both by address; their order must match the two
    // Vector2& parameters in the name.
    calc(m_NativeStyle, content.Get(), &constraints, &result);
    return result;
}

float GUIStyle::CalcHeight(Ref<GUIContent> content, float width)
{
    static constinit api::InternalCall<float(void*, System::Object*, float)> calc(
        "TolvaEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,TolvaEngine.GUIContent,System.Single)");
    return calc(m_NativeStyle, content.Get(), width);
}

// Both widths come back through the caller's references from a single native call.
void GUIStyle::CalcMinMaxWidth(Ref<GUIContent> content, float& minWidth, float& maxWidth)
{
    static constinit api::InternalCall<void(void*, System::Object*, float*, float*)> calc(
        "TolvaEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,TolvaEngine.GUIContent,System.Single&,"
        "System.Single&)");
    calc(m_NativeStyle, content.Get(), &minWidth, &maxWidth);
}

bool GUIStyle::HeightDependsOnWidth()
{
    // True only if all three tests hold: with fixed height 0, word wrap on and image position 0
    // the height must be worked out from the width, while a fixed height of 20 ends the test at
    // once without the other two native calls.
    return get_fixedHeight() == 0.0f && get_wordWrap() && get_imagePosition() != 2;
}

// Static, so the font is the only argument. MakeCurrent calls it with the new skin's font, and a
// skin without a font passes null.
void GUIStyle::SetDefaultFont(Ref<Font> font)
{
    static constinit api::InternalCall<void(System::Object*)> set("TolvaEngine.GUIStyle::SetDefaultFont(TolvaEngine.Font)");
    set(font.Get());
}

// Lets a style be given by name. The lookup depends on the skin current at the moment of
// conversion, so the same string can yield another style after MakeCurrent.
Ref<GUIStyle> GUIStyle::op_Implicit(Ref<System::String> str)
{
    Ref<GUISkin> skin = GUISkin::current;
    if (skin == nullptr)
    {
        Debug::LogError(System::String::New("Unable to use a named GUIStyle without a current skin. Most likely you "
                                            "need to move your GUIStyle initialization code to OnGUI"));
        return GUISkin::get_errorStyle();
    }
    // An unknown name doesn't give null here: GetStyle warns and returns the error style.
    return skin->GetStyle(str);
}

Ref<System::String> GUIStyle::ToString()
{
    // The name is fetched from the native record each time, so a skin's button slot reads GUIStyle
    // 'button' once BuildStyleCache has named it.
    return System::Concat(System::Concat(System::String::New("GUIStyle '"), get_name()), System::String::New("'"));
}
} // namespace TolvaEngine
