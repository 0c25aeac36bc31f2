/*
 * Starts and stops the GUI module and runs one behaviour's GUI call for one event. The start makes
 * the states, the dispatcher and the module object, and fills the loop slots once those exist; the
 * clean-up empties the slots before it frees anything. Both loop steps go through the dispatcher,
 * while RunBehaviourGUI works on the state of the display named in its arguments. Two scripting
 * callbacks switch a flag in the shared state, and RunBehaviourGUI turns calls away while it is
 * set.
 */
#include "imgui/dispatch/IMGUIModule.h"

#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "files/modules/ModuleCallbacks.h"
#include "imgui/dispatch/GUIEventDispatcher.h"
#include "imgui/dispatch/GUIScriptCalls.h"
#include "imgui/state/GUIState.h"
#include "imgui/style/GUIStyleFonts.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/platform/ScreenManager.h"

namespace
{
IMGUIModule* gModule = nullptr;
GUIEventDispatcher* gDispatcher = nullptr;

// The loop's row that dispatches the queued GUI events.
constexpr int kPlayerLoopSlotSendQueuedGUIEvents = 55;

void SetSteps(PlayerLoopStep queued, PlayerLoopStep repaint)
{
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    slots.steps[kPlayerLoopSlotSendQueuedGUIEvents] = queued;
    slots.steps[kPlayerLoopSlotGUIRepaint] = repaint;
}

void Nothing() {}

// OnGUI is managed code: from the moment the managed classes and methods start to go away
// until managed code is usable again, no behaviour's GUI may be called.
void SuspendOnGUI() { GetGUISharedState().onGUISuspended = true; }
void ResumeOnGUI() { GetGUISharedState().onGUISuspended = false; }
} // namespace

int32_t IMGUIModule::GetScriptGUIValue(const void* scriptClass)
{
    // A null class and an answer of -1 both give mask 1; other values pass through, so 6 stays 6.
    if (scriptClass == nullptr)
        return 1;
    const int32_t mask = GetGUIScriptCalls().GetGUITargetAttrValue(scriptClass);
    return mask == -1 ? 1 : mask;
}

void IMGUIModule::AddGUIBehaviour(IntrusiveListNode<Behaviour>& node, int32_t)
{
    // The mask stays with the behaviour, which answers it through the script calls.
    if (gDispatcher != nullptr)
        gDispatcher->AddBehaviour(node);
}

bool IMGUIModule::RunBehaviourGUI(void* guiArguments, void*& guiState, const void* method, int32_t instanceID)
{
    if (guiArguments == nullptr || GetGUISharedState().onGUISuspended)
        return false;
    // A copy, so BeginGUI and EndGUI get the same useGUILayout whatever the script does to the
    // caller's arguments.
    const GUIBehaviourCall call = *static_cast<const GUIBehaviourCall*>(guiArguments);
    GUIState* state = GetGUIState(call.displayIndex);
    if (state == nullptr)
        return false;
    // The first call makes the list and hands it back through the reference. Passing the same list
    // in again is what lets control IDs survive from pass to pass.
    if (guiState == nullptr)
        guiState = NewControlIDList();
    ControlIDList& list = *static_cast<ControlIDList*>(guiState);

    GUIScriptCalls& calls = GetGUIScriptCalls();
    // Three layers open here: clip, native state, managed GUI. The normal path closes them in
    // reverse order, with EndGUI, EndOnGUI and GUIClipEndTopLevel.
    GUIClipBeginTopLevel(state->clipState, *state->currentEvent);
    BeginOnGUI(*state, list);
    calls.BeginGUI(call.skinMode, instanceID, call.useGUILayout);
    // The call may destroy the behaviour and with it the list: nothing below touches the list.
    if (void* exception = calls.InvokeOnGUI(instanceID, method))
    {
        const bool handled = calls.EndGUIFromException(exception);
        // The script may have stopped with clips of its own still open, so the clip state is
        // cleared instead of closed by the matching end call. EndOnGUI must still run to bring
        // guiDepth back down.
        GUIClipClear(state->clipState);
        EndOnGUI(*state);
        // An unhandled exception is logged and the event reported unused, even if the script had
        // used it. A handled one falls through to the normal answer.
        if (!handled)
        {
            calls.LogException(exception, instanceID);
            return false;
        }
    }
    else
    {
        calls.EndGUI(call.useGUILayout);
        EndOnGUI(*state);
        GUIClipEndTopLevel(state->clipState, *state->currentEvent);
    }
    return state->currentEvent->type == kEventUsed;
}

void* IMGUIModule::GetGUIStyleClass() { return GetGUIScriptCalls().GetGUIStyleClass(); }

void IMGUIModule::ReleaseGUIState(void* guiState)
{
    ControlIDList* list = static_cast<ControlIDList*>(guiState);
    // A list still current in a GUI call belongs to the behaviour destroyed from inside it.
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        if (GUIState* state = GetGUIState(display); state != nullptr && state->currentIDList == list)
            state->currentIDList = nullptr;
    // Freed after the loop, so no state is left pointing at the list.
    DeleteControlIDList(list);
}

void CreateIMGUIModule()
{
    if (gModule != nullptr)
        return;
    CreateGUIStates();
    gDispatcher = TOLVA_NEW(GUIEventDispatcher, kMemManager)();
    gModule = TOLVA_NEW(IMGUIModule, kMemManager)();
    SetIIMGUI(gModule);
    SetSteps(&SendQueuedGUIEventsStep, &RepaintCurrentDisplayStep);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.scriptingDomainUnloading.Register(&SuspendOnGUI);
    callbacks.scriptingManagersInitialized.Register(&ResumeOnGUI);
}

void CleanupIMGUIModule()
{
    if (gModule == nullptr)
        return;
    SetSteps(nullptr, nullptr);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Unregistered before the states go: a later callback would make a new shared state through
    // GetGUISharedState.
    callbacks.scriptingDomainUnloading.Unregister(&SuspendOnGUI);
    callbacks.scriptingManagersInitialized.Unregister(&ResumeOnGUI);
    DestroyGUIStates();
    TOLVA_DELETE(gDispatcher, kMemManager);
    SetIIMGUI(nullptr);
    TOLVA_DELETE(gModule, kMemManager);
    ResetGUIStyleFonts();
}

void RegisterIMGUIModule(ModuleCallbacks& callbacks)
{
    RegisterModuleCallbacks(callbacks, &Nothing, &CreateIMGUIModule, &CleanupIMGUIModule);
}

IMGUIModule* GetIMGUIModule() { return gModule; }
GUIEventDispatcher* GetGUIEventDispatcher() { return gDispatcher; }

void SendQueuedGUIEventsStep()
{
    if (gDispatcher != nullptr)
        gDispatcher->SendQueuedEvents();
}

void RepaintCurrentDisplayStep()
{
    if (gDispatcher != nullptr)
        gDispatcher->RepaintDisplay(GetScreenManager().GetCurrentDisplay());
}
