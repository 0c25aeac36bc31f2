// Decompress-on-load of a 10 s Ogg Vorbis clip through the sound manager (open, decode into a
// sample, release), against libsndfile's sf_readf_float decoding the same file, in the same
// run. "ratio" is sound manager time over libsndfile time (goal: at most 1.2).
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "audio/init/RegisterAudioClasses.h"
#include "audio/manager/AudioManager.h"
#include "audio/sounds/SoundManager.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/ObjectModel.h"
#include "sound/System.h"

namespace
{
constexpr int kRate = 44100;
constexpr int kSeconds = 10;
// A bare name: the sound manager is given it as is, so the benchmark makes the clip's folder the
// current directory first.
constexpr const char* kFileName = "clip-decode-bench.ogg";

// Encodes a stereo clip one second at a time, with a 440 Hz tone on the left and 660 Hz on the
// right. Returns false if the file cannot be opened for writing.
bool WriteOgg(const std::string& path)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<float> frames(size_t(kRate) * 2);
    for (int second = 0; second < kSeconds; ++second)
    {
        for (int i = 0; i < kRate; ++i)
        {
            // Time counts from the start of the clip, not of the block, so the tones run on
            // without a jump: second 3, frame 22,050 is 3.5 s.
            const double t = double(second * kRate + i) / kRate;
            frames[size_t(i) * 2] = float(0.4 * std::sin(2.0 * M_PI * 440.0 * t));
            frames[size_t(i) * 2 + 1] = float(0.3 * std::sin(2.0 * M_PI * 660.0 * t));
        }
        sf_writef_float(file, frames.data(), kRate);
    }
    // Closing finishes the file, so it has to happen before anything measures or reads it.
    sf_close(file);
    return true;
}

void BM_DecompressOnLoadOggVsSndfile(benchmark::State& state)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/tolva-clip-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string path = folder + "/" + kFileName;
    if (!WriteOgg(path))
    {
        state.SkipWithError("cannot encode the clip");
        return;
    }
    const PathString previous = GetCurrentDirectory();
    SetCurrentDirectory(PathString(folder.c_str()));
    AudioOutputChoice choice;
    choice.initFlags = sound::kInitMixBlocks;
    SetAudioOutputChoice(choice);
    // The audio manager is built by hand, then reset, awakened and put in its manager slot before
    // the sound manager is fetched.
    AudioManager* audio = static_cast<AudioManager*>(
        Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    audio->Reset();
    audio->AwakeAfterLoad(kDidLoadFromDisk);
    SetGameManagerByIndex(kAudioManagerIndex, audio);
    SoundManager* sounds = GetSoundManager();

    StreamedResource resource;
    resource.m_Source = kFileName;
    // Seeking to the end gives the size of the compressed file in bytes, which the resource has to
    // carry.
    FILE* file = std::fopen(path.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    resource.m_Size = uint64_t(std::ftell(file));
    std::fclose(file);

    // Ten seconds of stereo is 882,000 floats, with 4,096 to spare. sf_readf_float counts frames,
    // so it writes two floats for each one.
    std::vector<float> decoded(size_t(kRate) * kSeconds * 2 + 4096);
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round(
            [&] {
                SoundHandle handle = sounds->GetHandle(resource, -1, sound::kCreateSample | sound::kMode2D, 0, nullptr, true);
                benchmark::DoNotOptimize(handle.GetInstance());
                handle.Release();
                // Called inside the timed part, so the cost of the release counts towards the
                // sound manager's side.
                sounds->Update();  // releases the decoded sample
            },
            [&] {
                // Zeroed for each open, because libsndfile expects the format to be 0 when reading
                // and fills in the rest, including the frame count used below.
                SF_INFO info{};
                SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
                benchmark::DoNotOptimize(sf_readf_float(in, decoded.data(), info.frames));
                sf_close(in);
            });
    sides.Report(state);

    // The slot is emptied before the manager is destroyed, so it never holds a dead pointer.
    SetGameManagerByIndex(kAudioManagerIndex, nullptr);
    DestroySingleObject(audio);
    SetCurrentDirectory(previous);
    std::remove(path.c_str());
    rmdir(folder.c_str());
}
} // namespace

// One round decodes a whole clip, so times are shown in milliseconds and the run lasts at least
// two seconds to gather enough rounds.
BENCHMARK(BM_DecompressOnLoadOggVsSndfile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The file system is created before the object model and destroyed after it, so it is there for
// the whole life of the audio classes.
int main(int argc, char** argv)
{
    CreateFileSystem();
    InitializeObjectModel([] { RegisterAudioClasses(); });
    const int result = bench::RunBenchmarks(argc, argv);
    CleanupObjectModel();
    DestroyFileSystem();
    return result;
}
