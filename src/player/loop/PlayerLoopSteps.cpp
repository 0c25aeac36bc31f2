/*
 * Supplies the functions that the player loop calls for time, input, script updates, rendering and
 * present, and stores them in their slots through one table. Most steps look up their manager when
 * called and do nothing if it is absent. Three flags carry state between steps and into the next
 * frame: two decide when a drawn frame is presented, one decides whether input is reset. The "Row"
 * numbers in the comments are one-based positions in the loop's call order, not slot numbers:
 * RenderStep is row 96 but sits in slot 94.
 */
#include "player/loop/PlayerLoopSteps.h"

#include "core/config/CommandLine.h"
#include "core/jobs/BackgroundWorker.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/preload/PreloadManager.h"
#include "objects/backref/NativeSendMessageQueue.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/managers/GameManager.h"
#include "player/endofframe/EndOfFrameCallbacks.h"
#include "player/input/GUIEventManager.h"
#include "player/input/InputManager.h"
#include "player/loop/PlayerLoop.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/platform/PlayerShell.h"
#include "player/platform/ScreenManager.h"
#include "player/services/BuildSettingsQueries.h"
#include "player/services/PlayerGfxDevice.h"
#include "player/services/PlayerManagedCalls.h"
#include "player/services/RenderBufferServices.h"
#include "player/services/RenderManagerServices.h"
#include "player/services/ShaderServices.h"
#include "player/services/TextureServices.h"
#include "player/time/TimeManager.h"

namespace
{
// Set at the end of RenderStep, cleared by PresentFrame and by a screen change. BeginFrameStep
// reads it to find a frame still owed to the screen.
bool gPresentPending = true;
// Makes the next PresentStep present even if the device is not ready; that step then clears it.
bool gPresentRequested = true;
// Written after the fixed steps and compared by InputResetStep near the end of the same frame.
bool gInputResetLatch = false;
PlayerLoopFrameStartHook gFrameStartHook = nullptr;

// Render buffers unused for longer than this many frames are released each frame.
constexpr int32_t kRenderBufferUnusedFrames = 15;

bool IsScriptingLoaded() { return IsGameManagerLoaded(kScriptManagerIndex); }

void RunDelayedCalls(int32_t modeMask)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(modeMask);
}

bool DeviceStateIsValid() { return GetPlayerGfxDevice().IsValidState(); }

// Frame present (from the present step, and from the begin-frame step for a frame that was
// drawn but never presented).
void PresentFrame()
{
    GetPlayerGfxDevice().PresentFrame(-1);
    // Cleared here so that the begin-frame step does not present the same frame again.
    gPresentPending = false;
}

// Row 1.
void TimeUpdateStep()
{
    GetRenderManagerServices().ResortCamerasIfNeeded();
    // The time manager advances before the shader parameters are written, so the shaders get this
    // frame's time and not the last one's.
    if (TimeManager* time = GetTimeManager())
        time->Update();
    // The shaders' time vectors follow the frame's time even in frames (or draws) no camera
    // renders; a camera writes them again with its own time.
    GetShaderServices().SetBuiltinTimeShaderParams(-1.0f);
}

// Row 2.
void AsyncUploadStep()
{
    RenderBufferServices& quality = GetRenderBufferServices();
    GetPlayerGfxDevice().ProcessAsyncUploads(quality.GetAsyncUploadTimeSlice(), quality.GetAsyncUploadBufferSize());
}

// Fills slots 8, 15 and 38, which then count as set although nothing happens in them.
void NoOpStep() {}

// Row 12.
void BackgroundCallbacksStep()
{
    if (BackgroundWorker* worker = GetBackgroundWorker())
        worker->RunMainThreadCallbacks();
}

// Row 13.
void MouseInsideStep()
{
    if (IsBatchMode())
        return;
    if (InputManager* input = GetInputManager())
        GetScreenManager().UpdatePointerInsideWindow(input->GetMousePosition());
}

// Row 16: a drawn frame that a device which cannot present now still owes is presented.
void BeginFrameStep()
{
    if (IsBatchMode())
        return;
    // The case arises when PresentStep found the device not ready and no request standing:
    // RenderStep had set the flag, nothing cleared it, and the frame is presented here at the
    // start of the next one.
    if (!GetPlayerGfxDevice().IsReadyToRender() && gPresentPending)
        PresentFrame();
}

// Row 17.
void FrameStatsStep()
{
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    // Counterpart of EndFrameStatsStep, which resets at the end of the frame when the device is
    // ready. As long as readiness does not change in between, the statistics are reset once per
    // frame.
    if (!device.IsReadyToRender())
        device.ResetFrameStats();
}

// Row 20.
void PreloadStep()
{
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloadingPerFrame();
}

// Row 21.
void RendererSceneBeginStep()
{
    if (IsPlayerLoopRenderingFrame())
        GetRenderManagerServices().BeginRendererSceneFrame();
}

// Row 22.
void RenderBufferCollectStep()
{
    GetRenderBufferServices().GarbageCollectRenderBuffers(kRenderBufferUnusedFrames);
    // Sub-slot 127 is not in the loop's own lists, so it runs only through this call.
    CallPlayerLoopSlot(kPlayerLoopSlotDeleteUnusedTextMeshes);
}

// Row 25.
void InputUpdateStep()
{
    if (!IsPlayerLoopWorldRunning())
        return;
    if (InputManager* input = GetInputManager())
        input->Update();
}

// Rows 29, 49, 62, 77 and 98 run delayed calls with their masks.
void StartupFrameCallsStep() { RunDelayedCalls(kRunStartupFrame); }

void FixedDelayedCallsStep()
{
    // Runs once per fixed step, so several times or not at all in a frame, and is gated on the
    // running world, unlike the startup and dynamic passes.
    if (IsPlayerLoopWorldRunning())
        RunDelayedCalls(kRunFixedFrameRate);
}

// Registered in two slots, 63 and 81, so dynamic calls run twice a frame: once after the
// behaviours' update and once after their late update.
void DynamicDelayedCallsStep() { RunDelayedCalls(kRunDynamicFrameRate); }

// Row 31.
void PlatformNotificationsStep() { GetPlayerShell().UpdatePlatformNotifications(); }

// Row 42.
void FixedUpdateStep()
{
    if (IsPlayerLoopWorldRunning() && AreBehaviourManagersCreated())
        GetFixedBehaviourManager().Update();
}

// Row 50.
void SynchronizationContextStep()
{
    if (IsScriptingLoaded())
        GetPlayerManagedCalls().ExecuteSynchronizationContextTasks();
}

// Row 54: the reset request as it stands after the fixed steps.
void LatchInputResetStep()
{
    const InputManager* input = GetInputManager();
    // Slot 54 comes after the last fixed step. A request already standing here sets the latch and
    // so keeps InputResetStep from acting in this frame. With no input manager the latch is false.
    gInputResetLatch = input != nullptr && input->GetResetRequest();
}

// Row 57.
void MouseEventsStep()
{
    if (IsPlayerLoopWorldRunning() && GetBuildSettingsQueries().UsesOnMouseEvents() && IsScriptingLoaded())
        GetPlayerManagedCalls().DoSendMouseEvents(1);
}

// Row 61.
void UpdateStep()
{
    // Tests only that the managers exist, not that the world runs, in contrast to FixedUpdateStep.
    if (AreBehaviourManagersCreated())
        GetBehaviourManager().Update();
}

// Rows 69 and 70.
void NetworkManagerStep()
{
    if (!IsPlayerLoopWorldRunning())
        return;
    if (GameManager* network = GetGameManagerByIndex(kNetworkManagerIndex))
        network->NetworkUpdate();
}

void MasterServerStep()
{
    if (!IsPlayerLoopWorldRunning())
        return;
    if (GameManager* masterServer = GetGameManagerByIndex(kMasterServerInterfaceIndex))
        masterServer->NetworkUpdate();
}

// Row 74.
void LateUpdateStep()
{
    if (AreBehaviourManagersCreated())
        GetLateBehaviourManager().Update();
}

// Row 75.
void BeforeRenderStep()
{
    // The order is sub-slots 122, 126, 124 and finally 125, so the managed before-render callback
    // sees the results of the three native steps.
    RunPreRenderStepCallbacks();
    CallPlayerLoopSlot(kPlayerLoopSlotBeforeRenderC);
    CallPlayerLoopSlot(kPlayerLoopSlotInvokeOnBeforeRender);
}

// Sub-slot 125.
void InvokeOnBeforeRenderStep()
{
    if (IsScriptingLoaded())
        GetPlayerManagedCalls().InvokeOnBeforeRender();
}

// Row 80.
void UpdateCanvasesStep()
{
    CallPlayerLoopSlot(kPlayerLoopSlotUpdateCanvasesScreenSpace);
    CallPlayerLoopSlot(kPlayerLoopSlotUpdateCanvasBatches);
}

// Row 84.
void ProceduralMaterialsStep() { GetTextureServices().UpdateProceduralMaterials(); }

// Row 85.
void EveryFrameRenderTexturesStep()
{
    if (IsPlayerLoopRenderingFrame() && DeviceStateIsValid())
        GetTextureServices().UpdateEveryFrameRenderTextures();
}

// Row 86.
void ClearRenderNodeQueuesStep() { GetRenderManagerServices().ClearRenderNodeQueues(); }

// Row 89.
void NativeSendMessageStep() { GetNativeSendMessageQueue().DeliverQueued(); }

// Row 94.
void PrepareCanvasRenderingStep()
{
    // The overlay sub-slot 119 runs ahead of 118, the reverse of their numbers.
    CallPlayerLoopSlot(kPlayerLoopSlotPrepareCanvasRenderingOverlay);
    CallPlayerLoopSlot(kPlayerLoopSlotPrepareCanvasRendering);
}

// One GUI pass over a display: the device value the GUI must not see is 0 meanwhile.
void DisplayGUIPass(int32_t display)
{
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    // Saved and put back around the pass, so the zero does not reach later drawing. The splash
    // screen follows the GUI repaint and is therefore drawn on top of it.
    const int32_t saved = device.GetDeviceValue();
    device.SetDeviceValue(0);
    CallPlayerLoopSlot(kPlayerLoopSlotGUIRepaint);
    GetTextureServices().DrawSplashScreen(display);
    device.SetDeviceValue(saved);
}

// Row 96: one frame of rendering.
void RenderStep()
{
    // Leaving here or at the lost-device return leaves gPresentPending as it was, because no new
    // frame was drawn.
    if (!IsPlayerLoopRenderingFrame() || IsBatchMode())
        return;
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    // A lost device gets one chance to come back; a device that claims to have handled the
    // loss yet stays invalid would otherwise hold the frame here for ever.
    if (!device.IsValidState() && (!device.HandleInvalidState() || !device.IsValidState()))
    {
        LogMessage(kSkippedRenderingMessage, 0, "", __LINE__, kLogMessage);
        return;
    }
    RenderManagerServices& render = GetRenderManagerServices();
    TextureServices& textures = GetTextureServices();
    if (gFrameStartHook != nullptr)
    {
        // What the hook leaves in the back buffer is under everything the cameras draw.
        textures.SetBackBufferActive();
        if (!device.IsInsideFrame())
            device.BeginFrame();
        gFrameStartHook();
    }
    render.RenderCameras();
    textures.SetBackBufferActive();
    // Tested again because without a hook nothing in this step has opened the device's frame yet,
    // while with one it is normally open already.
    if (!device.IsInsideFrame())
        device.BeginFrame();

    PlayerShell& shell = GetPlayerShell();
    ScreenManager& screen = GetScreenManager();
    const int32_t displays = shell.GetDisplayCount();
    for (int32_t display = 0; display < displays; ++display)
    {
        if (!shell.IsDisplayRendered(display))
            continue;
        // Set on both the screen manager and the device before any drawing: the sub-slot functions
        // take no argument and find their display through the screen manager.
        screen.SetCurrentDisplay(display);
        device.SetCurrentDisplay(display);
        // Order is layering: cameras first, then overlay canvases, then the GUI, each drawn over
        // the one before.
        render.RenderDisplayCameras(display);
        CallPlayerLoopSlot(kPlayerLoopSlotDrawOverlayCanvases);
        DisplayGUIPass(display);
        // Stereo repeats only the GUI pass for target 1; cameras and canvases are not drawn again.
        // The target returns to 0 before the next display.
        if (screen.IsStereoscopic())
        {
            device.SetStereoTarget(1);
            DisplayGUIPass(display);
            device.SetStereoTarget(0);
        }
    }

    device.FinishPendingFrameWork();
    // The dynamic vertex buffers and the transient texture pool move on only when the device
    // closes its GPU frame here, after all displays have been drawn.
    if (device.ClosesGPUFrame())
    {
        device.DynamicVBOFrameAdvance(GetRenderBufferServices().AdvanceDynamicVBOFrame());
        textures.AdvanceTransientRenderTexturePool();
    }
    textures.SetBackBufferActive();
    gPresentPending = true;
    // Later steps that ask the screen manager get the main display again, not the last one drawn.
    screen.SetCurrentDisplay(0);
}

// Row 97.
void BatchModeRendererSceneEndStep()
{
    if (IsBatchMode() && IsPlayerLoopRenderingFrame())
        GetRenderManagerServices().EndRendererSceneFrame();
}

// Row 98.
void EndOfFrameStep()
{
    if (!IsPlayerLoopRenderingFrame())
        return;
    // Slot 96 lies between RenderStep and PresentStep, so these calls run when the image is
    // complete but not yet presented. They also run in batch mode.
    RunDelayedCalls(kEndOfFrame);
    CallPlayerLoopSlot(kPlayerLoopSlotEndOfFrameHook);
}

// Row 100.
void PresentStep()
{
    if (!IsPlayerLoopRenderingFrame() || IsBatchMode())
        return;
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    // Read before EndFrame, so that closing the frame cannot influence the decision to present.
    const bool ready = device.IsReadyToRender();
    if (device.IsInsideFrame())
        device.EndFrame();
    if (ready || gPresentRequested)
        PresentFrame();
    // One request covers one present. A frame that returned early above keeps the request for the
    // next frame that gets here.
    gPresentRequested = false;
}

// Row 101: the renderer scene's end of frame; the scene-wide intermediate renderers of the
// frame go.
void RendererSceneEndStep()
{
    RenderManagerServices& services = GetRenderManagerServices();
    services.EndRendererSceneFrame();
    services.ClearSceneIntermediateRenderers();
}

// Row 102.
void AfterRenderStep()
{
    if (IsPlayerLoopRenderingFrame())
        CallPlayerLoopSlot(kPlayerLoopSlotAfterRender);
}

// Row 103: a change of resolution or orientation presents in the next frame.
void ScreenChangeStep()
{
    // Runs after PresentStep. The frame drawn before the change is dropped by clearing the pending
    // flag, and the request takes effect in the following frame's PresentStep.
    if (GetScreenManager().ApplyPendingScreenChange())
    {
        gPresentPending = false;
        gPresentRequested = true;
    }
}

// Row 104.
void InputNewFrameStep()
{
    // Comes after the updates and end-of-frame calls, so they still read this frame's input before
    // it is rolled over.
    if (InputManager* input = GetInputManager())
        input->NewFrame();
}

// Row 105.
void EndOfFrameCallbacksStep()
{
    if (EndOfFrameCallbacks* callbacks = GetEndOfFrameCallbacks())
        callbacks->Execute();
}

// Row 107.
void ShaderReloadStep() { GetShaderServices().ProcessQueuedShaderReloads(); }

// Row 108: a reset request that rose during the frame clears all input.
void InputResetStep()
{
    InputManager* input = GetInputManager();
    // Needs a request now and none at the latch: false at slot 54, raised in a script update, then
    // true here resets the axes.
    if (input != nullptr && input->GetResetRequest() && !gInputResetLatch)
        input->ResetInputAxes();
}

// Row 111.
void AllocatorMaintenanceStep() { GetMemoryManager().FrameMaintenance(false); }

// Row 113.
void EndFrameStatsStep()
{
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    if (device.IsReadyToRender())
        device.ResetFrameStats();
}

struct SlotFiller
{
    int slot;
    PlayerLoopStep step;
};
// Binds each step to its slot; the loop's order lists, not the order of these rows, decide when it
// runs. A slot listed twice would keep the later row.
const SlotFiller kSubsystemSlots[] = {
    {0, &TimeUpdateStep},
    {1, &AsyncUploadStep},
    {8, &NoOpStep},
    {12, &BackgroundCallbacksStep},
    {13, &MouseInsideStep},
    {15, &NoOpStep},
    {16, &BeginFrameStep},
    {17, &FrameStatsStep},
    {20, &PreloadStep},
    {21, &RendererSceneBeginStep},
    {22, &RenderBufferCollectStep},
    {25, &InputUpdateStep},
    {28, &StartupFrameCallsStep},
    {30, &PlatformNotificationsStep},
    {38, &NoOpStep},
    {41, &FixedUpdateStep},
    {48, &FixedDelayedCallsStep},
    {49, &SynchronizationContextStep},
    {54, &LatchInputResetStep},
    {56, &MouseEventsStep},
    {61, &UpdateStep},
    {63, &DynamicDelayedCallsStep},
    {69, &NetworkManagerStep},
    {70, &MasterServerStep},
    {74, &LateUpdateStep},
    {75, &BeforeRenderStep},
    {77, &UpdateCanvasesStep},
    {81, &DynamicDelayedCallsStep},
    {84, &ProceduralMaterialsStep},
    {85, &EveryFrameRenderTexturesStep},
    {86, &ClearRenderNodeQueuesStep},
    {89, &NativeSendMessageStep},
    {93, &PrepareCanvasRenderingStep},
    {94, &RenderStep},
    {95, &BatchModeRendererSceneEndStep},
    {96, &EndOfFrameStep},
    {98, &PresentStep},
    {99, &RendererSceneEndStep},
    {101, &ScreenChangeStep},
    {102, &InputNewFrameStep},
    {103, &ClearGUIEvents},
    {104, &ShaderReloadStep},
    {105, &InputResetStep},
    {108, &AllocatorMaintenanceStep},
    {110, &EndFrameStatsStep},
    {111, &AfterRenderStep},
    {114, &EndOfFrameCallbacksStep},
    {kPlayerLoopSlotInvokeOnBeforeRender, &InvokeOnBeforeRenderStep},
};
} // namespace

void RegisterPlayerLoopSubsystemSlots()
{
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    // Overwrites only the listed slots and leaves those of other modules alone; repeating the call
    // stores the same pointers.
    for (const SlotFiller& filler : kSubsystemSlots)
        slots.steps[filler.slot] = filler.step;
}

// Null switches the hook off; ResetPlayerLoopFrameState does not touch it.
void SetPlayerLoopFrameStartHook(PlayerLoopFrameStartHook hook) { gFrameStartHook = hook; }

bool IsPresentPending() { return gPresentPending; }
bool IsPresentRequested() { return gPresentRequested; }

void ResetPlayerLoopFrameState()
{
    gPresentPending = true;
    gPresentRequested = true;
    gInputResetLatch = false;
}
