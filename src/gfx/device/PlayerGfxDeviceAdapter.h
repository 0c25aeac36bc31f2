#pragma once
// How the player loop reaches the graphics device: its device interface answered by the
// device that GetGfxDevice returns. Device creation installs it and device destruction
// removes it again.
#include "player/services/PlayerGfxDevice.h"

class PlayerGfxDeviceAdapter final : public PlayerGfxDevice
{
public:
    bool IsReadyToRender() override;
    bool IsInsideFrame() override;
    void BeginFrame() override;
    void EndFrame() override;
    // The device's present; the swap interval is the back end's own pacing.
    void PresentFrame(int32_t swapInterval) override;
    void ResetFrameStats() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void InvalidateState() override;
    // The device selects the display's target; the surfaces it reports are not used, as one
    // display renders in this system.
    void SetCurrentDisplay(int32_t display) override;
    void SetStereoTarget(int32_t eye) override;
    int32_t GetDeviceValue() override;
    void SetDeviceValue(int32_t value) override;
    // The device's pending jobs.
    void FinishPendingFrameWork() override;
    void FinishRendering() override;
    // A device that skips the per-frame maintenance step closes its GPU frame in the render
    // step instead.
    bool ClosesGPUFrame() override;
    void DynamicVBOFrameAdvance(uint32_t frame) override;
    void ProcessAsyncUploads(int32_t timeSliceMs, int32_t bufferSizeMB) override;
    // The capability record's requirement check.
    core::string CheckGPURequirements() override;
    void BeginPluginEvent() override;
    void EndPluginEvent() override;
};

void InstallPlayerGfxDeviceAdapter();
void RemovePlayerGfxDeviceAdapter();
