// What the UI classes declare about themselves, found by reflection on the UI image: the
// add-component menu entry of each component, and the notes on the members and classes kept
// for older callers only.
#include "UITestWorld.h"

#include "cilnat/Runtime.h"
#include "api/components/ComponentAttributes.h"
#include "cilnat/System/ObsoleteAttribute.h"
#include "cilnat/System/Reflection.h"
#include "ui/UIImage.h"
#include "ui/controls/Selectable.h"

namespace UITests
{
namespace
{
using ComponentMenuTest = UITest;

// The menu test walks this table and not the image's classes, so a new component is covered once
// it has a row here. The class name is looked up in the TolvaEngine.UI namespace; path and order
// must equal what the attribute reports, character for character.
struct MenuCase
{
    const char* className;
    const char* path;
    // Orders need not be unique: Mask and RectMask2D both expect 13.
    int32_t order;
};

// Order 0 is the attribute's default where the class names no place in the menu.
const MenuCase kMenus[] = {
    {"EventSystem", "Event/Event System", 0},
    {"StandaloneInputModule", "Event/Standalone Input Module", 0},
    {"TouchInputModule", "Event/Touch Input Module", 0},
    {"PhysicsRaycaster", "Event/Physics Raycaster", 0},
    {"Physics2DRaycaster", "Event/Physics 2D Raycaster", 0},
    {"GraphicRaycaster", "Event/Graphic Raycaster", 0},
    {"EventTrigger", "Event/Event Trigger", 0},
    {"Text", "UI/Text", 10},
    {"Image", "UI/Image", 0},
    {"RawImage", "UI/Raw Image", 0},
    {"Mask", "UI/Mask", 13},
    {"RectMask2D", "UI/Rect Mask 2D", 13},
    {"Shadow", "UI/Effects/Shadow", 14},
    {"Outline", "UI/Effects/Outline", 15},
    {"PositionAsUV1", "UI/Effects/Position As UV1", 16},
    {"Button", "UI/Button", 30},
    {"Toggle", "UI/Toggle", 31},
    {"ToggleGroup", "UI/Toggle Group", 32},
    {"Slider", "UI/Slider", 33},
    {"Scrollbar", "UI/Scrollbar", 34},
    {"Dropdown", "UI/Dropdown", 35},
    {"Selectable", "UI/Selectable", 70},
    {"InputField", "UI/Input Field", 0},
    {"ScrollRect", "UI/Scroll Rect", 0},
    {"LayoutElement", "Layout/Layout Element", 0},
    {"HorizontalLayoutGroup", "Layout/Horizontal Layout Group", 0},
    {"VerticalLayoutGroup", "Layout/Vertical Layout Group", 0},
    {"GridLayoutGroup", "Layout/Grid Layout Group", 0},
    {"ContentSizeFitter", "Layout/Content Size Fitter", 0},
    {"AspectRatioFitter", "Layout/Aspect Ratio Fitter", 0},
    {"CanvasScaler", "Layout/Canvas Scaler", 101},
};

// The menu entries a class declares itself (inherited ones left out).
Ref<System::Array> DeclaredMenus(cilnat::ClassInfo* klass)
{
    // The last argument leaves out attributes inherited from a base. With true, a derived class
    // could show its base's entry, and the counts of 1 and 0 checked below would no longer speak
    // of the class itself.
    return System::TypeOps::GetCustomAttributes(System::TypeOps::Of(klass),
                                                System::TypeOps::Of<TolvaEngine::ComponentMenuAttribute>(), false);
}

// Gives null when the UI image is not found. The table tests assert on the result before using it,
// so a renamed class fails under its own trace instead of at a later dereference.
cilnat::ClassInfo* UIClass(const char* name)
{
    const cilnat::ImageInfo* image = cilnat::FindImage(ui::kUIImageName);
    return image != nullptr ? cilnat::FindClass(image, "TolvaEngine.UI", name) : nullptr;
}

// Takes the single attribute out of a reflection result. A count other than 1 records a failure
// and gives an empty reference, which the caller's own ASSERT_NE then stops on. The array itself
// must not be null, because its length is read at once.
template<class A>
Ref<A> OnlyOf(Ref<System::Array> found)
{
    // A non-fatal check, since gtest's ASSERT forms return without a value and so cannot stand in
    // a function that returns one.
    EXPECT_EQ(found->Length(), 1);
    // The length is tested again because EXPECT_EQ lets the function run on; without it an empty
    // array would be read at index 0.
    return found->Length() == 1 ? cilnat::Cast<A>(Ref<System::Object>::FromObject(found->At<System::Object*>(0))) : Ref<A>();
}

TEST_F(ComponentMenuTest, EachComponentDeclaresItsMenuEntry)
{
    for (const MenuCase& c : kMenus)
    {
        // The rows share the same assertion lines, so the trace is what tells which class failed.
        SCOPED_TRACE(c.className);
        cilnat::ClassInfo* klass = UIClass(c.className);
        // ASSERT leaves the whole test, not just this row: the rows after a missing class are not
        // looked at in that run.
        ASSERT_NE(klass, nullptr);
        Ref<System::Array> menus = DeclaredMenus(klass);
        ASSERT_EQ(menus->Length(), 1);
        Ref<TolvaEngine::ComponentMenuAttribute> menu = OnlyOf<TolvaEngine::ComponentMenuAttribute>(menus);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Text(menu->MenuPath()), c.path);
        EXPECT_EQ(menu->Order(), c.order);
    }
}

// The other half of the table: these classes must be present in the image and still declare
// nothing.
TEST_F(ComponentMenuTest, BaseClassesAndHelpersHaveNoMenuEntry)
{
    for (const char* name : {"Graphic", "MaskableGraphic", "LayoutGroup", "LinearLayoutGroup", "RaycasterBase",
                             "InputModuleBase", "PointerInputModuleBase", "BaseMeshEffect"})
    {
        SCOPED_TRACE(name);
        cilnat::ClassInfo* klass = UIClass(name);
        // Without this check a misspelled name could not be told apart from a class with no entry.
        ASSERT_NE(klass, nullptr);
        EXPECT_EQ(DeclaredMenus(klass)->Length(), 0);
    }
}

using ObsoleteTest = UITest;

// One member and the note expected on it. Property accessors are named as the methods they are,
// get_ or set_, so a property marked on both sides takes two rows, as EventTrigger's delegates
// does.
struct ObsoleteCase
{
    const char* className;
    const char* member;   // a method, or a field when parameters is -1
    // Part of the lookup key for methods: Selectable has IsPressed with 0 parameters and with 1,
    // and the older of the two is the one with 1.
    int32_t parameters;
    const char* message;
    bool error;
    // Needed where name and count do not decide: OnPopulateMesh takes one parameter in both forms,
    // Mesh in the older and VertexHelper in the current. It stands last with a default so that the
    // other rows can leave it out.
    const char* firstParameter = nullptr;   // the type of the first parameter, for overloads
};

// Messages are compared whole, with the "(TolvaUpgradable) -> name" tail where there is one, so
// rewording a note in a UI class means changing its row too. OnFillVertexBuffer is the one row
// whose note counts as an error.
const ObsoleteCase kObsolete[] = {
    {"EventSystem", "get_lastSelectedGameObject", 0, "lastSelectedGameObject is no longer supported", false},
    {"RaycasterBase", "get_priority", 0, "Please use sortOrderPriority and renderOrderPriority", false},
    {"PointerEventInfo", "worldPosition", -1, "Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition", false},
    {"PointerEventInfo", "worldNormal", -1, "Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal", false},
    {"EventTrigger", "get_delegates", 0, "Please use triggers instead (TolvaUpgradable) -> triggers", false},
    {"EventTrigger", "set_delegates", 1, "Please use triggers instead (TolvaUpgradable) -> triggers", false},
    {"StandaloneInputModule", "get_allowActivationOnMobileDevice", 0,
     "allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (TolvaUpgradable) -> forceModuleActive", false},
    {"StandaloneInputModule", "set_allowActivationOnMobileDevice", 1,
     "allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (TolvaUpgradable) -> forceModuleActive", false},
    {"StandaloneInputModule", "get_legacyMode", 0,
     "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.", false},
    {"StandaloneInputModule", "AutoSelectRequested", 0, "This method is no longer checked, overriding it with return true does nothing!", false},
    {"TouchInputModule", "get_allowActivationOnStandalone", 0,
     "allowActivationOnStandalone has been deprecated. Use forceModuleActive instead (TolvaUpgradable) -> forceModuleActive", false},
    {"TouchInputModule", "set_allowActivationOnStandalone", 1,
     "allowActivationOnStandalone has been deprecated. Use forceModuleActive instead (TolvaUpgradable) -> forceModuleActive", false},
    {"Graphic", "OnFillVertexBuffer", 1, "Use OnPopulateMesh instead.", true},
    {"Graphic", "OnPopulateMesh", 1, "Use OnPopulateMesh(VertexHelper vh) instead.", false, "Mesh"},
    {"Mask", "OnGraphicStateChanged", 0, "Not used anymore.", false},
    {"MaskableGraphic", "OnMaskStateChanged", 0, "Not used anymore.", false},
    {"Selectable", "IsPressed", 1, "Is Pressed no longer requires eventData", false, "BaseEventInfo"},
};

// The obsolete notes of a method of that name and parameter count, or of a field.
Ref<System::Array> ObsoleteNotes(cilnat::ClassInfo* klass, const ObsoleteCase& c)
{
    // Two outcomes must stay apart here: null means the member was not found, an empty array that
    // it was found and carries no note. Both tests assert against null first, so a misspelled
    // member does not pass as an unmarked one.
    Ref<System::Type> obsolete = System::TypeOps::Of<System::ObsoleteAttribute>();
    if (c.parameters < 0)
    {
        Ref<System::Reflection::FieldInfo> field = System::TypeOps::GetField(System::TypeOps::Of(klass), System::String::New(c.member));
        return field != nullptr ? field->GetCustomAttributes(obsolete, false) : Ref<System::Array>();
    }
    // The first match wins. Two overloads with the same count and no first parameter named in the
    // row would give the notes of whichever comes earlier in the class's method list.
    for (const cilnat::MethodInfo* method : klass->methods)
        if (method->name == c.member && int32_t(method->parameters.size()) == c.parameters)
        {
            Ref<System::Reflection::MethodInfo> info = System::Reflection::MethodInfo::For(method);
            // The null test comes first, so the parameter's type name is not asked for on rows
            // such as get_priority, which has no parameter 0.
            if (c.firstParameter == nullptr || Text(info->ParameterTypeName(0)) == c.firstParameter)
                return info->GetCustomAttributes(obsolete, false);
        }
    // Also reached when name and count matched but no overload has the wanted first parameter
    // type.
    return nullptr;
}

TEST_F(ObsoleteTest, MembersKeptForOlderCallersCarryTheirNotes)
{
    for (const ObsoleteCase& c : kObsolete)
    {
        // The member is part of the trace because several rows share a class. The std::string
        // starts the chain, as two plain character pointers cannot be added.
        SCOPED_TRACE(std::string(c.className) + "." + c.member);
        cilnat::ClassInfo* klass = UIClass(c.className);
        ASSERT_NE(klass, nullptr);
        Ref<System::Array> notes = ObsoleteNotes(klass, c);
        ASSERT_NE(notes, nullptr);
        Ref<System::ObsoleteAttribute> note = OnlyOf<System::ObsoleteAttribute>(notes);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(Text(note->get_Message()), c.message);
        EXPECT_EQ(note->get_IsError(), c.error);
    }
}

// Guards against marking the wrong overload: IsPressed(BaseEventInfo) carries a note, IsPressed()
// must not. The message and error values in these rows are not read; they are filled in to reach
// firstParameter behind them.
TEST_F(ObsoleteTest, TheCurrentFormsCarryNoNoteAndTheOlderPressTestAnswersAlike)
{
    // The current overloads next to the older ones are not marked.
    for (const ObsoleteCase& c : {ObsoleteCase{"Selectable", "IsPressed", 0, "", false},
                                  ObsoleteCase{"Graphic", "OnPopulateMesh", 1, "", false, "VertexHelper"},
                                  ObsoleteCase{"EventTrigger", "get_triggers", 0, "", false},
                                  ObsoleteCase{"StandaloneInputModule", "get_forceModuleActive", 0, "", false}})
    {
        SCOPED_TRACE(c.member);
        Ref<System::Array> notes = ObsoleteNotes(UIClass(c.className), c);
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(notes->Length(), 0);
    }
    // This note sits on the class itself, so the type's attributes are asked for and not a
    // member's; the table above has no way to name it.
    Ref<System::ObsoleteAttribute> moduleNote = OnlyOf<System::ObsoleteAttribute>(System::TypeOps::GetCustomAttributes(
        System::TypeOps::Of(UIClass("TouchInputModule")), System::TypeOps::Of<System::ObsoleteAttribute>(), false));
    ASSERT_NE(moduleNote, nullptr);
    EXPECT_EQ(Text(moduleNote->get_Message()),
              "TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.");
    EXPECT_FALSE(moduleNote->get_IsError());

    // The older form of the press test answers as the current one.
    Ref<Selectable> selectable = Add<Selectable>(NewRect("Control"));
    ASSERT_NE(selectable, nullptr);
    EXPECT_FALSE(selectable->IsPressed());
    // The older overload gets a null event, so it has to answer without reading one. Both sides
    // are false here, as nothing has pressed the control.
    EXPECT_EQ(selectable->IsPressed(Ref<BaseEventInfo>()), selectable->IsPressed());
}
} // namespace
} // namespace UITests
