// Layout elements and groups: which children take part, alignment and start offsets, rebuild
// requests (also deferred during the layout stages), and the row, column and grid arrangements.
#include "UITestWorld.h"

#include <cmath>
#include <limits>

#include "api/objects/GameObject.h"
#include "ui/layout/GridLayoutGroup.h"
#include "ui/layout/LayoutElement.h"
#include "ui/layout/LayoutRebuildTask.h"
#include "ui/layout/LinearLayoutGroup.h"

namespace UITests
{
namespace
{
class TestIgnorer : public MonoBehaviour, public ILayoutIgnorer
{
    CIL_CLASS(TestIgnorer, MonoBehaviour, ILayoutIgnorer)
public:
    TestIgnorer() {}
    CIL_FIELD(public, bool, ignore);
    CIL_OVERRIDE_METHOD(public, bool, get_ignored, ()) { return ignore; }
};

// Changes the spacing of a group while the layout passes run.
class SpacingChanger : public MonoBehaviour, public ILayoutSelfDriver
{
    CIL_CLASS(SpacingChanger, MonoBehaviour, ILayoutSelfDriver)
public:
    SpacingChanger() {}
    CIL_FIELD(public, Ref<HorizontalLayoutGroup>, group);
    CIL_OVERRIDE_METHOD(public, void, ApplyHorizontal, ())
    {
        if (group.Get() != nullptr)
            group->set_spacing(group->get_spacing() + 1.0f);
    }
    CIL_OVERRIDE_METHOD(public, void, ApplyVertical, ()) {}
};

// A grid whose stored count can be set as scene data would.
class LoadedGrid : public GridLayoutGroup
{
    CIL_CLASS(LoadedGrid, GridLayoutGroup)
public:
    LoadedGrid() {}
    void StoreCount(int32_t count) { m_ConstraintCount = count; }
};

// The size-change message reachable from the tests (this world delivers no engine messages to
// scripts).
class ResizedRow : public HorizontalLayoutGroup
{
    CIL_CLASS(ResizedRow, HorizontalLayoutGroup)
public:
    ResizedRow() {}
    CIL_METHOD(public, void, Resized, ()) { OnRectTransformDimensionsChange(); }
};

const EngineTests::TestScripts gLayoutGroupScripts([](cilnat::ImageBuilder& image) {
    image.Class<ResizedRow>("UITests", "ResizedRow");
    image.Class<TestIgnorer>("UITests", "TestIgnorer");
    image.Class<LoadedGrid>("UITests", "LoadedGrid");
    image.Class<SpacingChanger>("UITests", "SpacingChanger");
});

std::vector<std::string> GroupQueuedRoots()
{
    std::vector<std::string> roots;
    Ref<IndexedList<IRebuildElement>> queue = CanvasRebuildRegistry::get_instance()->LayoutQueue();
    for (int32_t i = 0; i < queue->Count(); ++i)
        if (Ref<LayoutRebuildTask> task = cilnat::As<LayoutRebuildTask>(Ref<System::Object>::FromObject((*queue)[i].Object()));
            task.Get() != nullptr)
            roots.push_back(Text(task->Target()->get_name()));
    return roots;
}

class LayoutGroupTest : public UITest
{
protected:
    // A group of the given size (its rect from (0, 0)).
    template<class G>
    Ref<G> NewGroup(const char* name, float width, float height, Ref<TolvaEngine::Transform> parent = nullptr)
    {
        Ref<RectTransform> rect = NewRect(name, parent);
        SetRectSize(rect, width, height);
        return Add<G>(Ref<Component>(rect));
    }
    // A child with a layout element giving min and preferred sizes on both axes.
    Ref<RectTransform> NewChild(Ref<LayoutGroup> group, const char* name, float min = 10.0f, float preferred = 20.0f,
                                float flexible = -1.0f)
    {
        Ref<RectTransform> rect = NewRect(name, group->get_transform());
        Ref<LayoutElement> element = Add<LayoutElement>(Ref<Component>(rect));
        element->set_minWidth(min);
        element->set_minHeight(min);
        element->set_preferredWidth(preferred);
        element->set_preferredHeight(preferred);
        element->set_flexibleWidth(flexible);
        element->set_flexibleHeight(flexible);
        return rect;
    }
    // The child's rectangle as insets from the group's left and top edges, and its size.
    struct Box
    {
        float left, top, width, height;
    };
    static Box BoxOf(Ref<RectTransform> child)
    {
        Ref<RectTransform> parent = cilnat::As<RectTransform>(child->get_parent());
        const Rect p = parent->get_rect();
        const Rect c = child->get_rect();
        const Vector3 at = child->get_localPosition();
        return Box{at.x + c.get_xMin() - p.get_xMin(), p.get_yMax() - (at.y + c.get_yMax()), c.get_width(), c.get_height()};
    }
    static void ExpectBox(Ref<RectTransform> child, Box expected)
    {
        const Box b = BoxOf(child);
        SCOPED_TRACE(Text(child->get_name()));
        EXPECT_NEAR(b.left, expected.left, 1e-3f);
        EXPECT_NEAR(b.top, expected.top, 1e-3f);
        EXPECT_NEAR(b.width, expected.width, 1e-3f);
        EXPECT_NEAR(b.height, expected.height, 1e-3f);
    }
    static void Rebuild(Ref<LayoutGroup> group) { LayoutRebuildTask::RebuildNow(group->get_rectTransform()); }
};

TEST_F(LayoutGroupTest, ChildrenTakePartUnlessIgnoredOrInactive)
{
    Ref<HorizontalLayoutGroup> group = NewGroup<HorizontalLayoutGroup>("Group", 100.0f, 20.0f);
    Ref<RectTransform> plain = NewChild(group, "Plain");
    Ref<RectTransform> ignored = NewChild(group, "Ignored");
    ignored->GetComponent<LayoutElement>()->set_ignored(true);
    // Two ignorers, one saying false: the child takes part.
    Ref<RectTransform> split = NewChild(group, "Split");
    split->GetComponent<LayoutElement>()->set_ignored(true);
    Add<TestIgnorer>(Ref<Component>(split))->ignore = false;
    // A disabled element that says ignored still keeps its child out.
    Ref<RectTransform> disabled = NewChild(group, "Disabled");
    disabled->GetComponent<LayoutElement>()->set_ignored(true);
    disabled->GetComponent<LayoutElement>()->set_enabled(false);
    Ref<RectTransform> inactive = NewChild(group, "Inactive");
    inactive->get_gameObject()->SetActive(false);
    group->set_spacing(5.0f);

    group->ComputeHorizontalInput();
    Ref<LayoutGroup::RectList> children = group->get_rectChildren();
    ASSERT_EQ(children->Count(), 2);
    EXPECT_EQ((*children)[0].Get(), plain.Get());
    EXPECT_EQ((*children)[1].Get(), split.Get());
    // Only the two take part in the spacing: 10 + 5 + 10.
    EXPECT_FLOAT_EQ(group->get_minWidth(), 25.0f);
}

TEST_F(LayoutGroupTest, AlignmentAndStartOffset)
{
    Ref<HorizontalLayoutGroup> group = NewGroup<HorizontalLayoutGroup>("Group", 20.0f, 40.0f);
    Ref<RectOffset> padding = cilnat::NewObject<RectOffset>();
    padding->set_left(2);
    padding->set_right(3);
    padding->set_top(4);
    padding->set_bottom(6);
    group->set_padding(padding);
    group->set_childAlignment(TextAnchor::MiddleCenter);
    EXPECT_FLOAT_EQ(group->StartOffset(0, 5.0f), 7.0f);
    EXPECT_FLOAT_EQ(group->StartOffset(1, 10.0f), 4.0f + 20.0f * 0.5f);
    group->set_childAlignment(TextAnchor::LowerRight);
    EXPECT_FLOAT_EQ(group->AlignmentOnAxis(0), 1.0f);
    EXPECT_FLOAT_EQ(group->AlignmentOnAxis(1), 1.0f);
    // Against the right padding; a negative surplus starts before the left padding.
    EXPECT_FLOAT_EQ(group->StartOffset(0, 5.0f), 12.0f);
    EXPECT_FLOAT_EQ(group->StartOffset(0, 25.0f), -8.0f);
    group->set_childAlignment(TextAnchor::UpperLeft);
    EXPECT_FLOAT_EQ(group->AlignmentOnAxis(0), 0.0f);
    EXPECT_FLOAT_EQ(group->StartOffset(0, 25.0f), 2.0f);
}

TEST_F(LayoutGroupTest, RebuildRequestsFromSizeChangesAndDuringTheLayoutStages)
{
    Ref<ResizedRow> root = NewGroup<ResizedRow>("Root", 100.0f, 20.0f);
    Ref<ResizedRow> nested = NewGroup<ResizedRow>("Nested", 50.0f, 20.0f, root->get_transform());
    RunRebuild();
    EXPECT_TRUE(root->get_isRootGroup());
    EXPECT_FALSE(nested->get_isRootGroup());

    // A nested group's own size change asks nothing; the root's does.
    nested->Resized();
    EXPECT_TRUE(GroupQueuedRoots().empty());
    root->Resized();
    EXPECT_EQ(GroupQueuedRoots(), std::vector<std::string>{"Root"});
    RunRebuild();

    // An unchanged value asks for nothing.
    root->set_spacing(0.0f);
    EXPECT_TRUE(GroupQueuedRoots().empty());

    // A change during the layout stages is asked for on the next frame.
    Ref<SpacingChanger> changer = Add<SpacingChanger>(Ref<Component>(nested->get_rectTransform()));
    changer->group = root;
    LayoutRebuildTask::MarkForRebuild(root->get_rectTransform());
    RunRebuild();
    EXPECT_FLOAT_EQ(root->get_spacing(), 1.0f);
    EXPECT_TRUE(GroupQueuedRoots().empty());
    changer->group = nullptr;
    StepFrame();
    EXPECT_EQ(GroupQueuedRoots(), std::vector<std::string>{"Root"});
    RunRebuild();
}

TEST_F(LayoutGroupTest, LinearGroupsShareSpaceBetweenMinPreferredAndFlexible)
{
    const struct Case
    {
        const char* name;
        bool vertical;
        float width;
        bool expand;
        bool control;
        TextAnchor alignment;
        float lefts[3];
        float width0;
    } cases[] = {
        // 100 wide: min 10, preferred 20, flexible 1 each by expand: 30 each at 0, 35, 70.
        {"wide", false, 100.0f, true, true, TextAnchor::UpperLeft, {0.0f, 35.0f, 70.0f}, 30.0f},
        // 55 wide: half way from min to preferred.
        {"narrow", false, 55.0f, true, true, TextAnchor::UpperLeft, {0.0f, 20.0f, 40.0f}, 15.0f},
        // Expand off, nothing flexible: the 70 row is centred in 100.
        {"centred row", false, 100.0f, false, true, TextAnchor::UpperCenter, {15.0f, 40.0f, 65.0f}, 20.0f},
        // Control off: the children keep their 8 widths, in slots of the computed sizes.
        {"kept sizes", false, 100.0f, false, false, TextAnchor::UpperLeft, {0.0f, 13.0f, 26.0f}, 8.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<HorizontalLayoutGroup> group = NewGroup<HorizontalLayoutGroup>("Row", c.width, 40.0f);
        group->set_spacing(5.0f);
        group->set_childAlignment(c.alignment);
        group->set_expandChildWidth(c.expand);
        group->set_controlChildWidth(c.control);
        Ref<RectTransform> children[3] = {NewChild(group, "A"), NewChild(group, "B"), NewChild(group, "C")};
        for (Ref<RectTransform>& child : children)
            child->set_sizeDelta(Vector2(8.0f, 8.0f));
        Rebuild(group);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(BoxOf(children[i]).left, c.lefts[i], 1e-3f) << i;
            EXPECT_NEAR(BoxOf(children[i]).width, c.width0, 1e-3f) << i;
        }
    }

    // The totals of the first case.
    Ref<HorizontalLayoutGroup> row = NewGroup<HorizontalLayoutGroup>("Totals", 100.0f, 40.0f);
    row->set_spacing(5.0f);
    NewChild(row, "A");
    NewChild(row, "B");
    NewChild(row, "C");
    Rebuild(row);
    EXPECT_FLOAT_EQ(row->get_minWidth(), 40.0f);
    EXPECT_FLOAT_EQ(row->get_preferredWidth(), 70.0f);
    EXPECT_FLOAT_EQ(row->get_flexibleWidth(), 3.0f);
}

TEST_F(LayoutGroupTest, CrossAxisFillsOrKeepsToThePreferredSize)
{
    Ref<HorizontalLayoutGroup> group = NewGroup<HorizontalLayoutGroup>("Row", 100.0f, 40.0f);
    Ref<RectOffset> padding = cilnat::NewObject<RectOffset>();
    padding->set_top(5);
    padding->set_bottom(5);
    group->set_padding(padding);
    group->set_childAlignment(TextAnchor::MiddleLeft);
    // Expanding: the inner height, 30.
    Ref<RectTransform> filled = NewChild(group, "Filled");
    // Min 35 above the inner 30: the min wins.
    Ref<RectTransform> tall = NewChild(group, "Tall", 35.0f, 20.0f);
    Rebuild(group);
    // Tall's min 35 raises its preferred to 35: 100 - 55 shared by two flexible 1s.
    ExpectBox(filled, Box{0.0f, 5.0f, 42.5f, 30.0f});
    EXPECT_NEAR(BoxOf(tall).height, 35.0f, 1e-3f);
    EXPECT_NEAR(BoxOf(tall).top, 5.0f - 2.5f, 1e-3f);

    // Nothing flexible: the inner height limited to the preferred 20, centred.
    group->set_expandChildHeight(false);
    Rebuild(group);
    EXPECT_NEAR(BoxOf(filled).height, 20.0f, 1e-3f);
    EXPECT_NEAR(BoxOf(filled).top, 10.0f, 1e-3f);
    // Control off: the child keeps its height and is aligned in the space.
    group->set_controlChildHeight(false);
    filled->set_sizeDelta(Vector2(filled->get_sizeDelta().x, 6.0f));
    Rebuild(group);
    EXPECT_NEAR(BoxOf(filled).height, 6.0f, 1e-3f);
    EXPECT_NEAR(BoxOf(filled).top, 17.0f, 1e-3f);

    // An empty vertical group: the vertical padding as min and preferred, nothing flexible.
    Ref<VerticalLayoutGroup> column = NewGroup<VerticalLayoutGroup>("Column", 50.0f, 50.0f);
    column->set_padding(padding);
    Rebuild(column);
    EXPECT_FLOAT_EQ(column->get_minHeight(), 10.0f);
    EXPECT_FLOAT_EQ(column->get_preferredHeight(), 10.0f);
    EXPECT_FLOAT_EQ(column->get_flexibleHeight(), 0.0f);

    // A vertical group stacks from the top.
    Ref<VerticalLayoutGroup> stack = NewGroup<VerticalLayoutGroup>("Stack", 50.0f, 100.0f);
    stack->set_spacing(5.0f);
    Ref<RectTransform> first = NewChild(stack, "First");
    Ref<RectTransform> second = NewChild(stack, "Second");
    Rebuild(stack);
    ExpectBox(first, Box{0.0f, 0.0f, 50.0f, 47.5f});
    ExpectBox(second, Box{0.0f, 52.5f, 50.0f, 47.5f});
}

TEST_F(LayoutGroupTest, GridCountsCellsAndPlacesThem)
{
    const struct
    {
        const char* name;
        GridConstraint constraint;
        int32_t count;
        int32_t children;
        float width;
        float minWidth, preferredWidth, minHeight;
    } cases[] = {
        // Flexible, 5 children of 10 cells: one cell wide at least, 3 cells preferred.
        {"flexible 5", GridConstraint::Flexible, 2, 5, 25.0f, 10.0f, 30.0f, 30.0f},
        // Three fixed columns: 7 children make 3 rows, 6 exactly 2.
        {"3 columns of 7", GridConstraint::FixedColumnCount, 3, 7, 100.0f, 30.0f, 30.0f, 30.0f},
        {"3 columns of 6", GridConstraint::FixedColumnCount, 3, 6, 100.0f, 30.0f, 30.0f, 20.0f},
        {"2 rows of 5", GridConstraint::FixedRowCount, 2, 5, 100.0f, 30.0f, 30.0f, 20.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<GridLayoutGroup> grid = NewGroup<GridLayoutGroup>("Grid", c.width, 100.0f);
        grid->set_cellSize(Vector2(10.0f, 10.0f));
        grid->set_constraint(c.constraint);
        grid->set_constraintCount(c.count);
        for (int32_t i = 0; i < c.children; ++i)
            NewRect("Cell", grid->get_transform());
        Rebuild(grid);
        EXPECT_FLOAT_EQ(grid->get_minWidth(), c.minWidth);
        EXPECT_FLOAT_EQ(grid->get_preferredWidth(), c.preferredWidth);
        EXPECT_FLOAT_EQ(grid->get_flexibleWidth(), -1.0f);
        EXPECT_FLOAT_EQ(grid->get_minHeight(), c.minHeight);
    }

    // Start corner lower right, rows first: 5 cells in 3 columns of a 30 x 20 block, from the
    // bottom row's right end.
    Ref<GridLayoutGroup> grid = NewGroup<GridLayoutGroup>("Corner", 35.0f, 100.0f);
    grid->set_cellSize(Vector2(10.0f, 10.0f));
    grid->set_startCorner(GridCorner::LowerRight);
    Ref<RectTransform> cells[5];
    for (Ref<RectTransform>& cell : cells)
        cell = NewRect("Cell", grid->get_transform());
    Rebuild(grid);
    ExpectBox(cells[0], Box{20.0f, 10.0f, 10.0f, 10.0f});
    ExpectBox(cells[1], Box{10.0f, 10.0f, 10.0f, 10.0f});
    ExpectBox(cells[2], Box{0.0f, 10.0f, 10.0f, 10.0f});
    ExpectBox(cells[3], Box{20.0f, 0.0f, 10.0f, 10.0f});
    ExpectBox(cells[4], Box{10.0f, 0.0f, 10.0f, 10.0f});
    // Children get the cell size and the upper left anchors.
    EXPECT_EQ(cells[0]->get_anchorMin(), Vector2(0.0f, 1.0f));
    EXPECT_EQ(cells[0]->get_anchorMax(), Vector2(0.0f, 1.0f));
}

TEST_F(LayoutGroupTest, GridConstraintCountsBelowOneAndCellsOfNoWidth)
{
    Ref<GridLayoutGroup> grid = NewGroup<GridLayoutGroup>("Grid", 100.0f, 100.0f);
    for (int32_t value : {0, -4})
    {
        grid->set_constraintCount(value);
        EXPECT_EQ(grid->get_constraintCount(), 1) << value;
    }

    // Cells of no width with a flexible constraint: one row of every child.
    grid->set_cellSize(Vector2(0.0f, 10.0f));
    Ref<RectTransform> cells[4];
    for (Ref<RectTransform>& cell : cells)
        cell = NewRect("Cell", grid->get_transform());
    Rebuild(grid);
    EXPECT_FLOAT_EQ(grid->get_minHeight(), 10.0f);
    for (const Ref<RectTransform>& cell : cells)
        EXPECT_NEAR(BoxOf(cell).top, 0.0f, 1e-3f);
    grid->set_spacing(Vector2(-5.0f, 0.0f));
    Rebuild(grid);
    EXPECT_FLOAT_EQ(grid->get_minHeight(), 10.0f);
    EXPECT_TRUE(std::isfinite(BoxOf(cells[3]).left));

    // A count of 0 from scene data is taken as 1: one column, a row per child, finite sizes.
    Ref<LoadedGrid> loaded = NewGroup<LoadedGrid>("Loaded", 100.0f, 100.0f);
    loaded->set_cellSize(Vector2(10.0f, 10.0f));
    loaded->set_constraint(GridConstraint::FixedColumnCount);
    loaded->StoreCount(0);
    for (int i = 0; i < 3; ++i)
        NewRect("Cell", loaded->get_transform());
    Rebuild(loaded);
    EXPECT_FLOAT_EQ(loaded->get_minWidth(), 10.0f);
    EXPECT_FLOAT_EQ(loaded->get_minHeight(), 30.0f);
    EXPECT_TRUE(std::isfinite(BoxOf(cilnat::As<RectTransform>(loaded->get_transform()->GetChild(2))).top));
}
} // namespace
} // namespace UITests
