/*
 * Builds the small engine world that the UI tests run in and records what its test components are
 * asked to do. The components append text entries to one shared list, so a test can check the
 * order of calls across several objects. Static registrars hand the UI image, the replaced time
 * and texture natives and the script classes to the test engine ahead of the tests. The fixture
 * then gives each test its own delayed-call manager and clock. Rebuild passes and coroutine frames
 * run when a test asks for them, apart from one pass in setup and one in teardown.
 */
#include "UITestWorld.h"

#include "api/time/Time.h"
#include "api/transforms/RectTransform.h"
#include "cilnat/RuntimeApi.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/messages/MessageHandler.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/ScriptComponents.h"
#include "ui/UIImage.h"

namespace UITests
{
// The one list behind all recorders. It outlives a single test, so SetUp has to empty it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

namespace
{
std::string Name(const Ref<System::String>& name) { return Text(name); }
} // namespace

Ref<RecordingElement> RecordingElement::Make(const char* name, Ref<TolvaEngine::Transform> target)
{
    Ref<RecordingElement> element = cilnat::NewObject<RecordingElement>();
    element->name = Str(name);
    element->target = target;
    return element;
}

// The stage goes into the entry as its number: element "a" in stage 2 gives "a:2". The entry comes
// before the optional actions, so a call that ends in an exception is still on record. Registering
// comes first, then unregistering, then throwing, and one call can do all three.
void RecordingElement::Rebuild(CanvasUpdateStage executing)
{
    Calls().push_back(Name(name) + ":" + std::to_string(int32_t(executing)));
    if (int32_t(executing) == registerInStage && toRegister.Get() != nullptr)
        Calls().push_back(std::string("register ") +
                          (CanvasRebuildRegistry::TryRegisterForGraphicRebuild(toRegister) ? "accepted" : "refused"));
    if (int32_t(executing) == unregisterInStage && toUnregister.Get() != nullptr)
    {
        // Written ahead of the call, so it precedes whatever the unregistering itself might
        // record.
        Calls().push_back("unregister " + Name(toUnregister->name));
        CanvasRebuildRegistry::UnregisterForRebuild(toUnregister);
    }
    if (int32_t(executing) == throwInStage)
        cilnat::RaiseNew<System::InvalidOperationException>("rebuild failed");
}

void RecordingElement::OnLayoutRebuildDone()
{
    // Recorded before the optional throw, so a test can tell that the notice arrived even when it
    // fails.
    Calls().push_back(Name(name) + ":layout done");
    if (throwOnLayoutDone)
        cilnat::RaiseNew<System::InvalidOperationException>("layout done failed");
}

void RecordingElement::OnGraphicRebuildDone() { Calls().push_back(Name(name) + ":graphic done"); }

void RecordingClipper::RunClipping() { Calls().push_back(Name(name) + ":clip"); }

void TestGraphic::RebuildGeometry()
{
    // Recording before the base call puts this entry ahead of those that mesh modifiers add while
    // the base builds the geometry.
    Calls().push_back(Text(get_name()) + ":geometry");
    Graphic::RebuildGeometry();
}

void TestGraphic::ApplyMaterial()
{
    Calls().push_back(Text(get_name()) + ":material");
    Graphic::ApplyMaterial();
}

void CountingModifier::ModifyMesh(Ref<Mesh>) { Calls().push_back(Text(get_name()) + ":modify mesh"); }
// Leaves the vertices as they are; a helper holding 4 of them gives "<name>:modify 4".
void CountingModifier::ModifyMesh(Ref<VertexHelper> verts)
{
    Calls().push_back(Text(get_name()) + ":modify " + std::to_string(verts->get_vertexCount()));
}

Ref<Material> TestMaterialFilter::FilterMaterial(Ref<Material> baseMaterial)
{
    // A null base material is written as "null" instead of being asked for its name. The result is
    // `replacement` whatever came in, so an unset field returns null.
    Calls().push_back(Text(get_name()) + ":filter " + (baseMaterial != nullptr ? Text(baseMaterial->get_name()) : "null"));
    return replacement;
}

// These layout callbacks set no sizes. Their suffixes tell input from group and self drivers, and
// x from y, so the list shows the order of the layout passes.
void TestSource::ComputeHorizontalInput() { Calls().push_back(Text(get_name()) + ":input x"); }
void TestSource::ComputeVerticalInput() { Calls().push_back(Text(get_name()) + ":input y"); }
void TestGroupDriver::ApplyHorizontal() { Calls().push_back(Text(get_name()) + ":group x"); }
void TestGroupDriver::ApplyVertical() { Calls().push_back(Text(get_name()) + ":group y"); }
void TestSelfDriver::ApplyHorizontal() { Calls().push_back(Text(get_name()) + ":self x"); }
void TestSelfDriver::ApplyVertical() { Calls().push_back(Text(get_name()) + ":self y"); }

// Returns a reference so that a test can assign the value; it stays until changed, which is why
// SetUp puts it back to 0.1.
float& TestTime::Delta()
{
    static float delta = 0.1f;
    return delta;
}
float& TestTime::UnscaledDelta()
{
    static float delta = 0.1f;
    return delta;
}

namespace
{
// Read afresh on each call, so a delta that a test changes between two frames counts from the next
// read.
float DeltaTime() { return TestTime::Delta(); }
float UnscaledDeltaTime() { return TestTime::UnscaledDelta(); }

// The engine's white texture is one of the built-in textures, made when engine graphics start,
// which this world never does: one texture made here stands in.
Ref<Texture2D> gWhite;
System::Object* WhiteTexture()
{
    // Made on the first request and shared until DestroyProgramLongObjects drops it.
    if (gWhite == nullptr)
        gWhite = cilnat::NewObject<Texture2D>(4, 4);
    return gWhite.Object();
}

// The engine objects the graphics keep for the program's life, made again on demand: gone
// after each test, so the object model ends empty.
void DestroyProgramLongObjects()
{
    Ref<TolvaEngine::Object> objects[] = {Graphic::WorkspaceMesh(), Canvas::GetDefaultCanvasMaterial(), gWhite};
    for (Ref<TolvaEngine::Object>& object : objects)
        if (object != nullptr)
            TolvaEngine::Object::DestroyImmediate(object);
    // The array held copies of the references, so this one must be cleared separately for the next
    // request to make a new texture.
    gWhite = nullptr;
}

const EngineTests::TestImage gUIImage(ui::kUIImageName, &ui::RegisterUIImage);

// Ties the script-side getters to the functions above; the names must match the managed type and
// method exactly.
const EngineTests::TestNatives gNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_deltaTime", reinterpret_cast<void*>(&DeltaTime));
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_unscaledDeltaTime", reinterpret_cast<void*>(&UnscaledDeltaTime));
    ScriptingRegisterInternalCall("TolvaEngine.Texture2D::get_whiteTexture", reinterpret_cast<void*>(&WhiteTexture));
});

// Script fields transfer as in the player, so that cloned UI objects (a dropdown's list and
// rows) keep their settings and references; installed before the script manager starts.
const EngineTests::TestClasses gScriptFields([] { InstallScriptFieldSerialization(); });

// Engine messages reach their receivers as in the player (a canvas added at run time finds
// its parent canvas through the hierarchy-changed message).
const EngineTests::TestNatives gMessages([] { GetMessageHandler().ResolveCallbacks(); });

// Each managed class declared in the header has its entry here, plain objects as well as
// components.
const EngineTests::TestScripts gScripts([](cilnat::ImageBuilder& image) {
    image.Class<RecordingElement>("UITests", "RecordingElement");
    image.Class<RecordingClipper>("UITests", "RecordingClipper");
    image.Class<TestGraphic>("UITests", "TestGraphic");
    image.Class<CountingModifier>("UITests", "CountingModifier");
    image.Class<TestMaterialFilter>("UITests", "TestMaterialFilter");
    image.Class<TestSource>("UITests", "TestSource");
    image.Class<TestGroupDriver>("UITests", "TestGroupDriver");
    image.Class<TestSelfDriver>("UITests", "TestSelfDriver");
    image.Class<TweenHost>("UITests", "TweenHost");
});
} // namespace

void UITest::SetUp()
{
    EngineTest::SetUp();
    Calls().clear();
    TestTime::Delta() = 0.1f;
    TestTime::UnscaledDelta() = 0.1f;
    // Made anew for each test, so no coroutine waiting in an earlier test can resume in this one.
    m_Delayed = static_cast<DelayedCallManager*>(
        ::Object::Produce(TypeOf<DelayedCallManager>(), TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerByIndex(kDelayedCallManagerIndex, m_Delayed);
    SetDelayedCallTimeSource(&m_Clock);
    // Whatever an earlier test left queued goes now.
    RunRebuild();
    // The pass above can itself record calls and logs, so both records are emptied once more
    // before the test body starts.
    Calls().clear();
    Record().Clear();
}

void UITest::TearDown()
{
    // Drops the waiting calls first, while the objects they refer to have not yet been torn down.
    m_Delayed->ClearAll();
    EngineTest::TearDown();
    RunRebuild();
    // Follows the last rebuild pass, which could otherwise make these objects again.
    DestroyProgramLongObjects();
    SetDelayedCallTimeSource(nullptr);
    // The manager's slot and the time source are cleared before the manager is destroyed, so
    // neither keeps a pointer to something gone; the clock is a member and ends with the fixture.
    SetGameManagerByIndex(kDelayedCallManagerIndex, nullptr);
    DestroySingleObject(m_Delayed);
}

::GameObject* UITest::NewObject(const char* name, std::vector<std::string> classes)
{
    ::GameObject* go = CreateGameObjectWithComponents(name, true, classes);
    // Keeps the ID and not the pointer, which would dangle once a test destroys the object itself.
    m_Made.push_back(go->GetInstanceID());
    return go;
}

namespace
{
template<class T>
Ref<T> Wrap(::Object* object)
{
    // The cast checks nothing, so T has to fit the native object passed in.
    return Ref<T>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)));
}
} // namespace

Ref<TolvaEngine::RectTransform> UITest::NewRect(const char* name, Ref<TolvaEngine::Transform> parent)
{
    ::GameObject* go = NewObject(name, {"RectTransform"});
    Ref<TolvaEngine::RectTransform> rect = cilnat::Cast<TolvaEngine::RectTransform>(Wrap<TolvaEngine::GameObject>(go)->get_transform());
    if (parent.Get() != nullptr)
        rect->SetParent(parent, false);
    return rect;
}

Ref<Canvas> UITest::NewCanvas(const char* name)
{
    ::GameObject* go = NewObject(name, {"RectTransform", "Canvas"});
    return Wrap<TolvaEngine::GameObject>(go)->GetComponent<Canvas>();
}

Ref<TestGraphic> UITest::NewGraphic(const char* name, Ref<TolvaEngine::Transform> parent, float width, float height)
{
    ::GameObject* go = NewObject(name, {"RectTransform", "CanvasRenderer"});
    Ref<TolvaEngine::GameObject> managed = Wrap<TolvaEngine::GameObject>(go);
    Ref<TolvaEngine::RectTransform> rect = cilnat::Cast<TolvaEngine::RectTransform>(managed->get_transform());
    if (parent.Get() != nullptr)
        rect->SetParent(parent, false);
    // Parent and size are set before the graphic is added, so the component already finds them
    // when it wakes.
    SetRectSize(rect, width, height);
    return Add<TestGraphic>(Ref<Component>(rect));
}

void UITest::SetRectSize(Ref<TolvaEngine::RectTransform> rect, float width, float height)
{
    // Anchored at the parent's centre, pivot at the lower left: the rect is (0, 0, width, height).
    rect->set_pivot(Vector2(0.0f, 0.0f));
    // With both anchors at one point, the size delta is the size itself: 100 by 50 gives the rect
    // (0, 0, 100, 50), where a centred pivot would give (-50, -25, 100, 50).
    rect->set_sizeDelta(Vector2(width, height));
}

// Goes from the managed component to its native game object, adds the script there by managed type
// and returns the managed instance, which Add wraps as its type. The component must still have its
// native object.
System::Object* UITest::AddScript(Ref<Component> on, System::Object* type)
{
    ::GameObject& go = *static_cast<::GameObject*>(on->get_gameObject()->cachedPtr);
    return reinterpret_cast<System::Object*>(AddComponentWithType(go, reinterpret_cast<ScriptingObjectPtr>(type)));
}

// The clock moves by a fixed 0.1 whatever TestTime holds, so coroutines still resume when the
// scaled delta is 0. A tween on scaled time then gets its steps but makes no progress.
void UITest::StepFrame()
{
    ++m_Clock.frame;
    m_Clock.time += 0.1;
    m_Delayed->Update(kRunDynamicFrameRate);
}

// Copies the texts in logged order, so the result stays valid after the record is cleared. Other
// log types, such as the warnings the tween tests count, are left out.
std::vector<std::string> UITest::ErrorLogs()
{
    std::vector<std::string> errors;
    for (const auto& log : Record().logs)
        if (log.type == 0)
            errors.push_back(log.text);
    return errors;
}
} // namespace UITests
