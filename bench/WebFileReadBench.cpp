// Reading a 1 MiB file through a "file://" web request (the request's steps, the file
// accessor, a buffer download handler, the completion) against reading the same file with
// std::fread into a buffer of its size. Both sides allocate a new destination each round and
// leave it uninitialised. "ratio" is the request's time over fread's; the goal is at most 2.
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "BenchSupport.h"
#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobSystem.h"
#include "files/vfs/FileSystem.h"
#include "online/web/DownloadHandler.h"
#include "online/web/TolvaWebRequest.h"

namespace
{
std::string MakeFile()
{
    char pattern[] = "/tmp/tolva-web-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    std::string bytes(1u << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 131u >> 3);
    if (fd >= 0)
    {
        (void)!write(fd, bytes.data(), bytes.size());
        close(fd);
    }
    return pattern;
}

size_t RequestRead(const std::string& path)
{
    TolvaWebRequest* request = TolvaWebRequest::Create();
    request->SetUrl("file://" + path);
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
    request->SetDownloadHandler(buffer);
    request->Begin();
    while (!(request->IsDone() && request->GetRefCount() == 1))
    {
        GetBackgroundWorker()->RunMainThreadCallbacks();
        std::this_thread::yield();
    }
    const size_t length = buffer->GetDataLength();
    request->Release();
    buffer->Release();
    return length;
}

void Start()
{
    InitializeJobSystem();
    CreateFileSystem();
    GetTolvaWebRequestManager().Initialize();
}

void Stop()
{
    GetTolvaWebRequestManager().Shutdown();
    DestroyFileSystem();
    CleanupJobSystem();
}

void BM_WebFileRequestOverFread(benchmark::State& state)
{
    const std::string path = MakeFile();
    bench::SideBySide read;
    size_t engineBytes = 0, baselineBytes = 0;
    for (auto _ : state)
        read.Round([&] { engineBytes = RequestRead(path); }, [&] { baselineBytes = bench::FreadWholeFile(path); });
    if (engineBytes != baselineBytes || engineBytes != (1u << 20))
        state.SkipWithError("the request read a different number of bytes");
    read.Report(state);
    unlink(path.c_str());
}
BENCHMARK(BM_WebFileRequestOverFread)->Unit(benchmark::kMillisecond)->Iterations(1000);
} // namespace

TOLVA_BENCHMARK_MAIN_WITH(&Start, &Stop)
