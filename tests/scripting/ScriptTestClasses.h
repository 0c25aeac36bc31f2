#pragma once
// The managed side of script components in the scripting tests: the engine's behaviour and
// script-asset bases, the attribute helper and the coroutine helper the bridge calls, and
// script classes shaped for the message cache and message order cases. Script methods
// record what ran in ManagedLog() as "Class.Method".
#include <map>
#include <vector>

#include "ScriptingTestSupport.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "objects/messages/MessageIdentifier.h"
#include "cilnat/Coroutine.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "cilnat/System/Type.h"

namespace TolvaEngine
{
using cilnat::Ref;

class RenderTexture : public Object
{
    CIL_CLASS(RenderTexture, Object)
public:
    RenderTexture() {}
};
class Texture : public Object
{
    CIL_CLASS(Texture, Object)
public:
    Texture() {}
};
// Execution orders by class name: "EarlyScript" -5, "LateScript" 7, others 0. The required
// components and the one-per-game-object class come from TestClassAttributes().
class AttributeHelperEngine : public System::Object
{
    CIL_CLASS(AttributeHelperEngine, System::Object)
public:
    AttributeHelperEngine() {}
    CIL_STATIC_METHOD(public, int32_t, GetDefaultExecutionOrderFor, (Ref<System::Type> type));
    CIL_STATIC_METHOD(public, Ref<System::Array>, GetRequiredComponents, (Ref<System::Type> type));
    CIL_STATIC_METHOD(public, Ref<System::Type>, GetParentTypeDisallowingMultipleInclusion, (Ref<System::Type> type));
};

// Stands in for the class library's reflection call (records the call) and steps coroutines.
class SetupCoroutine : public System::Object
{
    CIL_CLASS(SetupCoroutine, System::Object)
public:
    SetupCoroutine() {}
    CIL_STATIC_METHOD(public, Ref<System::Object>, InvokeMember,
                      (Ref<System::Object> target, Ref<System::String> name, Ref<System::Object> argument));
    CIL_STATIC_METHOD(public, void, InvokeMoveNext, (Ref<System::Object> enumerator, void* returnValueAddress));
};

// Stand-ins for the managed GUI module ("TolvaEngine.IMGUIModule.dll"), which only the tests
// that name it among their assemblies load: each entry the engine calls records itself in
// ManagedLog() with its integer arguments.
class Event : public System::Object
{
    CIL_CLASS(Event, System::Object)
public:
    Event() {}
    CIL_STATIC_METHOD(public, void, Internal_MakeMasterEventCurrent, (int32_t displayIndex));
};
class GUIUtility : public System::Object
{
    CIL_CLASS(GUIUtility, System::Object)
public:
    GUIUtility() {}
    CIL_STATIC_METHOD(public, void, BeginGUI, (int32_t skinMode, int32_t instanceID, int32_t useGUILayout));
    CIL_STATIC_METHOD(public, void, EndGUI, (int32_t layoutType));
    CIL_STATIC_METHOD(public, bool, EndGUIFromException, (Ref<System::Exception> exception));
    CIL_STATIC_METHOD(public, bool, EndContainerGUIFromException, (Ref<System::Exception> exception));
    CIL_STATIC_METHOD(public, bool, ProcessEvent, (int32_t instanceID, void* nativeEvent));
    CIL_STATIC_METHOD(public, void, TakeCapture, ());
    CIL_STATIC_METHOD(public, void, RemoveCapture, ());
};
// Answers display mask 2 (display 1 only) for every class.
class GUITargetAttribute : public System::Object
{
    CIL_CLASS(GUITargetAttribute, System::Object)
public:
    GUITargetAttribute() {}
    CIL_STATIC_METHOD(public, int32_t, GetGUITargetAttrValue, (Ref<System::Type> klass, Ref<System::String> method));
};
class GUI : public System::Object
{
    CIL_CLASS(GUI, System::Object)
public:
    GUI() {}
    CIL_STATIC_METHOD(public, void, CallWindowDelegate,
                      (Ref<System::Object> function, int32_t id, int32_t instanceID, Ref<System::Object> skin,
                       int32_t forceRect, float width, float height, Ref<System::Object> style));
};
class GUISkin : public System::Object
{
    CIL_CLASS(GUISkin, System::Object)
public:
    GUISkin() {}
};
class GUIStyle : public System::Object
{
    CIL_CLASS(GUIStyle, System::Object)
public:
    GUIStyle() {}
};
class StylePainter : public System::Object
{
    CIL_CLASS(StylePainter, System::Object)
public:
    StylePainter() {}
};
} // namespace TolvaEngine

namespace ScriptTests
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::MonoBehaviour;

// Records every message; raises in the message RecorderRaisesIn() names.
class Recorder : public MonoBehaviour
{
    CIL_CLASS(Recorder, MonoBehaviour)
public:
    Recorder() {}
    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, OnEnable, ());
    CIL_METHOD(public, void, Main, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, FixedUpdate, ());
    CIL_METHOD(public, void, LateUpdate, ());
    CIL_METHOD(public, void, OnDisable, ());
    CIL_METHOD(public, void, OnDestroy, ());
};

// Records "Start" and "OnRenderObject".
class RenderObjectRecorder : public MonoBehaviour
{
    CIL_CLASS(RenderObjectRecorder, MonoBehaviour)
public:
    RenderObjectRecorder() {}
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, OnRenderObject, ());
};

// "OnAudioFilterRead": records each block's length and channel count and halves the samples,
// or raises while AudioFilterScript::Raises() is set.
class AudioFilterScript : public MonoBehaviour
{
    CIL_CLASS(AudioFilterScript, MonoBehaviour)
public:
    AudioFilterScript() {}
    CIL_METHOD(public, void, OnAudioFilterRead, (cilnat::Ref<cilnat::Array<float>> data, int32_t channels));
    static std::vector<std::pair<int32_t, int32_t>>& Blocks();
    static bool& Raises();
};

class BadUpdate : public MonoBehaviour
{
    CIL_CLASS(BadUpdate, MonoBehaviour)
public:
    BadUpdate() {}
    CIL_METHOD(public, void, Update, (int32_t frames));
};

class CoroutineStart : public MonoBehaviour
{
    CIL_CLASS(CoroutineStart, MonoBehaviour)
public:
    CoroutineStart() {}
    CIL_METHOD(public, Ref<IEnumerator>, Start, ());
};

class CoroutineUpdate : public MonoBehaviour
{
    CIL_CLASS(CoroutineUpdate, MonoBehaviour)
public:
    CoroutineUpdate() {}
    CIL_METHOD(public, Ref<IEnumerator>, Update, ());
};

class OneParamImage : public MonoBehaviour
{
    CIL_CLASS(OneParamImage, MonoBehaviour)
public:
    OneParamImage() {}
    CIL_METHOD(public, void, OnRenderImage, (Ref<TolvaEngine::RenderTexture> source));
};

// (Texture, RenderTexture): RenderTexture does not derive from Texture in this world.
class TextureImage : public MonoBehaviour
{
    CIL_CLASS(TextureImage, MonoBehaviour)
public:
    TextureImage() {}
    CIL_METHOD(public, void, OnRenderImage, (Ref<TolvaEngine::Texture> source, Ref<TolvaEngine::RenderTexture> destination));
};

// A well-formed image filter.
class CameraImage : public MonoBehaviour
{
    CIL_CLASS(CameraImage, MonoBehaviour)
public:
    CameraImage() {}
    CIL_METHOD(public, void, OnRenderImage, (Ref<TolvaEngine::RenderTexture> source, Ref<TolvaEngine::RenderTexture> destination));
};

class ObjectMessage : public MonoBehaviour
{
    CIL_CLASS(ObjectMessage, MonoBehaviour)
public:
    ObjectMessage() {}
    CIL_METHOD(public, void, OnTestWidgetMessage, (Ref<System::Object> anything));
};

class BaseAwake : public MonoBehaviour
{
    CIL_CLASS(BaseAwake, MonoBehaviour)
public:
    BaseAwake() {}
    CIL_METHOD(public, void, Awake, ());
};
class DerivedAwake : public BaseAwake
{
    CIL_CLASS(DerivedAwake, BaseAwake)
public:
    DerivedAwake() {}
    CIL_METHOD(public, void, Awake, ());
    CIL_STATIC_METHOD(public, void, Update, ());
};

class LevelLoaded : public MonoBehaviour
{
    CIL_CLASS(LevelLoaded, MonoBehaviour)
public:
    LevelLoaded() {}
    CIL_METHOD(public, void, OnLevelWasLoaded, (int32_t level));
};

// Message parameter rules of engine messages.
class MessageParameters : public MonoBehaviour
{
    CIL_CLASS(MessageParameters, MonoBehaviour)
public:
    MessageParameters() {}
    CIL_METHOD(public, void, OnTestNoParameter, (int32_t unexpected));
    CIL_METHOD(public, void, OnTestWidgetMessage, (Ref<TolvaEngine::Object> widget));
    CIL_METHOD(public, void, OnTestIntMessage, (Ref<System::String> wrong));
    CIL_METHOD(public, void, OnTestTwoParameters, (int32_t a, int32_t b));
    CIL_METHOD(public, void, OnTestScriptObject, (Ref<ScriptTests::Recorder> recorder));
};

class Settings : public TolvaEngine::ScriptableObject
{
    CIL_CLASS(Settings, TolvaEngine::ScriptableObject)
public:
    Settings() {}
    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, OnEnable, ());
    CIL_METHOD(public, void, OnDisable, ());
    CIL_METHOD(public, void, OnDestroy, ());
};

class PlainClass : public System::Object
{
    CIL_CLASS(PlainClass, System::Object)
public:
    PlainClass() {}
};

class AbstractScript : public MonoBehaviour
{
    CIL_CLASS(AbstractScript, MonoBehaviour)
public:
    AbstractScript() {}
};

class GenericScript : public MonoBehaviour
{
    CIL_CLASS(GenericScript, MonoBehaviour)
public:
    GenericScript() {}
};

// Targets of calls by name with one argument.
class Receiver : public MonoBehaviour
{
    CIL_CLASS(Receiver, MonoBehaviour)
public:
    Receiver() {}
    CIL_METHOD(public, void, TakesFloat, (float value));
    CIL_METHOD(public, void, TakesInt, (int32_t value));
    CIL_METHOD(public, void, TakesDouble, (double value));
    CIL_METHOD(public, void, TakesTwo, (int32_t a, int32_t b));
    CIL_METHOD(public, void, TakesString, (Ref<System::String> value));
    CIL_METHOD(public, void, TakesNothing, ());
    CIL_METHOD(public, void, Reset, ());
    CIL_METHOD(public, void, OnTestEnabledOnly, ());
    CIL_METHOD(public, void, OnTestIntMessage, (int32_t value));
};

class GuiScript : public MonoBehaviour
{
    CIL_CLASS(GuiScript, MonoBehaviour)
public:
    GuiScript() {}
    CIL_METHOD(public, void, OnGUI, ());
};

// Destroys itself (immediately) from its own OnDestroy.
class SelfDestroyer : public MonoBehaviour
{
    CIL_CLASS(SelfDestroyer, MonoBehaviour)
public:
    SelfDestroyer() {}
    CIL_METHOD(public, void, OnDestroy, ());
};

// Destroys its own component from Awake.
class AwakeDestroyer : public MonoBehaviour
{
    CIL_CLASS(AwakeDestroyer, MonoBehaviour)
public:
    AwakeDestroyer() {}
    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, OnEnable, ());
};

class EarlyScript : public MonoBehaviour
{
    CIL_CLASS(EarlyScript, MonoBehaviour)
public:
    EarlyScript() {}
    CIL_METHOD(public, void, Update, ());
};
class LateScript : public MonoBehaviour
{
    CIL_CLASS(LateScript, MonoBehaviour)
public:
    LateScript() {}
    CIL_METHOD(public, void, Update, ());
};

// The benchmark's script: counts its updates.
class Counter : public MonoBehaviour
{
    CIL_CLASS(Counter, MonoBehaviour)
public:
    Counter() {}
    CIL_FIELD(public, int32_t, updates);
    CIL_METHOD(public, void, Update, ()) { ++updates; }
};

namespace Game
{
class Nested : public System::Object
{
    CIL_CLASS(Nested, System::Object)
public:
    Nested() {}
    class Inner : public MonoBehaviour
    {
        CIL_CLASS(Inner, MonoBehaviour)
    public:
        Inner() {}
    };
};
} // namespace Game
} // namespace ScriptTests

// Engine messages sent to scripts, for the parameter rules and message delivery.
extern MessageIdentifier kOnTestNoParameter;   // no parameter
extern MessageIdentifier kOnTestWidgetMessage; // a TestWidget
extern MessageIdentifier kOnTestIntMessage;    // an int
extern MessageIdentifier kOnTestTwoParameters; // an int
extern MessageIdentifier kOnTestScriptObject;  // a managed object
extern MessageIdentifier kOnTestEnabledOnly;   // no parameter, enabled scripts only
// kOnLevelWasLoaded is the scene manager's (files/scenes/RuntimeSceneManager.h).

// The message a Recorder raises InvalidOperationException in ("" for none).
std::string& RecorderRaisesIn();

// What the stand-in attribute helper answers for a class: the classes its required-component
// attributes list (null when it has none) and the class in its ancestry that allows one
// component per game object. Tests set entries and remove them when done.
struct TestClassAttributeAnswers
{
    std::vector<cilnat::ClassInfo*> required;
    bool hasRequired = false;
    cilnat::ClassInfo* disallowMultiple = nullptr;
};
std::map<const cilnat::ClassInfo*, TestClassAttributeAnswers>& TestClassAttributes();
// Registers the classes above into the test images (called by the test world's start-up).
void RegisterScriptTestClasses();
// The script class of that name in the test scripts' image ("TestScripts.dll").
ScriptingClassPtr ScriptClass(const char* name);
