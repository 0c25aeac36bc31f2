/*
 * Fills the defaults and the shared scratch instances of GUIContent, and forwards GUIClip's calls
 * to the engine's natives. The class constructor makes the scratch contents once; TempText then
 * refills one of them for a single call, and ClearTempContents drops what they refer to. GUIClip
 * keeps no state here: each push, pop, unclip or matrix call goes straight to a native, with
 * structs passed by address.
 */
#include "api/imgui/GUIContent.h"

#include "api/bindings/InternalCall.h"
#include "api/bindings/Marshalling.h"

namespace TolvaEngine
{
using cilnat::Ref;

void GUIContent::ClassConstructor()
{
    s_TempText = cilnat::NewObject<GUIContent>();
    s_TempImage = cilnat::NewObject<GUIContent>();
    s_TempTextImage = cilnat::NewObject<GUIContent>();
    // Unlike the scratch contents, this one is handed out as a fixed empty content; GUIStyle::Draw
    // without a content passes it to the native, so its fields must stay empty.
    none = cilnat::NewObject<GUIContent>(System::String::New(""));
}

// Runs before a constructor stores its arguments, so a null argument still replaces the empty
// string: a content built from a null text has a null m_Caption but an empty tooltip.
void GUIContent::SetDefaults()
{
    m_Caption = System::String::New("");
    m_Image = nullptr;
    m_TooltipText = System::String::New("");
}

Ref<GUIContent> GUIContent::TempText(Ref<System::String> t)
{
    Ref<GUIContent> content = s_TempText;
    // Stored as given, null included. No object is allocated for the content itself, so two
    // results of TempText are the same object.
    content->m_Caption = t;
    content->m_TooltipText = System::String::New("");
    return content;
}

void GUIContent::ClearTempContents()
{
    Ref<GUIContent> text = s_TempText;
    text->m_Caption = nullptr;
    text->m_TooltipText = System::String::New("");
    Ref<GUIContent> image = s_TempImage;
    image->m_Image = nullptr;
    image->m_TooltipText = System::String::New("");
    Ref<GUIContent> textImage = s_TempTextImage;
    textImage->m_Caption = nullptr;
    textImage->m_Image = nullptr;
}

namespace
{
// Where the header asserts m_Image sits.
int32_t ImageFieldOffset() { return 24; }
} // namespace

// Raises instead of converting, and never returns; the class and offset 24 identify m_Image as the
// field that blocks the conversion.
void GUIContent::Marshal::ToNative(const GUIContent&, Record&)
{
    api::RaiseReferenceFieldMarshaling(cilnat::ClassOf<GUIContent>(), ImageFieldOffset());
}

void GUIContent::Marshal::FromNative(const Record&, GUIContent&)
{
    api::RaiseReferenceFieldMarshaling(cilnat::ClassOf<GUIContent>(), ImageFieldOffset());
}

void GUIClip::Internal_Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    static constinit api::InternalCall<void(Rect*, Vector2*, Vector2*, bool)> push(
        "TolvaEngine.GUIClip::INTERNAL_CALL_Internal_Push(TolvaEngine.Rect&,TolvaEngine.Vector2&,TolvaEngine.Vector2&,"
        "System.Boolean)");
    push(&screenRect, &scrollOffset, &renderOffset, resetOffset);
}

void GUIClip::Internal_Pop()
{
    static constinit api::InternalCall<void()> pop("TolvaEngine.GUIClip::Internal_Pop()");
    pop();
}

// Rewrites pos in place, which is why Unclip can pass its own by-value parameter and then return
// it.
void GUIClip::Unclip_Vector2(Vector2& pos)
{
    static constinit api::InternalCall<void(Vector2*)> unclip(
        "TolvaEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2(TolvaEngine.Vector2&)");
    unclip(&pos);
}

Matrix4x4 GUIClip::GetMatrix()
{
    static constinit api::InternalCall<void(Matrix4x4*)> get("TolvaEngine.GUIClip::INTERNAL_CALL_GetMatrix(TolvaEngine.Matrix4x4&)");
    return api::ResultThroughLocal<Matrix4x4>(get);
}

void GUIClip::SetMatrix(Matrix4x4 m)
{
    static constinit api::InternalCall<void(Matrix4x4*)> set("TolvaEngine.GUIClip::INTERNAL_CALL_SetMatrix(TolvaEngine.Matrix4x4&)");
    set(&m);
}
} // namespace TolvaEngine
