/*
 * Keeps one set of process-wide values that describe the main screen, which the setters replace
 * and the getters return as copies. gMutex guards the bounds, the insets and both scales, so a
 * reader never sees a half-written rectangle. The refresh rate is a single atomic and needs no
 * lock to be read or set.
 */
#include "apple/Screen.h"

#include <atomic>
#include <mutex>

namespace
{
std::mutex gMutex;
// The headless default: 1334 x 750 pixels at scale 2.
constexpr Screen::Bounds kHeadlessBounds = {0, 0, 667, 375};
// Pixels per point: 667 x 375 points times 2 gives the 1334 x 750 pixels.
constexpr double kHeadlessScale = 2;
Screen::Bounds gBounds = kHeadlessBounds;
Screen::Insets gInsets;
double gScale = kHeadlessScale, gNativeScale = kHeadlessScale;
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
    // Both scales change under one lock, so no getter runs between the two writes.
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
    gBounds = kHeadlessBounds;
    gInsets = Insets();
    gScale = gNativeScale = kHeadlessScale;
    gMaximumRate.store(60);
}

Screen::Insets Screen::GetSafeAreaInsets()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gInsets;
}

void Screen::SetSafeAreaInsets(const Insets& insets)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gInsets = insets;
}
