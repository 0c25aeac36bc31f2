// Tweens: the colour modes, an inactive host, unscaled time, a second tween stopping the
// first, a tween without target and a driver without host.
#include "UITestWorld.h"

#include "ui/core/Tweens.h"

namespace UITests
{
namespace
{
using TweenTest = UITest;

struct Received
{
    std::vector<Color> colors;
};

// A colour tween whose values land in a list the test reads.
ColorTween Tween(Color from, Color to, ColorTweenMode mode, float duration, bool ignoreTimeScale,
                 Ref<System::Collections::Generic::List<Color>> into)
{
    ColorTween tween{};
    tween.set_startColor(from);
    tween.set_endColor(to);
    tween.set_mode(mode);
    tween.set_duration(duration);
    tween.set_ignoreTimeScale(ignoreTimeScale);
    if (into.Get() != nullptr)
        tween.AddOnChangedListener(Events::EventCallback1<Color>::New([into](Color c) { into->Add(c); }));
    return tween;
}

void ExpectColor(Color c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

TEST_F(TweenTest, ColourModesKeepTheStartChannelsTheyLeaveOut)
{
    auto values = System::Collections::Generic::List<Color>::New();
    const Color red(1.0f, 0.0f, 0.0f, 1.0f), clearBlue(0.0f, 0.0f, 1.0f, 0.0f);
    Tween(red, clearBlue, ColorTweenMode::ColorOnly, 1.0f, false, values).ApplyPercent(0.5f);
    Tween(red, clearBlue, ColorTweenMode::AlphaOnly, 1.0f, false, values).ApplyPercent(0.5f);
    Tween(red, clearBlue, ColorTweenMode::All, 1.0f, false, values).ApplyPercent(2.0f);
    ASSERT_EQ(values->Count(), 3);
    ExpectColor((*values)[0], 0.5f, 0.0f, 0.5f, 1.0f);
    ExpectColor((*values)[1], 1.0f, 0.0f, 0.0f, 0.5f);
    ExpectColor((*values)[2], 0.0f, 0.0f, 1.0f, 0.0f);

    FloatTween fade{};
    auto floats = System::Collections::Generic::List<float>::New();
    fade.set_startValue(1.0f);
    fade.set_endValue(0.0f);
    fade.AddOnChangedListener(Events::EventCallback1<float>::New([floats](float v) { floats->Add(v); }));
    fade.ApplyPercent(0.25f);
    ASSERT_EQ(floats->Count(), 1);
    EXPECT_FLOAT_EQ((*floats)[0], 0.75f);
}

TEST_F(TweenTest, BothRecordsAreTweenTargetsAndPlainValuesAreNot)
{
    EXPECT_TRUE(ITweenTarget<ColorTween>);
    EXPECT_TRUE(ITweenTarget<FloatTween>);
    EXPECT_FALSE(ITweenTarget<Color>);
    EXPECT_FALSE(ITweenTarget<float>);

    // A record answers whether it has a target event, which adding a listener makes.
    FloatTween tween{};
    EXPECT_FALSE(tween.HasTarget());
    tween.AddOnChangedListener(Events::EventCallback1<float>::New([](float) {}));
    EXPECT_TRUE(tween.HasTarget());
}

TEST_F(TweenTest, DriversRunOneTweenAtATimeOnTheirHost)
{
    Ref<TweenHost> host = Add<TweenHost>(NewRect("Host"));
    Ref<TweenDriver<ColorTween>> driver = TweenDriver<ColorTween>::New();
    driver->Init(host);
    auto values = System::Collections::Generic::List<Color>::New();
    const Color black(0.0f, 0.0f, 0.0f, 1.0f), white(1.0f, 1.0f, 1.0f, 1.0f);

    // Unscaled time runs while the time scale (the scaled delta) is 0: 0.1 a frame over 0.3.
    TestTime::Delta() = 0.0f;
    driver->StartTween(Tween(black, white, ColorTweenMode::All, 0.3f, true, values));
    ASSERT_EQ(values->Count(), 1);   // the first step runs inside the start
    EXPECT_NEAR((*values)[0].r, 1.0f / 3.0f, 1e-5f);
    for (int frame = 0; frame < 4; ++frame)
        StepFrame();
    ASSERT_EQ(values->Count(), 4);
    ExpectColor(values->operator[](3), 1.0f, 1.0f, 1.0f, 1.0f);

    // Scaled time stands still.
    values->Clear();
    driver->StartTween(Tween(black, white, ColorTweenMode::All, 0.3f, false, values));
    StepFrame();
    StepFrame();
    ASSERT_EQ(values->Count(), 3);
    EXPECT_FLOAT_EQ((*values)[2].r, 0.0f);

    // A second tween stops the first short of its end.
    auto first = System::Collections::Generic::List<Color>::New();
    auto second = System::Collections::Generic::List<Color>::New();
    TestTime::Delta() = 0.1f;
    driver->StartTween(Tween(black, white, ColorTweenMode::All, 1.0f, false, first));
    driver->StartTween(Tween(white, black, ColorTweenMode::All, 0.2f, false, second));
    for (int frame = 0; frame < 5; ++frame)
        StepFrame();
    ASSERT_EQ(first->Count(), 1);
    EXPECT_LT((*first)[0].r, 1.0f);
    ExpectColor((*second)[second->Count() - 1], 0.0f, 0.0f, 0.0f, 1.0f);

    // Without a target the coroutine ends in its first step, applying nothing.
    driver->StartTween(Tween(black, white, ColorTweenMode::All, 1.0f, false, nullptr));
    StepFrame();

    // Float tweens run the same way; a duration of 0 applies the end in the first step.
    Ref<TweenDriver<FloatTween>> floats = TweenDriver<FloatTween>::New();
    floats->Init(host);
    auto seen = System::Collections::Generic::List<float>::New();
    FloatTween fade{};
    fade.set_startValue(0.0f);
    fade.set_endValue(1.0f);
    fade.set_duration(0.0f);
    fade.AddOnChangedListener(Events::EventCallback1<float>::New([seen](float v) { seen->Add(v); }));
    floats->StartTween(fade);
    ASSERT_EQ(seen->Count(), 1);
    EXPECT_FLOAT_EQ((*seen)[0], 1.0f);
}

TEST_F(TweenTest, AnInactiveHostAppliesTheEndAtOnceAndNoHostWarnsOnce)
{
    Ref<TweenHost> host = Add<TweenHost>(NewRect("Sleeping"));
    host->get_gameObject()->SetActive(false);
    Ref<TweenDriver<ColorTween>> driver = TweenDriver<ColorTween>::New();
    driver->Init(host);
    auto values = System::Collections::Generic::List<Color>::New();
    driver->StartTween(Tween(Color(0, 0, 0, 1), Color(0.2f, 0.4f, 0.6f, 1.0f), ColorTweenMode::All, 5.0f, false, values));
    ASSERT_EQ(values->Count(), 1);
    ExpectColor((*values)[0], 0.2f, 0.4f, 0.6f, 1.0f);
    EXPECT_EQ(driver->Running().Object(), nullptr);

    Ref<TweenDriver<ColorTween>> hostless = TweenDriver<ColorTween>::New();
    values->Clear();
    hostless->StartTween(Tween(Color(0, 0, 0, 1), Color(1, 1, 1, 1), ColorTweenMode::All, 1.0f, false, values));
    EXPECT_EQ(values->Count(), 0);
    int warnings = 0;
    for (const auto& log : Record().logs)
        warnings += log.type == 2 ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}
} // namespace
} // namespace UITests
