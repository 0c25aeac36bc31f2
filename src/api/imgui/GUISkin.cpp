/*
 * Answers style lookups by name for a skin and tracks which skin is current. The first FindStyle
 * builds a map from upper-case names to the twenty slot styles and the custom styles, and later
 * lookups reuse it. GetStyle adds the fallback: a miss logs a warning and yields the shared error
 * style, so its callers get a style either way. MakeCurrent switches the static current skin,
 * which named-style conversion in GUIStyle reads.
 */
#include "api/imgui/GUISkin.h"

#include "api/imgui/Event.h"
#include "api/logging/Debug.h"
#include "cilnat/System/Reflection.h"

namespace TolvaEngine
{
using cilnat::Ref;
using StyleMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<GUIStyle>>;

// Parallel to kSlots: index i must mean the same slot in both, as index 4 is "textfield" here and
// m_TextField there. Adding a slot means changing both tables and kSlotCount together.
const char* const GUISkin::kSlotNames[kSlotCount] = {
    "box",
    "button",
    "toggle",
    "label",
    "textfield",
    "textarea",
    "window",
    "horizontalslider",
    "horizontalsliderthumb",
    "verticalslider",
    "verticalsliderthumb",
    "horizontalscrollbar",
    "horizontalscrollbarthumb",
    "horizontalscrollbarleftbutton",
    "horizontalscrollbarrightbutton",
    "verticalscrollbar",
    "verticalscrollbarthumb",
    "verticalscrollbarupbutton",
    "verticalscrollbardownbutton",
    "scrollview",
};

Ref<GUIStyle> GUISkin::* const GUISkin::kSlots[kSlotCount] = {
    &GUISkin::m_Box,
    &GUISkin::m_Button,
    &GUISkin::m_Toggle,
    &GUISkin::m_Label,
    &GUISkin::m_TextField,
    &GUISkin::m_TextArea,
    &GUISkin::m_Window,
    &GUISkin::m_HorizontalSlider,
    &GUISkin::m_HorizontalSliderThumb,
    &GUISkin::m_VerticalSlider,
    &GUISkin::m_VerticalSliderThumb,
    &GUISkin::m_HorizontalScrollbar,
    &GUISkin::m_HorizontalScrollbarThumb,
    &GUISkin::m_HorizontalScrollbarLeftButton,
    &GUISkin::m_HorizontalScrollbarRightButton,
    &GUISkin::m_VerticalScrollbar,
    &GUISkin::m_VerticalScrollbarThumb,
    &GUISkin::m_VerticalScrollbarUpButton,
    &GUISkin::m_VerticalScrollbarDownButton,
    &GUISkin::m_ScrollView,
};

namespace
{
// The map's key: lookups compare names ordinally, ignoring letter case.
Ref<System::String> StyleKey(Ref<System::String> name)
{
    // "Box" and "box" both give "BOX"; a null name shares the key of the empty name.
    return name.Get() != nullptr ? name->ToUpper() : System::String::New("");
}
} // namespace

GUISkin::GUISkin()
{
    m_Settings = cilnat::NewObject<GUISkinSettings>();
    m_Styles = nullptr;
    // The single element starts null; BuildStyleCache skips null entries.
    m_CustomStyles = cilnat::Array<Ref<GUIStyle>>::New(1);
}

void GUISkin::MakeCurrent()
{
    // Set before the handlers run, so a handler that reads current already sees this skin.
    current = Ref<GUISkin>(this);
    GUIStyle::SetDefaultFont(m_Font);
    Ref<GUISkinChangedHandler> changed = skinChanged;
    if (changed.Get() != nullptr)
        changed->Invoke();
}

Ref<GUIStyle> GUISkin::get_errorStyle()
{
    if (s_ErrorStyle.Get().Get() == nullptr)
        s_ErrorStyle = cilnat::NewObject<GUIStyle>();
    return s_ErrorStyle;
}

void GUISkin::BuildStyleCache()
{
    // Empty slots must be filled first, since the loop below calls set_name on every slot style.
    for (Ref<GUIStyle> GUISkin::* slot : kSlots)
        if ((this->*slot).Get() == nullptr)
            this->*slot = cilnat::NewObject<GUIStyle>();
    Ref<StyleMap> styles = StyleMap::New();
    for (int i = 0; i < kSlotCount; ++i)
    {
        Ref<System::String> name = System::String::New(kSlotNames[i]);
        Ref<GUIStyle> style = this->*kSlots[i];
        styles->Set(StyleKey(name), style);
        // The slot decides the name: whatever name the style carried before is overwritten.
        style->set_name(name);
    }
    // Custom styles go in after the slots, so one named "Button" takes over the key "BUTTON" in
    // the map while m_Button keeps its own style.
    Ref<cilnat::Array<Ref<GUIStyle>>> custom = m_CustomStyles;
    if (custom.Get() != nullptr)
    {
        for (int32_t i = 0; i < custom->Length(); ++i)
        {
            Ref<GUIStyle> style = (*custom)[i];
            if (style.Get() != nullptr)
                styles->Set(StyleKey(style->get_name()), style);
        }
    }
    // Published only once complete; a non-null m_Styles is what tells FindStyle to skip the build.
    m_Styles = styles;
    Ref<GUIStyle> error = get_errorStyle();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color::get_red());
}

Ref<GUIStyle> GUISkin::FindStyle(Ref<System::String> styleName)
{
    // Compares as an engine object, so a destroyed skin counts as null although this is still a
    // valid reference.
    if (Ref<GUISkin>(this) == nullptr)
    {
        Debug::LogError(System::String::New("GUISkin is NULL"));
        return nullptr;
    }
    if (m_Styles.Get() == nullptr)
        BuildStyleCache();
    Ref<GUIStyle> style;
    // On a miss style stays null, which GetStyle takes as its cue to fall back.
    m_Styles->TryGetValue(StyleKey(styleName), style);
    return style;
}

Ref<GUIStyle> GUISkin::GetStyle(Ref<System::String> styleName)
{
    Ref<GUIStyle> style = FindStyle(styleName);
    if (style.Get() != nullptr)
        return style;
    // There may be no current event, for instance outside a GUI pass, so its type is read only
    // after the null test.
    Ref<Event> event = Event::get_current();
    Ref<System::String> eventType = event.Get() != nullptr ? System::EnumOps::ToString(event->get_type())
                                                             : System::String::New("(no event)");
    Ref<System::String> text = System::Concat(System::String::New("Unable to find style '"), styleName);
    text = System::Concat(text, System::String::New("' in skin '"));
    // A destroyed skin has no name left to show.
    text = System::Concat(text, Ref<GUISkin>(this) == nullptr ? System::String::New("") : get_name());
    text = System::Concat(text, System::String::New("' "));
    Debug::LogWarning(System::Concat(text, eventType));
    return get_errorStyle();
}
} // namespace TolvaEngine
