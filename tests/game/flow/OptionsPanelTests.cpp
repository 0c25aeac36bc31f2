// A level's options window in this process: its pages, the two audio levels with their plain
// percentages, saves and mute toggles, and the snapshots.
#include "FlowTestWorld.h"

#include "api/events/EventCallback.h"
#include "game/flow/OptionsPanel.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "ui/controls/Slider.h"
#include "ui/controls/Toggle.h"

namespace GameTests
{
namespace
{
using Game::OptionsPanel;

// Each test builds a fresh panel through NewPanel, drives it through its sliders, toggles or page
// methods, and then reads the results from the panel and from recorded lists such as MixerCalls
// and OneShots. Those lists keep growing, so a test clears them or remembers their size before the
// step it measures.
class OptionsPanelTest : public FlowTest
{
protected:
    // The start value of -20 lies above the minimum and differs from every level the tests set, so
    // a test's first set_value is a real change.
    Ref<TolvaEngine::UI::Slider> OptionsSlider(const char* name)
    {
        // The range goes in before the value, so -20 is already inside it when it is assigned.
        Ref<TolvaEngine::UI::Slider> slider = NewGameObject(name)->AddComponent<TolvaEngine::UI::Slider>();
        slider->set_minValue(-80.0f);
        slider->set_maxValue(0.0f);
        slider->set_value(-20.0f);
        return slider;
    }
    Ref<TolvaEngine::UI::Toggle> OptionsToggle(const char* name, bool on)
    {
        Ref<TolvaEngine::UI::Toggle> toggle = NewGameObject(name)->AddComponent<TolvaEngine::UI::Toggle>();
        toggle->set_isOn(on);
        return toggle;
    }
    // The panel, started, with its pages (the main page shown) and its sliders and toggles wired
    // to their handlers; the level screen's pause toggle is on.
    Ref<OptionsPanel> NewPanel()
    {
        // The pause toggle is not handed to the panel. It must exist before Start runs, because
        // Start is what fills pauseToggle, as checked below.
        Ref<TolvaEngine::UI::Toggle> pause = OptionsToggle("PauseToggle", true);
        Ref<TolvaEngine::GameObject> go = NewGameObject("Options");
        go->AddComponent<TolvaEngine::AudioSource>();
        Ref<OptionsPanel> panel = go->AddComponent<OptionsPanel>();
        panel->mixer = cilnat::NewObject<TolvaEngine::Audio::AudioMixer>();
        panel->snapshotA = cilnat::NewObject<TolvaEngine::Audio::AudioMixerSnapshot>();
        panel->snapshotB = cilnat::NewObject<TolvaEngine::Audio::AudioMixerSnapshot>();
        panel->muteClip = cilnat::NewObject<TolvaEngine::AudioClip>();
        panel->clickClip = cilnat::NewObject<TolvaEngine::AudioClip>();
        panel->levelLabelA = NewGameObject("LabelA")->AddComponent<TolvaEngine::UI::Text>();
        panel->levelLabelB = NewGameObject("LabelB")->AddComponent<TolvaEngine::UI::Text>();
        panel->levelSliderA = OptionsSlider("SliderA");
        panel->levelSliderB = OptionsSlider("SliderB");
        panel->muteToggleA = OptionsToggle("MuteA", false);
        panel->muteToggleB = OptionsToggle("MuteB", false);
        panel->pageToggle = OptionsToggle("PageToggle", true);
        panel->mainPage = NewGameObject("MainPage");
        panel->secondPage = NewGameObject("SecondPage");
        panel->thirdPage = NewGameObject("ThirdPage");
        // With these two pages hidden the shown pages start as {true, false, false}, which the
        // page table takes as its starting point.
        panel->secondPage->SetActive(false);
        panel->thirdPage->SetActive(false);
        using LevelCall = TolvaEngine::Events::EventCallback1<float>;
        using MuteCall = TolvaEngine::Events::EventCallback1<bool>;
        // The listeners come after the starting values, so building the controls runs no handler,
        // and before Start, so a change made there would already reach them.
        panel->levelSliderA->get_onValueChanged()->AddListener(LevelCall::New(panel, &OptionsPanel::OnLevelAChanged));
        panel->levelSliderB->get_onValueChanged()->AddListener(LevelCall::New(panel, &OptionsPanel::OnLevelBChanged));
        // The mute handlers take no argument, so the lambda drops the event's bool. It captures
        // panel by value because the local variable is gone once NewPanel returns.
        panel->muteToggleA->get_onValueChanged()->AddListener(MuteCall::New([panel](bool) { panel->OnMuteAChanged(); }));
        panel->muteToggleB->get_onValueChanged()->AddListener(MuteCall::New([panel](bool) { panel->OnMuteBChanged(); }));
        panel->Start();
        // These checks are EXPECT and not ASSERT because a fatal assertion needs a function that
        // returns void, and this one returns the panel.
        EXPECT_EQ(panel->pauseToggle.Get(), pause.Get());
        EXPECT_NE(panel->audioSource.Get(), nullptr);
        return panel;
    }
    // Counts the plays of one clip at volume scale 0.5, starting at index from. With from = 3 and
    // five recorded sounds it looks at entries 3 and 4. The same clip at another volume is not
    // counted.
    static size_t ClipsSince(size_t from, const Ref<TolvaEngine::AudioClip>& clip)
    {
        size_t count = 0;
        for (size_t i = from; i < OneShots().size(); ++i)
            count += OneShots()[i].clip == clip.Get() && OneShots()[i].volumeScale == 0.5f;
        return count;
    }
    // Which of the main, second and third pages show.
    static std::vector<bool> ShownPages(const Ref<OptionsPanel>& panel)
    {
        // Reads all three page fields without a null check, so it must be called before a test
        // clears one of them.
        return {panel->mainPage->get_activeSelf(), panel->secondPage->get_activeSelf(), panel->thirdPage->get_activeSelf()};
    }
};
} // namespace

TEST_F(OptionsPanelTest, ALevelShowsAPlainPercentAppliesSavesAndMutesAtTheMinimumTable)
{
    Ref<OptionsPanel> panel = NewPanel();
    const struct
    {
        float level;
        const char* label;
        // The labels fit (level + 80) / 80 * 100 with halves rounded to the even number: -30 gives
        // 62.5 and shows 62, while -26 gives 67.5 and shows 68. Cutting off the fraction would
        // show 67 for the last row, and rounding halves up would show 63 for the one before.
        bool muted;
    } rows[] = {{-80, "0", true}, {0, "100", false}, {-40, "50", false}, {-30, "62", false}, {-26, "68", false}};
    for (const auto& row : rows)
    {
        for (bool levelA : {true, false})
        {
            // Cleared for each row, so entry 0 below is the first call caused by this slider move.
            MixerCalls().clear();
            (levelA ? panel->levelSliderA : panel->levelSliderB)->set_value(row.level);
            const char* side = levelA ? "A" : "B";
            EXPECT_EQ(Text((levelA ? panel->levelLabelA : panel->levelLabelB)->get_text()), row.label) << row.level << side;
            // Going from the first row to the second, the toggle that -80 turned on must go off
            // again without pulling the level back: the label and the save still have to match 0.
            EXPECT_EQ((levelA ? panel->muteToggleA : panel->muteToggleB)->get_isOn(), row.muted) << row.level << side;
            // Fatal, because the next checks index entry 0 of the list.
            ASSERT_FALSE(MixerCalls().empty()) << row.level << side;
            EXPECT_EQ(MixerCalls()[0].parameter, levelA ? "LevelA" : "LevelB");
            EXPECT_EQ(MixerCalls()[0].value, row.level);
            // Both levels share one save file and differ by tag. A save under the other level's
            // tag would leave an old value or none here.
            EXPECT_EQ(savekit::SaveKit::Load<float>(Str(levelA ? "settings.sav?tag=levelA" : "settings.sav?tag=levelB")), row.level);
        }
    }
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(OptionsPanelTest, MutingRestoresTheLevelAndOnlyUnmutingAClicks)
{
    Ref<OptionsPanel> panel = NewPanel();
    for (bool levelA : {true, false})
    {
        Ref<TolvaEngine::UI::Slider> slider = levelA ? panel->levelSliderA : panel->levelSliderB;
        Ref<TolvaEngine::UI::Toggle> toggle = levelA ? panel->muteToggleA : panel->muteToggleB;
        // -36 differs from the starting -20, so the check after un-muting tells the remembered
        // level from the initial one.
        slider->set_value(-36.0f);
        const size_t sounds = OneShots().size();
        toggle->set_isOn(true);
        EXPECT_EQ(slider->get_value(), -80.0f);
        toggle->set_isOn(false);
        EXPECT_EQ(slider->get_value(), -36.0f) << levelA;
        // One sound is expected over both flips of toggle A. The next test counts from after the
        // muting and so ties that sound to the un-muting.
        EXPECT_EQ(ClipsSince(sounds, panel->muteClip), levelA ? 1u : 0u);
        EXPECT_EQ(ClipsSince(sounds, panel->clickClip), 0u);
    }
}

// A level restored at its minimum (as after a reload of a muted level) turns its toggle on and
// so remembers the minimum: un-muting then leaves the slider there; level A still clicks.
TEST_F(OptionsPanelTest, UnmutingALevelRestoredAtItsMinimumLeavesItThere)
{
    Ref<OptionsPanel> panel = NewPanel();
    for (bool levelA : {true, false})
    {
        Ref<TolvaEngine::UI::Slider> slider = levelA ? panel->levelSliderA : panel->levelSliderB;
        Ref<TolvaEngine::UI::Toggle> toggle = levelA ? panel->muteToggleA : panel->muteToggleB;
        slider->set_value(-80.0f);
        EXPECT_TRUE(toggle->get_isOn()) << levelA;
        // The order decides what is remembered. In the test above the toggle goes on while the
        // slider is at -36, so -36 comes back; here the slider is already at -80 when the toggle
        // goes on, so -80 is stored.
        EXPECT_EQ(levelA ? panel->savedLevelA : panel->savedLevelB, -80.0f) << levelA;
        // Cleared after the move to -80, whose own mixer call would otherwise make the later
        // emptiness check fail.
        MixerCalls().clear();
        const size_t sounds = OneShots().size();
        toggle->set_isOn(false);
        EXPECT_EQ(slider->get_value(), -80.0f) << levelA;
        EXPECT_TRUE(MixerCalls().empty()) << levelA << " the slider did not move";
        EXPECT_EQ(ClipsSince(sounds, panel->muteClip), levelA ? 1u : 0u) << levelA;
    }
}

TEST_F(OptionsPanelTest, PagesFlipAndCloseResetsThemTable)
{
    Ref<OptionsPanel> panel = NewPanel();
    using Pages = std::vector<bool>;
    // Each step with the pages shown after it.
    const struct
    {
        // The rows are a sequence on one panel, so each depends on the page left by the row
        // before. Flipping a shown page returns to the main page; flipping the third while the
        // second shows goes straight to the third.
        void (OptionsPanel::*step)();
        Pages shown;
    } rows[] = {{&OptionsPanel::FlipThirdPage, {false, false, true}}, {&OptionsPanel::FlipThirdPage, {true, false, false}},
                {&OptionsPanel::FlipSecondPage, {false, true, false}}, {&OptionsPanel::FlipSecondPage, {true, false, false}},
                {&OptionsPanel::FlipSecondPage, {false, true, false}}, {&OptionsPanel::FlipThirdPage, {false, false, true}},
                {&OptionsPanel::Back, {true, false, false}}};
    size_t clicks = 0;
    for (const auto& row : rows)
    {
        const size_t sounds = OneShots().size();
        ((*panel).*row.step)();
        // clicks also serves as the row index in the message, as long as each earlier step clicked
        // once.
        EXPECT_EQ(ShownPages(panel), row.shown) << clicks;
        clicks += ClipsSince(sounds, panel->clickClip);
    }
    EXPECT_EQ(clicks, 7u) << "every page step clicks";
    EXPECT_FALSE(panel->thirdShown);
    EXPECT_FALSE(panel->pageToggle->get_isOn());

    // Opens the third page and turns the page toggle on, so that Close has both to reset.
    panel->FlipThirdPage();
    panel->pageToggle->set_isOn(true);
    // Taken after the flip, so that the flip's own click is left out of the count for Close.
    const size_t beforeClose = OneShots().size();
    panel->Close();
    EXPECT_EQ(ClipsSince(beforeClose, panel->clickClip), 1u) << "the close clicks once, through the back step";
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(ShownPages(panel), (Pages{true, false, false}));
    EXPECT_FALSE(panel->secondShown);
    EXPECT_FALSE(panel->thirdShown);
    EXPECT_FALSE(panel->pauseToggle->get_isOn());
    EXPECT_FALSE(panel->pageToggle->get_isOn());
}

// ShowMainPage shows the main page and hides the second, each only when set, without a click;
// the third page stays as it is.
TEST_F(OptionsPanelTest, ShowMainPageTouchesOnlyTheFirstTwoPagesThatAreSetTable)
{
    using Pages = std::vector<bool>;
    const struct
    {
        const char* name;
        bool mainSet, secondSet;
        Pages shown; // main, second, third, of the pages set
    } rows[] = {{"both set", true, true, {true, false, true}}, {"no main page", false, true, {false, false, true}},
                {"no second page", true, false, {true, true, true}}};
    ForEachCase(rows, [&](const auto& row) {
        // A new panel for each case, since a case may clear page fields for good.
        Ref<OptionsPanel> panel = NewPanel();
        // The pages start opposite to what ShowMainPage sets, so a page it skips can be told from
        // one it changed.
        panel->mainPage->SetActive(false);
        panel->secondPage->SetActive(true);
        panel->thirdPage->SetActive(true);
        const Pages before = ShownPages(panel);
        // Own references to both pages, because the panel's fields may be cleared next and the
        // objects must still be checked afterwards.
        const Ref<TolvaEngine::GameObject> main = panel->mainPage, second = panel->secondPage;
        if (!row.mainSet)
            panel->mainPage = nullptr;
        if (!row.secondSet)
            panel->secondPage = nullptr;
        const size_t sounds = OneShots().size();
        panel->ShowMainPage();
        // A page whose field was cleared must keep its earlier state. In "no second page" the main
        // page goes from hidden to shown, while the second stays shown as in before[1].
        EXPECT_EQ((Pages{main->get_activeSelf(), second->get_activeSelf(), panel->thirdPage->get_activeSelf()}),
                  (Pages{row.mainSet ? row.shown[0] : before[0], row.secondSet ? row.shown[1] : before[1], row.shown[2]}));
        // Compares the whole sound count, so a clip at any volume would fail here, unlike with
        // ClipsSince.
        EXPECT_EQ(OneShots().size(), sounds);
        EXPECT_TRUE(Errors().empty());
    });
}

TEST_F(OptionsPanelTest, TheSnapshotsSwitchWhateverTheScene)
{
    Ref<OptionsPanel> panel = NewPanel();
    // A scene name that is not a level, set after the panel has started, so the switches run with
    // it active.
    ActiveSceneName() = "Hub";
    panel->ApplySnapshotB();
    panel->ApplySnapshotA();
    // B is applied before A, so the list proves both the order and that each method passes its own
    // snapshot.
    EXPECT_EQ(SnapshotTransitions(), (std::vector<System::Object*>{panel->snapshotB.Get(), panel->snapshotA.Get()}));
}
} // namespace GameTests
