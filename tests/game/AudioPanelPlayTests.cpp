// The game's two audio levels as a player meets them, drawn on Mesa: in the hub's audio panel
// a drag on the sound slider and a tap on the music mute toggle, then in Level1's options panel
// (opened from the pause panel) the levels the hub saved, a mute and un-mute of the sound and a
// press on its slider. The trace gives each slider's value, its label, the mute toggles and the
// mixer's two parameters frame by frame; the save holds the last level of each; both panels
// are held against their goldens.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "GamePlayerRun.h"
#include "support/CapturedSound.h"
#include "PlayerPictures.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"

namespace GameTests::AudioPanels
{
namespace
{
const char kHubPanelGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_hub_audio_panel.png";
const char kOptionsPanelGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_options_panel.png";

// A fresh install: Play (frame 140) and the first-play card's button (180) open the hub. There,
// on a screen of two pixels a canvas unit: the sound slider (100 units wide at 215 left of the
// middle and 90 below; its handle slides over 84 units) pressed at three quarters of its slide
// on frame 230 and dragged to the middle on 232; the music mute toggle (104 left, 114 below)
// tapped on 236 (taps act as they end, a frame later); Level1's item and the go button as the
// hub's other plays tap them. Level1 is in some 40 frames after the go button: P pauses on 350
// and the pause panel's options button (10 below the middle) opens the options panel on 354;
// its sound mute toggle (108 right, 40 above) is tapped on 358 and 362, and its sound slider
// (136 wide at 20 left of the middle, 40 above, sliding over 116) pressed at three quarters on
// 366.
const char kPlay[] = R"({"events": [
    {"frame": 140, "touch": {"id": 0, "phase": "began", "x": 667, "y": 335}},
    {"frame": 141, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 180, "touch": {"id": 0, "phase": "began", "x": 667, "y": 275}},
    {"frame": 181, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 230, "touch": {"id": 0, "phase": "began", "x": 279, "y": 195}},
    {"frame": 232, "touch": {"id": 0, "phase": "moved", "x": 237, "y": 195}},
    {"frame": 233, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 236, "touch": {"id": 0, "phase": "began", "x": 459, "y": 147}},
    {"frame": 237, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 240, "touch": {"id": 0, "phase": "began", "x": 479, "y": 315}},
    {"frame": 241, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 246, "touch": {"id": 0, "phase": "began", "x": 667, "y": 155}},
    {"frame": 247, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 350, "key": {"name": "p", "down": true}},
    {"frame": 351, "key": {"name": "p", "down": false}},
    {"frame": 354, "touch": {"id": 0, "phase": "began", "x": 667, "y": 395}},
    {"frame": 355, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 358, "touch": {"id": 0, "phase": "began", "x": 883, "y": 455}},
    {"frame": 359, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 362, "touch": {"id": 0, "phase": "began", "x": 883, "y": 455}},
    {"frame": 363, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 366, "touch": {"id": 0, "phase": "began", "x": 685, "y": 455}},
    {"frame": 367, "touch": {"id": 0, "phase": "ended"}}]})";
constexpr int kFrames = 372;
// The frames the panels are pictured on (the hub's once the mute toggle's check has faded in,
// before the go button), and where they lie on the screen (pixels from the top left): the hub's
// rows over the shop slots, the options panel in the middle.
constexpr int kHubPictureFrame = 245;
struct Region
{
    int32_t x, y, width, height;
};
constexpr Region kHubPanel = {0, 527, 560, 104};
constexpr Region kOptionsPanel = {307, 135, 720, 480};

Picture Crop(const Picture& picture, const Region& r)
{
    Picture out;
    out.width = r.width;
    out.height = r.height;
    for (int32_t y = r.y; y < r.y + r.height; ++y)
    {
        const uint8_t* row = PixelAt(picture, r.x, y);
        out.rgba.insert(out.rgba.end(), row, row + size_t(r.width) * 4);
    }
    return out;
}

std::string FramePath(const std::string& folder, int frame)
{
    char name[32];
    snprintf(name, sizeof(name), "/frame-%05d.png", frame);
    return folder + name;
}

// One audio level as a frame traces it: the slider's value, its label, its mute toggle and the
// mixer parameter it drives.
struct Level
{
    double value;
    const char* label;
    bool muted;
    double mixer;
};

class AudioPanelPlay : public DrawingPlayerTest
{
protected:
    void TearDown() override
    {
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        DrawingPlayerTest::TearDown();
    }

    // The level saved under the setting in the run's data home, if any.
    std::optional<float> SavedLevel(const char* setting)
    {
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(P("home/tolva3d/Documents"));
        if (!savekit::SaveKit::Exists(System::String::New(setting)))
            return std::nullopt;
        return savekit::SaveKit::Load<float>(System::String::New(setting));
    }

    static void ExpectLevel(const rapidjson::Document& frame, const char* slider, const char* label, const char* toggle,
                            const char* parameter, const Level& expected)
    {
        SCOPED_TRACE(slider);
        const rapidjson::Value* value = TracedMember(frame, slider, "value");
        const rapidjson::Value* text = TracedMember(frame, label, "text");
        const rapidjson::Value* on = TracedMember(frame, toggle, "on");
        ASSERT_TRUE(value != nullptr && text != nullptr && on != nullptr);
        EXPECT_EQ(value->GetDouble(), expected.value);
        EXPECT_EQ(std::string(text->GetString()), expected.label);
        EXPECT_EQ(on->GetBool(), expected.muted);
        ASSERT_TRUE(frame.HasMember("mixers") && frame["mixers"].HasMember("Mixer"));
        ASSERT_TRUE(frame["mixers"]["Mixer"].HasMember(parameter));
        EXPECT_EQ(frame["mixers"]["Mixer"][parameter].GetDouble(), expected.mixer);
    }
};
} // namespace

TEST_F(AudioPanelPlay, TheHubsAndTheOptionsPanelsSlidersAndTogglesSetTheMixerAndTheSave)
{
    WriteFile("play.json", kPlay);
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames,
                                    "SliderA,LevelLabelA,MuteA,SliderB,LevelLabelB,MuteB,OptionsPanel,OptSliderA,OptLabelA,OptMuteA,"
                                    "OptSliderB,OptLabelB,OptMuteB",
                                    {"-input-script", P("play.json"), "-capture-frames", P("frames"), "-capture-frame-list",
                                     std::to_string(kHubPictureFrame) + "," + std::to_string(kFrames)});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    ASSERT_EQ(r.frames.size(), size_t(kFrames));

    // The hub: both levels start at 0 dB (100 %); the press sets -20, the drag -40, the mute
    // (a tap acts as it ends) drops the music to the minimum.
    const struct
    {
        int frame;
        Level a, b;
    } hub[] = {
        {229, {0, "100%", false, 0}, {0, "100%", false, 0}},
        {230, {-20, "75%", false, -20}, {0, "100%", false, 0}},
        {232, {-40, "50%", false, -40}, {0, "100%", false, 0}},
        {236, {-40, "50%", false, -40}, {0, "100%", false, 0}},
        {237, {-40, "50%", false, -40}, {-80, "0%", true, -80}},
    };
    for (const auto& h : hub)
    {
        SCOPED_TRACE("frame " + std::to_string(h.frame));
        const rapidjson::Document& frame = r.frames[size_t(h.frame - 1)];
        ASSERT_EQ(std::string(frame["scene"].GetString()), "Hub");
        ExpectLevel(frame, "SliderA", "LevelLabelA", "MuteA", "LevelA", h.a);
        ExpectLevel(frame, "SliderB", "LevelLabelB", "MuteB", "LevelB", h.b);
    }

    // Level1 restored both levels from the save as it started; the options panel shows them
    // without a percent sign. Muting the sound drops it to the minimum, un-muting brings back
    // -40, the press sets -20.
    const struct
    {
        int frame;
        bool shown;
        Level a, b;
    } options[] = {
        {354, false, {-40, "50", false, -40}, {-80, "0", true, -80}},
        {355, true, {-40, "50", false, -40}, {-80, "0", true, -80}},
        {359, true, {-80, "0", true, -80}, {-80, "0", true, -80}},
        {363, true, {-40, "50", false, -40}, {-80, "0", true, -80}},
        {366, true, {-20, "75", false, -20}, {-80, "0", true, -80}},
        {kFrames, true, {-20, "75", false, -20}, {-80, "0", true, -80}},
    };
    for (const auto& o : options)
    {
        SCOPED_TRACE("frame " + std::to_string(o.frame));
        const rapidjson::Document& frame = r.frames[size_t(o.frame - 1)];
        ASSERT_EQ(std::string(frame["scene"].GetString()), "Level1");
        const rapidjson::Value* shown = TracedMember(frame, "OptionsPanel", "active");
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetBool(), o.shown);
        ExpectLevel(frame, "OptSliderA", "OptLabelA", "OptMuteA", "LevelA", o.a);
        ExpectLevel(frame, "OptSliderB", "OptLabelB", "OptMuteB", "LevelB", o.b);
    }

    // The save holds each level's last value.
    EXPECT_EQ(SavedLevel("settings.sav?tag=levelA"), std::optional<float>(-20.0f));
    EXPECT_EQ(SavedLevel("settings.sav?tag=levelB"), std::optional<float>(-80.0f));

    // The panels as a player sees them.
    Picture hubFrame, optionsFrame;
    ASSERT_TRUE(ReadPicture(FramePath(P("frames"), kHubPictureFrame), hubFrame));
    ASSERT_TRUE(ReadPicture(FramePath(P("frames"), kFrames), optionsFrame));
    ExpectMatchesGolden(Crop(hubFrame, kHubPanel), kHubPanelGolden, "game_hub_audio_panel");
    ExpectMatchesGolden(Crop(optionsFrame, kOptionsPanel), kOptionsPanelGolden, "game_options_panel");
}

namespace
{
// A fresh install to Level1 with the music muted in the hub (its toggle tapped on 236), the
// sound slider left at 100 % or dragged to its middle (50 %, -40 dB) on 230-232 as above; in
// Level1 (in by frame 300) the player fires, Return held from 330 to 360.
std::string SoundLevelEvents(bool halfSound)
{
    std::string events = R"({"events": [
    {"frame": 140, "touch": {"id": 0, "phase": "began", "x": 667, "y": 335}},
    {"frame": 141, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 180, "touch": {"id": 0, "phase": "began", "x": 667, "y": 275}},
    {"frame": 181, "touch": {"id": 0, "phase": "ended"}},)";
    if (halfSound)
        events += R"(
    {"frame": 230, "touch": {"id": 0, "phase": "began", "x": 279, "y": 195}},
    {"frame": 232, "touch": {"id": 0, "phase": "moved", "x": 237, "y": 195}},
    {"frame": 233, "touch": {"id": 0, "phase": "ended"}},)";
    return events + R"(
    {"frame": 236, "touch": {"id": 0, "phase": "began", "x": 459, "y": 147}},
    {"frame": 237, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 240, "touch": {"id": 0, "phase": "began", "x": 479, "y": 315}},
    {"frame": 241, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 246, "touch": {"id": 0, "phase": "began", "x": 667, "y": 155}},
    {"frame": 247, "touch": {"id": 0, "phase": "ended"}},
    {"frame": 330, "key": {"name": "return", "down": true}},
    {"frame": 360, "key": {"name": "return", "down": false}}]})";
}
constexpr int kSoundLevelFrames = 370;

class SoundLevelPlay : public GamePlayerTest
{
protected:
    // The level of the shots' window, in dBFS, of a run.
    double ShotLevel(const TracedRun& r, const char* sound)
    {
        EXPECT_EQ(r.run.status, 0) << r.run.err;
        EXPECT_EQ(r.problems, std::vector<std::string>{});
        EXPECT_EQ(r.frames.size(), size_t(kSoundLevelFrames));
        if (r.frames.size() != size_t(kSoundLevelFrames))
            return 0.0;
        EXPECT_EQ(std::string(r.frames[329]["scene"].GetString()), "Level1");
        CapturedSound captured;
        EXPECT_TRUE(ReadCapturedSound(P(sound), captured));
        // The runs' 0.02 s frames; the window from the first shot to the last one's end.
        return SoundLevel(captured, 0.02 * 329, 0.02 * 365);
    }
};
} // namespace

// The sound slider drives the effects as the music slider drives the music: with the music
// muted, a player's shots in Level1 are heard well above silence at 100 %, and at 50 % they are
// the slider's 40 dB lower.
TEST_F(SoundLevelPlay, TheSoundSliderAtHalfLowersTheShotsByItsDecibels)
{
    WriteFile("full.json", SoundLevelEvents(false));
    WriteFile("half.json", SoundLevelEvents(true));
    const TracedRun full =
        BuildAndRun(TOLVA_GAME_DESCRIPTION, kSoundLevelFrames, "Player", {"-input-script", P("full.json"), "-capture-audio", P("full.wav")});
    ASSERT_EQ(full.build.status, 0) << full.build.err;
    const TracedRun half = RunAgain(full.build, kSoundLevelFrames, "Player", {"-input-script", P("half.json"), "-capture-audio", P("half.wav")});
    const double loud = ShotLevel(full, "full.wav");
    const double lowered = ShotLevel(half, "half.wav");
    EXPECT_GT(loud, -40.0) << "the shots are not heard";
    EXPECT_NEAR(lowered - loud, -40.0, 1.5) << "at 100 % " << loud << " dBFS, at 50 % " << lowered;
}
} // namespace GameTests::AudioPanels
