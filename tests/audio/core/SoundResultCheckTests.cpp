// The engine's check of sound kit results and its two message forms.
#include <gtest/gtest.h>

#include "audio/core/SoundResultCheck.h"
#include "sound/Result.h"
#include "support/LogCapture.h"

// The path and line number are passed in by the test, so the expected messages can be spelled out
// in full. Success is shown in two ways: a true return and an empty capture.
TEST(SoundResultCheck, SuccessLogsNothingAndFailuresLogTheCallAndTheKitsText)
{
    LogCapture capture;
    EXPECT_TRUE(CheckSoundResult(0, "Modules/Audio/Public/sound/SoundManager", 12, "m_Sound->release()"));
    EXPECT_TRUE(capture.Lines().empty());

    struct Case
    {
        sound::Result result;
        // Matched as a substring with find, so text around it in the captured line does not
        // matter. Codes 10 and 37 have their own wording, while 120 falls through to "Unknown
        // error."
        const char* text;
    } const cases[] = {
        {10, "Modules/Audio/Public/sound/SoundChannel(40) : Error executing channel->setPaused(paused) (Error trying to allocate a channel.)"},
        {37, "Modules/Audio/Public/sound/SoundChannel(40) : Error executing channel->setPaused(paused) (An invalid parameter was passed to this function.)"},
        {120, "Modules/Audio/Public/sound/SoundChannel(40) : Error executing channel->setPaused(paused) (Unknown error.)"},
    };
    for (const Case& c : cases)
    {
        // Without this, the second case would see two lines and fail the count below.
        capture.Clear();
        EXPECT_FALSE(CheckSoundResult(c.result, "Modules/Audio/Public/sound/SoundChannel", 40, "channel->setPaused(paused)"));
        // An ASSERT, because the checks that follow index element 0.
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_NE(capture.Lines()[0].find(c.text), std::string::npos) << capture.Lines()[0];
        EXPECT_EQ(capture.Levels()[0], 0);  // an error
    }
}

TEST(SoundResultCheck, TheMacroLogsTheCallsOwnText)
{
    LogCapture capture;
    // The argument is ignored. It is there so that the logged expression, "failing(3)", has an
    // argument to reproduce.
    auto failing = [](int) { return sound::Result(sound::kErrNotReady); };
    EXPECT_FALSE(SOUND_CHECK("Modules/Audio/Public/sound/SoundManager", failing(3)));
    EXPECT_TRUE(capture.Contains(
        "Error executing failing(3) (Operation could not be performed because specified sound/DSP connection is not ready.)"));
}

TEST(SoundResultCheck, TheMixerRuntimePrintsItsOwnForm)
{
    LogCapture capture;
    EXPECT_TRUE(PrintMixerSoundResult(0, "Modules/Audio/Public/mixer/audiomixerruntime", 7));
    EXPECT_FALSE(PrintMixerSoundResult(35, "Modules/Audio/Public/mixer/audiomixerruntime", 88));
    EXPECT_FALSE(PrintMixerSoundResult(99, "Modules/Audio/Public/mixer/audiomixerruntime", 89));
    // One success and two failures must leave two lines, so the success printed nothing.
    std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Compared whole, unlike the substring checks above, so the prefix, the code in brackets and
    // the closing newline are all fixed.
    EXPECT_EQ(lines[0], "FMOD error in Modules/Audio/Public/mixer/audiomixerruntime line 88: code=Value passed in was a NaN, "
                        "Inf or denormalized float. (35)\n");
    EXPECT_EQ(lines[1], "FMOD error in Modules/Audio/Public/mixer/audiomixerruntime line 89: code=Unknown error. (99)\n");
}
