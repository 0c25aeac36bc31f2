#pragma once
// What the engine's platform layer asks of parts built elsewhere: the application
// controller (refreshing the enabled orientations), the on-screen keyboard (showing it, and
// keeping it in place while the interface turns),
// the scripts' display list, the cameras (told of a new screen size), the graphics device
// (whether one exists), the game controllers (their names) and the player settings the
// screen reads. Each installs itself;
// until then the Null neighbours do nothing and answer the settings' defaults.
#include <cstddef>
#include <cstdint>

class ShellNeighbours
{
public:
    virtual ~ShellNeighbours() = default;
    virtual void RefreshEnabledOrientations() = 0;
    virtual void ShowKeyboard() = 0;
    // Around an interface rotation: the keyboard lays itself out again afterwards.
    virtual void StartKeyboardReorientation() {}
    virtual void FinishKeyboardReorientation() {}
    // A display goes: the cameras stop rendering into its engine surfaces.
    virtual void ReleaseCamerasOnSurfaces(void* /*colorBuffer*/, void* /*depthBuffer*/) {}
    // Hands the list of screens to the scripts.
    virtual void FireDisplayListChanged() = 0;
    virtual bool HasGfxDevice() = 0;
    // Every camera of the render manager: the screen size changed.
    virtual void CamerasScreenSizeChanged() = 0;
    virtual bool GetHideHomeIndicatorSetting() = 0;
    virtual int32_t GetDeferredSystemGestureEdgesSetting() = 0;
    // A script set the home-indicator or deferred-gesture value: the view controllers must ask
    // for it again, or the change shows only after the next rotation.
    virtual void HideHomeIndicatorChanged() {}
    virtual void DeferSystemGesturesChanged() {}
    // Connected game controllers, and the name of one written into the buffer (cut to its
    // size, always terminated).
    virtual int32_t GetJoystickCount() = 0;
    virtual void GetJoystickName(int32_t index, char* buffer, size_t size) = 0;
    // The current quality level's factor on the target pixel density.
    virtual float GetResolutionScalingFixedDPIFactor() { return 1.0f; }
};

class NullShellNeighbours : public ShellNeighbours
{
public:
    void RefreshEnabledOrientations() override {}
    void ShowKeyboard() override {}
    void FireDisplayListChanged() override {}
    bool HasGfxDevice() override { return false; }
    void CamerasScreenSizeChanged() override {}
    bool GetHideHomeIndicatorSetting() override { return false; }
    int32_t GetDeferredSystemGestureEdgesSetting() override { return 0; }
    int32_t GetJoystickCount() override { return 0; }
    void GetJoystickName(int32_t, char* buffer, size_t size) override;
};

ShellNeighbours& GetShellNeighbours();
// Null restores the Null neighbours.
void SetShellNeighbours(ShellNeighbours* neighbours);
