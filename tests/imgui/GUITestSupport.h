#pragma once
// The GUI tests' world: a behaviour class whose OnGUI is a test function, script calls that
// run it the way the script component does (through the module's RunBehaviourGUI) and record
// every call into the managed GUI module, and a window service that records its turns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imgui/dispatch/GUIScriptCalls.h"
#include "imgui/dispatch/GUIWindowService.h"
#include "imgui/state/GUIState.h"
#include "objects/application/ApplicationStartup.h"
#include "objects/behaviour/Behaviour.h"

class GUITestBehaviour : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(GUITestBehaviour, Behaviour)
public:
    GUITestBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~GUITestBehaviour() override;
    void AddToManager() override {}
    void RemoveFromManager() override {}

    std::string tag;
    bool useGUILayout = false;
    int32_t displayMask = 1;
    // Raised by OnGUI after onGUI ran.
    bool raise = false;
    std::function<void(GUITestBehaviour&)> onGUI;
    BehaviourListNode guiNode;
    void* guiState = nullptr;
};

void RegisterGUITestClasses();
GUITestBehaviour* MakeGUIBehaviour(const std::string& tag, bool useGUILayout);

// Everything the GUI asked of managed code, in order ("begin 0 <id> 1", "end 1", "take", ...)
// and every OnGUI run ("A:<event type>").
std::vector<std::string>& GUILog();

class RecordingGUIScriptCalls : public GUIScriptCalls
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
    void* GetGUIStyleClass() override { return nullptr; }
    void* CallWindowDelegate(MonoObject* function, int32_t id, int32_t ownerInstanceID, MonoObject* skin, int32_t forceRect,
                             float width, float height, MonoObject* style) override;
    void* InvokeOnGUI(int32_t instanceID, const void* method) override;
    void LogException(void* exception, int32_t instanceID) override;
    bool CallBehaviourGUI(Behaviour& behaviour, const GUIBehaviourCall& call) override;
    bool UsesGUILayout(const Behaviour& behaviour) override;
    int32_t GetDisplayMask(const Behaviour& behaviour) override;
    ControlIDList* GetControlIDList(Behaviour& behaviour) override;

    // What EndGUIFromException answers, and what the attribute answers for any class.
    bool handleExceptions = false;
    int32_t targetAttrValue = -1;
    std::vector<int32_t> loggedExceptionIDs;
    // Run for every window function call ("window <id>" is logged first); raise makes the call
    // report an exception.
    std::function<void(int32_t id)> onWindow;
    bool raiseInWindow = false;
};

class RecordingGUIWindowService : public NullGUIWindowService
{
public:
    void BeginWindows(GUIState& state, bool clipBracket) override;
    void EndWindows(GUIState& state) override;
};

// The module started with the recording calls (and windows) installed, for one test.
class GUIModuleFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    GUIState& State(int32_t display = 0) { return *GetGUIState(display); }
    // Dispatches an event of the type on the display; returns the type it leaves.
    int32_t Dispatch(int32_t type, int32_t display = 0, uint16_t character = 0, int32_t modifiers = 0);
    int32_t Repaint(int32_t display = 0);

    RecordingGUIScriptCalls calls;
    RecordingGUIWindowService windows;
};

// A GUI call on a list, outside the dispatcher, for the state and ID tests.
class ScopedGUICall
{
public:
    ScopedGUICall(GUIState& state, ControlIDList& list, int32_t eventType);
    ~ScopedGUICall();

private:
    GUIState& m_State;
};
