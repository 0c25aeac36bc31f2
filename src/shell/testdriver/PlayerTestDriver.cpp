#include "shell/testdriver/PlayerTestDriver.h"

#include <algorithm>
#include <mutex>
#include <vector>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "animation/animator/Animator.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "apple/RunLoop.h"
#include "audio/manager/AudioManager.h"
#include "sound/System.h"
#include "core/logging/Log.h"
#include "core/math/Random.h"
#include "core/logging/LogCallbacks.h"
#include "files/preload/PreloadManager.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GLEntryPointsGLES.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "objects/gameobject/GameObject.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageEncoding.h"
#include "graphics/image/ImageReference.h"
#include "player/loop/PlayerLoopSteps.h"
#include "player/platform/TouchInput.h"
#include "player/time/TimeManager.h"
#include "scriptdata/json/JSONWrite.h"
#include "shell/app/TolvaAppController.h"
#include "shell/engine/PlayerEntryPoints.h"
#include "shell/engine/RenderingSurfaceBridge.h"
#include "shell/engine/ShellPlatformServices.h"
#include "shell/testdriver/CaptureWriters.h"
#include "shell/testdriver/FrameTrace.h"
#include "shell/testdriver/InputScriptPlayer.h"
#include "shell/windowed/WindowedMode.h"

namespace
{
// A second of the clock, as a seed the clock could have given.
constexpr uint32_t kFixedRunRandomSeed = 1767225600;
const char* const kTouchPhaseNames[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};

// The errors, assertions, warnings and exceptions reported since the last traced frame, by
// type: the console prints them without saying which they are. Reports may come from any thread.
struct ReportedProblem
{
    const char* type;
    std::string message;
};
std::mutex gProblemsLock;
std::vector<ReportedProblem> gProblems;

void NoteProblem(const LogEntry& entry, LogType type, bool)
{
    const char* name = type == LogType_Error       ? "Error"
                       : type == LogType_Assert    ? "Assert"
                       : type == LogType_Warning   ? "Warning"
                       : type == LogType_Exception ? "Exception"
                                                   : nullptr;
    if (name == nullptr)
        return;
    std::lock_guard<std::mutex> hold(gProblemsLock);
    gProblems.push_back({name, entry.message != nullptr ? entry.message : ""});
}

// Frame field "problems": the reports noted since the last frame, left out when there were none.
void WriteProblems(GameObject*, JSONWrite& out, const char* name)
{
    std::vector<ReportedProblem> reported;
    {
        std::lock_guard<std::mutex> hold(gProblemsLock);
        reported.swap(gProblems);
    }
    if (reported.empty())
        return;
    out.TransferNode(name, 0, [&] {
        out.MakeCurrentArray();
        for (const ReportedProblem& problem : reported)
            out.TransferNode("problem", 0, [&] {
                core::string type(problem.type), message(problem.message.c_str());
                out.Transfer(type, "type");
                out.Transfer(message, "message");
            });
    });
}

// Frame field "touches": the touches scripts read this frame (Input.GetTouch), in order.
void WriteTouches(GameObject*, JSONWrite& out, const char* name)
{
    TouchInput& touches = GetTouchInput();
    out.TransferNode(name, 0, [&] {
        out.MakeCurrentArray();
        Touch touch;
        for (uint32_t i = 0; touches.GetTouch(i, touch); ++i)
        {
            out.TransferNode("touch", 0, [&] {
                int32_t id = int32_t(touch.touchId);
                core::string phase(touch.phase >= 0 && touch.phase <= 4 ? kTouchPhaseNames[touch.phase] : "?");
                out.Transfer(id, "fingerId");
                out.Transfer(phase, "phase");
                out.Transfer(touch.position, "position");
            });
        }
    });
}
// Object field "sprite": the name of the sprite its SpriteRenderer shows ("" for none).
void WriteSprite(GameObject* object, JSONWrite& out, const char* name)
{
    SpriteRenderer* renderer = object != nullptr ? object->QueryComponent<SpriteRenderer>() : nullptr;
    if (renderer == nullptr)
        return;
    Object* sprite = PPtrToObject(renderer->GetSprite());
    core::string text(sprite != nullptr ? sprite->GetName() : "");
    out.Transfer(text, name);
}

// Object field "state": the name hash of its animator's current state in layer 0.
void WriteAnimatorState(GameObject* object, JSONWrite& out, const char* name)
{
    Animator* animator = object != nullptr ? object->QueryComponent<Animator>() : nullptr;
    AnimatorControllerPlayable* playable = animator != nullptr ? animator->GetOwnControllerPlayable() : nullptr;
    AnimatorStateInfo info;
    if (playable == nullptr || !playable->GetStateInfo(0, 0, info))
        return;
    int32_t hash = info.m_Name;
    out.Transfer(hash, name);
}

// The read-back of the back end that presents, asked at each capture: the back end installs
// it only once graphics are up.
bool ReadBackPresentedFrame(CapturedFramePixels& out)
{
    const FrameReadBackFunction readBack = GetFrameReadBack();
    return readBack != nullptr && readBack != &ReadBackPresentedFrame && readBack(out);
}

bool EncodeCapturedFrame(const CapturedFramePixels& pixels, std::vector<uint8_t>& png)
{
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.rgba.size() != size_t(pixels.width) * size_t(pixels.height) * 4)
        return false;
    // Both keep the bottom row first.
    ImageReference image(pixels.width, pixels.height, pixels.width * 4, kTexFormatRGBA32, const_cast<uint8_t*>(pixels.rgba.data()));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!EncodeImageToPNG(image, bytes))
        return false;
    png.assign(bytes.begin(), bytes.end());
    return true;
}

// -clear-color: the back buffer is cleared through the device at the start of each rendered
// frame, under what the cameras draw.
float gClearColor[4] = {0, 0, 0, 1};
void ClearAtFrameStart()
{
    ClearActiveTargetColor(gClearColor);
}
// The active scene's name ("" before the first scene), as the trace writes it.
std::string ActiveSceneName()
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    RuntimeScene* active = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    return active != nullptr ? std::string(active->GetName().c_str()) : std::string();
}
} // namespace

PlayerTestDriver::PlayerTestDriver() = default;

PlayerTestDriver::~PlayerTestDriver()
{
    if (m_WindowFrames != nullptr)
        SetWindowBackBufferHook(nullptr);
    if (m_Frames != nullptr && GetFrameCaptureHook() == m_Frames.get())
        SetFrameCaptureHook(nullptr);
    if (m_ClearsAtFrameStart)
        SetPlayerLoopFrameStartHook(nullptr);
}

bool PlayerTestDriver::Start(const PlayerTestOptions& options, std::string& problem)
{
    // Everything that can refuse the run comes first, so a refused run changes nothing.
    std::unique_ptr<InputScriptPlayer> input;
    if (!options.inputScript.empty())
    {
        InputScript script;
        std::string why;
        if (!LoadInputScript(options.inputScript, script, why))
        {
            problem = "the input script " + options.inputScript + " is refused: " + why;
            return false;
        }
        input = std::make_unique<InputScriptPlayer>(std::move(script));
    }
    std::unique_ptr<FrameTrace> trace;
    if (!options.trace.empty())
    {
        trace = std::make_unique<FrameTrace>();
        std::string why;
        if (!trace->Open(options.trace, why))
        {
            problem = "the trace file " + options.trace + " cannot be written: " + why;
            return false;
        }
        trace->SetObjectNames(options.traceObjects);
        RegisterTraceField("touches", kTraceFrameField, &WriteTouches);
        RegisterTraceField("problems", kTraceFrameField, &WriteProblems);
        RegisterTraceField("sprite", kTraceObjectField, &WriteSprite);
        RegisterTraceField("state", kTraceObjectField, &WriteAnimatorState);
        if (!GetLogCallbacks().IsRegistered(&NoteProblem))
            GetLogCallbacks().Register(&NoteProblem);
    }
    for (const std::string* folder : {&options.captureFrames, &options.captureWindow})
    {
        if (folder->empty())
            continue;
        std::error_code ec;
        std::filesystem::create_directories(*folder, ec);
        if (!std::filesystem::is_directory(*folder, ec))
        {
            problem = "the capture folder " + *folder + " cannot be made: " + (ec ? ec.message() : "not a folder");
            return false;
        }
    }

    m_Input = std::move(input);
    m_Trace = std::move(trace);
    m_FrameTime = options.fixedFrameTime;
    if (m_FrameTime > 0)
    {
        // The player reads this clock from start-up on; the run loop's own clock moves
        // only to the next thing due, so frames follow each other without waiting.
        m_Clock.Set(0);
        SetShellPlatformClock(&m_Clock);
        RunLoop::GetMain().UseVirtualTime(true);
        // Its random numbers too start from one seed, not from the clock's second.
        SetGlobalRandomStartSeed(kFixedRunRandomSeed);
    }
    if (options.hasRandomSeed)
        SetGlobalRandomStartSeed(options.randomSeed);
    if (m_Input != nullptr)
        m_Input->InstallDevices();
    m_CaptureFramesAsked = !options.captureFrames.empty();
    // Pictures are read back through the back end that presents (it installs its read-back
    // when graphics start) and written with the engine's PNG writer.
    if (m_CaptureFramesAsked)
    {
        m_Frames = std::make_unique<FrameCaptureWriter>(options.captureFrames, &ReadBackPresentedFrame, &EncodeCapturedFrame, options.captureFrameList);
        SetFrameCaptureHook(m_Frames.get());
    }
    if (!options.captureWindow.empty())
    {
        // Only a window has a back buffer to read; headless nothing is asked.
        m_WindowFrames = std::make_unique<FrameCaptureWriter>(options.captureWindow, &ReadWindowBackBuffer, &EncodeCapturedFrame, options.captureFrameList);
        SetWindowBackBufferHook(m_WindowFrames.get());
    }
    if (options.hasClearColor)
    {
        for (int32_t i = 0; i < 3; ++i)
            gClearColor[i] = float(options.clearColor[i]) / 255.0f;
        SetPlayerLoopFrameStartHook(&ClearAtFrameStart);
        m_ClearsAtFrameStart = true;
    }
    m_CaptureAudioAsked = !options.captureAudio.empty();
    if (m_CaptureAudioAsked)
    {
        // The sound system writes its mix to the file, mixed in step with the player's clock.
        AudioOutputChoice choice;
        choice.output = sound::kOutputWavWriter;
        choice.wavPath = options.captureAudio.c_str();
        choice.initFlags = sound::kInitMixBlocks;
        choice.mixToPlatformClock = true;
        SetAudioOutputChoice(choice);
    }
    return true;
}

void PlayerTestDriver::DidLoadFirstScene()
{
    if (m_Trace != nullptr)
        for (const std::string& name : m_Trace->FindMissingObjects())
            WarningStringMsg("-trace-objects: no game object is named \"%s\"; it is traced once there is one", name.c_str());
}

void PlayerTestDriver::DidStartEngine()
{
    if (m_CaptureFramesAsked && GetFrameReadBack() == nullptr)
    {
        if (GetFrameCaptureHook() == m_Frames.get())
            SetFrameCaptureHook(nullptr);
        m_Frames.reset();
        // Without a rendering API the device is the null one.
        const bool nullDevice = TolvaSelectedRenderingAPI() == kTolvaRenderingAPINone;
        PrintConsole(nullDevice ? "-capture-frames: the null graphics device presents no pictures; no frame is captured\n"
                                : "-capture-frames: this graphics device cannot read its pictures back as PNG; no frame is captured\n");
    }
    if (m_CaptureAudioAsked && GetFMODSystem() == nullptr)
        PrintConsole("-capture-audio: no audio output plays in this player; no audio is captured\n");
}

void PlayerTestDriver::WillRunFrame(uint64_t frame)
{
    if (m_Frames != nullptr)
        m_Frames->SetFrameNumber(frame);
    if (m_WindowFrames != nullptr)
        m_WindowFrames->SetFrameNumber(frame);
    if (m_Input != nullptr)
        m_Input->ApplyFrame(int32_t(std::min<uint64_t>(frame, INT32_MAX)), ActiveSceneName());
}

void PlayerTestDriver::DidRunFrame(uint64_t frame, uint64_t cpuNanoseconds)
{
    if (m_Trace != nullptr)
    {
        const TimeManager* time = GetTimeManager();
        m_Trace->WriteFrame(frame, time != nullptr ? time->GetCurTime() : 0.0);
    }
    if (m_FrameTime > 0)
    {
        WaitForTheLoadsRead();
        m_CpuTimes.push_back(cpuNanoseconds);
        // Frame n + 1 starts n steps after the first; a product, so no error adds up.
        m_Clock.Set(double(frame) * m_FrameTime);
    }
}

// Frames on the fixed clock follow each other without waiting, far faster than the loading
// thread reads a scene (the first one behind the splash, or one a script asked for): what it
// has to read is waited for after each frame, and each frame integrates all that was read, so
// a load takes the same frames on a busy machine as on an idle one, and two runs integrate it
// on the same frame.
void PlayerTestDriver::WaitForTheLoadsRead()
{
    PreloadManager* preload = GetPreloadManagerPtr();
    if (preload == nullptr || m_LoadsLate)
        return;
    preload->SetWholeIntegrationPerFrame(true);
    if (!preload->WaitUntilPerformed(60.0))
    {
        m_LoadsLate = true;
        PrintConsoleError("-fixed-frame-time: a load was not read in 60 s; the frames go on without waiting for loads\n");
    }
}

void PlayerTestDriver::Finish()
{
    if (m_Trace != nullptr)
    {
        if (!m_Trace->Close())
            PrintConsoleError("-trace: the trace file could not be written completely\n");
        UnregisterTraceField("touches");
        UnregisterTraceField("problems");
        UnregisterTraceField("sprite");
        UnregisterTraceField("state");
        GetLogCallbacks().Unregister(&NoteProblem);
    }
    if (m_Frames != nullptr)
    {
        SetFrameCaptureHook(nullptr);
        const std::string failure = m_Frames->GetFailure();
        if (!failure.empty())
            PrintConsoleError("-capture-frames: %s\n", failure.c_str());
    }
    if (m_WindowFrames != nullptr)
    {
        SetWindowBackBufferHook(nullptr);
        const std::string failure = m_WindowFrames->GetFailure();
        if (!failure.empty())
            PrintConsoleError("-capture-window: %s\n", failure.c_str());
    }
    if (m_Input != nullptr)
        m_Input->RemoveDevices();
    if (m_ClearsAtFrameStart)
    {
        SetPlayerLoopFrameStartHook(nullptr);
        m_ClearsAtFrameStart = false;
    }
}

std::string PlayerTestDriver::GetSummaryAddition() const
{
    if (m_FrameTime <= 0)
        return std::string();
    const FrameCpuSummary summary = SummarizeFrameCpuTimes(m_CpuTimes);
    char text[128];
    std::snprintf(text, sizeof(text), ", CPU per frame: mean %.4f ms, 99th percentile %.4f ms, glReadPixels calls %llu",
                  summary.mean * 1e-6, double(summary.percentile99) * 1e-6,
                  static_cast<unsigned long long>(GetGLReadPixelsCallCount()));
    return text;
}

FrameCpuSummary SummarizeFrameCpuTimes(std::vector<uint64_t> times)
{
    FrameCpuSummary summary;
    if (times.empty())
        return summary;
    double sum = 0;
    for (uint64_t t : times)
        sum += double(t);
    summary.mean = sum / double(times.size());
    // Nearest rank: the smallest time at least 99% of the frames do not exceed.
    const size_t rank = size_t(std::ceil(0.99 * double(times.size())));
    std::nth_element(times.begin(), times.begin() + (rank - 1), times.end());
    summary.percentile99 = times[rank - 1];
    return summary;
}
