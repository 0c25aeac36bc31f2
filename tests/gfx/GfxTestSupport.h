#pragma once
// Seams the graphics tests share: the command line, the processor count, the neighbouring
// services and the shell hooks, each restored when the test's object goes away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/CommandLine.h"
#include "core/jobs/JobSystem.h"
#include "core/threads/ThreadPlatform.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceServices.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/GfxDeviceStats.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/shell/GfxShellHooks.h"
#include "player/services/TextureServices.h"

// The process arguments for one test (program name first).
class ScopedCommandLine
{
public:
    explicit ScopedCommandLine(std::vector<const char*> args) : m_Args(std::move(args))
    {
        m_PreviousCount = GetCommandLineArgumentCount();
        m_Previous = GetCommandLineArguments();
        ParseCommandLine(int(m_Args.size()), m_Args.data());
    }
    ~ScopedCommandLine() { ParseCommandLine(m_PreviousCount, m_Previous); }

private:
    std::vector<const char*> m_Args;
    int m_PreviousCount = 0;
    const char* const* m_Previous = nullptr;
};

class FixedProcessorCountPlatform : public ThreadPlatform
{
public:
    explicit FixedProcessorCountPlatform(int count) : m_Count(count) { m_Previous = SetThreadPlatform(this); }
    ~FixedProcessorCountPlatform() override { SetThreadPlatform(m_Previous); }
    int QueryProcessorCount() override { return m_Count; }

private:
    int m_Count;
    ThreadPlatform* m_Previous = nullptr;
};

// Records every step device creation and destruction ask of the neighbours (the texture
// side's player service among them), in order.
class RecordingGfxServices : public GfxDeviceServices, public NullTextureServices
{
public:
    RecordingGfxServices()
    {
        m_Previous = SetGfxDeviceServices(this);
        SetTextureServices(this);
    }
    ~RecordingGfxServices() override
    {
        SetTextureServices(nullptr);
        SetGfxDeviceServices(m_Previous);
    }

    bool HasPlayerSettings() override { return hasPlayerSettings; }
    bool GetMobileMTRenderingBaked() override { return mtRenderingBaked; }
    void ReleaseShaderDeviceCaches() override { events.push_back("ReleaseShaderDeviceCaches"); }
    void CreateRenderTextureGlobalState() override { events.push_back("CreateRenderTextureGlobalState"); }
    void ReleaseRenderTextureGlobalState() override { events.push_back("ReleaseRenderTextureGlobalState"); }
    void CreateGpuRequestQueue() override
    {
        events.push_back("CreateGpuRequestQueue");
        hasGpuRequestQueue = true;
    }
    bool HasGpuRequestQueue() override { return hasGpuRequestQueue; }
    void ProcessGpuRequestQueue() override { events.push_back("ProcessGpuRequestQueue"); }
    void ReleaseGpuRequestQueue() override { events.push_back("ReleaseGpuRequestQueue"); }
    void SetBackBufferActive() override { events.push_back("SetBackBufferActive"); }
    void ReloadAllTextures() override { events.push_back("ReloadAllTextures"); }
    void RefreshAllRenderTextures() override { events.push_back("RefreshAllRenderTextures"); }
    void AsyncResourceUpload(GfxDevice&, int32_t slice, int32_t size, TextureID waitFor) override
    {
        events.push_back("AsyncResourceUpload " + std::to_string(slice) + " " + std::to_string(size) + " " +
                         std::to_string(waitFor.m_ID));
    }
    int32_t GetVSyncCount() override { return vSyncCount; }
    uint64_t GetPhysicalMemoryMB() override { return physicalMemoryMB; }

    std::vector<std::string> events;
    bool hasPlayerSettings = false;
    bool mtRenderingBaked = false;
    bool hasGpuRequestQueue = false;
    int32_t vSyncCount = 0;
    uint64_t physicalMemoryMB = 1024;

private:
    GfxDeviceServices* m_Previous = nullptr;
};

// Installs shell hooks answering a rendering API and recording the notices.
class ScopedShellHooks
{
public:
    explicit ScopedShellHooks(int32_t api)
    {
        s_Api = api;
        s_Inited = 0;
        s_Presents.clear();
        GfxShellHooks hooks = {&Api, &Inited, &Present, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        SetGfxShellHooks(&hooks);
    }
    ~ScopedShellHooks() { SetGfxShellHooks(nullptr); }

    static int InitedCount() { return s_Inited; }
    static const std::vector<GfxDeviceDrawStats>& Presents() { return s_Presents; }
    static std::vector<std::string>* s_Events;

private:
    static int32_t Api() { return s_Api; }
    static void Inited()
    {
        ++s_Inited;
        if (s_Events != nullptr)
            s_Events->push_back("TolvaNotifyGfxInited");
    }
    static void Present(const GfxDeviceStats& stats) { s_Presents.push_back(stats.draw); }

    static inline int32_t s_Api = 0;
    static inline int s_Inited = 0;
    static inline std::vector<GfxDeviceDrawStats> s_Presents;
};
inline std::vector<std::string>* ScopedShellHooks::s_Events = nullptr;

// A recording device of the given renderer made the engine's main device through the device
// start-up (by default direct, without a device client; another mode puts the device client in
// front of it), destroyed again with the object.
class ScopedMainRecordingDevice
{
public:
    explicit ScopedMainRecordingDevice(GfxDeviceRenderer renderer = kGfxRendererNull,
                                       GfxThreadingMode mode = kGfxThreadingModeDirect)
        : m_CommandLine({"p"}), m_Shell(kTolvaRenderingAPIMetal), m_PreviousMode(GetRequestedGfxThreadingMode())
    {
        s_Renderer = renderer;
        SetGfxDeviceCreateOverride(&Create);
        SetRequestedGfxThreadingMode(mode);
        m_Device = InitializeGfxDevice() != nullptr ? static_cast<GfxDeviceRecording*>(&GetRealGfxDevice()) : nullptr;
    }
    ~ScopedMainRecordingDevice()
    {
        DestroyGfxDevice();
        SetGfxDeviceCreateOverride(nullptr);
        SetRequestedGfxThreadingMode(m_PreviousMode);
    }
    GfxDeviceRecording& Get() { return *m_Device; }

private:
    static GfxDevice* Create(int32_t) { return TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice, s_Renderer); }

    ScopedCommandLine m_CommandLine;
    ScopedShellHooks m_Shell;
    GfxThreadingMode m_PreviousMode;
    GfxDeviceRecording* m_Device = nullptr;
    static inline GfxDeviceRenderer s_Renderer = kGfxRendererNull;
};

// Gives the device back-buffer records of the given size, so that making no render texture
// active (RenderTexture::SetActive(nullptr)) switches the device to them: a device without them
// has no target to switch to and keeps the last texture drawn into active.
inline void GiveDeviceABackBuffer(GfxDevice& device, int32_t width, int32_t height)
{
    RenderSurfaceBase* color = device.AllocRenderSurface(true);
    RenderSurfaceBase* depth = device.AllocRenderSurface(false);
    color->width = depth->width = width;
    color->height = depth->height = height;
    device.SetBackBufferColorDepthSurface(color, depth);
    device.DeallocRenderSurface(color);
    device.DeallocRenderSurface(depth);
}

// Tests that run device jobs: the main job queue with two workers, stopped after the test.
class GfxJobQueueTest : public testing::Test
{
protected:
    void SetUp() override { CreateMainJobQueue("Tolva Job System", "Worker Thread", 2); }
    void TearDown() override
    {
        ShutdownJobSystem();
        CleanupJobSystem();
    }
};
