#pragma once
// TolvaEngine.GUIContent: what a control shows (text, image, tooltip), read by the natives
// field by field; and TolvaEngine.GUIClip, the managed entry to the current GUI state's clip
// stack and GUI matrix.
#include "api/math/Matrix4x4.h"
#include "api/math/Rect.h"
#include "api/math/Vector2.h"
#include "api/rendering/Texture.h"
#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class GUIContent : public System::Object
{
    CIL_CLASS(GUIContent, System::Object)
public:
    CIL_FIELD(internal, cilnat::Ref<System::String>, m_Caption);
    CIL_FIELD(internal, cilnat::Ref<Texture>, m_Image);
    CIL_FIELD(internal, cilnat::Ref<System::String>, m_TooltipText);

    CIL_STATIC_FIELD(private, cilnat::Ref<GUIContent>, s_TempText);
    CIL_STATIC_FIELD(private, cilnat::Ref<GUIContent>, s_TempImage);
    CIL_STATIC_FIELD(private, cilnat::Ref<GUIContent>, s_TempTextImage);
    CIL_STATIC_FIELD(public, cilnat::Ref<GUIContent>, none);
    CIL_CLASS_CONSTRUCTOR();

public:
    GUIContent() { SetDefaults(); }
    CIL_CONSTRUCTOR(public, GUIContent, (cilnat::Ref<System::String> text)) : GUIContent() { m_Caption = text; }
    CIL_CONSTRUCTOR(public, GUIContent, (cilnat::Ref<System::String> text, cilnat::Ref<System::String> tooltip))
        : GUIContent()
    {
        m_Caption = text;
        m_TooltipText = tooltip;
    }
    CIL_CONSTRUCTOR(public, GUIContent,
                    (cilnat::Ref<System::String> text, cilnat::Ref<Texture> image, cilnat::Ref<System::String> tooltip))
        : GUIContent()
    {
        m_Caption = text;
        m_Image = image;
        m_TooltipText = tooltip;
    }
    // A null source raises NullReferenceException.
    CIL_CONSTRUCTOR(public, GUIContent, (cilnat::Ref<GUIContent> src)) : GUIContent()
    {
        m_Caption = src->m_Caption;
        m_Image = src->m_Image;
        m_TooltipText = src->m_TooltipText;
    }

    CIL_METHOD(public, void, set_caption, (cilnat::Ref<System::String> value)) { m_Caption = value; }
    CIL_METHOD(public, void, set_image, (cilnat::Ref<Texture> value)) { m_Image = value; }
    CIL_METHOD(public, void, set_tooltipText, (cilnat::Ref<System::String> value)) { m_TooltipText = value; }

    // The one shared content with this text and an empty tooltip: good for the call at hand
    // only, as the next TempText overwrites it.
    CIL_STATIC_METHOD(internal, cilnat::Ref<GUIContent>, TempText, (cilnat::Ref<System::String> t));
    // Run at the end of every GUI pass, so the shared contents keep no references.
    CIL_STATIC_METHOD(internal, void, ClearTempContents, ());

    // The natives never take a content by value; the image reference cannot cross.
    struct Record
    {
        void* caption;
        void* image;
        void* tooltip;
    };
    struct Marshal
    {
        [[noreturn]] static void ToNative(const GUIContent& managed, Record& record);
        [[noreturn]] static void FromNative(const Record& record, GUIContent& managed);
        static void Cleanup(Record&) {}
    };

private:
    void SetDefaults();
};

class GUIClip : public System::Object
{
    CIL_CLASS(GUIClip, System::Object)
public:
    GUIClip() {}
    CIL_STATIC_METHOD(internal, void, Push,
                      (Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset))
    {
        Internal_Push(screenRect, scrollOffset, renderOffset, resetOffset);
    }
    CIL_STATIC_METHOD(internal, void, Pop, ()) { Internal_Pop(); }
    CIL_STATIC_METHOD(private, void, Internal_Push,
                      (Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset));
    CIL_STATIC_METHOD(internal, void, Internal_Pop, ());
    // Innermost-region coordinates to screen coordinates.
    CIL_STATIC_METHOD(public, Vector2, Unclip, (Vector2 pos))
    {
        Unclip_Vector2(pos);
        return pos;
    }
    CIL_STATIC_METHOD(private, void, Unclip_Vector2, (Vector2 & pos));
    CIL_STATIC_METHOD(internal, Matrix4x4, GetMatrix, ());
    // A matrix without an inverse is refused natively.
    CIL_STATIC_METHOD(internal, void, SetMatrix, (Matrix4x4 m));
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::GUIContent, m_Caption, 16)
CIL_ASSERT_OFFSET(TolvaEngine::GUIContent, m_Image, 24)
CIL_ASSERT_OFFSET(TolvaEngine::GUIContent, m_TooltipText, 32)
