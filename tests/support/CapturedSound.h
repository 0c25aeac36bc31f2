#pragma once
// The sound a player run wrote with -capture-audio, read back for measuring.
#include <cstdint>
#include <string>
#include <vector>

// The file's rate, channel count and samples, channels interleaved, as floats in [-1, 1].
struct CapturedSound
{
    uint32_t rate = 0, channels = 0;
    std::vector<float> samples;
};
// False when the file is not a 16-bit or 32-bit float PCM WAV file.
bool ReadCapturedSound(const std::string& path, CapturedSound& out);
// The RMS level in dBFS over all channels from `from` to `to` seconds (-inf for silence).
double SoundLevel(const CapturedSound& sound, double from, double to);
