// A scene's sound rendered by the real player into a WAV file and measured: a looping 440 Hz
// clip played on awake by a 2D source at half volume, routed through a mixer group whose start
// snapshot sets it to about -6 dB (or -80 dB), or not routed at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "support/CapturedSound.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace
{
// 16-bit mono PCM at 48000 Hz: a 440 Hz sine of amplitude 0.8 for the given seconds.
std::string ToneWav(uint32_t seconds)
{
    const uint32_t rate = 48000, frames = seconds * rate, dataBytes = frames * 2;
    std::string bytes;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(char(v >> (8 * i))); };
    auto put16 = [&](uint32_t v) { bytes.push_back(char(v)); bytes.push_back(char(v >> 8)); };
    bytes += "RIFF";
    put32(36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
        put16(uint16_t(int16_t(std::lround(0.8 * 32767.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)))));
    return bytes;
}

// The scene's sound: the clip's length and whether the source loops it.
struct Tone
{
    uint32_t seconds = 2;
    bool loop = true;
};

// route: "" (no mixer group) or the Music group's level in the start snapshot, in dB.
std::string Description(const std::string& musicDecibels, const Tone& tone)
{
    const bool routed = !musicDecibels.empty();
    std::string assets = R"({"name": "Tone", "class": "AudioClip", "fields": {"m_Frequency": 48000, "m_Channels": 1,
        "m_BitsPerSample": 16, "m_Length": )" + std::to_string(tone.seconds) + R"(, "m_Resource": {"m_Source": "tone.wav"}}})";
    if (routed)
        assets += R"(,
        {"name": "Options", "class": "AudioMixer", "fields": {"m_MasterGroup": "Master", "m_Snapshots": ["Start"],
           "m_StartSnapshot": "Start"},
         "mixer": {"groups": [{"name": "Master", "volume": 0, "pitch": 2, "guid": [1, 2, 3, 4]},
                              {"name": "Music", "parent": 0, "volume": 1, "pitch": 2, "guid": [5, 6, 7, 8]}],
                   "snapshots": [{"name": "Start", "values": [0, )" + musicDecibels + R"(, 1]}]}},
        {"name": "Master", "class": "AudioMixerGroup", "fields": {"m_AudioMixer": "Options", "m_Children": ["Music"],
           "m_GroupID": {"data[0]": 1, "data[1]": 2, "data[2]": 3, "data[3]": 4}}},
        {"name": "Music", "class": "AudioMixerGroup", "fields": {"m_AudioMixer": "Options",
           "m_GroupID": {"data[0]": 5, "data[1]": 6, "data[2]": 7, "data[3]": 8}}},
        {"name": "Start", "class": "AudioMixerSnapshot", "fields": {"m_AudioMixer": "Options"}})";
    const std::string output = routed ? R"("OutputAudioMixerGroup": "Music", )" : "";
    return R"({
      "managers": [{"class": "PlayerSettings", "fields": {"m_ShowTolvaSplashScreen": false}}, {"class": "BuildSettings", "fields": {"scenes": ["Assets/Scenes/Tone.tolva"],
                     "m_Version": "2017.3.1f1"}},
                   {"class": "InputManager"}, {"class": "TagManager"}, {"class": "GraphicsSettings"},
                   {"class": "TimeManager"}, {"class": "DelayedCallManager"}, {"class": "QualitySettings"},
                   {"class": "ResourceManager"}, {"class": "RuntimeInitializeOnLoadManager"}, {"class": "AudioManager"}],
      "resources": [{"name": "tone.wav", "file": "tone.wav"}],
      "assets": [)" + assets + R"(],
      "scenes": [{"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [{"class": "Camera"}, {"class": "AudioListener"}]},
        {"name": "Speaker", "components": [{"class": "AudioSource", "fields": {)" + output + R"("m_audioClip": "Tone",
          "m_PlayOnAwake": true, "Loop": )" + std::string(tone.loop ? "true" : "false") + R"(, "m_Volume": 0.5,
          "panLevelCustomCurve": {"m_Curve": [{"time": 0, "value": 0, "inSlope": 0, "outSlope": 0}]}}}]}
      ]}]
    })";
}

struct Capture
{
    uint32_t channels = 0, rate = 0;
    std::vector<std::vector<float>> samples;  // per channel
};

// How the player runs the scene.
struct Frames
{
    const char* frameTime = "0.0333333333";
    const char* count = "90";
    bool capture = true;
};

class AudioCapturePlayer : public TempFolderFixture
{
protected:
    // Builds the description's Data folder and runs the player on it; its log goes to log.
    void Play(const std::string& name, const std::string& musicDecibels, const Tone& tone, const Frames& frames,
              std::string& log)
    {
        std::filesystem::create_directories(P(name));
        WriteFile(name + "/tone.wav", ToneWav(tone.seconds));
        WriteFile(name + "/scene.json", Description(musicDecibels, tone));
        const ProgramRun built =
            RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, P(name + "/scene.json"), P(name + "/Data")});
        EXPECT_EQ(built.status, 0) << built.err;
        std::vector<std::string> arguments = {"-data", P(name + "/Data"), "-batchmode", "-null-gfx-device",
                                              "-fixed-frame-time", frames.frameTime, "-frames", frames.count};
        if (frames.capture)
            arguments.insert(arguments.end(), {"-capture-audio", P(name + "/out.wav")});
        const ProgramRun player = RunProgram(TOLVA_PLAYER, arguments);
        EXPECT_EQ(player.status, 0) << player.err;
        log = player.err + player.out;
    }

    // Plays the scene capturing its audio and reads the file.
    Capture Run(const std::string& name, const std::string& musicDecibels, const Tone& tone = Tone(),
                const Frames& frames = Frames())
    {
        std::string log;
        Play(name, musicDecibels, tone, frames, log);
        CapturedSound sound;
        Capture capture;
        if (!ReadCapturedSound(P(name + "/out.wav"), sound))
            return capture;
        capture.channels = sound.channels;
        capture.rate = sound.rate;
        capture.samples.resize(capture.channels);
        for (size_t i = 0; i < sound.samples.size(); ++i)
            capture.samples[i % capture.channels].push_back(sound.samples[i]);
        return capture;
    }
};

// Over one second from 0.1 s: the tone's frequency by its rising zero crossings, and its RMS.
void Measure(const std::vector<float>& channel, uint32_t rate, double& frequency, double& rms)
{
    const size_t from = rate / 10, to = from + rate;
    ASSERT_GE(channel.size(), to);
    int crossings = 0;
    double sum = 0.0;
    size_t first = 0, last = 0;
    for (size_t i = from; i < to; ++i)
    {
        sum += double(channel[i]) * channel[i];
        if (channel[i - 1] < 0.0f && channel[i] >= 0.0f)
        {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    frequency = crossings > 1 ? double(crossings - 1) * rate / double(last - first) : 0.0;
    rms = std::sqrt(sum / double(rate));
}
} // namespace

TEST_F(AudioCapturePlayer, ASourceThroughTheMixersStartSnapshotIsMeasuredInTheCapture)
{
    const struct
    {
        const char* name;
        const char* musicDecibels;
        double rms;
    } kRuns[] = {
        {"routed", "-6.0206", 0.8 * 0.5 * 0.5 / std::sqrt(2.0)},
        {"direct", "", 0.8 * 0.5 / std::sqrt(2.0)},
    };
    for (const auto& run : kRuns)
    {
        const Capture capture = Run(run.name, run.musicDecibels);
        ASSERT_EQ(capture.channels, 2u) << run.name;
        for (uint32_t c = 0; c < 2; ++c)
        {
            double frequency = 0.0, rms = 0.0;
            Measure(capture.samples[c], capture.rate, frequency, rms);
            EXPECT_NEAR(frequency, 440.0, 1.0) << run.name << " channel " << c;
            printf("%s channel %u: %.3f Hz, RMS %.5f\n", run.name, c, frequency, rms);
            EXPECT_NEAR(rms, run.rms, 0.03 * run.rms) << run.name << " channel " << c;
        }
    }

    // A start snapshot at -80 dB silences the group.
    const Capture quiet = Run("quiet", "-80");
    ASSERT_EQ(quiet.channels, 2u);
    float peak = 0.0f;
    for (const std::vector<float>& channel : quiet.samples)
        for (size_t i = quiet.rate / 10; i < channel.size(); ++i)
            peak = std::max(peak, std::fabs(channel[i]));
    EXPECT_LT(peak, 1e-4f);
}

// A clip that plays to its end is stopped quietly on the frame after its mix ends, whether
// the audio is captured or not: a 1 s clip over 52 and 53 frames of 0.02 s, and over 100.
TEST_F(AudioCapturePlayer, AClipThatPlaysToItsEndLogsNoError)
{
    const struct
    {
        const char* name;
        const char* frames;
        bool capture;
    } kRuns[] = {
        {"frames52", "52", true},
        {"frames53", "53", true},
        {"frames53-uncaptured", "53", false},
        {"frames100", "100", true},
    };
    for (const auto& run : kRuns)
    {
        std::string log;
        Play(run.name, "", Tone{1, false}, Frames{"0.02", run.frames, run.capture}, log);
        EXPECT_EQ(log.find("Error executing"), std::string::npos) << run.name << "\n" << log;
        EXPECT_EQ(log.find("Invalid handle"), std::string::npos) << run.name << "\n" << log;
    }
}

// The capture's last block holds the mix of the last frame: a looping tone sounds through it
// at the level it has all along.
TEST_F(AudioCapturePlayer, TheCapturesLastBlockHoldsTheLoopingTone)
{
    const Capture capture = Run("last-block", "", Tone{1, true}, Frames{"0.02", "100", true});
    ASSERT_EQ(capture.channels, 2u);
    constexpr size_t kBlock = 1024;
    const double expected = 0.8 * 0.5 / std::sqrt(2.0);
    for (uint32_t c = 0; c < 2; ++c)
    {
        const std::vector<float>& channel = capture.samples[c];
        ASSERT_GE(channel.size(), 4 * kBlock);
        double sum = 0.0;
        for (size_t i = channel.size() - kBlock; i < channel.size(); ++i)
            sum += double(channel[i]) * channel[i];
        const double rms = std::sqrt(sum / double(kBlock));
        // 1024 frames hold about 9.4 periods: the part period off a whole number moves the RMS a little.
        EXPECT_NEAR(rms, expected, 0.05 * expected) << "channel " << c << ": the last block";
    }
}
