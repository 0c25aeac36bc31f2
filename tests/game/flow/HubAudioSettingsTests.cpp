// The hub's two audio levels in this process: labels, mixer parameters, mute toggles, what is
// saved on each change and restored at the start, and the snapshots.
#include "HubTestWorld.h"

#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"

namespace GameTests
{
namespace
{
using Game::HubController;

// Drives the hub's two sliders and mute toggles and checks what follows in the label, the mixer
// calls and the save. SetUp makes a flow manager for each test, and each test then builds its own
// hub scene. Most checks run the same steps for level A and level B, picking the widgets by a
// flag. The recorded mixer calls and one-shot sounds build up during a test, so a check either
// clears them or counts from a remembered position.
class AudioPanelTest : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        m_Flow = NewFlowManager();
    }
    static float Stored(const char* setting) { return savekit::SaveKit::Load<float>(Str(setting)); }
    // Counts the toggle clip at volume 0.5 among the sounds from index `from` on; other sounds are
    // ignored, and each match adds 1 as a bool.
    size_t ClicksSince(size_t from, const Ref<HubController>& hub) const
    {
        size_t clicks = 0;
        for (const auto& sound : SoundsSince(from))
            clicks += sound.first == hub->toggleClip.Get() && sound.second == 0.5f;
        return clicks;
    }
};
} // namespace

TEST_F(AudioPanelTest, ALevelShowsItsPercentAppliesSavesAndMutesAtTheMinimumTable)
{
    Ref<HubController> hub = NewHubScene();
    const struct
    {
        float level;
        const char* label;
        // The percent is (level + 80) / 80 * 100, and exact halves go to the even number: -30
        // gives 62.5 and shows "62%", -26 gives 67.5 and shows "68%". Only -80 counts as muted.
        bool muted;
    } rows[] = {{-80, "0%", true}, {0, "100%", false}, {-40, "50%", false}, {-30, "62%", false}, {-26, "68%", false}, {-70, "12%", false}};
    for (const auto& row : rows)
    {
        for (bool levelA : {true, false})
        {
            // Cleared for each change so that entry 0 below is the first call this change made.
            MixerCalls().clear();
            Ref<TolvaEngine::UI::Slider> slider = levelA ? hub->levelSliderA : hub->levelSliderB;
            slider->set_value(row.level);
            const char* side = levelA ? "A" : "B";
            EXPECT_EQ(Text((levelA ? hub->levelLabelA : hub->levelLabelB)->get_text()), row.label) << row.level << side;
            EXPECT_EQ((levelA ? hub->muteToggleA : hub->muteToggleB)->get_isOn(), row.muted) << row.level << side;
            // Fatal, because the next two checks index entry 0.
            ASSERT_FALSE(MixerCalls().empty()) << row.level << side;
            EXPECT_EQ(MixerCalls()[0].parameter, levelA ? "LevelA" : "LevelB");
            EXPECT_EQ(MixerCalls()[0].value, row.level);
            EXPECT_EQ(Stored(levelA ? "settings.sav?tag=levelA" : "settings.sav?tag=levelB"), row.level) << row.level << side;
        }
    }
    EXPECT_EQ(HubController::LevelPercent(-60.0f), 25);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(AudioPanelTest, MutingRemembersTheLevelAndOnlyLevelAClicks)
{
    Ref<HubController> hub = NewHubScene();
    for (bool levelA : {true, false})
    {
        Ref<TolvaEngine::UI::Slider> slider = levelA ? hub->levelSliderA : hub->levelSliderB;
        Ref<TolvaEngine::UI::Toggle> toggle = levelA ? hub->muteToggleA : hub->muteToggleB;
        slider->set_value(-24.0f);
        // Taken after the slider has moved, so only sounds from the toggling are counted.
        const size_t sounds = OneShots().size();
        toggle->set_isOn(true);
        EXPECT_EQ(slider->get_value(), -80.0f);
        EXPECT_EQ(ClicksSince(sounds, hub), 0u);
        toggle->set_isOn(false);
        EXPECT_EQ(slider->get_value(), -24.0f) << levelA;
        // Muting made no click; un-muting makes one, and for level A only.
        EXPECT_EQ(ClicksSince(sounds, hub), levelA ? 1u : 0u);
        EXPECT_FALSE(toggle->get_isOn());

        // Muted by dragging to the minimum: un-muting leaves it there.
        slider->set_value(-80.0f);
        EXPECT_TRUE(toggle->get_isOn());
        toggle->set_isOn(false);
        EXPECT_EQ(slider->get_value(), -80.0f) << levelA;
        // The count still runs from the same start, so this is the first click plus one more.
        EXPECT_EQ(ClicksSince(sounds, hub), levelA ? 2u : 0u);
    }
}

TEST_F(AudioPanelTest, TheStartRestoresTheStoredLevelsOnly)
{
    // Must come before StartHub, which reads the stored level. Only B is saved here, so A is
    // expected at -20.
    savekit::SaveKit::Save(-50.0f, Str("settings.sav?tag=levelB"));
    Ref<HubController> hub = NewHubScene();
    StartHub(hub);
    EXPECT_EQ(hub->levelSliderA->get_value(), -20.0f);
    EXPECT_EQ(hub->levelSliderB->get_value(), -50.0f);
    EXPECT_EQ(Text(hub->levelLabelB->get_text()), "38%");

    // A restart of the hub takes both back.
    TolvaEngine::Object::DestroyImmediate(hub->get_gameObject());
    // Drops the flow manager's reference to the destroyed hub before the next one is built.
    m_Flow->hub = nullptr;
    Ref<HubController> again = NewHubScene();
    StartHub(again);
    EXPECT_EQ(again->levelSliderA->get_value(), -20.0f);
    EXPECT_EQ(again->levelSliderB->get_value(), -50.0f);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(AudioPanelTest, SnapshotsSwitchOnlyAwayFromTheHub)
{
    Ref<HubController> hub = NewHubScene();
    ActiveSceneName() = "Hub";
    hub->ApplySnapshotA();
    hub->ApplySnapshotB();
    EXPECT_TRUE(SnapshotTransitions().empty());
    ActiveSceneName() = "Level4";
    hub->ApplySnapshotA();
    hub->ApplySnapshotB();
    // Compares by identity and order: one transition each, A first.
    EXPECT_EQ(SnapshotTransitions(), (std::vector<System::Object*>{hub->snapshotA.Get(), hub->snapshotB.Get()}));
}
} // namespace GameTests
