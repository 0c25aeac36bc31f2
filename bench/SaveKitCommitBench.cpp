// What a save costs: the save kit's file commit of a 64 KiB stream (the whole new content to
// a temporary file, fsync, rename over the save, fsync of the folder) against writing the
// same bytes over the save in place (open with truncation, write, one fsync), in alternating
// rounds of one benchmark over the same folder. Counter "ratio", goal at most 2.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "SaveKitBenchRuntime.h"
#include "cilnat/RuntimeApi.h"
#include "savekit/settings/SaveKitSettings.h"
#include "savekit/storage/SaveKitStorage.h"

namespace SaveKitBench
{
using cilnat::Ref;
using Bytes = cilnat::Array<uint8_t>;

constexpr int32_t kSaveBytes = 64 * 1024;
std::string gFolder;

int32_t PlatformNative() { return 8; }
System::Object* PersistentDataPathNative() { return System::String::New(gFolder).Get(); }

bool StartRuntime()
{
    static const bool started = [] {
        char pattern[] = "/tmp/tolva-savekit-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return false;
        gFolder = pattern;
        RuntimeApiRegisterInternalCall("TolvaEngine.Application::get_platform()", reinterpret_cast<void*>(&PlatformNative));
        RuntimeApiRegisterInternalCall("TolvaEngine.Application::get_persistentDataPath()",
                                       reinterpret_cast<void*>(&PersistentDataPathNative));
        return bench::StartSaveKitRuntime();
    }();
    return started;
}

// The baseline: the bytes written over the save where it lies.
bool WriteInPlace(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
} // namespace SaveKitBench

using namespace SaveKitBench;

static void BM_SaveFileCommitVsInPlaceWrite(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    std::vector<uint8_t> content(kSaveBytes);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = uint8_t(i * 31 + (i >> 9));
    Ref<Bytes> bytes = Bytes::New(kSaveBytes);
    std::copy(content.begin(), content.end(), bytes->begin());

    Ref<savekit::SaveKitSettings> settings = cilnat::NewObject<savekit::SaveKitSettings>(System::String::New("commit/save.dat"));
    const std::string inPlacePath = gFolder + "/inplace/save.dat";
    std::filesystem::create_directories(gFolder + "/inplace");
    WriteInPlace(inPlacePath, content);
    Ref<savekit::SaveKitStorage> storage;
    bool failed = false;

    bench::SideBySide rounds;
    for (auto _ : state)
        rounds.Round(
            [&] {
                try
                {
                    storage->Commit();
                }
                catch (const cilnat::CilnatExceptionWrapper&)
                {
                    failed = true;
                }
            },
            [&] { failed |= !WriteInPlace(inPlacePath, content); },
            [&] {
                // Untimed: the writer's stream holding the new save, as a record writer leaves it.
                storage = savekit::SaveKitStorage::Create(settings, true);
                storage->stream->Write(bytes, 0, bytes->Length());
            },
            [] {});
    if (failed)
        return state.SkipWithError("a save failed");
    rounds.Report(state);
    state.counters["save_bytes"] = kSaveBytes;
}
BENCHMARK(BM_SaveFileCommitVsInPlaceWrite)->Iterations(300)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bench::EngineScope engine;
    const int result = bench::RunBenchmarks(argc, argv);
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    return result;
}
