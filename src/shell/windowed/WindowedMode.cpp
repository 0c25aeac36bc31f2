#include "shell/windowed/WindowedMode.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <memory>

#include "apple/Device.h"
#include "apple/RunLoop.h"
#include "apple/Screen.h"
#include "shell/windowed/WindowedEventTranslator.h"
#include "shell/sensors/SDLGameControllers.h"

namespace
{
// How often the run loop looks for window events (seconds).
constexpr double kPumpInterval = 0.004;

SDL_Window* gWindow = nullptr;
std::unique_ptr<WindowedEventTranslator> gTranslator;

void OnIdleTimerChange(bool enabled)
{
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void Pump()
{
    if (gWindow == nullptr)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        gTranslator->Translate(event);
    if (gWindow != nullptr)
        RunLoop::GetMain().PerformAfterDelay(&Pump, kPumpInterval);
}
} // namespace

bool StartWindowedMode(const char* title)
{
    if (gWindow != nullptr)
        return true;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        std::fprintf(stderr, "windowed mode: %s\n", SDL_GetError());
        return false;
    }
    const Screen::Bounds bounds = Screen::GetMainBounds();
    gWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(bounds.width), int(bounds.height),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (gWindow == nullptr)
    {
        std::fprintf(stderr, "windowed mode: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    gTranslator = std::make_unique<WindowedEventTranslator>();
    int width = 0, height = 0;
    SDL_GetWindowSize(gWindow, &width, &height);
    gTranslator->SetWindowSize(width, height);
    OnIdleTimerChange(Device::IsIdleTimerEnabled());
    Device::SetIdleTimerObserver(&OnIdleTimerChange);
    // Without controller support the window still runs: no controllers are listed.
    StartSDLGameControllers();
    RunLoop::GetMain().PerformAfterDelay(&Pump, 0);
    return true;
}

void StopWindowedMode()
{
    if (gWindow == nullptr)
        return;
    Device::SetIdleTimerObserver(nullptr);
    StopSDLGameControllers();
    SDL_DestroyWindow(gWindow);
    gWindow = nullptr;
    gTranslator.reset();
    SDL_Quit();
}

bool IsWindowedModeRunning()
{
    return gWindow != nullptr;
}
