/*
 * Runs the GUI module against test behaviours in place of scripts and logs what it asks for. An
 * event goes from the fixture to the dispatcher, which reaches a behaviour through
 * CallBehaviourGUI; that hands the module's RunBehaviourGUI the method token and instance ID that
 * InvokeOnGUI later uses to find the behaviour and run its function. The log is shared by the
 * whole program and cleared for each fixture test. The classes are registered once, by a global
 * test environment, before any test creates an object.
 */
#include "imgui/GUITestSupport.h"

#include "graphics/init/RegisterGraphicsClasses.h"
#include "imgui/dispatch/GUIEventDispatcher.h"
#include "imgui/dispatch/IMGUIModule.h"
#include "imgui/draw/GUIDrawing.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/input/GUIEventManager.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "text/init/RegisterTextClasses.h"

void GUITestBehaviour::RegisterClass()
{
    RegisterObjectClass<GUITestBehaviour>(
        ObjectClassDescription{"GUITestBehaviour", "", 90701, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(GUITestBehaviour)

GUITestBehaviour::GUITestBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // The node in the module's list leads back to its behaviour through this pointer.
    guiNode.owner = this;
}

GUITestBehaviour::~GUITestBehaviour()
{
    // Leave the list first, so that the module cannot reach a behaviour that is being destroyed.
    // The state was created on demand by GetControlIDList and is handed back to the module, which
    // is why the fixture destroys behaviours before it cleans up the module.
    guiNode.RemoveFromList();
    if (guiState != nullptr)
        if (IIMGUI* gui = GetIIMGUI())
            gui->ReleaseGUIState(guiState);
}

void RegisterGUITestClasses()
{
    // Textures, materials, shaders and fonts for drawing.
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterTextClasses();
    GUITestBehaviour::RegisterClass();
}

// The behaviour joins the module's list only if the module exists; without one it is created but
// stays unlisted. Under GUIModuleFixture, TearDown destroys it if the test has not.
GUITestBehaviour* MakeGUIBehaviour(const std::string& tag, bool useGUILayout)
{
    GUITestBehaviour* behaviour = static_cast<GUITestBehaviour*>(Object::Produce(
        TypeOf<GUITestBehaviour>(), TypeOf<GUITestBehaviour>(), 0, kMemTest, kCreateObjectDefault));
    behaviour->tag = tag;
    behaviour->useGUILayout = useGUILayout;
    if (IIMGUI* gui = GetIIMGUI())
        gui->AddGUIBehaviour(behaviour->guiNode, gui->GetScriptGUIValue(behaviour));
    return behaviour;
}

std::vector<std::string>& GUILog()
{
    static std::vector<std::string> log;
    return log;
}

namespace
{
// The stand-in for a managed exception object.
int gRaisedException = 0;
// What the script component hands the module as the OnGUI method.
const char kOnGUIMethod[] = "OnGUI";

// The cast is unchecked, so every behaviour passed to these hooks must be a GUITestBehaviour.
GUITestBehaviour& AsTest(const Behaviour& behaviour)
{
    return const_cast<GUITestBehaviour&>(static_cast<const GUITestBehaviour&>(behaviour));
}
} // namespace

void RecordingGUIScriptCalls::MakeMasterEventCurrent(int32_t displayIndex)
{
    GUILog().push_back("master " + std::to_string(displayIndex));
}

void RecordingGUIScriptCalls::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    (void)instanceID;
    GUILog().push_back("begin " + std::to_string(skinMode) + " " + std::to_string(useGUILayout));
}

void RecordingGUIScriptCalls::EndGUI(int32_t useGUILayout) { GUILog().push_back("end " + std::to_string(useGUILayout)); }

bool RecordingGUIScriptCalls::EndGUIFromException(void* exception)
{
    // The question mark makes a foreign exception pointer show up as a mismatch in the expected
    // log.
    GUILog().push_back(exception == &gRaisedException ? "endFromException" : "endFromException?");
    return handleExceptions;
}

void RecordingGUIScriptCalls::TakeCapture() { GUILog().push_back("take"); }
void RecordingGUIScriptCalls::RemoveCapture() { GUILog().push_back("remove"); }
int32_t RecordingGUIScriptCalls::GetGUITargetAttrValue(const void*) { return targetAttrValue; }
void RecordingGUIScriptCalls::SetMouseMoved() { GUILog().push_back("mouseMoved"); }

// Finds the behaviour by ID; if it is gone, nothing is logged and null reports a run without an
// exception. Otherwise the log entry is written before the function runs, so a behaviour tagged A
// that gets event type 7 logs "A:7" even if its function changes the event.
void* RecordingGUIScriptCalls::InvokeOnGUI(int32_t instanceID, const void* method)
{
    EXPECT_EQ(static_cast<const void*>(kOnGUIMethod), method);
    GUITestBehaviour* behaviour = dynamic_cast<GUITestBehaviour*>(InstanceIDToLoadedObject(instanceID));
    if (behaviour == nullptr)
        return nullptr;
    const GUIState& state = GetCurrentGUIState();
    GUILog().push_back(behaviour->tag + ":" + std::to_string(state.currentEvent->type));
    // Read before the call because the function may destroy the behaviour. A function that sets
    // raise on its own behaviour therefore affects the next run, not this one.
    const bool raise = behaviour->raise;
    // A copy: the OnGUI may destroy its own behaviour.
    const std::function<void(GUITestBehaviour&)> onGUI = behaviour->onGUI;
    if (onGUI)
        onGUI(*behaviour);
    return raise ? &gRaisedException : nullptr;
}

void* RecordingGUIScriptCalls::CallWindowDelegate(MonoObject*, int32_t id, int32_t, MonoObject*, int32_t, float, float,
                                                  MonoObject*)
{
    GUILog().push_back("window " + std::to_string(id) + ":" + std::to_string(GetCurrentGUIState().currentEvent->type));
    // A copy: the function may replace the hook.
    const std::function<void(int32_t)> hook = onWindow;
    if (hook)
        hook(id);
    // Unlike raise on a behaviour, this is read after the hook, so a hook can set it for the very
    // call it is in.
    return raiseInWindow ? &gRaisedException : nullptr;
}

// Exceptions are kept as instance IDs in a list of their own and do not appear in GUILog.
void RecordingGUIScriptCalls::LogException(void*, int32_t instanceID) { loggedExceptionIDs.push_back(instanceID); }

bool RecordingGUIScriptCalls::CallBehaviourGUI(Behaviour& behaviour, const GUIBehaviourCall& call)
{
    // RunBehaviourGUI takes a pointer to arguments it may change, and the incoming call is const,
    // so it gets a copy.
    GUIBehaviourCall arguments = call;
    IIMGUI* gui = GetIIMGUI();
    GUITestBehaviour& test = AsTest(behaviour);
    return gui != nullptr && gui->RunBehaviourGUI(&arguments, test.guiState, kOnGUIMethod, test.GetInstanceID());
}

bool RecordingGUIScriptCalls::UsesGUILayout(const Behaviour& behaviour) { return AsTest(behaviour).useGUILayout; }
int32_t RecordingGUIScriptCalls::GetDisplayMask(const Behaviour& behaviour) { return AsTest(behaviour).displayMask; }

// Creates the list on first use and keeps it on the behaviour, so later events get the same list.
// The destructor releases it.
ControlIDList* RecordingGUIScriptCalls::GetControlIDList(Behaviour& behaviour)
{
    GUITestBehaviour& test = AsTest(behaviour);
    if (test.guiState == nullptr)
        test.guiState = NewControlIDList();
    return static_cast<ControlIDList*>(test.guiState);
}

void RecordingGUIWindowService::BeginWindows(GUIState& state, bool)
{
    GUILog().push_back("windows:" + std::to_string(state.currentEvent->type));
}

void RecordingGUIWindowService::EndWindows(GUIState& state)
{
    GUILog().push_back("drawWindows:" + std::to_string(state.currentEvent->type));
}

void GUIModuleFixture::SetUp()
{
    // The hooks are in place before the module is created, and the log is cleared last so that a
    // test starts without entries from the start-up.
    SetGUIScriptCalls(&calls);
    SetGUIWindowService(&windows);
    InitializeGUIEventManager();
    CreateIMGUIModule();
    GUILog().clear();
}

void GUIModuleFixture::TearDown()
{
    // The behaviours are collected first and destroyed afterwards, so the search is over before
    // objects start to disappear. Their destructors still need the module, which goes next; the
    // hooks are removed last.
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(TypeOf<GUITestBehaviour>(), behaviours, false);
    for (Object* object : behaviours)
        DestroySingleObject(object);
    CleanupIMGUIModule();
    // What the runtime clean-up does at the end of a run.
    ForgetGUIMaterials();
    CleanupGUIEventManager();
    SetGUIWindowService(nullptr);
    SetGUIScriptCalls(nullptr);
}

// The event is local and the dispatcher works on it directly, so the returned type shows whether
// handling changed it.
int32_t GUIModuleFixture::Dispatch(int32_t type, int32_t display, uint16_t character, int32_t modifiers)
{
    InputEvent event(display);
    event.type = type;
    event.character = character;
    event.modifiers = modifiers;
    GetGUIEventDispatcher()->DoGUIEvent(event, true);
    return event.type;
}

int32_t GUIModuleFixture::Repaint(int32_t display)
{
    GetGUIEventDispatcher()->RepaintDisplay(display);
    return 0;
}

// Writes the type into the state's current event, which must exist, and opens the call. The
// destructor closes the call but leaves the type as it is. The state is held by reference and must
// outlive this object.
ScopedGUICall::ScopedGUICall(GUIState& state, ControlIDList& list, int32_t eventType) : m_State(state)
{
    state.currentEvent->type = eventType;
    BeginOnGUI(state, list);
}

ScopedGUICall::~ScopedGUICall() { EndOnGUI(m_State); }

namespace
{
class GUITestEnvironment : public testing::Environment
{
public:
    void SetUp() override { InitializeObjectModel(&RegisterGUITestClasses); }
    void TearDown() override { CleanupObjectModel(); }
};
// Registered during static initialisation, so it is known before the tests start. GoogleTest takes
// ownership of the environment, so it must not be deleted here.
testing::Environment* const gGUIEnvironment = testing::AddGlobalTestEnvironment(new GUITestEnvironment);
} // namespace
