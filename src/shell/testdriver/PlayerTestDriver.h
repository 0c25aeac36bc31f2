#pragma once
// The player's options for test runs put to work: the virtual clock (-fixed-frame-time), the
// random numbers' start seed (-random-seed), the input script (-input-script), the per-frame
// trace (-trace, -trace-objects), the frame and audio captures (-capture-frames,
// -capture-audio) and a back buffer cleared to a known colour at the start of each frame,
// under what the cameras draw (-clear-color).
// None of it is present in an ordinary run.
//
// The program calls Start before the application starts, then the four steps from its
// application controller. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/platform/PlatformClock.h"
#include "shell/app/PlayerOptions.h"

class FrameTrace;
class InputScriptPlayer;
class FrameCaptureWriter;

class PlayerTestDriver
{
public:
    PlayerTestDriver();
    ~PlayerTestDriver();
    PlayerTestDriver(const PlayerTestDriver&) = delete;
    PlayerTestDriver& operator=(const PlayerTestDriver&) = delete;

    // Reads the input script and creates the trace file, then installs the clock, the
    // script's devices and the capture hooks. False with the start-up line when the run
    // must not start.
    bool Start(const PlayerTestOptions& options, std::string& problem);
    // The engine is up: captures that cannot happen say so once.
    void DidStartEngine();
    // The first scene is in (or failed): traced names without an object are warned about.
    void DidLoadFirstScene();
    void WillRunFrame(uint64_t frame);
    // The frame's main-thread time in nanoseconds.
    void DidRunFrame(uint64_t frame, uint64_t cpuNanoseconds);
    // Closes the trace and writes the captured audio.
    void Finish();

    bool IsClockFixed() const { return m_FrameTime > 0; }
    // ", CPU per frame: mean 0.1204 ms, 99th percentile 0.3105 ms, glReadPixels calls 0" with a
    // fixed clock, else "" (the calls: every picture read back from GL since start-up).
    std::string GetSummaryAddition() const;

private:
    void WaitForTheLoadsRead();

    double m_FrameTime = 0;
    // A load outlasted the wait: the frames no longer wait for loads.
    bool m_LoadsLate = false;
    ManualPlatformClock m_Clock;
    std::unique_ptr<InputScriptPlayer> m_Input;
    std::unique_ptr<FrameTrace> m_Trace;
    std::unique_ptr<FrameCaptureWriter> m_Frames;
    std::unique_ptr<FrameCaptureWriter> m_WindowFrames;
    bool m_CaptureFramesAsked = false;
    bool m_CaptureAudioAsked = false;
    bool m_ClearsAtFrameStart = false;
    std::vector<uint64_t> m_CpuTimes;
};

// A frame time's mean and 99th percentile (nearest rank) in nanoseconds; zeros for none.
struct FrameCpuSummary
{
    double mean = 0;
    uint64_t percentile99 = 0;
};
FrameCpuSummary SummarizeFrameCpuTimes(std::vector<uint64_t> times);
