// The add-component menu entries of the UI components: path and order as the library
// declares them on each class, found by reflection on the UI image.
#include "UITestWorld.h"

#include "cilnat/Runtime.h"
#include "api/components/ComponentAttributes.h"
#include "ui/UIImage.h"

namespace UITests
{
namespace
{
using ComponentMenuTest = UITest;

// One expected entry, compared field by field with the attribute found on the class. The test
// walks this table and not the image, so a new component is checked only once it has a row.
struct MenuCase
{
    // The bare class name; the lookup adds the TolvaEngine.UI namespace.
    const char* className;
    const char* path;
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
    // The final false turns inheritance off. With it on, a component whose base also has an entry
    // could report the base's, and the count would no longer show what the class itself declares.
    return System::TypeOps::GetCustomAttributes(System::TypeOps::Of(klass),
                                                System::TypeOps::Of<TolvaEngine::ComponentMenuAttribute>(), false);
}

TEST_F(ComponentMenuTest, EachComponentDeclaresItsMenuEntry)
{
    const cilnat::ImageInfo* image = cilnat::FindImage(ui::kUIImageName);
    // The image must be registered before its classes can be looked up. Stopping here gives one
    // clear failure instead of one for each row.
    ASSERT_NE(image, nullptr);
    for (const MenuCase& c : kMenus)
    {
        SCOPED_TRACE(c.className);
        cilnat::ClassInfo* klass = cilnat::FindClass(image, "TolvaEngine.UI", c.className);
        // A misspelt or unregistered class ends the whole test at this row, because ASSERT returns
        // from the test body. A wrong path or order is an EXPECT, so the remaining rows are still
        // checked.
        ASSERT_NE(klass, nullptr);
        Ref<System::Array> menus = DeclaredMenus(klass);
        // Exactly one entry is required, which also makes reading element 0 below valid.
        ASSERT_EQ(menus->Length(), 1);
        // The array holds plain objects, so the element is cast to the attribute type before its
        // path and order are read.
        auto menu = cilnat::Cast<TolvaEngine::ComponentMenuAttribute>(Ref<System::Object>::FromObject(menus->At<System::Object*>(0)));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Text(menu->MenuPath()), c.path);
        EXPECT_EQ(menu->Order(), c.order);
    }
}

TEST_F(ComponentMenuTest, BaseClassesAndHelpersHaveNoMenuEntry)
{
    const cilnat::ImageInfo* image = cilnat::FindImage(ui::kUIImageName);
    ASSERT_NE(image, nullptr);
    // These classes serve as bases for others and are not meant to be added by hand. Each must
    // still be found in the image, so a renamed class fails here instead of passing as one without
    // an entry.
    for (const char* name : {"Graphic", "MaskableGraphic", "LayoutGroup", "LinearLayoutGroup", "RaycasterBase",
                             "InputModuleBase", "PointerInputModuleBase", "BaseMeshEffect"})
    {
        SCOPED_TRACE(name);
        cilnat::ClassInfo* klass = cilnat::FindClass(image, "TolvaEngine.UI", name);
        ASSERT_NE(klass, nullptr);
        EXPECT_EQ(DeclaredMenus(klass)->Length(), 0);
    }
}
} // namespace
} // namespace UITests
