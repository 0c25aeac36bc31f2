/*
 * Two stateless adapters carry calls between the engine and the shell. One answers the engine's
 * keyboard and controller requests through the shell's keyboard and joystick functions; the other
 * lets the platform layer reach the cameras, the player and quality settings, the display list and
 * the application controller. Both are objects of this file handed out by address, so installing
 * allocates nothing and removing only swaps pointers. Where an engine part does not exist yet, the
 * answers fall back to the values the Null neighbours give.
 */
#include "shell/engine/ShellDevices.h"

#include "camera/camera/Camera.h"
#include "camera/rendermanager/RenderManager.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "graphics/quality/QualitySettings.h"
#include "player/platform/ShellInputDevices.h"
#include "player/settings/PlayerSettings.h"
#include "shell/app/TolvaAppController.h"
#include "shell/engine/DeferredNotices.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/PlatformServices.h"
#include "shell/engine/ShellNeighbours.h"
#include "shell/keyboard/KeyboardDelegate.h"
#include "shell/sensors/GameControllers.h"

namespace
{
class KeyboardAndControllers final : public ShellInputDevices
{
public:
    // Opening only prepares the keyboard and raises a notice; the show itself is not called here.
    // The parameters go first, so whoever handles the notice finds this request's values and not
    // those of the request before.
    void OpenKeyboard(const KeyboardRequest& r) override
    {
        TolvaKeyboardSetParams(r.keyboardType, r.autocorrection, r.multiline, r.secure, r.alert, r.text, r.placeholder);
        DeferredNotices::RaiseKeyboardShow();
    }
    void ShowKeyboard() override { TolvaKeyboardShow(); }
    void HideKeyboard() override { TolvaKeyboardHide(); }
    void SetKeyboardText(const char* text) override { TolvaKeyboardSetText(text); }
    // The text is copied into an engine string up to its first zero character. The pointer is used
    // only within this expression, so it stays valid even when the call returns a temporary.
    core::string GetKeyboardText() override { return core::string(TolvaKeyboardGetText().c_str()); }
    bool IsKeyboardActive() override { return TolvaKeyboardIsActive(); }
    bool IsKeyboardDone() override { return TolvaKeyboardIsFinished(); }
    bool WasKeyboardCanceled() override { return TolvaKeyboardWasCanceled(); }
    void SetKeyboardInputHidden(bool hidden) override { TolvaKeyboardSetInputHidden(hidden); }
    bool KeyboardExists() override { return TolvaKeyboardExists(); }
    void GetKeyboardSelection(int32_t* location, int32_t* length) override { TolvaKeyboardGetSelection(location, length); }
    // The leading :: selects the free function. Without it the name would find this method again
    // and the call would recurse without end; FireDisplayListChanged below needs it for the same
    // reason.
    void GetJoystickNames(std::vector<core::string>& names) override { ::GetJoystickNames(names); }
};

// What the platform layer asks of the engine's parts: the keyboard and the controllers, the
// cameras of the render manager, the application controller's orientations, the scripts'
// display list and the player and quality settings.
class PlayerNeighbours final : public NullShellNeighbours
{
public:
    void RefreshEnabledOrientations() override { TolvaRefreshEnabledOrientations(); }
    void HideHomeIndicatorChanged() override { TolvaNotifyHideHomeButtonChange(); }
    void DeferSystemGesturesChanged() override { TolvaNotifyDeferSystemGesturesChange(); }
    void FireDisplayListChanged() override { ::FireDisplayListChanged(); }
    void ShowKeyboard() override { TolvaKeyboardShow(); }
    void StartKeyboardReorientation() override { KeyboardDelegate::StartReorientation(); }
    void FinishKeyboardReorientation() override { KeyboardDelegate::FinishReorientation(); }
    bool HasGfxDevice() override { return IsGfxDevice(); }

    // An onscreen camera whose aspect follows its viewport takes the new screen's.
    void CamerasScreenSizeChanged() override
    {
        // Before the render manager exists there is nothing to update and the call does nothing.
        if (RenderManager* manager = GetRenderManager())
            manager->UpdateAllCameraAspects();
    }

    // The cameras drawing into a display's surfaces go back to the back buffer before the
    // surfaces go. Resetting a target may move the camera between the manager's lists, so the
    // cameras are taken first.
    void ReleaseCamerasOnSurfaces(void* colorBuffer, void* depthBuffer) override
    {
        RenderManager* manager = GetRenderManager();
        if (manager == nullptr)
            return;
        for (Camera* camera : manager->GetAllCameras())
        {
            if (camera == nullptr)
                continue;
            // A null argument must match no camera. Without the check a camera whose own target
            // buffer is null would compare equal to it and be reset although it does not draw into
            // the display's surfaces. With a null colour buffer, for example, only the depth
            // comparison can select a camera.
            const bool onColor = colorBuffer != nullptr && camera->GetTargetColorBuffer(0) == colorBuffer;
            const bool onDepth = depthBuffer != nullptr && camera->GetTargetDepthBuffer() == depthBuffer;
            // One match is enough: a camera sharing only the depth surface would still be left
            // pointing at a surface that is about to go.
            if (onColor || onDepth)
                camera->SetTargetTexture(nullptr);
        }
    }

    bool GetHideHomeIndicatorSetting() override
    {
        const PlayerSettings* settings = GetPlayerSettings();
        return settings != nullptr && settings->hideHomeButton;
    }
    int32_t GetDeferredSystemGestureEdgesSetting() override
    {
        const PlayerSettings* settings = GetPlayerSettings();
        return settings != nullptr ? settings->deferSystemGesturesMode : 0;
    }
    int32_t GetJoystickCount() override { return TolvaGetJoystickCount(); }
    void GetJoystickName(int32_t index, char* buffer, size_t size) override { TolvaGetJoystickName(index, buffer, size); }
    float GetResolutionScalingFixedDPIFactor() override
    {
        const QualitySettings* quality = GetQualitySettings();
        // The factor belongs to the current quality level and is read at each call, so a change of
        // level shows at the next query. 1 leaves the target density as it is.
        return quality != nullptr ? quality->GetCurrent().resolutionScalingFixedDPIFactor : 1.0f;
    }
};

KeyboardAndControllers gDevices;
PlayerNeighbours gNeighbours;
} // namespace

void InstallShellDevices()
{
    SetShellInputDevices(&gDevices);
    SetShellNeighbours(&gNeighbours);
}

void RemoveShellDevices()
{
    // Each slot is compared on its own, so a replacement that somebody else installed in one of
    // them stays while the other goes back to its Null object.
    if (&GetShellInputDevices() == &gDevices)
        SetShellInputDevices(nullptr);
    if (&GetShellNeighbours() == &gNeighbours)
        SetShellNeighbours(nullptr);
}
