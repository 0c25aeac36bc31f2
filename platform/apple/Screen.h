#pragma once
// The main screen as the platform describes it: its bounds in points, its scale factors and
// its highest refresh rate. Headless, it is a 60 Hz screen the program or a test sets up.
namespace Screen
{
struct Bounds
{
    double x = 0, y = 0, width = 0, height = 0;
};
Bounds GetMainBounds();
void SetMainBounds(double width, double height);
double GetScale();
double GetNativeScale();
void SetScale(double scale, double nativeScale);
int GetMaximumFramesPerSecond();
void SetMaximumFramesPerSecond(int rate);
// Back to a 60 Hz screen of scale 1 without bounds (tests).
void ResetForTests();
}
