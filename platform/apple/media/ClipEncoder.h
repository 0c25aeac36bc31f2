#pragma once
// Writes small clips of known content with FFmpeg's encoders: solid-colour frames and sine
// tones. The tests, the fuzz corpus and the benchmarks make every clip they use with it.
#include <cstdint>
#include <string>
#include <vector>

struct ClipColour
{
    uint8_t r, g, b;
};

struct ClipAudioRecipe
{
    int32_t channels = 2;
    int32_t sampleRate = 44100;
    double toneHz = 440;
    double amplitude = 0.5;
    std::string language; // empty: none
};

struct ClipRecipe
{
    int32_t width = 64;
    int32_t height = 48;
    int32_t framesPerSecond = 10;
    // One frame per entry, shown in order.
    std::vector<ClipColour> frames;
    std::vector<ClipAudioRecipe> audioTracks;
    // Container by FFmpeg's short name: "mp4", "matroska", "mov".
    std::string container = "mp4";
    // Video bit rate in bits per second (0: the encoder's default quality).
    int64_t videoBitRate = 0;
};

// False with an error text when the clip could not be written.
bool EncodeClip(const std::string& path, const ClipRecipe& recipe, std::string* error);
