#pragma once
// The immediate-mode GUI module: the module interface through which the script component and
// the serializer reach the GUI, and the module's life. Its start makes the eight GUI states,
// the event dispatcher and the module object, registers the module and fills the player
// loop's two GUI slots (the queued events once a frame, the repaint of each display while it
// renders); its clean-up undoes all of it.
#include <cstdint>

#include "objects/modules/ModuleInterfaces.h"

class GUIEventDispatcher;
struct ModuleCallbacks;

class IMGUIModule : public IIMGUI
{
public:
    // The display mask of a script class: GUITargetAttribute's value for its OnGUI, 1 when
    // there is none.
    int32_t GetScriptGUIValue(const void* scriptClass) override;
    void AddGUIBehaviour(IntrusiveListNode<Behaviour>& node, int32_t guiValue) override;
    // The arguments are a GUIBehaviourCall; the state record is the behaviour's ControlIDList.
    bool RunBehaviourGUI(void* guiArguments, void*& guiState, const void* method, int32_t instanceID) override;
    void ReleaseGUIState(void* guiState) override;
    // The managed GUI module's GUIStyle class, through the script calls.
    void* GetGUIStyleClass() override;
};

void CreateIMGUIModule();
void CleanupIMGUIModule();
// Adds the module's callbacks (nothing, start, clean-up) to the module callback record.
void RegisterIMGUIModule(ModuleCallbacks& callbacks);
IMGUIModule* GetIMGUIModule();
// Null outside the module's life.
GUIEventDispatcher* GetGUIEventDispatcher();

// The player loop's two GUI steps.
void SendQueuedGUIEventsStep();
// The repaint of the display the screen manager is rendering.
void RepaintCurrentDisplayStep();
