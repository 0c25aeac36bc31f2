#pragma once
// TolvaEngine.GUIStyle and TolvaEngine.GUIStyleState: the managed faces of a native style
// record and of one of its interaction states. The style forwards every property, measure and
// draw to the natives and caches the wrappers it hands out (normal state, margin, padding);
// the wrappers borrow the style's record and never free it.
#include "api/imgui/GUIContent.h"
#include "api/math/Color.h"
#include "api/rendering/Texture.h"
#include "api/text/Font.h"
#include "api/transforms/RectOffset.h"

namespace TolvaEngine
{
class GUIStyle;

class GUIStyleState : public System::Object
{
    CIL_CLASS(GUIStyleState, System::Object)
public:
    CIL_FIELD(internal, void*, m_NativeState);
    // The style that owns the native state, or null when this object owns it.
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_SourceStyle);
    // The background as read when the wrapper was made.
    CIL_FIELD(private, cilnat::Ref<Texture2D>, m_Background);

public:
    GUIStyleState() { Init(); }
    CIL_CONSTRUCTOR(internal, GUIStyleState, (cilnat::Ref<GUIStyle> sourceStyle, void* source))
        : m_NativeState(source), m_SourceStyle(sourceStyle) {}
    // An owned state is freed (Cleanup) before the base finalizer, which runs in any case.
    void Finalize() override;

    CIL_STATIC_METHOD(internal, cilnat::Ref<GUIStyleState>, ProduceGUIStyleStateFromDeserialization,
                      (cilnat::Ref<GUIStyle> sourceStyle, void* source))
    {
        return WrapNativeState(sourceStyle, source);
    }
    CIL_STATIC_METHOD(internal, cilnat::Ref<GUIStyleState>, WrapNativeState, (cilnat::Ref<GUIStyle> sourceStyle, void* source));
    CIL_METHOD(public, cilnat::Ref<Texture2D>, get_background, ()) { return GetBackgroundInternal(); }
    CIL_METHOD(public, void, set_textColor, (Color value));
    CIL_PROPERTY(background, get_background, );
    CIL_PROPERTY(textColor, , set_textColor);

    CIL_METHOD(private, cilnat::Ref<Texture2D>, GetBackgroundInternal, ());
    CIL_METHOD(private, void, Init, ());
    CIL_METHOD(private, void, Cleanup, ());
};

// The value record of GUIStyle.Internal_Draw.
struct Internal_DrawArguments
{
    CIL_VALUE_TYPE(Internal_DrawArguments)
    CIL_FIELD(public, void*, target);
    CIL_FIELD(public, Rect, position);
    CIL_FIELD(public, int32_t, isHover);
    CIL_FIELD(public, int32_t, isActive);
    CIL_FIELD(public, int32_t, on);
    CIL_FIELD(public, int32_t, hasKeyboardFocus);
};

class GUIStyle : public System::Object
{
    CIL_CLASS(GUIStyle, System::Object)
public:
    CIL_FIELD(internal, void*, m_NativeStyle);
    CIL_FIELD(private, cilnat::Ref<GUIStyleState>, m_Normal);
    CIL_FIELD(private, cilnat::Ref<RectOffset>, m_Padding);
    CIL_FIELD(private, cilnat::Ref<RectOffset>, m_Margin);
    CIL_STATIC_FIELD(internal, cilnat::Ref<GUIStyle>, s_None);

public:
    GUIStyle() { Init(); }
    CIL_CONSTRUCTOR(public, GUIStyle, (cilnat::Ref<GUIStyle> other)) { InitCopy(other); }
    // Cleanup, then the base finalizer (which runs also when Cleanup raises).
    void Finalize() override;

    CIL_METHOD(public, cilnat::Ref<System::String>, get_name, ());
    CIL_METHOD(public, void, set_name, (cilnat::Ref<System::String> value));
    CIL_METHOD(public, cilnat::Ref<GUIStyleState>, get_normal, ());
    // The wrappers are made on first use; the layout reads them for every cell of every pass,
    // so the common case (already made) is inline.
    CIL_METHOD(public, cilnat::Ref<RectOffset>, get_margin, ())
    {
        if (m_Margin.Get() != nullptr)
            return m_Margin;
        return MakeOffsetWrapper(m_Margin, 1);
    }
    CIL_METHOD(public, cilnat::Ref<RectOffset>, get_padding, ())
    {
        if (m_Padding.Get() != nullptr)
            return m_Padding;
        return MakeOffsetWrapper(m_Padding, 2);
    }
    CIL_METHOD(public, int32_t, get_imagePosition, ());
    CIL_METHOD(public, void, set_alignment, (TextAnchor value));
    CIL_METHOD(public, bool, get_wordWrap, ());
    CIL_METHOD(public, void, set_wordWrap, (bool value));
    CIL_METHOD(public, float, get_fixedWidth, ());
    CIL_METHOD(public, float, get_fixedHeight, ());
    CIL_METHOD(public, bool, get_stretchWidth, ());
    CIL_METHOD(public, void, set_stretchWidth, (bool value));
    CIL_METHOD(public, bool, get_stretchHeight, ());
    CIL_METHOD(public, void, set_stretchHeight, (bool value));
    CIL_STATIC_METHOD(public, cilnat::Ref<GUIStyle>, get_none, ());
    CIL_PROPERTY(name, get_name, set_name);
    CIL_PROPERTY(normal, get_normal, );
    CIL_PROPERTY(margin, get_margin, );
    CIL_PROPERTY(padding, get_padding, );
    CIL_PROPERTY(imagePosition, get_imagePosition, );
    CIL_PROPERTY(alignment, , set_alignment);
    CIL_PROPERTY(wordWrap, get_wordWrap, set_wordWrap);
    CIL_PROPERTY(fixedWidth, get_fixedWidth, );
    CIL_PROPERTY(fixedHeight, get_fixedHeight, );
    CIL_PROPERTY(stretchWidth, get_stretchWidth, set_stretchWidth);
    CIL_PROPERTY(stretchHeight, get_stretchHeight, set_stretchHeight);
    CIL_PROPERTY(none, get_none, );

    // A null content logs an error and draws nothing.
    CIL_METHOD(public, void, Draw, (Rect position, cilnat::Ref<GUIContent> content, int32_t controlID, bool on));
    CIL_METHOD(public, void, Draw, (Rect position, cilnat::Ref<GUIContent> content, int32_t controlID))
    {
        Draw(position, content, controlID, false);
    }
    CIL_METHOD(public, void, Draw, (Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus));
    // Constraint components of 0 mean none.
    CIL_METHOD(public, Vector2, CalcSizeWithConstraints, (cilnat::Ref<GUIContent> content, Vector2 constraints));
    CIL_METHOD(public, float, CalcHeight, (cilnat::Ref<GUIContent> content, float width));
    CIL_METHOD(public, void, CalcMinMaxWidth, (cilnat::Ref<GUIContent> content, float& minWidth, float& maxWidth));
    // Fixed height 0, word wrap on and an image position other than image only.
    CIL_METHOD(internal, bool, HeightDependsOnWidth, ());
    CIL_STATIC_METHOD(public, void, SetDefaultFont, (cilnat::Ref<Font> font));
    // The current skin's style of that name (the error style without a current skin).
    CIL_STATIC_METHOD(public, cilnat::Ref<GUIStyle>, op_Implicit, (cilnat::Ref<System::String> str));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());

    // The native state 0 (normal) to 7 (on focused) and offset 0 (border) to 3 (overflow).
    void* GetStyleStatePtr(int32_t index);
    void* GetRectOffsetPtr(int32_t index);

private:
    // Stores and returns a wrapper borrowing the record's offset `index`.
    cilnat::Ref<RectOffset> MakeOffsetWrapper(cilnat::Ref<RectOffset>& slot, int32_t index);

private:
    CIL_METHOD(private, void, Init, ());
    CIL_METHOD(private, void, InitCopy, (cilnat::Ref<GUIStyle> other));
    CIL_METHOD(private, void, Cleanup, ());
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::GUIStyleState, m_NativeState, 16)
CIL_ASSERT_OFFSET(TolvaEngine::GUIStyle, m_NativeStyle, 16)
static_assert(offsetof(TolvaEngine::Internal_DrawArguments, target) == 0 &&
                  offsetof(TolvaEngine::Internal_DrawArguments, position) == 8 &&
                  offsetof(TolvaEngine::Internal_DrawArguments, isHover) == 24 &&
                  offsetof(TolvaEngine::Internal_DrawArguments, isActive) == 28 &&
                  offsetof(TolvaEngine::Internal_DrawArguments, on) == 32 &&
                  offsetof(TolvaEngine::Internal_DrawArguments, hasKeyboardFocus) == 36 &&
                  sizeof(TolvaEngine::Internal_DrawArguments) == 40,
              "Internal_DrawArguments crosses as the native drawing record");
