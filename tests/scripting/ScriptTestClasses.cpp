/*
 * Supplies the managed side of the scripting tests: script methods that append a line to
 * ManagedLog(), helpers that answer questions about classes, and GUI entries that log their calls.
 * RegisterScriptTestClasses() puts the classes into three images, and ScriptClass() looks script
 * classes up by registered name, so registration has to come first. Tests steer the classes
 * through function-local statics that live as long as the process, so a changed value stays in
 * force for later tests until it is put back. A method that both records and raises does the
 * recording first, so a failed call still leaves its trace.
 */
#include "ScriptTestClasses.h"
#include "ServiceTestClasses.h"

#include "cilnat/Registration.h"
#include "cilnat/System/Reflection.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/type/TypeManager.h"
#include "scripting/lookup/ScriptingLookup.h"

using cilnat::Ref;

// Each identifier pairs a message name with at most one parameter type. The handlers of the same
// names do not all agree with it: OnTestIntMessage declares int here, MessageParameters takes a
// System::String for it, and Receiver takes the matching int32_t.
MessageIdentifier kOnTestNoParameter("OnTestNoParameter", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnTestWidgetMessage("OnTestWidgetMessage", MessageIdentifier::kSendToScripts, TypeOf<TestWidget>());
MessageIdentifier kOnTestIntMessage("OnTestIntMessage", MessageIdentifier::kSendToScripts, TypeOf<int>());
// One int is declared, while MessageParameters::OnTestTwoParameters takes two, so the types agree
// and only the count differs.
MessageIdentifier kOnTestTwoParameters("OnTestTwoParameters", MessageIdentifier::kSendToScripts, TypeOf<int>());
MessageIdentifier kOnTestScriptObject("OnTestScriptObject", MessageIdentifier::kSendToScripts, TypeOf<MonoObject>());
MessageIdentifier kOnTestEnabledOnly("OnTestEnabledOnly",
                                     MessageIdentifier::kSendToScripts | MessageIdentifier::kSendToEnabledScriptsOnly);

// Keyed by ClassInfo pointer, so an entry applies to exactly that class and a derived class needs
// its own. The map is built on the first call, and the same instance is returned from then on.
std::map<const cilnat::ClassInfo*, TestClassAttributeAnswers>& TestClassAttributes()
{
    static std::map<const cilnat::ClassInfo*, TestClassAttributeAnswers> answers;
    return answers;
}

// Holds a bare message name such as "Update", without a class. Record() and GuiScript::OnGUI()
// both compare against it, so one value can make several classes raise.
std::string& RecorderRaisesIn()
{
    static std::string name;
    return name;
}

namespace TolvaEngine
{
// Compares only the class name, not the namespace, and the match is exact. The names registered
// for EarlyScript and LateScript must stay equal to these literals, or both classes fall back to
// order 0.
int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(Ref<System::Type> type)
{
    const std::string name = type->m_Impl->name;
    return name == "EarlyScript" ? -5 : name == "LateScript" ? 7 : 0;
}

// Null means the class has no required components, either because it has no entry or because
// hasRequired is false. With hasRequired set and an empty list the result is an array of length 0
// instead, so the flag and the list must be set together.
Ref<System::Array> AttributeHelperEngine::GetRequiredComponents(Ref<System::Type> type)
{
    // find() is used rather than operator[], so asking about a class does not add an entry for it.
    const auto found = TestClassAttributes().find(type->m_Impl);
    if (found == TestClassAttributes().end() || !found->second.hasRequired)
        return nullptr;
    const std::vector<cilnat::ClassInfo*>& required = found->second.required;
    Ref<System::Array> types = System::Array::NewOf<System::Type>(int32_t(required.size()));
    // Slots follow the order of the required list: two classes give a System::Type array of length
    // 2 with the first class at index 0.
    for (size_t i = 0; i < required.size(); ++i)
        types->At<System::Type*>(int32_t(i)) = System::TypeOps::Of(required[i]).Get();
    return types;
}

// Returns the class stored in the entry and does not walk the ancestry itself, so a test has to
// store the answer for each class it asks about. A missing entry and a null disallowMultiple both
// give null.
Ref<System::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type)
{
    const auto found = TestClassAttributes().find(type->m_Impl);
    return found != TestClassAttributes().end() && found->second.disallowMultiple != nullptr
               ? System::TypeOps::Of(found->second.disallowMultiple)
               : nullptr;
}

Ref<System::Object> SetupCoroutine::InvokeMember(Ref<System::Object> target, Ref<System::String> name,
                                                 Ref<System::Object> argument)
{
    ManagedLog().push_back("InvokeMember " + std::string(target->GetClass()->name) + "." + name->ToUtf8() + " " +
                           argument->GetClass()->name);
    return nullptr;
}
} // namespace TolvaEngine

namespace ScriptTests
{
namespace
{
// Logs before it compares, so a raising message is still in the log. With RecorderRaisesIn() set
// to "Update", Recorder::Update logs "Recorder.Update" and then raises with the text "Update
// failed". The class is not compared: "Start" makes both Recorder and RenderObjectRecorder raise.
void Record(const char* klass, const char* message)
{
    ManagedLog().push_back(std::string(klass) + "." + message);
    if (RecorderRaisesIn() == message)
        cilnat::RaiseNew<System::InvalidOperationException>((std::string(message) + " failed").c_str());
}
} // namespace

void AudioFilterScript::OnAudioFilterRead(cilnat::Ref<cilnat::Array<float>> data, int32_t channels)
{
    // Length() counts all floats of the block, not frames: 512 stereo frames are stored as {1024,
    // 2}. The push precedes the raise, so a failing block is counted too, and its samples are left
    // unscaled.
    Blocks().push_back({data->Length(), channels});
    if (Raises())
        cilnat::RaiseNew<System::InvalidOperationException>("filter failed");
    for (int32_t i = 0; i < data->Length(); ++i)
        (*data)[i] *= 0.5f;
}
// Grows by one pair per call and is not emptied here, so a test that checks the size has to clear
// it first.
std::vector<std::pair<int32_t, int32_t>>& AudioFilterScript::Blocks()
{
    static std::vector<std::pair<int32_t, int32_t>> blocks;
    return blocks;
}
// Stays set until a test resets it, and applies to every AudioFilterScript instance.
bool& AudioFilterScript::Raises()
{
    static bool raises = false;
    return raises;
}

void Recorder::Awake() { Record("Recorder", "Awake"); }
void Recorder::OnEnable() { Record("Recorder", "OnEnable"); }
void Recorder::Main() { Record("Recorder", "Main"); }
void Recorder::Start() { Record("Recorder", "Start"); }
void Recorder::Update() { Record("Recorder", "Update"); }
void Recorder::FixedUpdate() { Record("Recorder", "FixedUpdate"); }
void Recorder::LateUpdate() { Record("Recorder", "LateUpdate"); }
void Recorder::OnDisable() { Record("Recorder", "OnDisable"); }
void Recorder::OnDestroy() { Record("Recorder", "OnDestroy"); }

void RenderObjectRecorder::Start() { Record("RenderObjectRecorder", "Start"); }
void RenderObjectRecorder::OnRenderObject() { Record("RenderObjectRecorder", "OnRenderObject"); }

// Logs nothing, so a call to it could not be seen in ManagedLog().
void BadUpdate::Update(int32_t) {}
// The co_yield makes this a coroutine that produces the IEnumerator. The log line stands before
// the only yield, so one run of the enumerator logs once.
Ref<IEnumerator> CoroutineStart::Start()
{
    ManagedLog().push_back("CoroutineStart.Start");
    co_yield nullptr;
}
Ref<IEnumerator> CoroutineUpdate::Update() { co_yield nullptr; }
// The three OnRenderImage variants have empty bodies and differ only in their parameter lists, so
// they can be told apart by signature but not by what they do.
void OneParamImage::OnRenderImage(Ref<TolvaEngine::RenderTexture>) {}
void TextureImage::OnRenderImage(Ref<TolvaEngine::Texture>, Ref<TolvaEngine::RenderTexture>) {}
void CameraImage::OnRenderImage(Ref<TolvaEngine::RenderTexture>, Ref<TolvaEngine::RenderTexture>) {}
// The parameter is wider than the TestWidget the message declares. The log shows the class of the
// object that arrived, or "null".
void ObjectMessage::OnTestWidgetMessage(Ref<System::Object> anything)
{
    ManagedLog().push_back(std::string("ObjectMessage.OnTestWidgetMessage ") + (anything != nullptr ? anything->GetClass()->name : "null"));
}
void BaseAwake::Awake() { ManagedLog().push_back("BaseAwake.Awake"); }
// Does not call BaseAwake::Awake, so a "BaseAwake.Awake" line for a DerivedAwake object would mean
// the base method was invoked separately.
void DerivedAwake::Awake() { ManagedLog().push_back("DerivedAwake.Awake"); }
// Declared static in the class, which this definition does not show.
void DerivedAwake::Update() {}
void LevelLoaded::OnLevelWasLoaded(int32_t level) { ManagedLog().push_back("LevelLoaded " + std::to_string(level)); }
void MessageParameters::OnTestNoParameter(int32_t) {}
// Takes the general TolvaEngine::Object where the message declares TestWidget, and accepts null.
void MessageParameters::OnTestWidgetMessage(Ref<TolvaEngine::Object> widget)
{
    ManagedLog().push_back(std::string("MessageParameters.OnTestWidgetMessage ") + (widget != nullptr ? widget->GetClass()->name : "null"));
}
void MessageParameters::OnTestIntMessage(Ref<System::String>) {}
void MessageParameters::OnTestTwoParameters(int32_t, int32_t) {}
// The message declares MonoObject, while this handler asks for the narrower Recorder.
void MessageParameters::OnTestScriptObject(Ref<ScriptTests::Recorder>) { ManagedLog().push_back("MessageParameters.OnTestScriptObject"); }
void Settings::Awake() { ManagedLog().push_back("Settings.Awake"); }
void Settings::OnEnable() { ManagedLog().push_back("Settings.OnEnable"); }
void Settings::OnDisable() { ManagedLog().push_back("Settings.OnDisable"); }
void Settings::OnDestroy() { ManagedLog().push_back("Settings.OnDestroy"); }
// std::to_string prints six decimals for float and double, so 1.5 is logged as "TakesFloat
// 1.500000", while the int 3 gives "TakesInt 3". The Takes methods log without the "Receiver."
// prefix that the other methods here carry.
void Receiver::TakesFloat(float value) { ManagedLog().push_back("TakesFloat " + std::to_string(value)); }
void Receiver::TakesInt(int32_t value) { ManagedLog().push_back("TakesInt " + std::to_string(value)); }
void Receiver::TakesDouble(double value) { ManagedLog().push_back("TakesDouble " + std::to_string(value)); }
void Receiver::TakesTwo(int32_t, int32_t) { ManagedLog().push_back("TakesTwo"); }
void Receiver::TakesString(Ref<System::String> value) { ManagedLog().push_back("TakesString " + value->ToUtf8()); }
void Receiver::TakesNothing() { ManagedLog().push_back("TakesNothing"); }
void Receiver::Reset() { ManagedLog().push_back("Receiver.Reset"); }
void Receiver::OnTestEnabledOnly() { ManagedLog().push_back("Receiver.OnTestEnabledOnly"); }
void Receiver::OnTestIntMessage(int32_t value) { ManagedLog().push_back("Receiver.OnTestIntMessage " + std::to_string(value)); }
// Does its own comparison instead of going through Record(), but keeps the same order and the same
// text pattern.
void GuiScript::OnGUI()
{
    ManagedLog().push_back("GuiScript.OnGUI");
    if (RecorderRaisesIn() == "OnGUI")
        cilnat::RaiseNew<System::InvalidOperationException>("OnGUI failed");
}
// The line is logged before the nested destroy, so a second delivery of OnDestroy would show up as
// a second line. The leading :: selects the global Object type, not the managed
// TolvaEngine::Object.
void SelfDestroyer::OnDestroy()
{
    ManagedLog().push_back("SelfDestroyer.OnDestroy");
    DestroyObjectChecked(static_cast<::Object*>(m_CachedPtr));
}
// The destroy call comes last, so nothing of this object is touched after it. An
// "AwakeDestroyer.OnEnable" line afterwards would mean that enabling went on after the
// destruction.
void AwakeDestroyer::Awake()
{
    ManagedLog().push_back("AwakeDestroyer.Awake");
    DestroyObjectChecked(static_cast<::Object*>(m_CachedPtr));
}
void AwakeDestroyer::OnEnable() { ManagedLog().push_back("AwakeDestroyer.OnEnable"); }
} // namespace ScriptTests

namespace TolvaEngine
{
namespace
{
// Joins the name and the integers with spaces: "GUIUtility.BeginGUI" with {0, 1} becomes
// "GUIUtility.BeginGUI 0 1", and without arguments the bare name is logged.
void LogGUICall(const char* call, std::initializer_list<int32_t> arguments = {})
{
    std::string text = call;
    for (int32_t argument : arguments)
        text += " " + std::to_string(argument);
    ManagedLog().push_back(text);
}
} // namespace

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    LogGUICall("Event.Internal_MakeMasterEventCurrent", {displayIndex});
}
// The instance ID is left out of the log, so the two numbers in the line are skinMode and
// useGUILayout.
void GUIUtility::BeginGUI(int32_t skinMode, int32_t, int32_t useGUILayout)
{
    LogGUICall("GUIUtility.BeginGUI", {skinMode, useGUILayout});
}
void GUIUtility::EndGUI(int32_t layoutType) { LogGUICall("GUIUtility.EndGUI", {layoutType}); }
// Returns false whatever the exception is, as does the container variant.
bool GUIUtility::EndGUIFromException(Ref<System::Exception>)
{
    LogGUICall("GUIUtility.EndGUIFromException");
    return false;
}
bool GUIUtility::EndContainerGUIFromException(Ref<System::Exception>)
{
    LogGUICall("GUIUtility.EndContainerGUIFromException");
    return false;
}
// Unlike its neighbours it leaves no log line.
bool GUIUtility::ProcessEvent(int32_t, void*) { return false; }
void GUIUtility::TakeCapture() { LogGUICall("GUIUtility.TakeCapture"); }
void GUIUtility::RemoveCapture() { LogGUICall("GUIUtility.RemoveCapture"); }
int32_t GUITargetAttribute::GetGUITargetAttrValue(Ref<System::Type>, Ref<System::String>) { return 2; }
// Of all the arguments only the window id is logged.
void GUI::CallWindowDelegate(Ref<System::Object>, int32_t id, int32_t, Ref<System::Object>, int32_t, float, float,
                             Ref<System::Object>)
{
    LogGUICall("GUI.CallWindowDelegate", {id});
}
} // namespace TolvaEngine

namespace ScriptTests
{
void EarlyScript::Update() { ManagedLog().push_back("EarlyScript.Update"); }
void LateScript::Update() { ManagedLog().push_back("LateScript.Update"); }
} // namespace ScriptTests

// The inner blocks end the first two builders before the next one is created. The strings are the
// names that lookups and name comparisons see, independent of the C++ type names.
void RegisterScriptTestClasses()
{
    using namespace cilnat;
    {
        ImageBuilder image("TolvaEngine.CoreModule.dll");
        image.Class<TolvaEngine::Component>("TolvaEngine", "Component");
        image.Class<TolvaEngine::Behaviour>("TolvaEngine", "Behaviour");
        image.Class<TolvaEngine::MonoBehaviour>("TolvaEngine", "MonoBehaviour");
        image.Class<TolvaEngine::ScriptableObject>("TolvaEngine", "ScriptableObject");
        image.Class<TolvaEngine::RenderTexture>("TolvaEngine", "RenderTexture");
        image.Class<TolvaEngine::Texture>("TolvaEngine", "Texture");
        image.Class<TolvaEngine::AttributeHelperEngine>("TolvaEngine", "AttributeHelperEngine");
        image.Class<TolvaEngine::SetupCoroutine>("TolvaEngine", "SetupCoroutine");
    }
    {
        ImageBuilder image("TolvaEngine.IMGUIModule.dll");
        image.Class<TolvaEngine::Event>("TolvaEngine", "Event");
        image.Class<TolvaEngine::GUIUtility>("TolvaEngine", "GUIUtility");
        image.Class<TolvaEngine::GUITargetAttribute>("TolvaEngine", "GUITargetAttribute");
        image.Class<TolvaEngine::GUI>("TolvaEngine", "GUI");
        image.Class<TolvaEngine::GUISkin>("TolvaEngine", "GUISkin");
        image.Class<TolvaEngine::GUIStyle>("TolvaEngine", "GUIStyle");
        image.Class<TolvaEngine::StylePainter>("TolvaEngine", "StylePainter");
    }
    ImageBuilder image("TestScripts.dll");
    using namespace ScriptTests;
    image.Class<Recorder>("", "Recorder");
    image.Class<RenderObjectRecorder>("", "RenderObjectRecorder");
    image.Class<BadUpdate>("", "BadUpdate");
    image.Class<AudioFilterScript>("", "AudioFilterScript");
    image.Class<CoroutineStart>("", "CoroutineStart");
    image.Class<CoroutineUpdate>("", "CoroutineUpdate");
    image.Class<OneParamImage>("", "OneParamImage");
    image.Class<TextureImage>("", "TextureImage");
    image.Class<CameraImage>("", "CameraImage");
    image.Class<ObjectMessage>("", "ObjectMessage");
    image.Class<BaseAwake>("", "BaseAwake");
    image.Class<DerivedAwake>("", "DerivedAwake");
    image.Class<LevelLoaded>("", "LevelLoaded");
    image.Class<MessageParameters>("", "MessageParameters");
    image.Class<Settings>("", "Settings");
    image.Class<PlainClass>("", "PlainClass");
    // Abstract only through this attribute; the C++ class itself can be constructed.
    image.Class<AbstractScript>("", "AbstractScript", kTypeAttrPublic | kTypeAttrAbstract);
    // The C++ class is no template. It counts as generic through the "`1" arity suffix and the
    // single type parameter "T", which have to agree.
    image.Class<GenericScript>("", "GenericScript`1", kTypeAttrPublic, {"T"});
    image.Class<Receiver>("", "Receiver");
    image.Class<GuiScript>("", "GuiScript");
    image.Class<SelfDestroyer>("", "SelfDestroyer");
    image.Class<AwakeDestroyer>("", "AwakeDestroyer");
    image.Class<EarlyScript>("", "EarlyScript");
    image.Class<LateScript>("", "LateScript");
    image.Class<Counter>("", "Counter");
    image.Class<Game::Nested>("Game", "Nested");
    // NestedIn ties Inner to its enclosing class, so Nested is registered first.
    image.Class<Game::Nested::Inner>("Game", "Inner", kTypeAttrNestedPublic).NestedIn<Game::Nested>();
    RegisterServiceTestClasses();
}

// The image name must equal the one given to the last builder in RegisterScriptTestClasses().
ScriptingClassPtr ScriptClass(const char* name)
{
    return FindScriptingClass("TestScripts.dll", "", name);
}
