#pragma once
// TolvaEngine.UI.Toggle and ToggleGroup: a selectable with an on/off value that a left click or a
// submit flips, shown by fading its check graphic in or out; a group keeps at most one of its
// members on and, unless switching off is allowed, refuses to let its last one go off.
#include "api/attributes/RuntimeField.h"
#include "api/events/PersistentEvent.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "ui/controls/Selectable.h"
#include "ui/core/CanvasRebuildRegistry.h"

namespace TolvaEngine::UI
{
class ToggleGroup;

enum class CheckTransition : int32_t
{
    None = 0,
    Fade = 1,
};

class ToggleChangedEvent : public Events::PersistentEvent1<bool>
{
    CIL_CLASS(ToggleChangedEvent, Events::PersistentEvent1<bool>)
public:
    ToggleChangedEvent() {}
};

class Toggle : public Selectable, public IPointerClickReceiver, public ISubmitReceiver, public IRebuildElement
{
    CIL_CLASS(Toggle, Selectable, IPointerClickReceiver, ISubmitReceiver, IRebuildElement)
public:
    CIL_FIELD(private, CheckTransition, m_CheckTransition, TolvaEngine::SerializeField) = CheckTransition::Fade;
    CIL_FIELD(private, cilnat::Ref<Graphic>, m_CheckGraphic, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<ToggleGroup>, m_Group, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<ToggleChangedEvent>, m_OnValueChanged, TolvaEngine::SerializeField);
    CIL_FIELD(private, bool, m_IsOn, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_IsActive")>,
              cilnat::Attr<TolvaEngine::TooltipAttribute, cilnat::Literal("Is the toggle currently on or off?")>);

public:
    Toggle();

    CIL_METHOD(public, CheckTransition, get_checkTransition, ()) { return m_CheckTransition; }
    CIL_METHOD(public, void, set_checkTransition, (CheckTransition value)) { m_CheckTransition = value; }
    CIL_METHOD(public, cilnat::Ref<Graphic>, get_checkGraphic, ()) { return m_CheckGraphic; }
    CIL_METHOD(public, void, set_checkGraphic, (cilnat::Ref<Graphic> value)) { m_CheckGraphic = value; }
    CIL_METHOD(public, cilnat::Ref<ToggleChangedEvent>, get_onValueChanged, ()) { return m_OnValueChanged; }
    CIL_METHOD(public, void, set_onValueChanged, (cilnat::Ref<ToggleChangedEvent> value)) { m_OnValueChanged = value; }
    CIL_METHOD(public, cilnat::Ref<ToggleGroup>, get_group, ()) { return m_Group; }
    CIL_METHOD(public, void, set_group, (cilnat::Ref<ToggleGroup> value));
    CIL_METHOD(public, bool, get_isOn, ()) { return m_IsOn; }
    CIL_METHOD(public, void, set_isOn, (bool value)) { SetValue(value, true); }
    CIL_PROPERTY(checkTransition, get_checkTransition, set_checkTransition);
    CIL_PROPERTY(checkGraphic, get_checkGraphic, set_checkGraphic);
    CIL_PROPERTY(onValueChanged, get_onValueChanged, set_onValueChanged);
    CIL_PROPERTY(group, get_group, set_group);
    CIL_PROPERTY(isOn, get_isOn, set_isOn);

    // Stores the value, lets the group have its say, fades the check graphic and, with notify,
    // raises the value-changed event; the same value again does nothing at all.
    CIL_METHOD(public, void, SetValue, (bool value, bool notify));
    // Leaves the old group and, while active, joins the new one; store keeps it in m_Group.
    CIL_METHOD(public, void, SetGroup, (cilnat::Ref<ToggleGroup> newGroup, bool store));
    CIL_METHOD(public, void, PlayCheckFade, (bool instant));

    CIL_OVERRIDE_METHOD(public, void, HandlePointerClick, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleSubmit, (cilnat::Ref<BaseEventInfo>)) { Flip(); }

    // The toggle never queues itself, so the rebuild calls have nothing to do.
    CIL_OVERRIDE_METHOD(public, void, Rebuild, (CanvasUpdateStage)) {}
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Transform>, get_transform, ()) { return Component::get_transform(); }
    CIL_OVERRIDE_METHOD(public, void, OnLayoutRebuildDone, ()) {}
    CIL_OVERRIDE_METHOD(public, void, OnGraphicRebuildDone, ()) {}
    CIL_OVERRIDE_METHOD(public, bool, WasDestroyed, ()) { return IsDestroyed(); }

protected:
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, Start, ()) { PlayCheckFade(true); }
    CIL_OVERRIDE_METHOD(protected, void, OnDidApplyAnimationProperties, ());

private:
    CIL_METHOD(private, void, Flip, ());
};

class ToggleGroup : public UIBehaviourBase
{
    CIL_CLASS(ToggleGroup, UIBehaviourBase)
public:
    using ToggleList = System::Collections::Generic::List<cilnat::Ref<Toggle>>;

    CIL_FIELD(private, bool, m_AllowSwitchOff, TolvaEngine::SerializeField);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<ToggleList>, m_Members);

public:
    ToggleGroup();

    CIL_METHOD(public, bool, get_allowSwitchOff, ()) { return m_AllowSwitchOff; }
    CIL_METHOD(public, void, set_allowSwitchOff, (bool value)) { m_AllowSwitchOff = value; }
    CIL_PROPERTY(allowSwitchOff, get_allowSwitchOff, set_allowSwitchOff);

    CIL_METHOD(public, void, AddMember, (cilnat::Ref<Toggle> toggle));
    CIL_METHOD(public, void, RemoveMember, (cilnat::Ref<Toggle> toggle));
    // Raises an ArgumentException naming the toggle and the group when it is not a member.
    CIL_METHOD(public, void, EnsureMember, (cilnat::Ref<Toggle> toggle));
    // Every other member, in list order, is set off with its event.
    CIL_METHOD(public, void, OnMemberSwitchedOn, (cilnat::Ref<Toggle> toggle));
    CIL_METHOD(public, bool, AnyOn, ());
    // The members that are on, in list order, gathered when called.
    CIL_METHOD(public, cilnat::Ref<ToggleList>, OnMembers, ());
    // Every member off, whatever allowSwitchOff says; allowSwitchOff is left as it was.
    CIL_METHOD(public, void, SwitchAllOff, ());

    // The member list itself (read only by convention), for code that walks the group.
    CIL_METHOD(public, cilnat::Ref<ToggleList>, get_members, ()) { return m_Members; }
    CIL_PROPERTY(members, get_members, );
};
} // namespace TolvaEngine::UI
