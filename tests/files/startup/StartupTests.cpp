// The program's start-up and shut-down path end to end: boot configuration and command line,
// the one-time static initialisation, a few frames of parallel jobs and background work, then
// the clean-up in order. The final clean-up tears down the process's allocators, so each life
// runs in a child process and reports what it saw as one line.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config/BootConfig.h"
#include "core/config/CommandLine.h"
#include "core/init/RuntimeStaticInitialize.h"
#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobBatch.h"
#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "files/archive/ArchiveWriter.h"
#include "files/init/FilesRuntimeInitializers.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystem.h"
#include "serialize/transfer/TransferConversions.h"
#include "support/ChildProcessCheck.h"
#include "support/LogCapture.h"

namespace
{
// A bundle folder with a Data folder, removed at the end of the child's life.
struct BundleFolder
{
    BundleFolder()
    {
        char pattern[] = "/tmp/tolva-startup-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
        data = path + "/Data";
        std::filesystem::create_directories(data);
    }
    ~BundleFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(data + "/" + name, std::ios::binary) << text;
    }
    std::string path;
    std::string data;
};

int g_ProbeInits = 0;
void CountProbeInit(void*) { ++g_ProbeInits; }

constexpr int kItems = 1000;

struct FrameWork
{
    int frame = 0;
    std::vector<int> squares = std::vector<int>(kItems, 0);
    std::vector<int> doubled = std::vector<int>(kItems, 0);
    std::atomic<int> completions{0};
    std::atomic<int> backgroundRuns{0};
    int callbacks = 0;
    int callbacksOnMain = 0;
    int lastCallbackFrame = -1;
    void* jobBlock = nullptr;
};

void SquareItem(void* userData, unsigned index)
{
    FrameWork& work = *static_cast<FrameWork*>(userData);
    work.squares[index] = int(index) * int(index) + work.frame;
}
void DoubleItem(void* userData, unsigned index)
{
    FrameWork& work = *static_cast<FrameWork*>(userData);
    work.doubled[index] = 2 * int(index) + work.frame;
}
void CountCompletion(void* userData) { static_cast<FrameWork*>(userData)->completions.fetch_add(1); }

void MainThreadCallback(void* userData)
{
    FrameWork& work = *static_cast<FrameWork*>(userData);
    ++work.callbacks;
    if (CurrentThreadIsMainThread())
        ++work.callbacksOnMain;
    work.lastCallbackFrame = work.frame;
}

// Background work that hands its result back to the main thread, with a block of the job
// allocator that the main thread frees within the allocator's window.
void BackgroundJob(void* userData)
{
    FrameWork& work = *static_cast<FrameWork*>(userData);
    work.backgroundRuns.fetch_add(1);
    work.jobBlock = TOLVA_MALLOC(kMemTempJobAlloc, 256);
    GetBackgroundWorker()->QueueMainThreadCallback(&MainThreadCallback, &work);
}

bool CheckFrame(const FrameWork& work)
{
    for (int i = 0; i < kItems; ++i)
    {
        if (work.squares[i] != i * i + work.frame || work.doubled[i] != 2 * i + work.frame)
            return false;
    }
    return true;
}

std::string LiveAndDescribe()
{
    std::string out;
    auto note = [&out](const char* what, long value) { out += std::string(what) + "=" + std::to_string(value) + " "; };

    BundleFolder bundle;
    bundle.Write("boot.config", "alpha = 1\nwait-for-native-debugger=0\nbeta=kept\n");
    const char* argv[] = {"player", "-alpha", "2", "3", "-batchmode", "-logFile", "-"};
    const int argc = int(std::size(argv));

    // The boot configuration with the arguments after the program name, then the full line.
    LogCapture log;
    note("boot-file", InitializeBootConfig(GetBootConfig(), bundle.path.c_str(), argc, argv));
    BootConfig& config = GetBootConfig();
    note("alpha-count", long(config.GetValueCount("alpha")));
    note("alpha-is-2", config.GetValue("alpha") != nullptr && std::string(config.GetValue("alpha")) == "2");
    note("beta-kept", config.GetValue("BETA") != nullptr && std::string(config.GetValue("BETA")) == "kept");
    note("native-debugger", GetWaitForNativeDebuggerParameter()());
    ParseCommandLine(argc, argv);
    note("batch", IsBatchMode());
    note("log-file-dash", GetFirstCommandLineValue("logFile") == "-");

    // The one-time static initialisation, with the files library's entries.
    RegisterRuntimeInitializeAndCleanup probe(&CountProbeInit, nullptr, 5);
    RegisterFilesRuntimeInitializers();
    RuntimeStaticInitialize();
    note("initialised", IsRuntimeStaticInitialized());
    note("main", CurrentThreadIsMainThread());
    note("fs", GetFileSystem() != nullptr);
    note("conversions", GetConversionCount() > 0);
    note("probe", g_ProbeInits);
    const int32_t entries = GetRuntimeInitializationRegistry().GetCount();
    RuntimeStaticInitialize(); // a second call does nothing
    note("probe", g_ProbeInits);
    note("same-entries", entries == GetRuntimeInitializationRegistry().GetCount());

    // The engine initialisation: the main queue, then the background worker.
    InitializeJobSystem();
    note("queue", GetJobQueue() != nullptr);
    note("worker", GetBackgroundWorker() != nullptr);

    FrameWork work;
    bool framesGood = true;
    for (work.frame = 0; work.frame < 6; ++work.frame)
    {
        JobWaitHandle background = GetBackgroundWorker()->ScheduleJob(&BackgroundJob, &work);

        JobWaitHandle squares;
        SubmitParallelJobs(squares, &SquareItem, &work, kItems, &CountCompletion);
        JobBatch batch;
        JobWaitHandle doubled;
        batch.AddParallelJobs(doubled, &DoubleItem, &work, kItems, &CountCompletion);
        batch.Kick();
        WaitForJobCompletion(squares);
        WaitForJobCompletion(doubled);
        framesGood = framesGood && CheckFrame(work);

        // The background job's callback comes back on this thread when the frame asks for it.
        WaitForJobCompletion(background);
        GetBackgroundWorker()->RunMainThreadCallbacks();
        framesGood = framesGood && work.lastCallbackFrame == work.frame;
        TOLVA_FREE(kMemTempJobAlloc, work.jobBlock);
        work.jobBlock = nullptr;

        GetMemoryManager().FrameMaintenance(false);
    }
    note("frames-good", framesGood);
    note("completions", work.completions.load());
    note("background", work.backgroundRuns.load());
    note("callbacks", work.callbacks);
    note("on-main", work.callbacksOnMain);

    // The clean-up in order: stop the jobs, destroy them, then the static clean-up.
    ShutdownJobSystem();
    CleanupJobSystem();
    note("queue", GetJobQueue() != nullptr);
    note("worker", GetBackgroundWorker() != nullptr);
    const std::vector<std::string> lines = log.Lines();
    RuntimeStaticCleanup();
    note("initialised", IsRuntimeStaticInitialized());
    note("fs", GetFileSystem() != nullptr);
    note("conversions", GetConversionCount());
    // Nothing was reported along the way: no missing boot config, no leaked job memory.
    note("log-lines", long(lines.size()));
    for (const std::string& line : lines)
        fprintf(stderr, "logged: %s", line.c_str());
    return out + "end";
}
} // namespace

TEST(StartupDeathTest, BootFramesOfJobsAndCleanupInOrder)
{
    ExpectChildProcessDescription(&LiveAndDescribe,
                                  "boot-file=1 alpha-count=2 alpha-is-2=1 beta-kept=1 native-debugger=0 batch=1 "
                                  "log-file-dash=1 initialised=1 main=1 fs=1 conversions=1 probe=1 probe=1 "
                                  "same-entries=1 queue=1 worker=1 frames-good=1 completions=12 background=6 "
                                  "callbacks=6 on-main=6 queue=0 worker=0 initialised=0 fs=0 conversions=0 "
                                  "log-lines=0 end");
}

namespace
{
std::string ReadThroughFileSystem(const std::string& path)
{
    FileAccessor accessor;
    if (!accessor.OpenPath(path.c_str(), kFileRead))
        return "<open failed>";
    std::string text(size_t(accessor.Size()), '\0');
    uint64_t n = 0;
    if (!text.empty() && (!accessor.ReadAt(0, text.size(), text.data(), &n) || n != text.size()))
        return "<read failed>";
    return text;
}

std::string MountArchiveAndDescribe()
{
    std::string out;
    auto note = [&out](const char* what, const std::string& value) { out += std::string(what) + "=" + value + " "; };

    BundleFolder bundle;
    bundle.Write("level0", "level0 from the disk");
    bundle.Write("only-on-disk", "disk only");
    TolvaFSArchiveWriter writer;
    const std::string level0 = "level0 from the archive";
    writer.AddFile("level0", level0.data(), level0.size(), kArchiveNodeSerializedFile);
    const std::string extra = "archive only";
    writer.AddFile("only-in-archive", extra.data(), extra.size());
    const std::string archivePath = bundle.data + "/data.tolva3d";
    note("written", writer.WriteToFile(archivePath.c_str()) ? "yes" : "no");

    const char* argv[] = {"player"};
    InitializeBootConfig(GetBootConfig(), bundle.path.c_str(), 1, argv);
    ParseCommandLine(1, argv);
    RegisterFilesRuntimeInitializers();
    RuntimeStaticInitialize();

    // The engine's start-up without graphics: the data folder becomes the current directory
    // and the player data archive is mounted when it exists there.
    LogCapture log;
    GetFileSystem()->SetCurrentDirectory(bundle.data.c_str());
    note("mounted", GetFileSystem()->MountPlayerDataArchive(bundle.data.c_str(), archivePath.c_str()) ? "yes" : "no");
    note("loading-line", log.Contains("Loading player data from " + archivePath) ? "yes" : "no");
    note("failed-line", log.Contains("Failed to install") ? "yes" : "no");
    note("level0", ReadThroughFileSystem("level0") == level0 ? "archive" : "disk");
    note("disk-file", ReadThroughFileSystem(bundle.data + "/only-on-disk"));
    note("archive-file", ReadThroughFileSystem("only-in-archive"));

    RuntimeStaticCleanup();
    return out + "end";
}
} // namespace

TEST(StartupDeathTest, PlayerDataArchiveMountsAfterStartupAndShadowsTheDataFolder)
{
    ExpectChildProcessDescription(&MountArchiveAndDescribe,
                                  "written=yes mounted=yes loading-line=yes failed-line=no level0=archive "
                                  "disk-file=disk only archive-file=archive only end");
}
