#pragma once
// The main screen as the platform describes it: its bounds in points, its scale factors and
// its highest refresh rate and the insets of its safe area. Headless, it is a 60 Hz screen of
// 1334 x 750 pixels at scale 2 until the program (the windowed mode) or a test sets it up.
namespace Screen
{
struct Bounds
{
    double x = 0, y = 0, width = 0, height = 0;
};
struct Insets
{
    double top = 0, left = 0, bottom = 0, right = 0;
};
Bounds GetMainBounds();
void SetMainBounds(double width, double height);
double GetScale();
double GetNativeScale();
void SetScale(double scale, double nativeScale);
int GetMaximumFramesPerSecond();
void SetMaximumFramesPerSecond(int rate);
Insets GetSafeAreaInsets();
void SetSafeAreaInsets(const Insets& insets);
// Back to the headless screen: 667 x 375 points at scale 2, 60 Hz, no insets (tests).
void ResetForTests();
}
