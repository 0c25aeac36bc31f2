/*
 * Flips an on/off value and settles it with the toggle's group before fading the graphic and
 * notifying. The two classes call each other: SetValue reports to OnMemberSwitchedOn, which calls
 * SetValue on the other members. The others therefore raise their events before the toggle that
 * was switched on raises its own. A toggle is in its group's list only while active, joining in
 * OnEnable and leaving in OnDisable.
 */
#include "ui/controls/Toggle.h"

#include "api/math/Mathf.h"
#include "api/ui/CanvasRenderer.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
bool ToggleAlive(const Ref<Object>& object) { return Object::op_Implicit(object); }
bool SameToggleObject(const Ref<Object>& a, const Ref<Object>& b) { return Object::op_Equality(a, b); }
} // namespace

Toggle::Toggle() : m_OnValueChanged(cilnat::NewObject<ToggleChangedEvent>()) {}

void Toggle::set_group(Ref<ToggleGroup> value)
{
    SetGroup(value, true);
    PlayCheckFade(true);
}

void Toggle::SetGroup(Ref<ToggleGroup> newGroup, bool store)
{
    Ref<ToggleGroup> oldGroup = m_Group;
    if (ToggleAlive(oldGroup))
        oldGroup->RemoveMember(Ref<Toggle>(this));
    if (store)
        m_Group = newGroup;
    const bool active = IsActive();
    // Joining comes before the announcement below, since OnMemberSwitchedOn raises an exception
    // for a toggle that is not in the list.
    if (ToggleAlive(newGroup) && active)
        newGroup->AddMember(Ref<Toggle>(this));
    // Rejoining the stored group, as OnEnable does, is not announced; a move to a different group
    // is.
    if (ToggleAlive(newGroup) && !SameToggleObject(newGroup, oldGroup) && m_IsOn && active)
        newGroup->OnMemberSwitchedOn(Ref<Toggle>(this));
}

void Toggle::SetValue(bool value, bool notify)
{
    if (m_IsOn == value)
        return;
    // Stored before the group is asked: AnyOn must already see this toggle as on, or the members
    // being switched off would turn themselves back on.
    m_IsOn = value;
    if (ToggleAlive(m_Group) && IsActive())
    {
        // Switching off the last member that is on, where that is not allowed, puts it back on;
        // the event is then still raised, with true.
        if (m_IsOn || (!m_Group->AnyOn() && !m_Group->get_allowSwitchOff()))
        {
            m_IsOn = true;
            m_Group->OnMemberSwitchedOn(Ref<Toggle>(this));
        }
    }
    PlayCheckFade(m_CheckTransition == CheckTransition::None);
    if (!notify)
        return;
    UISystemProfilerApi::AddMarker(System::String::New("Toggle.value"), Ref<Object>(this));
    m_OnValueChanged->Invoke(m_IsOn);
}

void Toggle::PlayCheckFade(bool instant)
{
    if (!ToggleAlive(m_CheckGraphic))
        return;
    m_CheckGraphic->FadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::Flip()
{
    if (!IsActive() || !AllowsInteraction())
        return;
    SetValue(!m_IsOn, true);
}

void Toggle::HandlePointerClick(Ref<PointerEventInfo> eventInfo)
{
    if (eventInfo->pointerButton != PointerButton::Left)
        return;
    Flip();
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    SetGroup(m_Group, false);
    PlayCheckFade(true);
}

void Toggle::OnDisable()
{
    // Leaves the member list but keeps m_Group, so that OnEnable can join it again.
    SetGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::OnDidApplyAnimationProperties()
{
    if (ToggleAlive(m_CheckGraphic))
    {
        // An animation that showed or hid the check graphic: keep the value, run the group
        // rules, fade back and tell the listeners.
        const bool shown = !Mathf::Approximately(m_CheckGraphic->get_canvasRenderer()->GetColor().a, 0.0f);
        if (shown != m_IsOn)
        {
            // Storing the opposite first gets past SetValue's same-value return. If the toggle is
            // on and its graphic was hidden, this stores false and SetValue then restores true.
            m_IsOn = shown;
            SetValue(!shown, true);
        }
    }
    Selectable::OnDidApplyAnimationProperties();
}

ToggleGroup::ToggleGroup() : m_Members(ToggleList::New()) {}

void ToggleGroup::AddMember(Ref<Toggle> toggle)
{
    // A second entry would survive RemoveMember, which takes out one.
    if (!m_Members->Contains(toggle))
        m_Members->Add(toggle);
}

void ToggleGroup::RemoveMember(Ref<Toggle> toggle)
{
    if (m_Members->Contains(toggle))
        m_Members->Remove(toggle);
}

void ToggleGroup::EnsureMember(Ref<Toggle> toggle)
{
    if (ToggleAlive(toggle) && m_Members->Contains(toggle))
        return;
    // A null toggle also ends up here and is named "null" in the message.
    const std::string toggleName = toggle.Get() != nullptr ? toggle->ToString()->ToUtf8() : std::string("null");
    const std::string groupName = ToString()->ToUtf8();
    cilnat::RaiseFormat<System::ArgumentException>("Toggle %s is not a member of the toggle group %s.", toggleName.c_str(),
                                                   groupName.c_str());
}

void ToggleGroup::OnMemberSwitchedOn(Ref<Toggle> toggle)
{
    EnsureMember(toggle);
    // The count is read again on each pass because listeners may change the list.
    for (int32_t i = 0; i < m_Members->Count(); ++i)
    {
        // Listeners of earlier members may have destroyed this one.
        Ref<Toggle> member = (*m_Members)[i];
        if (!ToggleAlive(member) || SameToggleObject(member, toggle))
            continue;
        member->SetValue(false, true);
    }
}

bool ToggleGroup::AnyOn()
{
    for (int32_t i = 0; i < m_Members->Count(); ++i)
    {
        if ((*m_Members)[i]->get_isOn())
            return true;
    }
    return false;
}

Ref<ToggleGroup::ToggleList> ToggleGroup::OnMembers()
{
    Ref<ToggleList> on = ToggleList::New();
    for (int32_t i = 0; i < m_Members->Count(); ++i)
    {
        if ((*m_Members)[i]->get_isOn())
            on->Add((*m_Members)[i]);
    }
    return on;
}

void ToggleGroup::SwitchAllOff()
{
    const bool allowed = m_AllowSwitchOff;
    // Without this, SetValue would turn the last member back on.
    m_AllowSwitchOff = true;
    for (int32_t i = 0; i < m_Members->Count(); ++i)
    {
        if (ToggleAlive((*m_Members)[i]))
            (*m_Members)[i]->SetValue(false, true);
    }
    m_AllowSwitchOff = allowed;
}
} // namespace TolvaEngine::UI
