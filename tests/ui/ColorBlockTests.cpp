// The colour block's defaults and equality, and the default trigger names.
#include <gtest/gtest.h>

#include "UITestWorld.h"
#include "ui/controls/ColorBlock.h"

namespace UITests
{
namespace
{
// Adds nothing to UITest but a suite name; the tests still need its world, since they box values
// and create managed objects.
class ColorBlockTest : public UITest
{
};

TEST_F(ColorBlockTest, DefaultsAreWhiteGreyAndATenthOfASecond)
{
    const ColorBlock block = ColorBlock::get_defaults();
    EXPECT_EQ(block.get_normalColor().r, 1.0f);
    EXPECT_EQ(block.get_normalColor().a, 1.0f);
    EXPECT_EQ(block.get_highlightedColor().g, 245.0f / 255.0f);
    EXPECT_EQ(block.get_pressedColor().b, 200.0f / 255.0f);
    EXPECT_EQ(block.get_disabledColor().r, 200.0f / 255.0f);
    EXPECT_EQ(block.get_disabledColor().a, 128.0f / 255.0f);
    EXPECT_EQ(block.get_colorMultiplier(), 1.0f);
    EXPECT_EQ(block.get_fadeDuration(), 0.1f);
}

TEST_F(ColorBlockTest, ColoursCompareNearlyTheFactorAndDurationExactly)
{
    // Each case changes a fresh copy of this block, so one case's change never leaks into the
    // next.
    const ColorBlock base = ColorBlock::get_defaults();
    struct Case
    {
        const char* name;
        // The lambdas capture nothing, which lets them convert to plain function pointers.
        void (*change)(ColorBlock&);
        bool equal;
    };
    const Case cases[] = {
        {"unchanged", [](ColorBlock&) {}, true},
        // A difference of squared length 9e-11 is below the colour equality's bound.
        {"tiny colour difference",
         [](ColorBlock& b) {
             Color c = b.get_pressedColor();
             // The square of 9.4868e-6 is about 9e-11.
             c.r += 9.4868e-6f;
             b.set_pressedColor(c);
         },
         true},
        {"colour difference",
         [](ColorBlock& b) {
             Color c = b.get_normalColor();
             // Alpha counts like the other channels: 0.001 squared is 1e-6, far above the bound.
             c.a -= 0.001f;
             b.set_normalColor(c);
         },
         false},
        {"disabled colour", [](ColorBlock& b) { b.set_disabledColor(Color(0.0f, 0.0f, 0.0f, 0.0f)); }, false},
        {"tint factor", [](ColorBlock& b) { b.set_colorMultiplier(1.0f + 1e-7f); }, false},
        {"fade duration", [](ColorBlock& b) { b.set_fadeDuration(0.1f + 1e-8f); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ColorBlock other = base;
        c.change(other);
        // Both operators and the boxed Equals must agree on each case, so a change to one of them
        // has to be made in all three.
        EXPECT_EQ(ColorBlock::op_Equality(base, other), c.equal);
        EXPECT_EQ(ColorBlock::op_Inequality(base, other), !c.equal);
        EXPECT_EQ(base.Equals(cilnat::Box(other)), c.equal);
    }
    // Null and a boxed value of another type compare unequal instead of throwing, even when that
    // value is one of the block's own colours.
    EXPECT_FALSE(base.Equals(Ref<System::Object>()));
    EXPECT_FALSE(base.Equals(cilnat::Box(base.get_normalColor())));
}

TEST_F(ColorBlockTest, TriggersStartWithTheStateNames)
{
    // The names are there straight after construction, with no setter called. Animator controllers
    // refer to triggers by name, so changing a default would break those that rely on it.
    Ref<TransitionTriggers> triggers = cilnat::NewObject<TransitionTriggers>();
    EXPECT_EQ(Text(triggers->get_normalTrigger()), "Normal");
    EXPECT_EQ(Text(triggers->get_highlightedTrigger()), "Highlighted");
    EXPECT_EQ(Text(triggers->get_pressedTrigger()), "Pressed");
    EXPECT_EQ(Text(triggers->get_disabledTrigger()), "Disabled");
}
} // namespace
} // namespace UITests
