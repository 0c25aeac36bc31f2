#pragma once
// What the application controller asks of the engine: the player entry points, the pause
// and focus notices and the settings the frame loop reads. The default forwards to the
// engine's entry points; tests install a recording engine.
#include <cstdint>

class ShellEngine
{
public:
    virtual ~ShellEngine() = default;
    virtual void LaunchInit(const char* bundlePath);
    virtual void GraphicsStartup();
    virtual void StartFirstSceneLoad();
    // UpdateDeviceSensors, then RepaintEntry.
    virtual void RunFrame();
    virtual void RunDeferredShellNotices();
    virtual void Shutdown();
    virtual bool IsShutDown();
    virtual bool IsPaused();
    virtual void Pause(bool pause);
    virtual void WillPause();
    virtual void WillResume();
    virtual void NotifyFocus(bool focused);
    virtual void NotifyLowMemory();
    virtual int32_t GetRenderingAPIs(int32_t capacity, int32_t* apis);
    // "iosAppInBackgroundBehavior"; the engine's target frame rate (30 when below 1);
    // processors.
    virtual int32_t BackgroundBehavior();
    virtual int32_t TargetFrameRate();
    virtual int32_t ProcessorCount();
    // A full-screen movie is current, and its resume.
    virtual bool IsFullScreenMovieActive();
    virtual void TryResumeFullScreenMovie();
};

ShellEngine& GetShellEngine();
// Null restores the engine's entry points.
void SetShellEngine(ShellEngine* engine);
