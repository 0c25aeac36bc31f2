#pragma once
// Web request tests: the job system and background worker, the request manager, and the
// shell's connections; Wait pumps the main-thread callbacks until a request is done.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobSystem.h"
#include "files/vfs/FileSystem.h"
#include "online/web/DownloadHandler.h"
#include "online/web/TolvaWebRequest.h"
#include "online/web/UploadHandler.h"
#include "online/web/WebError.h"
#include "shell/web/WWWConnection.h"
#include "support/LoopbackHTTPServer.h"

class WebRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeJobSystem();
        CreateFileSystem();
        GetTolvaWebRequestManager().Initialize();
        InstallShellWWWConnections();
    }
    void TearDown() override
    {
        GetTolvaWebRequestManager().Shutdown();
        SetWWWConnectionProvider(nullptr);
        DestroyFileSystem();
        CleanupJobSystem();
    }

    // Pumps the main thread until the request is done, its step chain let go of it and its
    // completion ran (references: those the test itself still holds, operations included).
    static bool Wait(TolvaWebRequest* request, int32_t references = 1, double seconds = 10.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            GetBackgroundWorker()->RunMainThreadCallbacks();
            if (request->IsDone() && request->GetRefCount() <= references)
            {
                GetBackgroundWorker()->RunMainThreadCallbacks();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // A request with a buffer download handler (the request holds the handler's reference).
    static TolvaWebRequest* NewRequest(const std::string& url, DownloadHandlerBuffer** buffer = nullptr)
    {
        TolvaWebRequest* request = TolvaWebRequest::Create();
        request->SetUrl(url);
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
        request->SetDownloadHandler(handler);
        handler->Release();
        if (buffer != nullptr)
            *buffer = handler;
        return request;
    }

    static std::string Text(DownloadHandlerBuffer* buffer)
    {
        const std::vector<uint8_t> data = buffer->CopyData();
        return std::string(data.begin(), data.end());
    }

    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
};
