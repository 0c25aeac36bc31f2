/*
 * Builds the default colour block from byte-scaled colours, compares blocks field by field and
 * gives the trigger set its starting names.
 */
#include "ui/controls/ColorBlock.h"

namespace TolvaEngine::UI
{
namespace
{
// Maps components from 0..255 to 0..1: 200 gives about 0.784 and 128 about 0.502.
Color FromBytes(float r, float g, float b, float a)
{
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}
} // namespace

ColorBlock ColorBlock::get_defaults()
{
    ColorBlock block;
    block.m_NormalColor = FromBytes(255.0f, 255.0f, 255.0f, 255.0f);
    block.m_HighlightedColor = FromBytes(245.0f, 245.0f, 245.0f, 255.0f);
    block.m_PressedColor = FromBytes(200.0f, 200.0f, 200.0f, 255.0f);
    block.m_DisabledColor = FromBytes(200.0f, 200.0f, 200.0f, 128.0f);
    block.m_TintFactor = 1.0f;
    block.m_FadeDuration = 0.1f;
    return block;
}

bool ColorBlock::Equals(ColorBlock other) const
{
    // Factor and duration use plain float equality, so a NaN in either makes a block unequal even
    // to itself.
    return m_NormalColor == other.m_NormalColor && m_HighlightedColor == other.m_HighlightedColor &&
           m_PressedColor == other.m_PressedColor && m_DisabledColor == other.m_DisabledColor &&
           m_TintFactor == other.m_TintFactor && m_FadeDuration == other.m_FadeDuration;
}

bool ColorBlock::Equals(cilnat::Ref<System::Object> other) const
{
    // The null test must come first, as the class is read through the pointer; the class test then
    // guards the unboxing.
    if (other.Object() == nullptr || other.Object()->GetClass() != cilnat::ClassOf<ColorBlock>())
        return false;
    return Equals(cilnat::Unbox<ColorBlock>(other));
}

TransitionTriggers::TransitionTriggers()
    : m_NormalTrigger(System::String::New("Normal")),
      m_HighlightedTrigger(System::String::New("Highlighted")),
      m_PressedTrigger(System::String::New("Pressed")),
      m_DisabledTrigger(System::String::New("Disabled"))
{
}
} // namespace TolvaEngine::UI
