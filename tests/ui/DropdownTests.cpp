// Dropdowns: the caption and the selected index, the template's checks, the open list with its
// rows, canvas and blocker, where the list opens, and closing (also while the dropdown is
// inactive, which used to leave it unable to open again).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventTestKit.h"
#include "ScriptedTouches.h"
#include "api/objects/GameObject.h"
#include "ui/controls/Button.h"
#include "ui/controls/Dropdown.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"
#include "ui/events/GraphicRaycaster.h"
#include "text/canvas/CanvasRendering.h"

namespace UITests
{
namespace
{
using Names = std::vector<std::string>;

// Builds dropdowns by hand, without the factory, so that single parts can be broken or moved. The
// tests mostly call the handlers directly and step time themselves; m_Selections gathers the
// indexes the dropdown announces.
class DropdownTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        Record().addsComponents = true;
        m_System = NewSystem();
        m_Canvas = NewOverlayCanvas("Canvas");
        m_CanvasRect = cilnat::Cast<TolvaEngine::RectTransform>(m_Canvas->get_transform());
        // With the pivot in the lower left corner, local canvas coordinates run from 0 to 400 on
        // both axes, so the positions given to NewDropdown are measured from that corner.
        m_CanvasRect->set_pivot(Vector2(0.0f, 0.0f));
        // The size is part of the tests: the edge cases rely on a 160 wide dropdown at x = 300
        // reaching past 400, and the blocker's size is compared with it.
        m_CanvasRect->set_sizeDelta(Vector2(400.0f, 400.0f));
        // A layer between canvas and dropdown. Tests switch it off to make the dropdown inactive
        // while the canvas, which holds the blocker, stays on.
        m_Panel = NewRect("Panel", m_CanvasRect);
        m_Panel->set_anchorMin(Vector2(0.0f, 0.0f));
        m_Panel->set_anchorMax(Vector2(1.0f, 1.0f));
        // Zero on top of anchors spread from corner to corner: the panel is as large as the
        // canvas.
        m_Panel->set_sizeDelta(Vector2(0.0f, 0.0f));
        m_Selections.clear();
    }
    void TearDown() override
    {
        // The frame time is shared by the tests, and one of them sets it to 0. The fade test
        // counts on 0.1 a frame.
        TestTime::Delta() = 0.1f;
        EventTest::TearDown();
    }

    // The position places the pivot relative to the anchors, and the size adds to their spread.
    // The content's anchors (0, 1) to (1, 1) with a size of (0, 28) make it as wide as its parent
    // and 28 high, along the top edge.
    static void Anchor(Ref<TolvaEngine::RectTransform> rect, Vector2 min, Vector2 max, Vector2 pivot, Vector2 position, Vector2 size)
    {
        rect->set_anchorMin(min);
        rect->set_anchorMax(max);
        rect->set_pivot(pivot);
        rect->set_sizeDelta(size);
        rect->set_anchoredPosition(position);
    }

    // A 160 x 30 dropdown with its lower left at (x, y) of the canvas, a caption label and icon,
    // and a template hanging below it: template > content (28 high) > row (a toggle 20 high) >
    // row label.
    Ref<Dropdown> NewDropdown(float x, float y, std::vector<const char*> options = {"A", "B", "C"})
    {
        Ref<TestGraphic> face = NewGraphic("Dropdown", m_Panel, 160.0f, 30.0f);
        // Anchor and pivot are both the lower left corner, which is what makes (x, y) the corner's
        // place on the canvas.
        Anchor(face->get_rectTransform(), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(x, y), Vector2(160.0f, 30.0f));
        m_Caption = Add<TolvaEngine::UI::Text>(Ref<Component>(NewRect("Label", face->get_transform())));
        m_CaptionIcon = Add<TolvaEngine::UI::Image>(Ref<Component>(NewRect("Icon", face->get_transform())));

        m_Template = NewRect("Template", face->get_transform());
        // The upper left corner is tied to the face's lower left corner, so the template hangs
        // down from it: for y = 300 it covers 300 to 150. The tests on opening the other way look
        // at this anchor and pivot.
        Anchor(m_Template, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 0.0f), Vector2(160.0f, 150.0f));
        m_Content = NewRect("Content", m_Template);
        Anchor(m_Content, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.5f, 1.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 28.0f));
        // The row is cloned, so its graphic is one of the library's.
        Ref<TolvaEngine::RectTransform> rowRect = NewRect("Item", m_Content);
        // A row 20 high in the middle of a content 28 high leaves 4 above and 4 below. The built
        // list keeps this inset, and the expected row heights follow from it.
        Anchor(rowRect, Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.0f, 0.0f), Vector2(0.0f, 20.0f));
        Ref<TolvaEngine::UI::Image> row = Add<TolvaEngine::UI::Image>(Ref<Component>(rowRect));
        m_RowToggle = Add<Toggle>(Ref<Component>(row));
        m_RowToggle->set_targetGraphic(row);
        m_RowLabel = Add<TolvaEngine::UI::Text>(Ref<Component>(NewRect("Item Label", row->get_transform())));
        // The label lies over the row's image; with its raycasts off, the pointer meets the image,
        // which is the toggle's target graphic.
        m_RowLabel->set_raycastTarget(false);

        Ref<Dropdown> dropdown = Add<Dropdown>(Ref<Component>(face));
        dropdown->set_targetGraphic(face);
        dropdown->set_listTemplate(m_Template);
        dropdown->set_captionLabel(m_Caption);
        dropdown->set_captionIcon(m_CaptionIcon);
        dropdown->set_itemLabel(m_RowLabel);
        // The options are added after the labels are wired up, as the caption is refreshed by
        // AddOptions. With an empty list the caption ends up blank and its icon switched off.
        Ref<Dropdown::StringList> texts = Dropdown::StringList::New();
        for (const char* option : options)
            texts->Add(Str(option));
        dropdown->AddOptions(texts);
        // The listener keeps a pointer to the fixture's vector, which outlives the dropdown's use
        // in a test. It is attached after the options, so nothing raised before this point is
        // recorded.
        std::vector<int32_t>* selections = &m_Selections;
        dropdown->get_onSelectionChanged()->AddListener(
            Events::EventCallback1<int32_t>::New([selections](int32_t index) { selections->push_back(index); }));
        // Left inactive once everything is in place, the same state the factory leaves its
        // template in.
        m_Template->get_gameObject()->SetActive(false);
        return dropdown;
    }

    // A fresh event for each call. It carries no position, so it suits handlers called directly
    // and not the raycasting tests. Submit and cancel take it too.
    Ref<PointerEventInfo> Left()
    {
        Ref<PointerEventInfo> record = PointerEventInfo::New(m_System);
        record->pointerButton = PointerButton::Left;
        return record;
    }
    // Frames of real time (0.05 s each) with the coroutines stepped.
    void Wait(float seconds)
    {
        // Wait(0.1) steps 2 frames and Wait(0.2) steps 4. The margin of 0.0001 keeps the rounding
        // of repeated additions of 0.05 from adding one frame more.
        for (float waited = 0.0f; waited < seconds - 1e-4f; waited += 0.05f)
        {
            // The clock moves before the step, so the coroutines run in that frame already see the
            // new time. It is separate from TestTime::Delta, which can stand at 0 while this goes
            // on.
            EventClock::Now() += 0.05f;
            StepFrame();
        }
    }
    // Like ListRect below, it reads the open list directly, so the list must be open when it is
    // called.
    Ref<Canvas> ListCanvas(Ref<Dropdown> dropdown) { return dropdown->OpenList()->GetComponent<Canvas>(); }
    Ref<TolvaEngine::RectTransform> ListRect(Ref<Dropdown> dropdown)
    {
        return cilnat::Cast<TolvaEngine::RectTransform>(dropdown->OpenList()->get_transform());
    }

    Ref<EventSystem> m_System;
    Ref<Canvas> m_Canvas;
    Ref<TolvaEngine::RectTransform> m_CanvasRect;
    Ref<TolvaEngine::RectTransform> m_Panel;
    // These are the parts of the dropdown built last: each call of NewDropdown overwrites them, so
    // a test with several dropdowns must use them before building the next.
    Ref<TolvaEngine::RectTransform> m_Template;
    Ref<TolvaEngine::RectTransform> m_Content;
    Ref<Toggle> m_RowToggle;
    Ref<TolvaEngine::UI::Text> m_Caption;
    Ref<TolvaEngine::UI::Image> m_CaptionIcon;
    Ref<TolvaEngine::UI::Text> m_RowLabel;
    std::vector<int32_t> m_Selections;
};

// Goes from no options to three and back to none with one dropdown, so each step also shows what
// the one before it left behind.
TEST_F(DropdownTest, TheCaptionShowsTheSelectedOptionAndTheIndexIsClamped)
{
    Ref<Dropdown> dropdown = NewDropdown(100.0f, 300.0f, {});
    EXPECT_EQ(Text(m_Caption->get_text()), "");
    EXPECT_FALSE(m_CaptionIcon->get_enabled());
    dropdown->set_selectedIndex(2);
    EXPECT_EQ(dropdown->get_selectedIndex(), 0) << "no options: unchanged during play";
    EXPECT_TRUE(m_Selections.empty());

    Ref<Dropdown::StringList> texts = Dropdown::StringList::New();
    for (const char* option : {"Easy", "Normal", "Hard"})
        texts->Add(Str(option));
    dropdown->AddOptions(texts);
    EXPECT_EQ(Text(m_Caption->get_text()), "Easy");
    // 7 is past the end of three options and is held to the last index, 2. One notification
    // follows, with the clamped index and not the 7 that was asked for; adding the options had
    // raised none.
    dropdown->set_selectedIndex(7);
    EXPECT_EQ(dropdown->get_selectedIndex(), 2);
    EXPECT_EQ(Text(m_Caption->get_text()), "Hard");
    EXPECT_EQ(m_Selections, std::vector<int32_t>{2});
    dropdown->set_selectedIndex(2);
    EXPECT_EQ(m_Selections, std::vector<int32_t>{2}) << "the same index raises nothing";
    dropdown->ClearOptions();
    EXPECT_EQ(Text(m_Caption->get_text()), "");
    EXPECT_EQ(dropdown->get_selectedIndex(), 2) << "clearing keeps the index";
}

TEST_F(DropdownTest, ShowBuildsTheRowsFromTheBottomWithTheSelectedOneOn)
{
    Ref<Dropdown> dropdown = NewDropdown(100.0f, 300.0f);
    dropdown->set_selectedIndex(1);
    // Drops the notification of the line above, so the check at the end speaks of opening the list
    // and moving over it.
    m_Selections.clear();
    dropdown->HandlePointerClick(Left());
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(dropdown->OpenList()));
    EXPECT_EQ(Text(dropdown->OpenList()->get_name()), "Dropdown List");
    // The list is an object of its own made from the template; the template itself stays off and
    // can serve for the next opening.
    EXPECT_FALSE(m_Template->get_gameObject()->get_activeSelf());

    Ref<Dropdown::RowList> rows = dropdown->Rows();
    ASSERT_EQ(rows->Count(), 3);
    Names names;
    std::vector<float> heights;
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<DropdownRow> row = (*rows)[i];
        names.push_back(Text(row->get_gameObject()->get_name()));
        // Rows are anchored to the bottom of the content and placed by their centres. The last
        // option lies at 4 + 20 / 2 = 14, the next at 34 and the first at 54.
        heights.push_back(row->get_rowRect()->get_anchoredPosition().y);
        EXPECT_EQ(row->get_rowToggle()->get_isOn(), i == 1) << i;
        EXPECT_EQ(Text(row->get_label()->get_text()), std::string(1, char('A' + i)));
        // The template row was anchored at half height; the copies are moved to the bottom edge,
        // which the heights below are measured from.
        EXPECT_FLOAT_EQ(row->get_rowRect()->get_anchorMin().y, 0.0f);
        EXPECT_FLOAT_EQ(row->get_rowRect()->get_sizeDelta().y, 20.0f);
        // Clones of the template row, under the list's content.
        EXPECT_FALSE(TolvaEngine::Object::op_Equality(row->get_rowToggle(), m_RowToggle));
        EXPECT_TRUE(row->get_transform()->IsChildOf(dropdown->OpenList()->get_transform()));
    }
    EXPECT_EQ(names, (Names{"Item 0: A", "Item 1: B", "Item 2: C"}));
    // The content's inset of 4 below and above the row, 20 per row, the last option lowest.
    EXPECT_EQ(heights, (std::vector<float>{54.0f, 34.0f, 14.0f}));
    Ref<TolvaEngine::RectTransform> content = cilnat::Cast<TolvaEngine::RectTransform>((*rows)[0]->get_transform()->get_parent());
    // Three rows of 20 and the two insets of 4 make 68. The template was 150 high, so the list
    // gives up the space its rows do not need.
    EXPECT_FLOAT_EQ(content->get_sizeDelta().y, 68.0f);
    EXPECT_FLOAT_EQ(ListRect(dropdown)->get_rect().get_height(), 68.0f) << "the list shrinks to its rows";
    // On opening, the row of the current option takes the selection, so moving by keys starts from
    // there.
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(m_System->get_currentSelectedGameObject(), (*rows)[1]->get_gameObject()));
    // The pointer entering a row selects it.
    (*rows)[2]->HandlePointerEnter(Left());
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(m_System->get_currentSelectedGameObject(), (*rows)[2]->get_gameObject()));

    // Up and down follow the option order.
    Ref<Toggle> first = (*rows)[0]->get_rowToggle();
    Ref<Toggle> second = (*rows)[1]->get_rowToggle();
    Ref<Toggle> third = (*rows)[2]->get_rowToggle();
    // Explicit links are needed because the rows are laid out from the bottom. Left goes to the
    // previous option as up does, checked on the third row.
    EXPECT_EQ(second->get_navigation().get_mode(), NavigationMode::Explicit);
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(first->get_navigation().get_selectOnDown(), second));
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(second->get_navigation().get_selectOnUp(), first));
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(second->get_navigation().get_selectOnDown(), third));
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(third->get_navigation().get_selectOnLeft(), second));
    EXPECT_TRUE(m_Selections.empty());
    EXPECT_TRUE(ErrorLogs().empty());
}

// The list must be met first by the pointer, and the blocker must catch everything else. That
// takes matching layers, neighbouring orders and a blocker that covers the canvas.
TEST_F(DropdownTest, TheListSortsAboveEverythingWithTheBlockerJustBelow)
{
    Ref<Dropdown> dropdown = NewDropdown(100.0f, 300.0f);
    dropdown->Show();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(dropdown->OpenList()));
    Ref<Canvas> list = ListCanvas(dropdown);
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(list));
    EXPECT_TRUE(list->get_overrideSorting());
    EXPECT_EQ(list->get_sortingOrder(), 30000);
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(dropdown->Blocker()));
    Ref<TolvaEngine::GameObject> blocker = dropdown->Blocker();
    EXPECT_EQ(Text(blocker->get_name()), "Blocker");
    // The blocker hangs from the canvas and not from the dropdown's panel, so its size is that of
    // the whole canvas.
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(blocker->get_transform()->get_parent(), m_Canvas->get_transform()));
    Ref<Canvas> blockerCanvas = blocker->GetComponent<Canvas>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(blockerCanvas));
    EXPECT_TRUE(blockerCanvas->get_overrideSorting());
    EXPECT_EQ(blockerCanvas->get_sortingOrder(), 29999);
    // Sorting orders compare within one layer; on different layers, 29999 against 30000 would say
    // nothing.
    EXPECT_EQ(blockerCanvas->get_sortingLayerID(), list->get_sortingLayerID());
    Ref<TolvaEngine::UI::Image> cover = blocker->GetComponent<TolvaEngine::UI::Image>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(cover));
    // Fully transparent but still an image, so it can be hit by the pointer without being seen.
    EXPECT_FLOAT_EQ(cover->get_color().a, 0.0f);
    Ref<TolvaEngine::RectTransform> coverRect = cilnat::Cast<TolvaEngine::RectTransform>(blocker->get_transform());
    EXPECT_FLOAT_EQ(coverRect->get_rect().get_width(), 400.0f);
    EXPECT_FLOAT_EQ(coverRect->get_rect().get_height(), 400.0f);
}

// The list passes through three states here: open, closing and gone. Show acts in the last alone;
// in the other two it leaves the list as it is.
TEST_F(DropdownTest, ShowWaitsForTheCloseToFinishInRealTime)
{
    Ref<Dropdown> dropdown = NewDropdown(100.0f, 300.0f);
    TestTime::Delta() = 0.0f;  // the game paused: the close runs on real time
    dropdown->Show();
    Ref<TolvaEngine::GameObject> first = dropdown->OpenList();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(first));
    dropdown->Show();
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(dropdown->OpenList(), first)) << "open: nothing";
    dropdown->Hide();
    // The blocker goes at once, while the list stays for the rest of the close. Its absence is
    // what other tests take as the sign of closing.
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(dropdown->Blocker()));
    dropdown->Show();
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(dropdown->OpenList(), first)) << "closing: nothing";
    // Two frames bring the clock to 0.1 s with the list still there, and two more to 0.2 s with it
    // gone, so the delay ends somewhere between the two.
    Wait(0.1f);
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(dropdown->OpenList(), first)) << "still closing";
    Wait(0.1f);
    // Here the dropdown has let go of its reference. The check after the next step is a different
    // one: the reference held by this test is still set, but the object behind it is destroyed.
    EXPECT_EQ(dropdown->OpenList().Get(), nullptr);
    StepFrame();
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(first)) << "the old list is destroyed";
    dropdown->Show();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(dropdown->OpenList()));
    EXPECT_FALSE(TolvaEngine::Object::op_Equality(dropdown->OpenList(), first));
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(DropdownTest, TheListFadesInAndOut)
{
    Ref<Dropdown> dropdown = NewDropdown(100.0f, 300.0f);
    // The fade takes its first step at once, then one a frame (0.1 s of unscaled time each).
    dropdown->Show();
    Ref<CanvasGroup> group = dropdown->OpenList()->GetComponent<CanvasGroup>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(group));
    // A fade of 0.15 s moves 0.1 / 0.15 = 0.667 in its first step. The second step would reach
    // 1.333 and stops at 1.
    EXPECT_NEAR(group->get_alpha(), 0.1f / 0.15f, 1e-4f);
    StepFrame();
    EXPECT_FLOAT_EQ(group->get_alpha(), 1.0f);
    dropdown->Hide();
    // The same steps downwards: 1 - 0.667 = 0.333, then held at 0.
    EXPECT_NEAR(group->get_alpha(), 1.0f - 0.1f / 0.15f, 1e-4f);
    StepFrame();
    EXPECT_FLOAT_EQ(group->get_alpha(), 0.0f);
}

TEST_F(DropdownTest, ClickingTheBlockerClosesWithoutChangingTheSelection)
{
    Ref<Dropdown> dropdown = NewDropdown(100.0f, 300.0f);
    // An index other than 0 is chosen first, so a close that reset the selection would show.
    dropdown->set_selectedIndex(2);
    m_Selections.clear();
    dropdown->Show();
    Ref<Button> blocker = dropdown->Blocker()->GetComponent<Button>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(blocker));
    blocker->HandlePointerClick(Left());
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(dropdown->Blocker()));
    EXPECT_EQ(dropdown->get_selectedIndex(), 2);
    EXPECT_TRUE(m_Selections.empty());
    // The selection had moved to a row when the list opened; it comes back to the dropdown and is
    // not left on a row that is about to be destroyed.
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(m_System->get_currentSelectedGameObject(), dropdown->get_gameObject()));
    Wait(0.2f);
    EXPECT_EQ(dropdown->OpenList().Get(), nullptr);
}

// Each axis is judged by itself. At y = 40 a list of 68 would reach 40 - 68 = -28, below the
// canvas, so it opens upwards; at y = 300 it ends at 232 and stays. At x = 300 its right edge
// would lie at 300 + 160 = 460, past 400, so it turns on that axis.
TEST_F(DropdownTest, AListCrossingTheCanvasEdgeOpensTheOtherWay)
{
    const struct
    {
        float x, y;
        bool flipX, flipY;
    } cases[] = {{100.0f, 300.0f, false, false}, {100.0f, 40.0f, false, true}, {300.0f, 300.0f, true, false}, {300.0f, 40.0f, true, true}};
    for (const auto& c : cases)
    {
        Ref<Dropdown> dropdown = NewDropdown(c.x, c.y);
        dropdown->Show();
        ASSERT_TRUE(TolvaEngine::Object::op_Implicit(dropdown->OpenList()));
        Ref<TolvaEngine::RectTransform> list = ListRect(dropdown);
        // A turn changes pivot and anchor together: opening upwards, the list's lower edge, pivot
        // 0, is tied to the face's upper edge, anchor 1. Changing one without the other would lay
        // the list over the face or away from it.
        EXPECT_FLOAT_EQ(list->get_pivot().y, c.flipY ? 0.0f : 1.0f) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(list->get_anchorMin().y, c.flipY ? 1.0f : 0.0f) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(list->get_pivot().x, c.flipX ? 1.0f : 0.0f) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(list->get_anchorMin().x, c.flipX ? 1.0f : 0.0f) << c.x << ", " << c.y;
        // Removed before the next case, so that its list and blocker are not on the canvas beside
        // the new one.
        TolvaEngine::Object::DestroyImmediate(dropdown->get_gameObject());
    }
}

// The template's faults: each is logged with its own text, leaves the template inactive and
// opens nothing.
TEST_F(DropdownTest, ABadTemplateIsRefusedWithItsError)
{
    // The fault names choose the branch in the loop below, so a new row needs a branch with the
    // same text; without one the dropdown would stay intact and open.
    const struct
    {
        const char* fault;
        const char* error;
    } cases[] = {
        {"unassigned", "The dropdown's list template is not assigned."},
        {"toggle on the template", "The dropdown's list template needs a Toggle below it to serve as the row."},
        {"no toggle", "The dropdown's list template needs a Toggle below it to serve as the row."},
        {"row parent without a rect", "The parent of the dropdown's template row must be a RectTransform."},
        {"label outside", "The dropdown's item label must be on the template row or below it."},
        {"icon outside", "The dropdown's item icon must be on the template row or below it."},
    };
    for (const auto& c : cases)
    {
        // Emptied for each case, since the checks below count exactly one error and then two.
        Record().logs.clear();
        // Each case starts from a working dropdown and breaks one thing, so the error can come
        // from nothing else.
        Ref<Dropdown> dropdown = NewDropdown(100.0f, 300.0f);
        const std::string fault = c.fault;
        if (fault == "unassigned")
            dropdown->set_listTemplate(nullptr);
        else if (fault == "toggle on the template")
        {
            // The whole row goes, and the one Toggle left is on the template itself. It has to be
            // refused, as the row must lie below the template. The template is switched on while
            // the component is added and off again afterwards.
            TolvaEngine::Object::DestroyImmediate(m_RowToggle->get_gameObject());
            m_Template->get_gameObject()->SetActive(true);
            Add<Toggle>(Ref<Component>(m_Template));
            m_Template->get_gameObject()->SetActive(false);
        }
        else if (fault == "no toggle")
            TolvaEngine::Object::DestroyImmediate(m_RowToggle);
        else if (fault == "row parent without a rect")
        {
            // A plain object has an ordinary transform; put between content and row, it becomes
            // the row's parent.
            Ref<TolvaEngine::GameObject> plain = cilnat::NewObject<TolvaEngine::GameObject>(Str("Plain"));
            plain->get_transform()->SetParent(m_Content, false);
            m_RowToggle->get_transform()->SetParent(plain->get_transform(), false);
        }
        else if (fault == "label outside")
            dropdown->set_itemLabel(m_Caption);
        else if (fault == "icon outside")
            dropdown->set_itemIcon(m_CaptionIcon);
        dropdown->Show();
        EXPECT_EQ(ErrorLogs(), Names{c.error}) << fault;
        EXPECT_EQ(dropdown->OpenList().Get(), nullptr) << fault;
        // With the template unassigned, m_Template is no longer the dropdown's, so its state tells
        // nothing about the refusal.
        if (fault != "unassigned")
        {
            EXPECT_FALSE(m_Template->get_gameObject()->get_activeSelf()) << fault;
        }
        // Retried on every Show.
        dropdown->Show();
        // The second Show logs the error again, so a refusal is not remembered; a template put
        // right later is looked at afresh.
        EXPECT_EQ(ErrorLogs().size(), 2u) << fault;
        TolvaEngine::Object::DestroyImmediate(dropdown->get_gameObject());
    }
}

// The delayed destroy runs in a coroutine, and an inactive object cannot run one. The test goes
// through each order in which the panel can go off and the list be hidden, and checks that none
// leaves a closing list behind to block the next Show.
TEST_F(DropdownTest, HiddenWhileInactiveItOpensAgainOnceActive)
{
    Ref<Dropdown> dropdown = NewDropdown(100.0f, 300.0f);
    dropdown->Show();
    Ref<TolvaEngine::GameObject> list = dropdown->OpenList();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(list));
    // The menu closes: its panel goes off, then the list is hidden.
    m_Panel->get_gameObject()->SetActive(false);
    dropdown->Hide();
    // Read straight after Hide, with no frame between: an inactive dropdown has to finish its
    // close at once.
    EXPECT_EQ(dropdown->OpenList().Get(), nullptr);
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(dropdown->Blocker()));
    EXPECT_EQ(dropdown->Rows()->Count(), 0);
    Wait(0.2f);
    // The list is held by this test since before the close, so its destruction can be seen after
    // the dropdown has dropped it.
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(list));

    m_Panel->get_gameObject()->SetActive(true);
    dropdown->Show();
    EXPECT_TRUE(TolvaEngine::Object::op_Implicit(dropdown->OpenList()));
    EXPECT_EQ(dropdown->Rows()->Count(), 3);

    // Switched off while closing: the stopped delayed destroy is done at once.
    dropdown->Hide();
    // Still available here because this close began while the dropdown was active and is waiting
    // for its delay.
    list = dropdown->OpenList();
    m_Panel->get_gameObject()->SetActive(false);
    EXPECT_EQ(dropdown->OpenList().Get(), nullptr);
    Wait(0.2f);
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(list));
    m_Panel->get_gameObject()->SetActive(true);
    dropdown->Show();
    EXPECT_TRUE(TolvaEngine::Object::op_Implicit(dropdown->OpenList()));
    // Switched off while open, the list stays for the next Hide.
    m_Panel->get_gameObject()->SetActive(false);
    // No Hide was called this time, so switching off alone must not throw the list away.
    EXPECT_TRUE(TolvaEngine::Object::op_Implicit(dropdown->OpenList()));
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(DropdownTest, ChoosingARowSelectsItsOptionAndCloses)
{
    Ref<Dropdown> dropdown = NewDropdown(100.0f, 300.0f);
    dropdown->Show();
    Ref<Toggle> third = (*dropdown->Rows())[2]->get_rowToggle();
    // The click goes to the row's toggle and not to the dropdown; the dropdown has to learn of the
    // choice from the toggle's change.
    third->HandlePointerClick(Left());
    EXPECT_EQ(dropdown->get_selectedIndex(), 2);
    EXPECT_EQ(m_Selections, std::vector<int32_t>{2});
    EXPECT_EQ(Text(m_Caption->get_text()), "C");
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(dropdown->Blocker()));
    // Cancel on a row closes through the dropdown above it, the selection unchanged.
    Wait(0.2f);
    // The wait before this is needed: while the last list is still closing, Show would do nothing
    // and the next line would have no row to cancel.
    dropdown->Show();
    (*dropdown->Rows())[0]->HandleCancel(Left());
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(dropdown->Blocker()));
    EXPECT_EQ(dropdown->get_selectedIndex(), 2);
    // Submit opens the list as a click does; cancel on the dropdown closes it.
    Wait(0.2f);
    // Makes sure the list is truly gone, so that the one found after the submit was opened by it.
    ASSERT_FALSE(TolvaEngine::Object::op_Implicit(dropdown->OpenList()));
    dropdown->HandleSubmit(Left());
    EXPECT_TRUE(TolvaEngine::Object::op_Implicit(dropdown->OpenList()));
    EXPECT_TRUE(TolvaEngine::Object::op_Implicit(dropdown->Blocker()));
    dropdown->HandleCancel(Left());
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(dropdown->Blocker()));
    Wait(0.2f);
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(dropdown->OpenList()));
    EXPECT_EQ(dropdown->get_selectedIndex(), 2);
}
// A clone keeps the references between its own script components, whichever of them was
// copied first: the list's rows point at their own toggles and labels.
TEST_F(DropdownTest, ACloneKeepsTheReferencesBetweenItsScripts)
{
    // The two references run in opposite directions: the toggle on First points at the group on
    // Second, and the row on Second points back at the toggle on First. Whichever is copied first,
    // one of them refers to a component that has no copy yet.
    Ref<TolvaEngine::RectTransform> root = NewRect("Root", m_Panel);
    Ref<TolvaEngine::RectTransform> first = NewRect("First", root);
    Ref<TolvaEngine::RectTransform> second = NewRect("Second", root);
    Ref<Toggle> toggle = Add<Toggle>(Ref<Component>(first));
    Ref<ToggleGroup> group = Add<ToggleGroup>(Ref<Component>(second));
    Ref<DropdownRow> row = Add<DropdownRow>(Ref<Component>(second));
    toggle->set_group(group);
    // A plain value beside the references, moved off its usual state so that a copy with fresh
    // defaults would be noticed.
    toggle->set_interactable(false);
    row->set_rowToggle(toggle);
    row->set_rowRect(first);

    Ref<TolvaEngine::GameObject> copy = TolvaEngine::Object::Instantiate<TolvaEngine::GameObject>(root->get_gameObject());
    copy->get_transform()->SetParent(m_Panel, false);
    // Searched for below the copy, so these are the copy's own components. The comparisons that
    // follow fail if a reference still leads to the original.
    Ref<Toggle> copiedToggle = copy->GetComponentInChildren<Toggle>();
    Ref<DropdownRow> copiedRow = copy->GetComponentInChildren<DropdownRow>();
    Ref<ToggleGroup> copiedGroup = copy->GetComponentInChildren<ToggleGroup>();
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(copiedToggle));
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(copiedRow));
    EXPECT_FALSE(copiedToggle->get_interactable());
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(copiedRow->get_rowToggle(), copiedToggle));
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(copiedToggle->get_group(), copiedGroup));
    // A reference to a transform, not a script component, has to be redirected into the copy as
    // well.
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(copiedRow->get_rowRect(), copiedToggle->get_transform()));
}
// Through the player's touch input: the real standalone module and graphic raycasters deliver
// a tap on the dropdown and then one on a row of its list, which sorts above the blocker.
class DropdownTapTest : public DropdownTest
{
protected:
    // Adds a second event system fed by scripted touches beside the one from the base fixture, and
    // makes it the current one, so that selection and input go through it. The frame at the end
    // runs it once with no touch before the first tap.
    void SetUp() override
    {
        DropdownTest::SetUp();
        InstallScriptedTouches();
        Ref<TolvaEngine::GameObject> go = NewPlain("Touch Events");
        m_Touches = Add<EventSystem>(go->get_transform());
        Add<InputSource>(go->get_transform());
        Add<StandaloneInputModule>(go->get_transform())->set_forceModuleActive(true);
        Add<GraphicRaycaster>(m_Canvas->get_transform());
        EventSystem::set_current(m_Touches);
        Frame(m_Touches);
    }
    void TearDown() override
    {
        // The touches are removed before the base takes down the world they were feeding.
        UninstallScriptedTouches();
        DropdownTest::TearDown();
    }
    // The screen point at the centre of the rectangle (an overlay canvas: screen and world agree).
    static Vector2 CentreOf(Ref<TolvaEngine::RectTransform> rect)
    {
        // The centre is taken in the rectangle's own space and then carried to the world, so the
        // result does not depend on the pivot. For the dropdown at (100, 300) it is (180, 315) in
        // canvas coordinates.
        const Vector3 world = rect->TransformPoint(Vector2::op_Implicit(rect->get_rect().get_center()));
        return Vector2(world.x, world.y);
    }
    // Canvas batches are updated first, because the rows and the blocker did not exist at the tap
    // before. The touch ends one unit to the right of where it began, so a small movement must
    // still count as a tap and not as a drag.
    void Tap(Vector2 at)
    {
        ::UI::UpdateAllCanvasBatches();
        SetScriptedTouch(at.x, at.y, 0);
        Frame(m_Touches);
        SetScriptedTouch(at.x + 1.0f, at.y, 3);
        Frame(m_Touches);
        ClearScriptedTouch();
        Frame(m_Touches);
    }

    Ref<EventSystem> m_Touches;
};

TEST_F(DropdownTapTest, ATapOpensTheListAndATapOnARowChoosesIt)
{
    Ref<Dropdown> dropdown = NewDropdown(100.0f, 300.0f);
    Tap(CentreOf(cilnat::Cast<TolvaEngine::RectTransform>(dropdown->get_transform())));
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(dropdown->OpenList()));
    // Fatal, as the row at index 1 is read next.
    ASSERT_EQ(dropdown->Rows()->Count(), 3);

    // The blocker covers this point too. The choice arrives because the list sorts above it; if
    // the blocker took the tap, the list would close with index 0.
    Tap(CentreOf((*dropdown->Rows())[1]->get_rowRect()));
    EXPECT_EQ(dropdown->get_selectedIndex(), 1);
    EXPECT_EQ(m_Selections, std::vector<int32_t>{1});
    EXPECT_EQ(Text(m_Caption->get_text()), "B");
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(dropdown->Blocker()));
    // Fetched before the wait, while the list is still closing, so that its destruction can be
    // checked after the dropdown has let it go.
    Ref<TolvaEngine::GameObject> list = dropdown->OpenList();
    Wait(0.2f);
    EXPECT_EQ(dropdown->OpenList().Get(), nullptr);
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(list));
    // Looked at again after the close, so a second notification during those frames would be
    // caught.
    EXPECT_EQ(m_Selections, std::vector<int32_t>{1}) << "raised once";
    EXPECT_TRUE(ErrorLogs().empty());
}
} // namespace
} // namespace UITests
