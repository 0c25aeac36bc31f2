// Toggles and toggle groups: clicks and submits, the group's rules, moving between groups, the
// check graphic's fade and the animation check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventTestKit.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/Exception.h"
#include "ui/controls/Toggle.h"

namespace UITests
{
namespace
{
// The animation step reachable from the tests.
class OpenToggle : public Toggle
{
    CIL_CLASS(OpenToggle, Toggle)
public:
    OpenToggle() {}
    CIL_METHOD(public, void, AnimationApplied, ()) { OnDidApplyAnimationProperties(); }
};

const EngineTests::TestScripts gToggleScripts([](cilnat::ImageBuilder& image) {
    image.Class<OpenToggle>("UITests", "OpenToggle");
});

class ToggleTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        m_Canvas = NewOverlayCanvas("Canvas");
        m_Events.clear();
        TestTime::Delta() = 0.025f;
        TestTime::UnscaledDelta() = 0.025f;
    }

    // A toggle with a check graphic under it; its events go to m_Events as "<name>:<value>".
    Ref<OpenToggle> NewToggle(const char* name, bool on = false, Ref<ToggleGroup> group = nullptr)
    {
        Ref<TestGraphic> background = NewGraphic(name, m_Canvas->get_transform());
        background->get_gameObject()->SetActive(false);
        Ref<OpenToggle> toggle = Add<OpenToggle>(Ref<Component>(background));
        Ref<TestGraphic> check = NewGraphic("Check", background->get_transform(), 20.0f, 20.0f);
        toggle->set_checkGraphic(check);
        toggle->set_checkTransition(CheckTransition::None);
        // Set while inactive: enabling joins the group without turning other members off.
        toggle->SetGroup(group, true);
        toggle->SetValue(on, false);
        background->get_gameObject()->SetActive(true);
        // The names are literals, so the listener may keep the pointer.
        const char* label = name;
        std::vector<std::string>* events = &m_Events;
        toggle->get_onValueChanged()->AddListener(Events::EventCallback1<bool>::New(
            [events, label](bool value) { events->push_back(std::string(label) + (value ? ":true" : ":false")); }));
        return toggle;
    }
    Ref<ToggleGroup> NewGroup(bool allowSwitchOff)
    {
        Ref<TolvaEngine::GameObject> holder = NewPlain("Group", m_Canvas->get_transform());
        Ref<ToggleGroup> group = Add<ToggleGroup>(holder->get_transform());
        group->set_allowSwitchOff(allowSwitchOff);
        return group;
    }
    Ref<PointerEventInfo> Click(PointerButton button = PointerButton::Left)
    {
        Ref<PointerEventInfo> record = PointerEventInfo::New(Ref<EventSystem>());
        record->pointerButton = button;
        return record;
    }
    static float CheckAlpha(Ref<Toggle> toggle) { return toggle->get_checkGraphic()->get_canvasRenderer()->GetColor().a; }
    using Names = std::vector<std::string>;

    Ref<Canvas> m_Canvas;
    std::vector<std::string> m_Events;
};

TEST_F(ToggleTest, ClickingTheOnlyOnMemberFollowsAllowSwitchOff)
{
    Ref<ToggleGroup> strict = NewGroup(false);
    Ref<OpenToggle> a = NewToggle("A", true, strict);
    NewToggle("B", false, strict);
    a->HandlePointerClick(Click());
    EXPECT_TRUE(a->get_isOn());
    EXPECT_EQ(m_Events, Names{"A:true"});
    EXPECT_FLOAT_EQ(CheckAlpha(a), 1.0f);

    m_Events.clear();
    strict->set_allowSwitchOff(true);
    a->HandlePointerClick(Click());
    EXPECT_FALSE(a->get_isOn());
    EXPECT_EQ(m_Events, Names{"A:false"});
    EXPECT_FLOAT_EQ(CheckAlpha(a), 0.0f);
    EXPECT_FALSE(strict->AnyOn());
}

TEST_F(ToggleTest, TurningAMemberOnTurnsTheOthersOffInListOrderFirst)
{
    // Two members on at once: enabling into the group leaves the others alone.
    Ref<ToggleGroup> group = NewGroup(false);
    Ref<OpenToggle> a = NewToggle("A", true, group);
    Ref<OpenToggle> b = NewToggle("B", false, group);
    Ref<OpenToggle> c = NewToggle("C", true, group);
    Ref<OpenToggle> d = NewToggle("D", false, group);
    EXPECT_TRUE(a->get_isOn());
    EXPECT_TRUE(c->get_isOn());
    EXPECT_EQ(group->OnMembers()->Count(), 2);

    b->set_isOn(true);
    EXPECT_EQ(m_Events, (Names{"A:false", "C:false", "B:true"}));
    EXPECT_FALSE(a->get_isOn());
    EXPECT_FALSE(c->get_isOn());
    EXPECT_FALSE(d->get_isOn());
    ASSERT_EQ(group->OnMembers()->Count(), 1);
    EXPECT_EQ((*group->OnMembers())[0].Get(), b.Get());

    // The same value again: no event, no fade.
    m_Events.clear();
    b->get_checkGraphic()->get_canvasRenderer()->SetColor(Color(1.0f, 1.0f, 1.0f, 0.5f));
    b->set_isOn(true);
    EXPECT_TRUE(m_Events.empty());
    EXPECT_FLOAT_EQ(CheckAlpha(b), 0.5f);

    // SwitchAllOff turns everything off and leaves allowSwitchOff as it was.
    group->SwitchAllOff();
    EXPECT_EQ(m_Events, Names{"B:false"});
    EXPECT_FALSE(group->AnyOn());
    EXPECT_FALSE(group->get_allowSwitchOff());
}

TEST_F(ToggleTest, ClicksSubmitsAndInteraction)
{
    Ref<OpenToggle> toggle = NewToggle("T");
    // Right and middle clicks do nothing; a submit flips like a left click.
    toggle->HandlePointerClick(Click(PointerButton::Right));
    toggle->HandlePointerClick(Click(PointerButton::Middle));
    EXPECT_FALSE(toggle->get_isOn());
    toggle->HandleSubmit(Click());
    EXPECT_TRUE(toggle->get_isOn());
    toggle->HandlePointerClick(Click());
    EXPECT_FALSE(toggle->get_isOn());
    EXPECT_EQ(m_Events, (Names{"T:true", "T:false"}));

    // Not interactable: clicks and submits are ignored, code still sets the value.
    m_Events.clear();
    toggle->set_interactable(false);
    toggle->HandlePointerClick(Click());
    toggle->HandleSubmit(Click());
    EXPECT_FALSE(toggle->get_isOn());
    EXPECT_TRUE(m_Events.empty());
    toggle->set_isOn(true);
    EXPECT_EQ(m_Events, Names{"T:true"});

    // Inactive: the same, and the group rules do not run (it is not a member meanwhile).
    m_Events.clear();
    Ref<ToggleGroup> group = NewGroup(false);
    Ref<OpenToggle> member = NewToggle("M", true, group);
    Ref<OpenToggle> other = NewToggle("O", false, group);
    other->get_gameObject()->SetActive(false);
    other->HandlePointerClick(Click());
    EXPECT_FALSE(other->get_isOn());
    other->set_isOn(true);
    EXPECT_TRUE(other->get_isOn());
    EXPECT_TRUE(member->get_isOn());
    EXPECT_EQ(m_Events, Names{"O:true"});
    // Active and not interactable: code goes through the group's rules.
    m_Events.clear();
    other->set_isOn(false);
    other->get_gameObject()->SetActive(true);
    m_Events.clear();
    other->set_interactable(false);
    other->HandlePointerClick(Click());
    EXPECT_TRUE(m_Events.empty());
    other->set_isOn(true);
    EXPECT_EQ(m_Events, (Names{"M:false", "O:true"}));
}

TEST_F(ToggleTest, MembershipFollowsEnablingAndMovingBetweenGroups)
{
    Ref<ToggleGroup> first = NewGroup(false);
    Ref<ToggleGroup> second = NewGroup(false);
    Ref<OpenToggle> mover = NewToggle("Mover", true, first);
    Ref<OpenToggle> resident = NewToggle("Resident", true, second);
    EXPECT_TRUE(resident->get_isOn());
    Ref<OpenToggle> quiet = NewToggle("Quiet", false, second);
    EXPECT_EQ(first->get_members()->Count(), 1);

    // Disabling leaves the member list and keeps the group reference.
    mover->set_enabled(false);
    EXPECT_EQ(first->get_members()->Count(), 0);
    EXPECT_EQ(mover->get_group().Get(), first.Get());
    mover->set_enabled(true);
    EXPECT_EQ(first->get_members()->Count(), 1);

    // Moving an on toggle into another group turns that group's others off.
    mover->set_group(second);
    EXPECT_EQ(first->get_members()->Count(), 0);
    EXPECT_EQ(second->get_members()->Count(), 3);
    EXPECT_EQ(m_Events, Names{"Resident:false"});
    EXPECT_TRUE(mover->get_isOn());
    EXPECT_FALSE(resident->get_isOn());
    EXPECT_FALSE(quiet->get_isOn());

    // A toggle that is not a member: the error names both, and nothing changes before it.
    Ref<OpenToggle> stranger = NewToggle("Stranger", true);
    m_Events.clear();
    std::string message;
    try
    {
        second->OnMemberSwitchedOn(stranger);
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        System::Exception* e = wrapper.GetException();
        EXPECT_EQ(std::string(e->GetClass()->fullName), "System.ArgumentException");
        message = e->_message->ToUtf8();
    }
    EXPECT_NE(message.find("Stranger"), std::string::npos) << message;
    EXPECT_NE(message.find("Group"), std::string::npos) << message;
    EXPECT_TRUE(mover->get_isOn());
    EXPECT_TRUE(m_Events.empty());

    // Enabling an on toggle back into its own group leaves the other members as they are.
    mover->set_enabled(false);
    resident->set_isOn(true);
    m_Events.clear();
    mover->set_enabled(true);
    EXPECT_EQ(second->get_members()->Count(), 3);
    EXPECT_TRUE(mover->get_isOn());
    EXPECT_TRUE(resident->get_isOn());
    EXPECT_TRUE(m_Events.empty());
}

TEST_F(ToggleTest, CheckGraphicJumpsOrFadesOverUnscaledTime)
{
    Ref<OpenToggle> toggle = NewToggle("T");
    EXPECT_FLOAT_EQ(CheckAlpha(toggle), 0.0f);
    toggle->set_isOn(true);
    EXPECT_FLOAT_EQ(CheckAlpha(toggle), 1.0f);

    // A fade of 0.1 s of unscaled time: four steps of 0.025 s while scaled time stands still.
    toggle->set_checkTransition(CheckTransition::Fade);
    TestTime::Delta() = 0.0f;
    // The first frame runs Start, which shows the value at once.
    StepFrame();
    toggle->set_isOn(false);
    EXPECT_NEAR(CheckAlpha(toggle), 0.75f, 1e-4f);
    StepFrame();
    EXPECT_NEAR(CheckAlpha(toggle), 0.5f, 1e-4f);
    for (int i = 0; i < 5; ++i)
        StepFrame();
    EXPECT_FLOAT_EQ(CheckAlpha(toggle), 0.0f);

    // No check graphic: the event still comes.
    toggle->set_checkGraphic(nullptr);
    m_Events.clear();
    toggle->set_isOn(true);
    EXPECT_EQ(m_Events, Names{"T:true"});
}

TEST_F(ToggleTest, AnimationCheckKeepsTheValueAndRaisesTheEvent)
{
    Ref<OpenToggle> toggle = NewToggle("T", true);
    // An animation hid the check graphic: the value stays on, the graphic comes back, the
    // listeners hear the kept value.
    toggle->get_checkGraphic()->get_canvasRenderer()->SetColor(Color(1.0f, 1.0f, 1.0f, 0.0f));
    toggle->AnimationApplied();
    EXPECT_TRUE(toggle->get_isOn());
    EXPECT_FLOAT_EQ(CheckAlpha(toggle), 1.0f);
    EXPECT_EQ(m_Events, Names{"T:true"});
    // Shown and on: nothing.
    m_Events.clear();
    toggle->AnimationApplied();
    EXPECT_TRUE(m_Events.empty());
}
TEST_F(ToggleTest, ListenersThatDestroyMembersDuringTheSwitch)
{
    Ref<ToggleGroup> group = NewGroup(true);
    Ref<OpenToggle> a = NewToggle("A", true, group);
    Ref<OpenToggle> b = NewToggle("B", false, group);
    Ref<OpenToggle> c = NewToggle("C", true, group);
    Ref<TolvaEngine::GameObject> doomed = c->get_gameObject();
    a->get_onValueChanged()->AddListener(
        Events::EventCallback1<bool>::New([doomed](bool) { TolvaEngine::Object::DestroyImmediate(doomed); }));
    b->set_isOn(true);
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(c));
    EXPECT_EQ(m_Events, (Names{"A:false", "B:true"}));
    EXPECT_EQ(group->get_members()->Count(), 2);
    group->SwitchAllOff();
    EXPECT_FALSE(group->AnyOn());
    EXPECT_TRUE(ErrorLogs().empty());
    EXPECT_TRUE(Record().loggedExceptions.empty());
}
} // namespace
} // namespace UITests
