#pragma once
// The world of the test programs that send the scripts' web requests over the real bridge:
// the scripting runtime over the program's images, a MonoManager over the web modules, the
// job system, the engine's web request manager and the shell's connections (a loopback
// server answers them), and their shutdown. Only programs that link the shell include it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <filesystem>
#include <string>
#include <thread>

#include "cilnat/RuntimeApi.h"
#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "files/init/RegisterFilesClasses.h"
#include "online/web/TolvaWebRequest.h"
#include "scripting/init/ScriptingServices.h"
#include "shell/web/WWWConnection.h"
#include "support/ScriptingTestWorld.h"

class WebBridgeEnvironment : public testing::Environment
{
public:
    // afterStart, when given, runs once the runtime is up and before any script runs (natives
    // registered there by whole signature win over the bindings' short names).
    WebBridgeEnvironment(void (*registerImages)(), const char* folderPattern, void (*afterStart)() = nullptr)
        : m_RegisterImages(registerImages), m_FolderPattern(folderPattern), m_AfterStart(afterStart)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(StartScriptingTestRuntime(&RegisterNatives, m_RegisterImages, m_FolderPattern, m_DataDir));
        if (m_AfterStart != nullptr)
            m_AfterStart();
        m_Manager = NewTestMonoManager({"TolvaEngine.dll", "TolvaEngine.CoreModule.dll", "TolvaEngine.TolvaWebRequestModule.dll",
                                        "TolvaEngine.WWWModule.dll"});
        // The module tables report the classes these images miss; that is not what is tested.
        const ConsoleOutputHook previous = GetConsoleOutputHook();
        SetConsoleOutputHook(&QuietConsole);
        m_Manager->AwakeAfterLoad(kDidLoadFromDisk);
        SetConsoleOutputHook(previous);
        if (GetBackgroundWorker() == nullptr)
        {
            InitializeJobSystem();
            m_StartedJobs = true;
        }
        GetTolvaWebRequestManager().Initialize();
        InstallShellWWWConnections();
    }
    void TearDown() override
    {
        // The scripts' handles of finished operations let their requests go in finalizers.
        for (int i = 0; i < 3; ++i)
        {
            RuntimeApiGcCollect(0);
            RuntimeApiRunFinalizers();
            GetBackgroundWorker()->RunMainThreadCallbacks();
        }
        SetWWWConnectionProvider(nullptr);
        GetTolvaWebRequestManager().Shutdown();
        if (m_StartedJobs)
            CleanupJobSystem();
        DestroyLeftoverScriptObjects();
        SetGameManagerByIndex(kScriptManagerIndex, nullptr);
        DestroySingleObject(m_Manager);
        m_Manager = nullptr;
        ShutdownScriptingRuntime();
        std::error_code ignored;
        std::filesystem::remove_all(m_DataDir, ignored);
        CleanupObjectModel();
    }

private:
    static int QuietConsole(int, const char*, va_list) { return 0; }
    static void RegisterNatives()
    {
        RegisterFilesClasses();
        RegisterScriptingClasses();
    }

    void (*m_RegisterImages)();
    const char* m_FolderPattern;
    void (*m_AfterStart)();
    std::string m_DataDir;
    MonoManager* m_Manager = nullptr;
    bool m_StartedJobs = false;
};

// Runs the engine's main-thread callbacks (where finished requests are delivered) until
// done() holds; false after 10 s.
template<class Done>
bool PumpUntil(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end)
    {
        GetBackgroundWorker()->RunMainThreadCallbacks();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
