#pragma once
// The GUI's calls into managed code and into the script behaviours that have OnGUI. The GUI
// sits below the scripting layer, which installs the real calls with its services; until
// then the Null calls do nothing (no behaviour runs, no managed method is called).
//
// Exceptions are the scripting layer's managed exception objects, opaque here. Main thread.
#include <cstdint>

class Behaviour;
struct ControlIDList;
struct MonoObject;

// What a behaviour's GUI call passes through the script component back to the module.
struct GUIBehaviourCall
{
    int32_t useGUILayout;
    int32_t skinMode;
    int32_t displayIndex;
};

class GUIScriptCalls
{
public:
    virtual ~GUIScriptCalls() = default;

    // ---- The managed GUI module's entry points
    // "Internal_MakeMasterEventCurrent" of Event.
    virtual void MakeMasterEventCurrent(int32_t displayIndex) = 0;
    // "BeginGUI", "EndGUI" and "EndGUIFromException" of GUIUtility; the last is true when the
    // managed side handled the exception (its way of leaving a GUI pass early).
    virtual void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout) = 0;
    virtual void EndGUI(int32_t useGUILayout) = 0;
    virtual bool EndGUIFromException(void* exception) = 0;
    // "TakeCapture" and "RemoveCapture" of GUIUtility; an exception is dropped.
    virtual void TakeCapture() = 0;
    virtual void RemoveCapture() = 0;
    // "GetGUITargetAttrValue" of GUITargetAttribute for the script class and "OnGUI"; -1 when
    // the class or the method is missing or the call raised.
    virtual int32_t GetGUITargetAttrValue(const void* scriptClass) = 0;
    // "SetMouseMoved" of SendMouseEvents.
    virtual void SetMouseMoved() = 0;
    // The managed class GUIStyle (a scripting class record), null when the module has none.
    virtual void* GetGUIStyleClass() = 0;
    // "CallWindowDelegate" of GUI: runs a window's function; returns the exception it raised
    // (unlogged), or null.
    virtual void* CallWindowDelegate(MonoObject* function, int32_t id, int32_t ownerInstanceID, MonoObject* skin,
                                     int32_t forceRect, float width, float height, MonoObject* style) = 0;

    // ---- Script behaviours
    // Runs the OnGUI method on the managed object of the behaviour with that instance ID;
    // returns the exception it raised (unlogged), or null.
    virtual void* InvokeOnGUI(int32_t instanceID, const void* method) = 0;
    // Logs an exception an OnGUI raised, with the behaviour as context.
    virtual void LogException(void* exception, int32_t instanceID) = 0;
    // The behaviour's GUI call (through its script component, which comes back to the
    // module's RunBehaviourGUI); true when it used the event.
    virtual bool CallBehaviourGUI(Behaviour& behaviour, const GUIBehaviourCall& call) = 0;
    virtual bool UsesGUILayout(const Behaviour& behaviour) = 0;
    // Bit n: the behaviour's OnGUI runs for display n.
    virtual int32_t GetDisplayMask(const Behaviour& behaviour) = 0;
    // The behaviour's control-ID list, made on first use.
    virtual ControlIDList* GetControlIDList(Behaviour& behaviour) = 0;
};

class NullGUIScriptCalls : public GUIScriptCalls
{
public:
    void MakeMasterEventCurrent(int32_t) override {}
    void BeginGUI(int32_t, int32_t, int32_t) override {}
    void EndGUI(int32_t) override {}
    bool EndGUIFromException(void*) override { return false; }
    void TakeCapture() override {}
    void RemoveCapture() override {}
    int32_t GetGUITargetAttrValue(const void*) override { return -1; }
    void SetMouseMoved() override {}
    void* GetGUIStyleClass() override { return nullptr; }
    void* CallWindowDelegate(MonoObject*, int32_t, int32_t, MonoObject*, int32_t, float, float, MonoObject*) override
    {
        return nullptr;
    }
    void* InvokeOnGUI(int32_t, const void*) override { return nullptr; }
    void LogException(void*, int32_t) override {}
    bool CallBehaviourGUI(Behaviour&, const GUIBehaviourCall&) override { return false; }
    bool UsesGUILayout(const Behaviour&) override { return false; }
    int32_t GetDisplayMask(const Behaviour&) override { return 0; }
    ControlIDList* GetControlIDList(Behaviour&) override { return nullptr; }
};

GUIScriptCalls& GetGUIScriptCalls();
// Null restores the Null calls.
void SetGUIScriptCalls(GUIScriptCalls* calls);
