// Appending 10,000 event envelopes through a cloud service's QueueEvent (the producer's jobs on
// the service's worker, blocks of 300 closed into the on-device archive) against writing the
// same texts, one line each, to one file with std::fwrite. "ratio" is the service's time
// over fwrite's; the goal is at most 3.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "core/jobs/JobSystem.h"
#include "files/vfs/FileSystem.h"
#include "online/cloud/CloudServiceEvent.h"
#include "online/cloud/CloudServiceHandler.h"

namespace
{
using namespace TolvaEngine::CloudWebService;

const int kEvents = 10000;
// Set by Start before the benchmark runs and deleted from disk by Stop; the archive and the plain
// file both live under it.
std::string gRoot;

CloudDataPaths Paths() { return CloudDataPaths{gRoot, gRoot}; }

std::vector<std::string> MakeTexts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < kEvents; ++i)
        texts.push_back("{\"type\":\"custom.v1\",\"msg\":{\"ts\":" + std::to_string(1700000000000ull + unsigned(i)) +
                        ",\"name\":\"level_progress\",\"custom_params\":{\"level\":" + std::to_string(i % 40) + "}}}");
    return texts;
}

// The pause and the wait belong to the timed work: they bring the worker's jobs into the
// measurement, not just the calls that queue them. 10,000 events fill 33 blocks and leave 100
// over, and the benchmark's check expects 34 blocks, so the short one must be archived too by the
// time this returns.
void QueueAll(CloudServiceHandler& handler, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
    {
        EventEnvelope* envelope = EventEnvelope::Create(text, 0);
        handler.QueueEvent(envelope);
        // Gives up this function's own reference; the envelope is not touched here afterwards.
        envelope->Release();
    }
    handler.PauseDataProducer(true);
    handler.GetScheduler().WaitForQueuedJobs();
}

void WriteAll(const std::string& path, const std::vector<std::string>& texts)
{
    // Mode "wb" truncates, so each round writes the same amount instead of growing the file.
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    for (const std::string& text : texts)
    {
        fwrite(text.data(), 1, text.size(), file);
        fwrite("\n", 1, 1, file);
    }
    // Closing flushes what stdio still buffers, which keeps that write inside the baseline's time.
    fclose(file);
}

void BM_CloudQueueEventOverFwrite(benchmark::State& state)
{
    const std::vector<std::string> texts = MakeTexts();
    const std::string plainFile = gRoot + "/plain-events";
    bench::SideBySide run;
    // Captured by reference, since the setup step below destroys the manager and stores a new
    // handler for each round; a pointer kept from an earlier round would be stale.
    CloudServiceHandler* handler = nullptr;
    for (auto _ : state)
    {
        run.Round([&] { QueueAll(*handler, texts); }, [&] { WriteAll(plainFile, texts); },
                  [&] {
                      // A fresh service with an empty archive for every round (not timed).
                      DestroyCloudWebServicesManager();
                      handler = GetCloudWebServicesManager().GetCloudServiceHandler(kCloudServiceAnalytics);
                      handler->Initialize("bench", 2);
                      handler->ConfigureDataProducer("{\"common\":{\"appid\":\"bench\"}}", 300, 3600);
                  },
                  [] {});
    }
    size_t archived = 0;
    for (const auto& block : std::filesystem::directory_iterator(handler->GetArchiveFolder()))
        archived += std::filesystem::file_size(block.path() / "e") > 0;
    // Division rounded up: (10000 + 299) / 300 = 34. The 300 has to match the block size given to
    // ConfigureDataProducer. Only the last round's blocks are counted, as each round starts with
    // an empty archive.
    if (archived != (kEvents + 299) / 300)
        state.SkipWithError("the archive does not hold every block");
    run.Report(state);
}
BENCHMARK(BM_CloudQueueEventOverFwrite)->Unit(benchmark::kMillisecond)->Iterations(20);

void Start()
{
    InitializeJobSystem();
    CreateFileSystem();
    // A writable array, because mkdtemp replaces the X characters in place and returns the same
    // buffer, which gRoot then copies.
    char pattern[] = "/tmp/tolva-cloud-bench-XXXXXX";
    gRoot = mkdtemp(pattern);
    SetCloudDataPaths(&Paths);
}

// Takes things down in the reverse of their need: the services go before the folder they archive
// into, and the file and job systems go last.
void Stop()
{
    DestroyCloudWebServicesManager();
    SetCloudDataPaths(nullptr);
    // Passing an error code makes remove_all report failure through it instead of throwing during
    // shutdown.
    std::error_code ignored;
    std::filesystem::remove_all(gRoot, ignored);
    DestroyFileSystem();
    CleanupJobSystem();
}
} // namespace

TOLVA_BENCHMARK_MAIN_WITH(&Start, &Stop)
