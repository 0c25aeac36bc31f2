/*
 * Parses a RIFF/WAVE file held in memory into float samples and measures the loudness of a time
 * span of them. The reader walks the chunks in file order: the format chunk sets how the data
 * chunk is decoded, so it has to come first. The level function then turns seconds into indexes
 * using the rate and channel count the reader stored.
 */
#include "support/CapturedSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

bool ReadCapturedSound(const std::string& path, CapturedSound& out)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto le = [&](size_t at, int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i)
            v |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
        return v;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    uint32_t format = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id = bytes.substr(at, 4);
        // A chunk size larger than the rest of the file is cut to what is there, so a truncated
        // recording still yields its samples.
        const size_t size = std::min<size_t>(le(at + 4, 4), bytes.size() - at - 8);
        if (id == "fmt " && size >= 16)
        {
            format = le(at + 8, 2);
            out.channels = le(at + 10, 2);
            out.rate = le(at + 12, 4);
            bits = le(at + 22, 2);
        }
        else if (id == "data")
        {
            if (!((format == 1 && bits == 16) || (format == 3 && bits == 32)) || out.channels == 0)
                return false;
            for (size_t s = at + 8; s + bits / 8 <= at + 8 + size; s += bits / 8)
            {
                float value = 0.0f;
                if (bits == 16)
                    value = float(int16_t(le(s, 2))) / 32768.0f;
                else
                {
                    const uint32_t raw = le(s, 4);
                    std::memcpy(&value, &raw, 4);
                }
                out.samples.push_back(value);
            }
            return true;
        }
        // Chunks are padded to an even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return false;
}

double SoundLevel(const CapturedSound& sound, double from, double to)
{
    // Seconds become whole frames before the channel factor, so the span starts on the first
    // channel: 0.5 s of 48000 Hz stereo starts at index 48000.
    const size_t first = size_t(std::max(0.0, from) * sound.rate) * sound.channels;
    const size_t last = std::min(sound.samples.size(), size_t(std::max(0.0, to) * sound.rate) * sound.channels);
    double sum = 0.0;
    for (size_t i = first; i < last; ++i)
        sum += double(sound.samples[i]) * sound.samples[i];
    return last > first ? 10.0 * std::log10(sum / double(last - first)) : -INFINITY;
}
