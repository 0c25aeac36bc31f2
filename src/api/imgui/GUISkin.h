#pragma once
// TolvaEngine.GUISkin: a script asset grouping twenty named style slots, a list of custom
// styles, a font and a settings record; it answers style lookups by name (ignoring letter
// case). The skin in use is `current`; the GUI pass installs the built-in skin at its start.
#include "api/assets/ScriptableObject.h"
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/imgui/GUIStyle.h"
#include "cilnat/Event.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"

namespace TolvaEngine
{
// Five values no part of the GUI reads.
class GUISkinSettings : public System::Object
{
    CIL_CLASS(GUISkinSettings, System::Object)
public:
    CIL_FIELD(private, bool, m_DoubleClickSelectsWord, SerializeField) = true;
    CIL_FIELD(private, bool, m_TripleClickSelectsLine, SerializeField) = true;
    CIL_FIELD(private, Color, m_CursorColor, SerializeField);
    CIL_FIELD(private, float, m_CursorFlashSpeed, SerializeField) = -1.0f;
    CIL_FIELD(private, Color, m_SelectionColor, SerializeField);

public:
    GUISkinSettings() : m_CursorColor(1.0f, 1.0f, 1.0f, 1.0f), m_SelectionColor(0.5f, 0.5f, 1.0f, 1.0f) {}
};

// Announces that another skin became current.
class GUISkinChangedHandler : public cilnat::TypedDelegate<GUISkinChangedHandler, void>
{
    CIL_NAMED_DELEGATE(GUISkinChangedHandler, void)
};

class GUISkin : public ScriptableObject
{
    CIL_CLASS(GUISkin, ScriptableObject)
public:
    CIL_FIELD(private, cilnat::Ref<Font>, m_Font, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_Box, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_Button, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_Toggle, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_Label, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_TextField, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_TextArea, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_Window, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_HorizontalSlider, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_HorizontalSliderThumb, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_VerticalSlider, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_VerticalSliderThumb, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_HorizontalScrollbar, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_HorizontalScrollbarThumb, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_HorizontalScrollbarLeftButton, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_HorizontalScrollbarRightButton, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_VerticalScrollbar, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_VerticalScrollbarThumb, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_VerticalScrollbarUpButton, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_VerticalScrollbarDownButton, SerializeField);
    CIL_FIELD(private, cilnat::Ref<GUIStyle>, m_ScrollView, SerializeField);
    CIL_FIELD(internal, cilnat::Ref<cilnat::Array<cilnat::Ref<GUIStyle>>>, m_CustomStyles, SerializeField,
              cilnat::Attr<Serialization::FormerlySerializedAsAttribute, cilnat::Literal("customStyles")>);
    CIL_FIELD(private, cilnat::Ref<GUISkinSettings>, m_Settings, SerializeField);
    // Keys are the names in upper case: lookups ignore letter case.
    CIL_RUNTIME_FIELD(private, (cilnat::Ref<System::Collections::Generic::Dictionary<cilnat::Ref<System::String>, cilnat::Ref<GUIStyle>>>),
                      m_Styles);

    CIL_STATIC_FIELD(internal, cilnat::Ref<GUIStyle>, s_ErrorStyle);
    CIL_STATIC_FIELD(internal, cilnat::Ref<GUISkinChangedHandler>, skinChanged);
    CIL_STATIC_FIELD(internal, cilnat::Ref<GUISkin>, current);

public:
    GUISkin();

    CIL_METHOD(public, cilnat::Ref<Font>, get_font, ()) { return m_Font; }
    CIL_METHOD(public, cilnat::Ref<GUIStyle>, get_box, ()) { return m_Box; }
    CIL_METHOD(public, cilnat::Ref<GUIStyle>, get_button, ()) { return m_Button; }
    CIL_METHOD(public, cilnat::Ref<GUIStyle>, get_toggle, ()) { return m_Toggle; }
    CIL_METHOD(public, cilnat::Ref<GUIStyle>, get_label, ()) { return m_Label; }
    CIL_METHOD(public, cilnat::Ref<GUIStyle>, get_window, ()) { return m_Window; }
    CIL_METHOD(public, cilnat::Ref<GUIStyle>, get_horizontalScrollbar, ()) { return m_HorizontalScrollbar; }
    CIL_METHOD(public, cilnat::Ref<GUIStyle>, get_verticalScrollbar, ()) { return m_VerticalScrollbar; }
    CIL_METHOD(public, cilnat::Ref<GUIStyle>, get_scrollView, ()) { return m_ScrollView; }
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<GUIStyle>>>, get_customStyles, ()) { return m_CustomStyles; }
    CIL_METHOD(public, void, set_customStyles, (cilnat::Ref<cilnat::Array<cilnat::Ref<GUIStyle>>> value))
    {
        m_CustomStyles = value;
    }
    CIL_PROPERTY(font, get_font, );
    CIL_PROPERTY(box, get_box, );
    CIL_PROPERTY(button, get_button, );
    CIL_PROPERTY(toggle, get_toggle, );
    CIL_PROPERTY(label, get_label, );
    CIL_PROPERTY(window, get_window, );
    CIL_PROPERTY(horizontalScrollbar, get_horizontalScrollbar, );
    CIL_PROPERTY(verticalScrollbar, get_verticalScrollbar, );
    CIL_PROPERTY(scrollView, get_scrollView, );
    CIL_PROPERTY(customStyles, get_customStyles, set_customStyles);

    // current = this, the default font follows the skin's, and the change is announced.
    CIL_METHOD(internal, void, MakeCurrent, ());
    // The style of that name, or null; a destroyed skin logs an error and finds nothing.
    CIL_METHOD(public, cilnat::Ref<GUIStyle>, FindStyle, (cilnat::Ref<System::String> styleName));
    // The style of that name, or the error style with a warning.
    CIL_METHOD(public, cilnat::Ref<GUIStyle>, GetStyle, (cilnat::Ref<System::String> styleName));
    // Fills empty slots, names every slot and maps every slot and custom style by name.
    CIL_METHOD(internal, void, BuildStyleCache, ());
    // Shown in place of a missing style: red text that stretches vertically.
    CIL_STATIC_METHOD(internal, cilnat::Ref<GUIStyle>, get_errorStyle, ());

    // The slot names, in slot order; the scrollbars find their parts by the scrollbar's
    // name followed by one of the suffixes below.
    static constexpr int kSlotCount = 20;
    static const char* const kSlotNames[kSlotCount];
    static constexpr const char* kThumbSuffix = "thumb";
    static constexpr const char* kLeftButtonSuffix = "leftbutton";
    static constexpr const char* kRightButtonSuffix = "rightbutton";
    static constexpr const char* kUpButtonSuffix = "upbutton";
    static constexpr const char* kDownButtonSuffix = "downbutton";

private:
    // The slot fields in slot order.
    static cilnat::Ref<GUIStyle> GUISkin::* const kSlots[kSlotCount];
};
} // namespace TolvaEngine
