#pragma once
// The graphics device as the player loop drives it: frame begin, end and present, the
// device-lost check, displays and stereo eyes, frame statistics, the frame advance of the
// dynamic vertex buffers and the asynchronous uploads. The graphics library installs an
// implementation over its device at start-up; until then the Null device answers as the
// back ends do (ready, valid, closing its GPU frame itself), draws and presents nothing,
// and counts the calls it gets.
//
// Main thread only (the device behind it may forward to a render thread).
#include <cstdint>

#include "core/strings/String.h"

class PlayerGfxDevice
{
public:
    virtual ~PlayerGfxDevice() = default;

    // Whether the device can render and present now.
    virtual bool IsReadyToRender() = 0;
    // Set by BeginFrame, cleared by EndFrame.
    virtual bool IsInsideFrame() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    // Finishes the frame and presents it; -1 is the full swap interval.
    virtual void PresentFrame(int32_t swapInterval) = 0;
    virtual void ResetFrameStats() = 0;

    // A lost device: IsValidState false until HandleInvalidState restores it (true).
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() = 0;
    // Forgets the state the device has cached, so the next draws set everything again (after
    // a single-mode scene load).
    virtual void InvalidateState() = 0;

    virtual void SetCurrentDisplay(int32_t display) = 0;
    // 0 left eye, 1 right eye.
    virtual void SetStereoTarget(int32_t eye) = 0;
    // The device value the per-display GUI pass saves, sets to 0 and restores.
    virtual int32_t GetDeviceValue() = 0;
    virtual void SetDeviceValue(int32_t value) = 0;

    // Lets the device finish the frame's pending work.
    virtual void FinishPendingFrameWork() = 0;
    // Submits what the device has queued and waits until it has executed it: on a threaded
    // device, until the render worker has run every command sent so far (its uploads among
    // them). Shutdown does it before it releases what that work uses.
    virtual void FinishRendering() = 0;
    // Whether the device closes the GPU frame itself at the end of rendering (true on every
    // back end of this system); then the frame hands it the dynamic vertex buffers' frame.
    virtual bool ClosesGPUFrame() = 0;
    virtual void DynamicVBOFrameAdvance(uint32_t frame) = 0;
    // Runs the asynchronous texture and mesh uploads within a time slice (milliseconds)
    // and a buffer size (megabytes).
    virtual void ProcessAsyncUploads(int32_t timeSliceMs, int32_t bufferSizeMB) = 0;
    // Empty when the GPU can run the player, else the reason start-up stops for.
    virtual core::string CheckGPURequirements() = 0;
    // Around native plug-in code: the device's state is flushed before and taken as unknown after.
    virtual void BeginPluginEvent() = 0;
    virtual void EndPluginEvent() = 0;
};

class NullGfxDevice : public PlayerGfxDevice
{
public:
    // Calls received, for tests; nothing else is observable.
    struct Calls
    {
        int beginFrame = 0;
        int endFrame = 0;
        int presentFrame = 0;
        int resetFrameStats = 0;
        int handleInvalidState = 0;
        int invalidateState = 0;
        int setCurrentDisplay = 0;
        int setStereoTarget = 0;
        int setDeviceValue = 0;
        int finishPendingFrameWork = 0;
        int finishRendering = 0;
        int dynamicVBOFrameAdvance = 0;
        int processAsyncUploads = 0;
        int beginPluginEvent = 0;
        int endPluginEvent = 0;
    };

    bool IsReadyToRender() override { return true; }
    bool IsInsideFrame() override { return m_InsideFrame; }
    void BeginFrame() override
    {
        ++m_Calls.beginFrame;
        m_InsideFrame = true;
    }
    void EndFrame() override
    {
        ++m_Calls.endFrame;
        m_InsideFrame = false;
    }
    void PresentFrame(int32_t) override { ++m_Calls.presentFrame; }
    void ResetFrameStats() override { ++m_Calls.resetFrameStats; }
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override
    {
        ++m_Calls.handleInvalidState;
        return true;
    }
    void InvalidateState() override { ++m_Calls.invalidateState; }
    void SetCurrentDisplay(int32_t) override { ++m_Calls.setCurrentDisplay; }
    void SetStereoTarget(int32_t) override { ++m_Calls.setStereoTarget; }
    int32_t GetDeviceValue() override { return m_DeviceValue; }
    void SetDeviceValue(int32_t value) override
    {
        ++m_Calls.setDeviceValue;
        m_DeviceValue = value;
    }
    void FinishPendingFrameWork() override { ++m_Calls.finishPendingFrameWork; }
    void FinishRendering() override { ++m_Calls.finishRendering; }
    bool ClosesGPUFrame() override { return true; }
    void DynamicVBOFrameAdvance(uint32_t) override { ++m_Calls.dynamicVBOFrameAdvance; }
    void ProcessAsyncUploads(int32_t, int32_t) override { ++m_Calls.processAsyncUploads; }
    core::string CheckGPURequirements() override { return core::string(); }
    void BeginPluginEvent() override { ++m_Calls.beginPluginEvent; }
    void EndPluginEvent() override { ++m_Calls.endPluginEvent; }

    const Calls& GetCalls() const { return m_Calls; }

private:
    Calls m_Calls;
    bool m_InsideFrame = false;
    int32_t m_DeviceValue = 0;
};

PlayerGfxDevice& GetPlayerGfxDevice();
// Null restores the Null device.
void SetPlayerGfxDevice(PlayerGfxDevice* device);
// Whether a device has been installed (the Null device stands in until then).
bool IsPlayerGfxDeviceInstalled();
