#pragma once
// Cloud service tests: the job system, the file system and the web requests over the shell's
// connections; the service folders below a temporary folder; the engine clock and the wall
// clock set by hand, so waits and ages are driven without sleeping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobSystem.h"
#include "files/vfs/FileSystem.h"
#include "online/cloud/CloudClock.h"
#include "online/cloud/CloudServiceEvent.h"
#include "online/cloud/CloudServiceHandler.h"
#include "online/web/TolvaWebRequest.h"
#include "player/platform/PlatformClock.h"
#include "shell/web/WWWConnection.h"
#include "support/LoopbackHTTPServer.h"

namespace cloudtest
{
using namespace TolvaEngine::CloudWebService;

inline std::atomic<uint32_t> gWallClock{1700000000u};
inline uint32_t WallClock() { return gWallClock.load(); }
inline std::string gPersistent;
inline std::string gCaches;
inline CloudDataPaths TestPaths() { return CloudDataPaths{gPersistent, gCaches}; }

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline size_t CountLines(const std::string& text)
{
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

class CloudTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeJobSystem();
        CreateFileSystem();
        GetTolvaWebRequestManager().Initialize();
        InstallShellWWWConnections();
        char pattern[] = "/tmp/tolva-cloud-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr) << "no temporary folder could be made";
        m_Root = made;
        gPersistent = m_Root + "/persistent";
        gCaches = m_Root + "/caches";
        SetCloudDataPaths(&TestPaths);
        SetCloudWallClock(&WallClock);
        gWallClock = 1700000000u;
        SetPlatformClock(&m_Clock);
    }
    void TearDown() override
    {
        DestroyCloudWebServicesManager();
        SetPlatformClock(nullptr);
        SetCloudWallClock(nullptr);
        SetCloudDataPaths(nullptr);
        GetTolvaWebRequestManager().Shutdown();
        SetWWWConnectionProvider(nullptr);
        for (int i = 0; i < 3; ++i)
            GetBackgroundWorker()->RunMainThreadCallbacks();
        DestroyFileSystem();
        CleanupJobSystem();
        std::error_code ignored;
        if (!m_Root.empty())
            std::filesystem::remove_all(m_Root, ignored);
    }

    CloudServiceHandler* NewHandler(const char* applicationId = "app", uint32_t flags = 0)
    {
        CloudServiceHandler* handler = GetCloudWebServicesManager().GetCloudServiceHandler(kCloudServiceAnalytics);
        EXPECT_TRUE(handler->Initialize(applicationId, flags));
        return handler;
    }

    // Frames (the manager's update and the main-thread callbacks) until done() or ten seconds.
    template<class Done>
    bool Frames(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end)
        {
            GetBackgroundWorker()->RunMainThreadCallbacks();
            GetCloudWebServicesManager().Update();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The server's requests so far, once that many arrived and the dispatcher has settled.
    static std::vector<LoopbackHTTPServer::Request> Posts(const LoopbackHTTPServer& server) { return server.Requests(); }

    std::string m_Root;
    ManualPlatformClock m_Clock{100.0};
};

inline EventEnvelope* Envelope(const std::string& text, uint32_t priority = 0, int32_t marker = 0, const std::string& second = {})
{
    return EventEnvelope::Create(text, priority, marker, second);
}

// Queues the envelope and drops the caller's reference.
inline bool Queue(CloudServiceHandler& handler, EventEnvelope* envelope)
{
    const bool queued = handler.QueueEvent(envelope);
    envelope->Release();
    return queued;
}

inline std::string EventText(int i) { return "{\"n\":" + std::to_string(i) + "}"; }

// The events array of a JSON body, as the texts between its brackets.
inline size_t CountEventsInBody(const std::string& body)
{
    size_t n = 0;
    for (size_t at = body.find("{\"n\":"); at != std::string::npos; at = body.find("{\"n\":", at + 1))
        ++n;
    return n;
}
} // namespace cloudtest
