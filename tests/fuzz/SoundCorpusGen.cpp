// Writes the seed corpus of the sound fuzz target into the folder given: one short clip of
// each format the kit decodes (WAV in four widths, Ogg Vorbis, MP3, MOD, S3M, XM, IT).
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sound/TrackerModules.h"

namespace
{
// Produces ten small sound files. The six sample formats go through WriteClip, which synthesizes a
// sine tone and has libsndfile encode it; the four tracker modules arrive as finished byte strings
// and go through WriteBytes unchanged. Both return false when the output file cannot be opened. In
// main the calls are chained with &&, so the first false leaves the remaining files unwritten and
// makes the exit status 1.
bool WriteClip(const std::string& path, int format)
{
    const int rate = 8000;
    // 8000 / 20 gives 400 samples: 50 ms, or 22 whole periods of the 440 Hz tone.
    std::vector<float> tone(rate / 20);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * double(i) / rate));
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    // The clip is mono, so one frame is one sample and the vector's size is also the frame count.
    sf_writef_float(file, tone.data(), sf_count_t(tone.size()));
    sf_close(file);
    return true;
}

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: sound_corpus_gen <folder>\n");
        return 1;
    }
    std::string folder = argv[1];
    bool ok = WriteClip(folder + "/pcm8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8) &&
              WriteClip(folder + "/pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16) &&
              WriteClip(folder + "/pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24) &&
              WriteClip(folder + "/float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT) &&
              WriteClip(folder + "/tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS) &&
              WriteClip(folder + "/tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) &&
              WriteBytes(folder + "/square.mod", soundtest::SmallMod()) &&
              WriteBytes(folder + "/square.s3m", soundtest::SmallS3M()) &&
              WriteBytes(folder + "/square.xm", soundtest::SmallXM()) &&
              WriteBytes(folder + "/square.it", soundtest::SmallIT());
    return ok ? 0 : 1;
}
