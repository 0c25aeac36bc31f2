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

#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace
{
// 16-bit mono PCM at 48000 Hz: a 440 Hz sine of amplitude 0.8 for 2 s.
std::string ToneWav()
{
    const uint32_t rate = 48000, frames = 2 * rate, dataBytes = frames * 2;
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

// route: "" (no mixer group) or the Music group's level in the start snapshot, in dB.
std::string Description(const std::string& musicDecibels)
{
    const bool routed = !musicDecibels.empty();
    std::string assets = R"({"name": "Tone", "class": "AudioClip", "fields": {"m_Frequency": 48000, "m_Channels": 1,
        "m_BitsPerSample": 16, "m_Length": 2, "m_Resource": {"m_Source": "tone.wav"}}})";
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
          "m_PlayOnAwake": true, "Loop": true, "m_Volume": 0.5,
          "panLevelCustomCurve": {"m_Curve": [{"time": 0, "value": 0, "inSlope": 0, "outSlope": 0}]}}}]}
      ]}]
    })";
}

struct Capture
{
    uint32_t channels = 0, rate = 0;
    std::vector<std::vector<float>> samples;  // per channel
};

class AudioCapturePlayer : public TempFolderFixture
{
protected:
    // Builds the description's Data folder, runs 90 frames capturing the audio, reads the file.
    Capture Run(const std::string& name, const std::string& musicDecibels)
    {
        std::filesystem::create_directories(P(name));
        WriteFile(name + "/tone.wav", ToneWav());
        WriteFile(name + "/scene.json", Description(musicDecibels));
        const ProgramRun built =
            RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, P(name + "/scene.json"), P(name + "/Data")});
        EXPECT_EQ(built.status, 0) << built.err;
        const ProgramRun player = RunProgram(TOLVA_PLAYER, {"-data", P(name + "/Data"), "-batchmode", "-null-gfx-device",
                                                            "-fixed-frame-time", "0.0333333333", "-frames", "90",
                                                            "-capture-audio", P(name + "/out.wav")});
        EXPECT_EQ(player.status, 0) << player.err;
        const std::string wav = ReadFile(name + "/out.wav");
        Capture capture;
        if (wav.size() < 44)
            return capture;
        auto le = [&](size_t at, int bytes) {
            uint32_t v = 0;
            for (int i = 0; i < bytes; ++i)
                v |= uint32_t(uint8_t(wav[at + size_t(i)])) << (8 * i);
            return v;
        };
        capture.channels = le(22, 2);
        capture.rate = le(24, 4);
        const uint32_t format = le(20, 2), bits = le(34, 2);
        if (capture.channels == 0)
            return capture;
        capture.samples.resize(capture.channels);
        const size_t frameBytes = size_t(capture.channels) * bits / 8;
        for (size_t at = 44; at + frameBytes <= wav.size(); at += frameBytes)
            for (uint32_t c = 0; c < capture.channels; ++c)
            {
                const size_t s = at + c * bits / 8;
                float value = 0.0f;
                if (format == 3 && bits == 32)
                {
                    const uint32_t raw = le(s, 4);
                    std::memcpy(&value, &raw, 4);
                }
                else if (bits == 16)
                    value = float(int16_t(le(s, 2))) / 32768.0f;
                capture.samples[c].push_back(value);
            }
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
