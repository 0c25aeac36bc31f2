// The test driver's parts that need no running player: the frame and audio capture writers,
// the CPU-time summary, and the input script played into the input manager, the game
// controller poll and the accelerometer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "apple/GameController.h"
#include "apple/MotionManager.h"
#include "objects/managers/GameManager.h"
#include "player/input/InputManager.h"
#include "player/settings/PlayerSettings.h"
#include "shell/engine/PlatformServices.h"
#include "shell/engine/TouchPool.h"
#include "shell/sensors/GameControllers.h"
#include "shell/sensors/MotionSensors.h"
#include "shell/testdriver/CaptureWriters.h"
#include "shell/testdriver/InputScriptPlayer.h"
#include "shell/testdriver/PlayerTestDriver.h"
#include "support/TempFolder.h"

namespace
{
class CaptureWriters : public TempFolderFixture
{
};

// A 2 by 2 RGBA picture takes 16 bytes. All are 7, so the encoder's output is known beforehand.
bool ReadTwoByTwo(CapturedFramePixels& out)
{
    out.width = 2;
    out.height = 2;
    out.rgba.assign(16, 7);
    return true;
}

bool ReadNothing(CapturedFramePixels&)
{
    return false;
}

// Reads a little-endian number of up to four bytes, starting from the highest: 80 BB 00 00 gives
// 0xBB80, which is 48000. The cast to uint8_t keeps a char above 127 from being sign-extended into
// the upper bits.
uint32_t Le(const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}
} // namespace

TEST_F(CaptureWriters, EachCapturedFrameIsWrittenUnderItsNumber)
{
    FrameCaptureWriter writer(P(""), &ReadTwoByTwo, [](const CapturedFramePixels& pixels, std::vector<uint8_t>& png) {
        png.assign(pixels.rgba.begin(), pixels.rgba.begin() + 3);
        png.push_back(uint8_t(pixels.width));
        return true;
    });
    // Without a list of frames a capture is pending from the start, even before a frame number is
    // set.
    EXPECT_TRUE(writer.IsFrameCapturePending());
    writer.SetFrameNumber(7);
    writer.CaptureFrame();
    writer.SetFrameNumber(123456);
    writer.CaptureFrame();
    EXPECT_EQ(writer.GetWrittenCount(), 2u);
    EXPECT_EQ(writer.GetFailure(), "");
    // The number is padded to five digits, and a longer one such as 123456 keeps all of its
    // digits.
    EXPECT_EQ(ReadFile("frame-00007.png"), std::string("\x07\x07\x07\x02", 4));
    EXPECT_EQ(ReadFile("frame-123456.png").size(), 4u);

    // The first failure is kept, and nothing is written for it.
    FrameCaptureWriter unreadable(P(""), &ReadNothing, nullptr);
    unreadable.SetFrameNumber(3);
    // Reading back fails first, so the null encoder given to this writer is never called.
    unreadable.CaptureFrame();
    FrameCaptureWriter unencodable(P(""), &ReadTwoByTwo, [](const CapturedFramePixels&, std::vector<uint8_t>&) { return false; });
    unencodable.SetFrameNumber(4);
    unencodable.CaptureFrame();
    // Reading and encoding both succeed here, which leaves the missing folder as the only cause of
    // failure.
    FrameCaptureWriter unwritable(P("no-such-folder"), &ReadTwoByTwo, [](const CapturedFramePixels&, std::vector<uint8_t>& png) {
        png.assign(1, 0);
        return true;
    });
    unwritable.SetFrameNumber(5);
    unwritable.CaptureFrame();
    EXPECT_EQ(unreadable.GetFailure(), "frame 3 could not be read back");
    EXPECT_EQ(unencodable.GetFailure(), "frame 4 could not be encoded as PNG");
    EXPECT_EQ(unwritable.GetFailure(), P("no-such-folder/frame-00005.png") + ": No such file or directory");
    EXPECT_EQ(unreadable.GetWrittenCount() + unencodable.GetWrittenCount() + unwritable.GetWrittenCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(P("frame-00004.png")));

    // With a list, only its frames are pending.
    FrameCaptureWriter listed(P(""), &ReadTwoByTwo, nullptr, {{3, 3}, {10, 12}});
    std::vector<uint64_t> pending;
    for (uint64_t frame = 1; frame <= 14; ++frame)
    {
        listed.SetFrameNumber(frame);
        if (listed.IsFrameCapturePending())
            pending.push_back(frame);
    }
    // Ranges include both ends: {3, 3} is one frame and {10, 12} is three.
    EXPECT_EQ(pending, (std::vector<uint64_t>{3, 10, 11, 12}));
}

TEST_F(CaptureWriters, CapturedAudioBecomesA16BitWavFile)
{
    WavCaptureWriter writer(P("out.wav"));
    // Samples are interleaved by channel: four floats are two stereo frames, and the two below are
    // one more.
    const float first[] = {0.0f, 1.0f, -1.0f, 0.5f};
    const float second[] = {2.0f, -3.0f}; // clipped
    writer.CaptureAudio(first, 2, 2, 48000);
    writer.CaptureAudio(second, 1, 2, 48000);
    EXPECT_EQ(writer.GetFrameCount(), 3u);
    std::string problem;
    ASSERT_TRUE(writer.Finish(problem)) << problem;
    const std::string wav = ReadFile("out.wav");
    // The header takes 44 bytes, and 3 frames of 2 channels at 2 bytes each make 12 bytes of data.
    ASSERT_EQ(wav.size(), 44u + 12u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, so it is 36 plus the data.
    EXPECT_EQ(Le(wav, 4, 4), 36u + 12u);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le(wav, 20, 2), 1u);      // PCM
    EXPECT_EQ(Le(wav, 22, 2), 2u);      // channels
    EXPECT_EQ(Le(wav, 24, 4), 48000u);  // rate
    EXPECT_EQ(Le(wav, 28, 4), 192000u); // bytes per second
    EXPECT_EQ(Le(wav, 32, 2), 4u);      // block
    EXPECT_EQ(Le(wav, 34, 2), 16u);     // bits
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(Le(wav, 40, 4), 12u);
    // Samples are scaled by 32767 and rounded: 0.5 becomes 16383.5 and then 16384. -1 gives
    // -32767, so -32768 does not occur, and 2 and -3 are clipped to the same two ends.
    const int16_t expected[] = {0, 32767, -32767, 16384, 32767, -32767};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(int16_t(Le(wav, 44 + 2 * i, 2)), expected[i]) << i;

    WavCaptureWriter changing(P("changing.wav"));
    changing.CaptureAudio(first, 2, 2, 48000);
    // The same four floats are now passed as four mono frames. The changed channel count is
    // reported by Finish, which then fails.
    changing.CaptureAudio(first, 4, 1, 48000);
    EXPECT_FALSE(changing.Finish(problem));
    EXPECT_EQ(problem, P("changing.wav") + ": the audio format changed during the run");
    WavCaptureWriter unwritable(P("none/out.wav"));
    EXPECT_FALSE(unwritable.Finish(problem));
    EXPECT_EQ(problem, P("none/out.wav") + ": No such file or directory");
}

TEST(PlayerTestDriver, FrameTimesSummarizeAsMeanAndNearestRank99thPercentile)
{
    EXPECT_EQ(SummarizeFrameCpuTimes({}).mean, 0);
    std::vector<uint64_t> times;
    // The times are added in falling order, so a right answer cannot depend on sorted input.
    for (uint64_t i = 1; i <= 200; ++i)
        times.push_back(201 - i); // 200 .. 1
    const FrameCpuSummary summary = SummarizeFrameCpuTimes(times);
    EXPECT_DOUBLE_EQ(summary.mean, 100.5);
    // The nearest rank is 99% of the count, rounded up: 198 of 200, which holds the value 198
    // here. With four values 3.96 becomes 4, the largest, and a single value is its own
    // percentile.
    EXPECT_EQ(summary.percentile99, 198u);
    EXPECT_EQ(SummarizeFrameCpuTimes({5}).percentile99, 5u);
    EXPECT_EQ(SummarizeFrameCpuTimes({1, 2, 3, 1000}).percentile99, 1000u);
}

namespace
{
// InputScriptPlayer is given nothing but the script, so the managers it acts on have to be
// registered globally before a test plays anything.
class InputScriptPlaying : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetPlatformServicesForTests();
        ResetGameControllersForTests();
        input = static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerByIndex(kInputManagerIndex, input);
        settings = static_cast<PlayerSettings*>(Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        // A frequency of 0 would keep the accelerometer from starting, and the script's samples
        // are meant to pass through it.
        settings->accelerometerFrequency = 60;
        SetGameManagerByIndex(kPlayerSettingsIndex, settings);
        ClearAccelerationEvents();
    }
    void TearDown() override
    {
        TolvaStopMotionUpdates();
        CMMotionManager::SetAccelerometerAvailable(false);
        ResetGameControllersForTests();
        // Both slots are emptied before the objects are destroyed, so the table never points at a
        // destroyed manager.
        SetGameManagerByIndex(kInputManagerIndex, nullptr);
        SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
        DestroySingleObject(input);
        DestroySingleObject(settings);
        ClearAccelerationEvents();
        ResetPlatformServicesForTests();
    }
    InputManager* input = nullptr;
    PlayerSettings* settings = nullptr;
};
} // namespace

// Events counted from a scene's visits run on the frames after the scene became active, each
// visit on its own count; those of a visit that never comes never run, and the player's own
// frames go on beside them.
TEST_F(InputScriptPlaying, EventsCountedFromASceneRunFromEachVisitsStart)
{
    InputScript script;
    std::string problem;
    ASSERT_TRUE(ParseInputScript(R"({"events": [
        {"frame": 2, "scene": "Level", "key": {"name": "a", "down": true}},
        {"frame": 1, "scene": "Level", "visit": 2, "key": {"name": "b", "down": true}},
        {"frame": 1, "scene": "Level", "visit": 3, "key": {"name": "c", "down": true}},
        {"frame": 1, "scene": "Hub", "key": {"name": "d", "down": true}},
        {"frame": 6, "key": {"name": "e", "down": true}}]})",
                                 script, problem))
        << problem;
    InputScriptPlayer player(std::move(script));
    // The scene that is active on each frame, with frame 1 at index 0 and an empty name before the
    // first scene. Level is visited twice, so "c" on its third visit never runs, and "d" belongs
    // to Hub's first visit and does not repeat on frame 6.
    const char* scenes[] = {"", "Hub", "Level", "Level", "Level", "Hub", "Level", "Level"};
    std::vector<std::string> down;
    for (int32_t frame = 1; frame <= 8; ++frame)
    {
        player.ApplyFrame(frame, scenes[frame - 1]);
        std::string keys;
        // GetKeyDown holds only for the frame of the press, so each entry lists what was pressed
        // on that frame and not what is still held.
        for (const char* key : {"a", "b", "c", "d", "e"})
            if (input->GetKeyDown(KeyNameToCode(key)))
                keys += key;
        down.push_back(keys);
        // Without this step "d" from frame 2 would still count as newly pressed on frame 3.
        input->NewFrame();
    }
    // Hub from frame 2 (its frame 1), Level from 3 (its frame 2 is frame 4), Hub again, and
    // Level's second visit from 7.
    EXPECT_EQ(down, (std::vector<std::string>{"", "d", "", "a", "", "e", "b", ""}));
}

TEST_F(InputScriptPlaying, KeysControllerAndAccelerometerReachTheEngineOnTheirFrames)
{
    InputScript script;
    std::string problem;
    ASSERT_TRUE(ParseInputScript(R"({"events": [
        {"frame": 2, "key": {"name": "space", "down": true}},
        {"frame": 2, "joystick": {"element": "leftStick", "x": 1, "y": 0.5}},
        {"frame": 3, "accelerometer": {"x": 0.25, "y": -1, "z": 0}},
        {"frame": 4, "key": {"name": "space", "down": false}},
        {"frame": 4, "joystick": {"element": "dpad", "x": -1, "y": 0}},
        {"frame": 4, "joystick": {"element": "leftTrigger", "value": 0.75}}]})",
                                 script, problem))
        << problem;
    InputScriptPlayer player(std::move(script));
    // The devices must be installed before motion updates start, because a start without an
    // accelerometer present leaves it inactive.
    player.InstallDevices();
    // As start-up does: the accelerometer the script made present starts with the sensors.
    TolvaStartMotionUpdates();
    const int32_t space = KeyNameToCode("space");
    ASSERT_NE(space, 0);

    // Each frame: the script's events, then the shell's poll, as the frame's input step does.
    const auto frame = [&](int32_t n) {
        // In the other order the poll would see a stick's change one frame late.
        player.ApplyFrame(n, "");
        TolvaUpdateJoystickData();
    };
    frame(1);
    EXPECT_FALSE(input->GetKey(space));
    // The controller is there from frame 1, although the script's first joystick event comes on
    // frame 2.
    EXPECT_EQ(TolvaGetJoystickCount(), 1);
    EXPECT_EQ(input->GetJoystickAxisValue(1, 0), 0.0f);
    frame(2);
    EXPECT_TRUE(input->GetKeyDown(space));
    EXPECT_EQ(input->GetJoystickAxisValue(1, 0), 1.0f);
    EXPECT_EQ(input->GetJoystickAxisValue(1, 1), -0.5f); // the stick's y is the axis's down
    // Ends the press of frame 2, so that on frame 3 the key is held but no longer newly down.
    input->NewFrame();
    frame(3);
    EXPECT_TRUE(input->GetKey(space));
    EXPECT_FALSE(input->GetKeyDown(space));
    // The sample is in when the frame runs: no waiting for the motion queue.
    const Vector3f acceleration = GetLastAcceleration();
    EXPECT_EQ(acceleration.x, 0.25f);
    EXPECT_EQ(acceleration.y, -1.0f);
    // Exactly one event, so the sample is not delivered a second time by way of the queue.
    ASSERT_EQ(GetAccelerationEvents().size(), 1u);
    frame(4);
    EXPECT_FALSE(input->GetKey(space));
    EXPECT_TRUE(input->GetKeyUp(space));
    // The stick keeps its values until changed; the pad reports its left button.
    EXPECT_EQ(input->GetJoystickAxisValue(1, 0), 1.0f);
    EXPECT_TRUE(input->GetKey(KeyNameToCode("joystick 1 button 7")));
    // The left trigger is read as an axis, while the pad above is read as a button through its key
    // code.
    EXPECT_EQ(input->GetJoystickAxisValue(1, 10), 0.75f);

    player.RemoveDevices();
    EXPECT_EQ(GameControllerFramework::GetControllerClass(), nullptr);
}
