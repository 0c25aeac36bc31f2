#pragma once
// The immediate-mode GUI's calls into managed code: the managed GUI module's entry points
// through its class table, and the script components that have OnGUI. Installed with the
// scripting services.
#include "imgui/dispatch/GUIScriptCalls.h"

class ScriptingGUICalls : public GUIScriptCalls
{
public:
    void MakeMasterEventCurrent(int32_t displayIndex) override;
    void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout) override;
    void EndGUI(int32_t useGUILayout) override;
    bool EndGUIFromException(void* exception) override;
    void TakeCapture() override;
    void RemoveCapture() override;
    int32_t GetGUITargetAttrValue(const void* scriptClass) override;
    void SetMouseMoved() override;
    void* GetGUIStyleClass() override;
    void* CallWindowDelegate(MonoObject* function, int32_t id, int32_t ownerInstanceID, MonoObject* skin, int32_t forceRect,
                             float width, float height, MonoObject* style) override;
    void* InvokeOnGUI(int32_t instanceID, const void* method) override;
    void LogException(void* exception, int32_t instanceID) override;
    bool CallBehaviourGUI(Behaviour& behaviour, const GUIBehaviourCall& call) override;
    bool UsesGUILayout(const Behaviour& behaviour) override;
    int32_t GetDisplayMask(const Behaviour& behaviour) override;
    ControlIDList* GetControlIDList(Behaviour& behaviour) override;
};

void InstallScriptingGUICalls();
void RemoveScriptingGUICalls();
