// The default-control factory: layers taken down the hierarchy, the text defaults and the
// input field's prompt, the dropdown's caption and inactive template, the rectangles and
// references of the built controls (one table), and built controls that work: a tap flips the
// built toggle and clicks the built button.
#include <gtest/gtest.h>

#include "EventTestKit.h"
#include "ScriptedTouches.h"
#include "api/assets/Resources.h"
#include "cilnat/RuntimeApi.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "text/canvas/CanvasRendering.h"
#include "ui/controls/Button.h"
#include "ui/controls/DefaultControlFactory.h"
#include "ui/controls/Dropdown.h"
#include "ui/controls/InputField.h"
#include "ui/controls/ScrollRect.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/Slider.h"
#include "ui/controls/Toggle.h"
#include "ui/core/Image.h"
#include "ui/core/Mask.h"
#include "ui/core/RawImage.h"
#include "ui/events/GraphicRaycaster.h"

namespace UITests
{
namespace
{
using Factory = TolvaEngine::UI::DefaultControlFactory;
using UIText = TolvaEngine::UI::Text;

// The built-in resources the factory's texts ask for ("<class> <path>"); this world has none
// loaded, so each answer is null.
std::vector<std::string> gBuiltinRequests;
// Takes the place of the native call and notes each request as class and path, such as
// "TolvaEngine.Font Arial.ttf". It is registered through a reinterpret_cast, which drops the
// compiler's check, so its parameters have to keep the order and raw pointer types of the call it
// answers.
System::Object* BuiltinResource(System::Object* type, System::Object* path)
{
    // The static_cast is unchecked: the first argument has to be a Type object for its full name
    // to be readable.
    gBuiltinRequests.push_back(static_cast<System::Type*>(type)->m_Impl->fullName + " " +
                               EngineTests::Text(Ref<System::String>::FromObject(path)));
    return nullptr;
}
const EngineTests::TestNatives gFactoryNatives([] {
    // The name string is the one link between the runtime's call and the function above. If the
    // two spellings drift apart, the requests no longer reach gBuiltinRequests and the font checks
    // fail.
    ScriptingRegisterInternalCall("TolvaEngine.Resources::GetBuiltinResource", reinterpret_cast<void*>(&BuiltinResource));
});

// Fixture for controls built by the factory without a canvas. Tests pass each root they build
// through Keep, and TearDown destroys what is left. Two things outlive a test and are therefore
// reset here: the global request list and the addsComponents switch.
class FactoryTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        Record().addsComponents = true;
        // The tests compare the whole list, so requests left by an earlier test would make them
        // fail.
        gBuiltinRequests.clear();
    }
    void TearDown() override
    {
        // A kept root may be gone already. In the layer test the panel is kept before the dropdown
        // that is attached to it, so the dropdown can disappear with its parent; the check for a
        // live object skips it.
        for (const Ref<TolvaEngine::GameObject>& root : m_Roots)
            if (TolvaEngine::Object::op_Implicit(root))
                TolvaEngine::Object::DestroyImmediate(root);
        m_Roots.clear();
        EventTest::TearDown();
        // Switched back after the base tear-down, so it is still on while that runs.
        Record().addsComponents = false;
    }
    // Hands its argument back, so it can be wrapped around a factory call in place.
    Ref<TolvaEngine::GameObject> Keep(Ref<TolvaEngine::GameObject> root)
    {
        m_Roots.push_back(root);
        return root;
    }
    // Finds a node by its slash-separated path below the root, such as "Fill Area/Fill". A path
    // that leads nowhere gives null, which the rectangle test reports under the row's trace.
    static Ref<TolvaEngine::RectTransform> Child(Ref<TolvaEngine::GameObject> root, const char* path)
    {
        // An empty path means the root's own rectangle; this lets the table below describe the
        // root in the same way as its children.
        if (path[0] == 0)
            return cilnat::Cast<TolvaEngine::RectTransform>(root->get_transform());
        Ref<TolvaEngine::Transform> found = root->get_transform()->Find(Str(path));
        return found.Get() != nullptr ? cilnat::Cast<TolvaEngine::RectTransform>(found) : nullptr;
    }
    // Checks a node and then goes down through its children. It walks transforms and does not
    // search for components, so inactive parts such as the dropdown's list template are checked as
    // well. The name in the message tells which node has the wrong layer.
    static void ExpectLayer(Ref<TolvaEngine::Transform> t, int32_t layer)
    {
        EXPECT_EQ(t->get_gameObject()->get_layer(), layer) << EngineTests::Text(t->get_name());
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            ExpectLayer(t->GetChild(i), layer);
    }
    // Compares through the engine's own equality, not by the address of the references.
    static bool Same(Ref<TolvaEngine::Object> a, Ref<TolvaEngine::Object> b) { return TolvaEngine::Object::op_Equality(a, b); }

    // Value-initialised, so whatever the factory reads from it is at its default. The tests
    // therefore speak of structure, sizes and references.
    Factory::Resources m_Resources{};
    std::vector<Ref<TolvaEngine::GameObject>> m_Roots;
};

TEST_F(FactoryTest, ChildrenTakeTheLayerOfWhatTheyAreAttachedToAllTheWayDown)
{
    Ref<TolvaEngine::GameObject> parent = Keep(Factory::MakePanel(m_Resources));
    // Set before anything is attached: a layer other than 0 is needed to see the change.
    parent->set_layer(5);
    Ref<TolvaEngine::GameObject> dropdown = Keep(Factory::MakeDropdown(m_Resources));
    // Without this the check for 5 would prove little, as the dropdown might have been built in
    // that layer.
    ASSERT_EQ(dropdown->get_layer(), 0);
    Factory::AttachTo(dropdown, parent);
    EXPECT_TRUE(Same(dropdown->get_transform()->get_parent(), parent->get_transform()));
    // The dropdown is the deepest of these hierarchies, down to the row inside its template's
    // content, so a layer handed to direct children alone would be caught.
    ExpectLayer(dropdown->get_transform(), 5);

    // No parent: the child stays at the root with its own layer.
    Ref<TolvaEngine::GameObject> loose = Keep(Factory::MakeButton(m_Resources));
    loose->set_layer(3);
    Factory::AttachTo(loose, nullptr);
    EXPECT_EQ(loose->get_transform()->get_parent().Get(), nullptr);
    EXPECT_EQ(loose->get_layer(), 3);
}

// The recorded font requests show which texts ask for the built-in font; the comparison is with
// the entire list, so an additional request fails as surely as a missing one.
TEST_F(FactoryTest, TextDefaultsAndTheInputFieldsPrompt)
{
    Ref<TolvaEngine::GameObject> textRoot = Keep(Factory::MakeText());
    Ref<UIText> text = textRoot->GetComponent<UIText>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(text));
    EXPECT_EQ(EngineTests::Text(text->get_text()), "New text");
    EXPECT_FLOAT_EQ(text->get_color().r, 0.19607843f);
    EXPECT_FLOAT_EQ(text->get_color().g, 0.19607843f);
    EXPECT_FLOAT_EQ(text->get_color().b, 0.19607843f);
    EXPECT_FLOAT_EQ(text->get_color().a, 1.0f);
    EXPECT_EQ(gBuiltinRequests, std::vector<std::string>({"TolvaEngine.Font Arial.ttf"}));
    EXPECT_TRUE(Vector2::op_Equality(Child(textRoot, "")->get_sizeDelta(), Vector2(160.0f, 30.0f)));

    // The image and raw image need no sprites: a square root with its graphic.
    Ref<TolvaEngine::GameObject> imageRoot = Keep(Factory::MakeImage());
    Ref<TolvaEngine::GameObject> rawRoot = Keep(Factory::MakeRawImage());
    EXPECT_TRUE(TolvaEngine::Object::op_Implicit(imageRoot->GetComponent<Image>()));
    EXPECT_TRUE(TolvaEngine::Object::op_Implicit(rawRoot->GetComponent<RawImage>()));
    EXPECT_TRUE(Vector2::op_Equality(Child(imageRoot, "")->get_sizeDelta(), Vector2(100.0f, 100.0f)));
    EXPECT_TRUE(Vector2::op_Equality(Child(rawRoot, "")->get_sizeDelta(), Vector2(100.0f, 100.0f)));

    // MakeText has left its own request in the list; without clearing it the input field's single
    // request could not be compared on its own.
    gBuiltinRequests.clear();
    Ref<TolvaEngine::GameObject> fieldRoot = Keep(Factory::MakeInputField(m_Resources));
    // The text child asks for the built-in font, the prompt does not.
    EXPECT_EQ(gBuiltinRequests, std::vector<std::string>({"TolvaEngine.Font Arial.ttf"}));
    Ref<InputField> field = fieldRoot->GetComponent<InputField>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(field));
    Ref<UIText> view = field->get_textView();
    // The hint is held as a more general type, so it is cast back to read the text's properties.
    Ref<UIText> prompt = cilnat::Cast<UIText>(field->get_hint());
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(view));
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(prompt));
    // It is not enough that the references are set: they must point at the children of this very
    // field, found here by name.
    EXPECT_TRUE(Same(view->get_gameObject(), Child(fieldRoot, "Text")->get_gameObject()));
    EXPECT_TRUE(Same(prompt->get_gameObject(), Child(fieldRoot, "Hint")->get_gameObject()));
    EXPECT_FALSE(view->get_richText());
    // The recorder answers null to each request, so it is the single entry checked above, and not
    // this null, that shows the prompt asked for nothing.
    EXPECT_EQ(prompt->get_font().Get(), nullptr);
    EXPECT_EQ(prompt->get_fontStyle(), FontStyle::Italic);
    EXPECT_EQ(EngineTests::Text(prompt->get_text()), "Type here...");
    // Measured against the view's own alpha, so the check holds for another text colour as long as
    // the prompt stays at half its strength.
    EXPECT_FLOAT_EQ(prompt->get_color().a, view->get_color().a * 0.5f);
    EXPECT_FLOAT_EQ(prompt->get_color().r, view->get_color().r);
    // The hint first, then the text.
    EXPECT_TRUE(Same(fieldRoot->get_transform()->GetChild(0), prompt->get_transform()));
}

TEST_F(FactoryTest, TheDropdownShowsItsFirstOptionAndKeepsItsTemplateInactive)
{
    Ref<TolvaEngine::GameObject> root = Keep(Factory::MakeDropdown(m_Resources));
    Ref<Dropdown> dropdown = root->GetComponent<Dropdown>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(dropdown));
    // Fatal, because the option at index 2 is read next.
    ASSERT_EQ(dropdown->get_options()->Count(), 3);
    EXPECT_EQ(EngineTests::Text((*dropdown->get_options())[2]->get_text()), "Third option");
    EXPECT_EQ(EngineTests::Text(dropdown->get_captionLabel()->get_text()), "First option");
    EXPECT_EQ(EngineTests::Text(dropdown->get_itemLabel()->get_text()), "First option");
    Ref<TolvaEngine::RectTransform> listTemplate = dropdown->get_listTemplate();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(listTemplate));
    // The template's own switch is read, since an inactive parent would also make it look inactive
    // in the scene.
    EXPECT_FALSE(listTemplate->get_gameObject()->get_activeSelf());
    Ref<ScrollRect> scroll = listTemplate->GetComponent<ScrollRect>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(scroll));
    EXPECT_FALSE(scroll->get_horizontal());
    EXPECT_EQ(scroll->get_movementType(), MovementType::Clamped);
    EXPECT_EQ(scroll->get_verticalScrollbarVisibility(), ScrollbarVisibility::HideAndExpandView);
    Ref<TolvaEngine::RectTransform> bar = Child(root, "List Template/Scrollbar");
    ASSERT_NE(bar.Get(), nullptr);
    EXPECT_TRUE(Same(scroll->get_verticalScrollbar(), bar->GetComponent<Scrollbar>()));
    EXPECT_EQ(bar->GetComponent<Scrollbar>()->get_direction(), ScrollbarDirection::BottomToTop);
    EXPECT_FALSE(Child(root, "List Template/Viewport")->GetComponent<Mask>()->get_renderMaskGraphic());
    Ref<Toggle> row = Child(root, "List Template/Viewport/Content/Row")->GetComponent<Toggle>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(row));
    EXPECT_TRUE(row->get_isOn());
    // Turned into bytes so the channels can be compared exactly: 245 stands for 245 / 255, about
    // 0.961, which would need a tolerance as a float.
    const Color32 rowColor = Color32::op_Implicit(
        Child(root, "List Template/Viewport/Content/Row/Row Background")->GetComponent<Image>()->get_color());
    EXPECT_EQ(rowColor.r, 245);
    EXPECT_EQ(rowColor.a, 255);
}

// The table holds the geometry, and the checks after the loop hold the references between the
// parts. Both use the node names the factory gives, so renaming a node there means changing it
// here in both places.
TEST_F(FactoryTest, BuiltHierarchiesHaveTheirRectanglesAndReferences)
{
    struct Case
    {
        const char* control;
        const char* path;
        // The rows fill these five by position, so their order matters. Size is relative to the
        // spread of the anchors: with anchors from (0, 0) to (1, 1), a size of (-20, 0) is 20
        // narrower than the parent. For the toggle's label the offsets (23, 1) and (-5, -2) give
        // the size (-5 - 23, -2 - 1) = (-28, -3) and, with a centred pivot, the position ((23 - 5)
        // / 2, (1 - 2) / 2) = (9, -0.5).
        Vector2 anchorMin, anchorMax, sizeDelta, anchoredPosition, pivot;
        bool anchorsDriven = false; // the control sets these anchors from its value
    };
    // The centre, which serves as anchor and as pivot in the rows.
    const Vector2 c(0.5f, 0.5f);
    const Case cases[] = {
        {"slider", "", c, c, {160, 20}, {0, 0}, c},
        {"slider", "Background", {0, 0.25f}, {1, 0.75f}, {0, 0}, {0, 0}, c},
        {"slider", "Fill Area", {0, 0.25f}, {1, 0.75f}, {-20, 0}, {-5, 0}, c},
        {"slider", "Fill Area/Fill", c, c, {10, 0}, {0, 0}, c, true},
        {"slider", "Handle Area", {0, 0}, {1, 1}, {-20, 0}, {0, 0}, c},
        {"slider", "Handle Area/Handle", c, c, {20, 0}, {0, 0}, c, true},
        {"scrollbar", "", c, c, {160, 20}, {0, 0}, c},
        {"scrollbar", "Slide Area", {0, 0}, {1, 1}, {-20, -20}, {0, 0}, c},
        {"scrollbar", "Slide Area/Handle", c, c, {20, 20}, {0, 0}, c, true},
        {"toggle", "Background", {0, 1}, {0, 1}, {20, 20}, {10, -10}, c},
        {"toggle", "Background/Check Mark", c, c, {20, 20}, {0, 0}, c},
        // Offsets (23, 1) and (-5, -2) from the corners of a stretched rect.
        {"toggle", "Label", {0, 0}, {1, 1}, {-28, -3}, {9, -0.5f}, c},
        {"scroll view", "", c, c, {200, 200}, {0, 0}, c},
        {"scroll view", "Viewport", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 1}},
        {"scroll view", "Viewport/Content", {0, 1}, {1, 1}, {0, 300}, {0, 0}, {0, 1}},
        {"scroll view", "Horizontal Scrollbar", {0, 0}, {1, 0}, {0, 20}, {0, 0}, {0, 0}},
        // Turned to run bottom to top, its axes swapped: (20, 160), then the height left to the anchors.
        {"scroll view", "Vertical Scrollbar", {1, 0}, {1, 1}, {20, 0}, {0, 0}, {1, 1}},
    };
    // Each control is built once and shared by its rows and by the checks after the loop. The keys
    // must equal the control names in the table: operator[] adds an empty reference for an unknown
    // key instead of failing.
    std::map<std::string, Ref<TolvaEngine::GameObject>> built = {
        {"slider", Keep(Factory::MakeSlider(m_Resources))},
        {"scrollbar", Keep(Factory::MakeScrollbar(m_Resources))},
        {"toggle", Keep(Factory::MakeToggle(m_Resources))},
        {"scroll view", Keep(Factory::MakeScrollView(m_Resources))},
    };
    // Compares each axis within 0.0001, as positions reached through offsets and swapped axes may
    // carry rounding.
    auto near = [](Vector2 a, Vector2 b) { return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f; };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::string(k.control) + " " + k.path);
        Ref<TolvaEngine::RectTransform> rect = Child(built[k.control], k.path);
        ASSERT_NE(rect.Get(), nullptr);
        // For driven rows the two anchor columns are not read: where the fill and the handles sit
        // follows from the control's value. Size, position and pivot are still compared.
        if (!k.anchorsDriven)
        {
            EXPECT_TRUE(near(rect->get_anchorMin(), k.anchorMin));
            EXPECT_TRUE(near(rect->get_anchorMax(), k.anchorMax));
        }
        // The values are streamed out because EXPECT_TRUE on a comparison would print no more than
        // false.
        EXPECT_TRUE(near(rect->get_sizeDelta(), k.sizeDelta)) << rect->get_sizeDelta().x << ", " << rect->get_sizeDelta().y;
        EXPECT_TRUE(near(rect->get_anchoredPosition(), k.anchoredPosition))
            << rect->get_anchoredPosition().x << ", " << rect->get_anchoredPosition().y;
        EXPECT_TRUE(near(rect->get_pivot(), k.pivot));
    }

    Ref<Slider> slider = built["slider"]->GetComponent<Slider>();
    EXPECT_TRUE(Same(slider->get_fillRect(), Child(built["slider"], "Fill Area/Fill")));
    EXPECT_TRUE(Same(slider->get_handleRect(), Child(built["slider"], "Handle Area/Handle")));
    EXPECT_TRUE(Same(slider->get_targetGraphic(), Child(built["slider"], "Handle Area/Handle")->GetComponent<Image>()));
    EXPECT_EQ(slider->get_direction(), SliderDirection::LeftToRight);
    Ref<Scrollbar> scrollbar = built["scrollbar"]->GetComponent<Scrollbar>();
    EXPECT_TRUE(Same(scrollbar->get_handleRect(), Child(built["scrollbar"], "Slide Area/Handle")));
    EXPECT_EQ(Child(built["scrollbar"], "")->GetComponent<Image>()->get_type(), ImageType::Sliced);
    Ref<Toggle> toggle = built["toggle"]->GetComponent<Toggle>();
    EXPECT_TRUE(toggle->get_isOn());
    EXPECT_TRUE(Same(toggle->get_checkGraphic(), Child(built["toggle"], "Background/Check Mark")->GetComponent<Image>()));
    EXPECT_TRUE(Same(toggle->get_targetGraphic(), Child(built["toggle"], "Background")->GetComponent<Image>()));
    Ref<ScrollRect> view = built["scroll view"]->GetComponent<ScrollRect>();
    EXPECT_TRUE(Same(view->get_content(), Child(built["scroll view"], "Viewport/Content")));
    EXPECT_TRUE(Same(view->get_viewport(), Child(built["scroll view"], "Viewport")));
    EXPECT_TRUE(Same(view->get_horizontalScrollbar(), Child(built["scroll view"], "Horizontal Scrollbar")->GetComponent<Scrollbar>()));
    EXPECT_TRUE(Same(view->get_verticalScrollbar(), Child(built["scroll view"], "Vertical Scrollbar")->GetComponent<Scrollbar>()));
    EXPECT_EQ(view->get_horizontalScrollbarVisibility(), ScrollbarVisibility::HideAndExpandView);
    EXPECT_FLOAT_EQ(view->get_verticalScrollbarSpacing(), -3.0f);
    EXPECT_FLOAT_EQ(Child(built["scroll view"], "")->GetComponent<Image>()->get_color().a, 0.392f);
    // Every built control keeps the default colour block.
    EXPECT_TRUE(slider->get_colors() == ColorBlock::get_defaults());
    EXPECT_TRUE(ErrorLogs().empty());
}

// Adds what a tap needs on its way to a built control: scripted touches, an event system with its
// input module, and an overlay canvas whose raycaster finds the graphic under the touch.
class FactoryTapTest : public FactoryTest
{
protected:
    void SetUp() override
    {
        FactoryTest::SetUp();
        InstallScriptedTouches();
        Ref<TolvaEngine::GameObject> go = NewPlain("EventSystem");
        m_System = Add<EventSystem>(go->get_transform());
        Add<InputSource>(go->get_transform());
        // Forced active, so the module's own choice of when to run does not decide the outcome.
        Add<StandaloneInputModule>(go->get_transform())->set_forceModuleActive(true);
        m_Canvas = NewOverlayCanvas("Canvas");
        Add<GraphicRaycaster>(m_Canvas->get_transform());
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the touches go while the world they feed is still
        // there.
        UninstallScriptedTouches();
        FactoryTest::TearDown();
    }
    // Under the canvas with its lower left corner at the canvas's centre (the screen's origin).
    Ref<TolvaEngine::GameObject> Place(Ref<TolvaEngine::GameObject> control)
    {
        // With false the control keeps its local values and does not hold its old place in the
        // world. Moving the pivot to its lower left corner then makes the control reach up and
        // right from the canvas's centre, so small positive coordinates fall on it. The canvas
        // batches are updated before returning, so that the first tap meets the new layout.
        control->get_transform()->SetParent(m_Canvas->get_transform(), false);
        cilnat::Cast<TolvaEngine::RectTransform>(control->get_transform())->set_pivot(Vector2(0.0f, 0.0f));
        ::UI::UpdateAllCanvasBatches();
        return control;
    }
    // One tap takes three frames: the touch is shown with 0, shown again at the same point with 3,
    // and then taken away. Each state needs its own Frame, or the module would see the last one
    // alone, and the closing frame leaves no touch behind for the next tap.
    void Tap(float x, float y)
    {
        SetScriptedTouch(x, y, 0);
        Frame(m_System);
        SetScriptedTouch(x, y, 3);
        Frame(m_System);
        ClearScriptedTouch();
        Frame(m_System);
    }
    Ref<EventSystem> m_System;
    Ref<Canvas> m_Canvas;
};

TEST_F(FactoryTapTest, ATapFlipsTheBuiltToggleAndClicksTheBuiltButton)
{
    // The starting state is asserted first, then two taps are made. A tap that flipped the toggle
    // twice would leave it on, and the first check would catch it.
    Ref<Toggle> toggle = Place(Factory::MakeToggle(m_Resources))->GetComponent<Toggle>();
    ASSERT_TRUE(toggle->get_isOn());
    Tap(10.0f, 10.0f);
    EXPECT_FALSE(toggle->get_isOn());
    Tap(10.0f, 10.0f);
    EXPECT_TRUE(toggle->get_isOn());
    // Place puts each control at the same corner, so the toggle has to go before the button comes,
    // or the two would overlap under the next tap.
    TolvaEngine::Object::DestroyImmediate(toggle->get_gameObject());

    Ref<Button> button = Place(Factory::MakeButton(m_Resources))->GetComponent<Button>();
    int32_t clicks = 0;
    // The listener writes to a local of this test through a pointer, so it must not be called
    // after the test returns.
    int32_t* counter = &clicks;
    button->get_onClick()->AddListener(TolvaEngine::Events::EventCallback::New([counter] { ++*counter; }));
    Tap(100.0f, 15.0f);
    EXPECT_EQ(clicks, 1);
    // A tap away from the button: the count staying at 1 shows that the click depends on where the
    // touch lands.
    Tap(300.0f, 300.0f);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(ErrorLogs().empty());
}
} // namespace
} // namespace UITests
