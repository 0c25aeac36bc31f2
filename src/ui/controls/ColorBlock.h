/*
 * Both types keep private serialized fields behind get and set pairs that are also declared as
 * properties. The colour block is a value type, so a change to a copy has to be written back to
 * its owner, while the trigger set is an object whose holders share one instance. The colour
 * block's operators all go through its typed Equals. The setters store what they are given without
 * checking or clamping it.
 */
#pragma once
// TolvaEngine.UI.ColorBlock and TransitionTriggers: the records a selectable's colour-tint and
// animation transitions read. The colour block holds a colour per interaction state, the factor
// the state colour is multiplied by and the cross-fade duration (also how long a submitted
// button stays pressed); the triggers hold the animator trigger name of each state.
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RangeAttribute.h"
#include "api/attributes/SerializeField.h"
#include "api/math/Color.h"
#include "cilnat/System/String.h"

namespace TolvaEngine::UI
{
// To change one colour of a selectable, take its block, call the setter on that copy and hand the
// block back. A new field needs a value in get_defaults, which assigns all six, and a term in the
// typed Equals; otherwise blocks that differ only in that field compare equal.
struct ColorBlock
{
    CIL_VALUE_TYPE(ColorBlock)
    CIL_FIELD(private, Color, m_NormalColor, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("normalColor")>);
    // Two former names are listed, so data saved as highlightedColor or as m_SelectedColor can
    // both load into this field. Keep both for as long as such data exists.
    CIL_FIELD(private, Color, m_HighlightedColor, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("highlightedColor")>,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_SelectedColor")>);
    CIL_FIELD(private, Color, m_PressedColor, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("pressedColor")>);
    CIL_FIELD(private, Color, m_DisabledColor, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("disabledColor")>);
    // The range of 1 to 5 is only an attribute on the field. set_colorMultiplier does not apply
    // it, so code can store 0 or 8 and readers get exactly that.
    CIL_FIELD(private, float, m_TintFactor, TolvaEngine::SerializeField, cilnat::Attr<TolvaEngine::RangeAttribute, 1, 5>);
    // In seconds. Button::FinishSubmit loops while the elapsed time is below this value, so zero
    // or a negative duration ends the pressed look without a wait.
    CIL_FIELD(private, float, m_FadeDuration, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("fadeDuration")>);

public:
    // The colour getters return copies; editing the result leaves the block unchanged.
    CIL_METHOD(public, Color, get_normalColor, () const) { return m_NormalColor; }
    CIL_METHOD(public, void, set_normalColor, (Color value)) { m_NormalColor = value; }
    CIL_METHOD(public, Color, get_highlightedColor, () const) { return m_HighlightedColor; }
    CIL_METHOD(public, void, set_highlightedColor, (Color value)) { m_HighlightedColor = value; }
    CIL_METHOD(public, Color, get_pressedColor, () const) { return m_PressedColor; }
    CIL_METHOD(public, void, set_pressedColor, (Color value)) { m_PressedColor = value; }
    CIL_METHOD(public, Color, get_disabledColor, () const) { return m_DisabledColor; }
    CIL_METHOD(public, void, set_disabledColor, (Color value)) { m_DisabledColor = value; }
    // The property's name does not follow its field's here: colorMultiplier is stored in
    // m_TintFactor.
    CIL_METHOD(public, float, get_colorMultiplier, () const) { return m_TintFactor; }
    CIL_METHOD(public, void, set_colorMultiplier, (float value)) { m_TintFactor = value; }
    CIL_METHOD(public, float, get_fadeDuration, () const) { return m_FadeDuration; }
    CIL_METHOD(public, void, set_fadeDuration, (float value)) { m_FadeDuration = value; }
    CIL_PROPERTY(normalColor, get_normalColor, set_normalColor);
    CIL_PROPERTY(highlightedColor, get_highlightedColor, set_highlightedColor);
    CIL_PROPERTY(pressedColor, get_pressedColor, set_pressedColor);
    CIL_PROPERTY(disabledColor, get_disabledColor, set_disabledColor);
    CIL_PROPERTY(colorMultiplier, get_colorMultiplier, set_colorMultiplier);
    CIL_PROPERTY(fadeDuration, get_fadeDuration, set_fadeDuration);

    // White normal, light grey highlighted, grey pressed, half-transparent grey disabled; factor 1,
    // a tenth of a second's fade.
    CIL_STATIC_METHOD(public, ColorBlock, get_defaults, ());
    // The empty last argument leaves the property without a setter, so it is read-only.
    CIL_PROPERTY(defaults, get_defaults, );

    // The colours with the engine's colour equality (nearly equal counts as equal), the factor and
    // the duration exactly.
    CIL_METHOD(public, bool, Equals, (ColorBlock other) const);
    // False for null or anything but a boxed colour block.
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);
    // Both operators call the same Equals, so for one pair of blocks they give opposite answers.
    CIL_STATIC_METHOD(public, bool, op_Equality, (ColorBlock lhs, ColorBlock rhs)) { return lhs.Equals(rhs); }
    CIL_STATIC_METHOD(public, bool, op_Inequality, (ColorBlock lhs, ColorBlock rhs)) { return !lhs.Equals(rhs); }
    // Lets C++ code compare blocks with ==, by the same rules as the script-side operator.
    friend bool operator==(const ColorBlock& a, const ColorBlock& b) { return a.Equals(b); }
};

// A reference type, unlike ColorBlock: a name changed through one reference is seen by everyone
// who holds the object. The names are plain strings, so they have to match the triggers of the
// animator they are used with.
class TransitionTriggers : public System::Object
{
    CIL_CLASS(TransitionTriggers, System::Object)
public:
    CIL_FIELD(private, cilnat::Ref<System::String>, m_NormalTrigger, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("normalTrigger")>);
    // As with the highlighted colour, an older name with "Selected" in it leads here too.
    CIL_FIELD(private, cilnat::Ref<System::String>, m_HighlightedTrigger, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("highlightedTrigger")>,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_SelectedTrigger")>);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_PressedTrigger, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("pressedTrigger")>);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_DisabledTrigger, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("disabledTrigger")>);

public:
    // "Normal", "Highlighted", "Pressed", "Disabled".
    TransitionTriggers();

    CIL_METHOD(public, cilnat::Ref<System::String>, get_normalTrigger, ()) { return m_NormalTrigger; }
    // The reference is stored as given. Null and empty strings are not refused, so code that reads
    // a trigger has to allow for both.
    CIL_METHOD(public, void, set_normalTrigger, (cilnat::Ref<System::String> value)) { m_NormalTrigger = value; }
    CIL_METHOD(public, cilnat::Ref<System::String>, get_highlightedTrigger, ()) { return m_HighlightedTrigger; }
    CIL_METHOD(public, void, set_highlightedTrigger, (cilnat::Ref<System::String> value)) { m_HighlightedTrigger = value; }
    CIL_METHOD(public, cilnat::Ref<System::String>, get_pressedTrigger, ()) { return m_PressedTrigger; }
    CIL_METHOD(public, void, set_pressedTrigger, (cilnat::Ref<System::String> value)) { m_PressedTrigger = value; }
    CIL_METHOD(public, cilnat::Ref<System::String>, get_disabledTrigger, ()) { return m_DisabledTrigger; }
    CIL_METHOD(public, void, set_disabledTrigger, (cilnat::Ref<System::String> value)) { m_DisabledTrigger = value; }
    CIL_PROPERTY(normalTrigger, get_normalTrigger, set_normalTrigger);
    CIL_PROPERTY(highlightedTrigger, get_highlightedTrigger, set_highlightedTrigger);
    CIL_PROPERTY(pressedTrigger, get_pressedTrigger, set_pressedTrigger);
    CIL_PROPERTY(disabledTrigger, get_disabledTrigger, set_disabledTrigger);
};
} // namespace TolvaEngine::UI
