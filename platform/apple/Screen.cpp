#include "apple/Screen.h"

#include <atomic>
#include <mutex>

namespace
{
std::mutex gMutex;
Screen::Bounds gBounds;
double gScale = 1, gNativeScale = 1;
std::atomic<int> gMaximumRate{60};
} // namespace

Screen::Bounds Screen::GetMainBounds()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gBounds;
}

void Screen::SetMainBounds(double width, double height)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gBounds = Bounds{0, 0, width, height};
}

double Screen::GetScale()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gScale;
}

double Screen::GetNativeScale()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gNativeScale;
}

void Screen::SetScale(double scale, double nativeScale)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gScale = scale;
    gNativeScale = nativeScale;
}

int Screen::GetMaximumFramesPerSecond()
{
    return gMaximumRate.load();
}

void Screen::SetMaximumFramesPerSecond(int rate)
{
    gMaximumRate.store(rate);
}

void Screen::ResetForTests()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gBounds = Bounds();
    gScale = gNativeScale = 1;
    gMaximumRate.store(60);
}
