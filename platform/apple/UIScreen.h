#pragma once
// The screens of the device: the main screen (the values of apple/Screen.h) and the external
// screens a test or the windowed mode connects. Connecting and disconnecting post
// "UIScreenDidConnectNotification" and "UIScreenDidDisconnectNotification" on the default
// notification centre with the screen as object. Main thread only.
#include <vector>

#include "apple/Geometry.h"
#include "apple/RefCounted.h"

inline constexpr char kScreenDidConnectNotification[] = "UIScreenDidConnectNotification";
inline constexpr char kScreenDidDisconnectNotification[] = "UIScreenDidDisconnectNotification";

// What a trait collection says of force touch.
enum ForceTouchCapability
{
    kForceTouchUnknown = 0,
    kForceTouchUnavailable = 1,
    kForceTouchAvailable = 2,
};

class UIScreen : public RefCounted
{
public:
    static UIScreen* GetMainScreen();
    // The main screen first, then the connected ones in connection order.
    static std::vector<UIScreen*> GetScreens();
    // A new screen of that pixel size and scale, connected (its notice posted).
    static Retained<UIScreen> Connect(double pixelWidth, double pixelHeight, double scale);
    // Posts the notice, then forgets the screen; the main screen cannot be disconnected.
    static void Disconnect(UIScreen* screen);
    // Only the main screen stays, with no notices (tests).
    static void ResetForTests();

    bool IsMain() const { return m_Main; }
    geom::Rect GetBounds() const;
    double GetScale() const;
    double GetNativeScale() const;
    int GetMaximumFramesPerSecond() const;
    geom::EdgeInsets GetSafeAreaInsets() const;
    // Screen modes in pixels: the preferred one and the one in use.
    geom::Size GetPreferredModeSize() const;
    geom::Size GetCurrentModeSize() const { return m_CurrentMode; }
    void SetCurrentModeToPreferred() { m_CurrentMode = GetPreferredModeSize(); }
    int GetOverscanCompensation() const { return m_Overscan; }
    void SetOverscanCompensation(int value) { m_Overscan = value; }
    // The trait collection's force-touch answer (unavailable unless a test says otherwise).
    static int GetForceTouchCapability();
    static void SetForceTouchCapability(int capability);

private:
    UIScreen(bool main, geom::Size pixels, double scale);
    bool m_Main;
    geom::Size m_Pixels;
    double m_Scale;
    geom::Size m_CurrentMode;
    int m_Overscan = 0;
};
