/*
 * Gives the input field tests a controlled world and a ready-made field. Static objects register
 * natives that answer from values the tests can set, and put the two test classes into the script
 * image. SetUp resets those values, then makes the font, the event system with its scripted
 * source, and the canvas that NewField builds on. NewField's listeners write into the shared event
 * list, while Focus and Key drive a field through selection, its late update and the GUI event
 * queue. TearDown drops the handles before the base teardown and destroys the font after it.
 */
#include "InputFieldTestKit.h"

#include "NativeFonts.h"
#include "objects/application/ApplicationStartup.h"
#include "player/input/GUIEventManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "objects/gameobject/GameObject.h"

namespace UITests
{
// Returned by reference, so a test can assign a new value at any point and the native reads it at
// its next call. Being a function-local static, it is ready whenever static initialisation first
// reaches it.
int32_t& FieldPlatform::Platform()
{
    static int32_t platform = 8;
    return platform;
}
int32_t& FieldPlatform::OperatingSystem()
{
    static int32_t family = 0;
    return family;
}

namespace
{
int32_t PlatformCode() { return FieldPlatform::Platform(); }
int32_t OperatingSystemFamily() { return FieldPlatform::OperatingSystem(); }
// Real time is the event clock, so moving that clock also moves the time the field reads.
float RealTime() { return EventClock::Now(); }

// The casts drop the signatures, so the compiler cannot check them: the return types must agree
// with what callers of these names expect.
const EngineTests::TestNatives gFieldNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.Application::get_platform", reinterpret_cast<void*>(&PlatformCode));
    ScriptingRegisterInternalCall("TolvaEngine.SystemInfo::get_operatingSystemFamily", reinterpret_cast<void*>(&OperatingSystemFamily));
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_realtimeSinceStartup", reinterpret_cast<void*>(&RealTime));
});

const EngineTests::TestScripts gFieldScripts([](cilnat::ImageBuilder& image) {
    image.Class<TestInputField>("UITests", "TestInputField");
    image.Class<CompositionSource>("UITests", "CompositionSource");
});
} // namespace

void InputFieldTest::SetUp()
{
    EventTest::SetUp();
    // Reset before any object is made, so nothing created below sees a value from elsewhere.
    FieldPlatform::Platform() = 8;
    FieldPlatform::OperatingSystem() = 0;
    InitializeGUIEventManager();
    // The caret object is made with its components, as in the player.
    Record().addsComponents = true;
    events.clear();
    m_Font = UINative::NewStaticFont(16, 10.0f).font;
    m_System = NewSystem();
    EventSystem::set_current(m_System);
    m_Source = Add<CompositionSource>(m_System->get_transform());
    // The override goes in before the first update, so the module reads the scripted source from
    // the start.
    ModuleOf(m_System)->set_inputOverride(m_Source);
    m_System->Update();
    m_Canvas = NewOverlayCanvas("Canvas");
}

void InputFieldTest::TearDown()
{
    m_System = nullptr;
    m_Source = nullptr;
    m_Canvas = nullptr;
    EventTest::TearDown();
    // The font goes after the base teardown. Its pointer is a plain one, so it is cleared by hand.
    TolvaEngine::Object::DestroyImmediate(Ref<TolvaEngine::Object>::FromObject(m_Font));
    m_Font = nullptr;
    CleanupGUIEventManager();
    Record().addsComponents = false;
    FieldPlatform::Platform() = 8;
    FieldPlatform::OperatingSystem() = 0;
}

Ref<TestInputField> InputFieldTest::NewField(float width, float height)
{
    Ref<TolvaEngine::RectTransform> root = NewRect("Field", m_Canvas->get_transform());
    SetRectSize(root, width, height);
    ::GameObject* textObject = NewObject("Text", {"RectTransform", "CanvasRenderer"});
    Ref<TolvaEngine::GameObject> textManaged =
        Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(textObject)));
    Ref<TolvaEngine::RectTransform> textRect = cilnat::Cast<TolvaEngine::RectTransform>(textManaged->get_transform());
    textRect->SetParent(root, false);
    SetRectSize(textRect, width, height);
    Ref<TolvaEngine::UI::Text> view = Add<TolvaEngine::UI::Text>(Ref<Component>(textRect));
    view->set_font(Ref<Font>::FromObject(m_Font));
    view->set_fontSize(16);

    Ref<TestInputField> field = Add<TestInputField>(Ref<Component>(root));
    // The view is attached before the listeners, so the list holds nothing raised by this wiring.
    field->set_textView(view);
    // Fields made in one test share this list, so their events mix in the order raised; tests
    // clear it before the part they check.
    std::vector<std::string>* seen = &events;
    field->get_textChanged()->AddListener(
        Events::EventCallback1<Ref<System::String>>::New([seen](Ref<System::String> t) { seen->push_back("changed:" + EngineTests::Text(t)); }));
    field->get_editEnded()->AddListener(
        Events::EventCallback1<Ref<System::String>>::New([seen](Ref<System::String> t) { seen->push_back("ended:" + EngineTests::Text(t)); }));
    return field;
}

void InputFieldTest::Focus(Ref<TestInputField> field)
{
    // Selection alone does not focus the field; the late update that follows does.
    m_System->SetSelectedGameObject(field->get_gameObject());
    field->RunLateUpdate();
}

void InputFieldTest::Key(Ref<TestInputField> field, int32_t keyCode, char16_t character, int32_t modifiers)
{
    InputEvent event;
    event.type = 4;
    event.keyCode = uint16_t(keyCode);
    event.character = uint16_t(character);
    event.modifiers = modifiers;
    // Queued first, because the field takes its key from the queue while it handles the update.
    PushGUIEvent(event);
    field->HandleUpdateSelected(BaseEventInfo::New(m_System));
}
} // namespace UITests
