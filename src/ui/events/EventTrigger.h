/*
 * Turns the separate receiver calls of the event system into one lookup over a list of entries.
 * Each handler passes its own TriggerKind and the event record to RunEntries, which reads the list
 * through get_triggers and invokes the response of the entries whose kind matches. The list is the
 * component's sole state; it is created on first read, so a component without entries still
 * answers every event, by doing nothing. Since all kinds share one list, the cost of a delivery
 * grows with the total number of entries.
 */
#pragma once
// TolvaEngine.UI.EventTrigger: binds any of the seventeen UI event kinds to persistent events
// configured in the scene. It receives every kind and runs the responses of the entries that
// name the delivered kind, in list order.
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/SerializeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/events/PersistentEvent.h"
#include "cilnat/System/ObsoleteAttribute.h"
#include "ui/events/EventReceivers.h"

namespace TolvaEngine::UI
{
// One value per receiver interface, in the kind order of event dispatch; stored in scene data.
enum class TriggerKind : int32_t
{
    // The numbers tie stored entries to handlers, so existing values must keep their meaning. If
    // Drag moved from 7 to 8, an entry saved with 7 would no longer run when HandleDrag passes
    // TriggerKind::Drag.
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    InitializeDrag = 5,
    BeginDrag = 6,
    Drag = 7,
    EndDrag = 8,
    Drop = 9,
    Scroll = 10,
    UpdateSelected = 11,
    Select = 12,
    Deselect = 13,
    Move = 14,
    Submit = 15,
    Cancel = 16,
};

// Fixes the argument to the base record type, so entries of every kind can share one response
// type. A listener for a pointer or move kind receives its PointerEventInfo or AxisEventInfo
// through a BaseEventInfo reference.
class TriggerResponse : public Events::PersistentEvent1<cilnat::Ref<BaseEventInfo>>
{
    CIL_CLASS(TriggerResponse, Events::PersistentEvent1<cilnat::Ref<BaseEventInfo>>)
public:
    TriggerResponse() {}
};

class TriggerEntry : public System::Object
{
    CIL_CLASS(TriggerEntry, System::Object)
public:
    // A new entry reacts to clicks until another kind is set.
    CIL_FIELD(public, TriggerKind, kind) = TriggerKind::PointerClick;
    CIL_FIELD(public, cilnat::Ref<TriggerResponse>, response);

public:
    // Gives each new entry its own response, so listeners can be added at once. The field is
    // public and may be cleared later; RunEntries skips an entry whose response is null.
    TriggerEntry() { response = cilnat::NewObject<TriggerResponse>(); }
};

// Supporting a further kind takes a TriggerKind value, a receiver base here, the same interface in
// the CIL_CLASS list and a handler that passes the value on.
class EventTrigger : public MonoBehaviour,
                     public IPointerEnterReceiver,
                     public IPointerExitReceiver,
                     public IPointerDownReceiver,
                     public IPointerUpReceiver,
                     public IPointerClickReceiver,
                     public IInitializeDragReceiver,
                     public IBeginDragReceiver,
                     public IDragReceiver,
                     public IEndDragReceiver,
                     public IDropReceiver,
                     public IScrollReceiver,
                     public IUpdateSelectedReceiver,
                     public ISelectReceiver,
                     public IDeselectReceiver,
                     public IMoveReceiver,
                     public ISubmitReceiver,
                     public ICancelReceiver
{
    CIL_CLASS(EventTrigger, MonoBehaviour, IPointerEnterReceiver, IPointerExitReceiver, IPointerDownReceiver, IPointerUpReceiver,
              IPointerClickReceiver, IInitializeDragReceiver, IBeginDragReceiver, IDragReceiver, IEndDragReceiver, IDropReceiver,
              IScrollReceiver, IUpdateSelectedReceiver, ISelectReceiver, IDeselectReceiver, IMoveReceiver, ISubmitReceiver,
              ICancelReceiver)
public:
    using EntryList = System::Collections::Generic::List<cilnat::Ref<TriggerEntry>>;

    // Data saved under the earlier name delegates still loads into this field; without the
    // attribute those entries would be lost on loading.
    CIL_FIELD(private, cilnat::Ref<EntryList>, m_Entries, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("delegates")>);

public:
    EventTrigger() {}
    // The entry list, created empty when missing.
    CIL_METHOD(public, cilnat::Ref<EntryList>, get_triggers, ());
    // Keeps a reference to the caller's list, so later changes to that list show here. Null is
    // accepted: the next get_triggers replaces it with a new empty list. A response that swaps the
    // list during a run does not affect that run, because RunEntries holds on to the list it
    // started with.
    CIL_METHOD(public, void, set_triggers, (cilnat::Ref<EntryList> value)) { m_Entries = value; }
    CIL_PROPERTY(triggers, get_triggers, set_triggers);
    // Obsolete second name of triggers.
    using DelegatesObsolete =
        cilnat::Attr<System::ObsoleteAttribute, cilnat::Literal("Please use triggers instead (TolvaUpgradable) -> triggers")>;
    // Goes through get_triggers, so both names reach the same list and a missing one is created
    // here too.
    CIL_METHOD(public, cilnat::Ref<EntryList>, get_delegates, (), DelegatesObsolete) { return get_triggers(); }
    CIL_METHOD(public, void, set_delegates, (cilnat::Ref<EntryList> value), DelegatesObsolete) { set_triggers(value); }
    CIL_PROPERTY(delegates, get_delegates, set_delegates);

    CIL_OVERRIDE_METHOD(public, void, HandlePointerEnter, (cilnat::Ref<PointerEventInfo> e)) { RunEntries(TriggerKind::PointerEnter, e); }
    CIL_OVERRIDE_METHOD(public, void, HandlePointerExit, (cilnat::Ref<PointerEventInfo> e)) { RunEntries(TriggerKind::PointerExit, e); }
    CIL_OVERRIDE_METHOD(public, void, HandlePointerDown, (cilnat::Ref<PointerEventInfo> e)) { RunEntries(TriggerKind::PointerDown, e); }
    CIL_OVERRIDE_METHOD(public, void, HandlePointerUp, (cilnat::Ref<PointerEventInfo> e)) { RunEntries(TriggerKind::PointerUp, e); }
    CIL_OVERRIDE_METHOD(public, void, HandlePointerClick, (cilnat::Ref<PointerEventInfo> e)) { RunEntries(TriggerKind::PointerClick, e); }
    CIL_OVERRIDE_METHOD(public, void, HandleInitializeDrag, (cilnat::Ref<PointerEventInfo> e))
    {
        RunEntries(TriggerKind::InitializeDrag, e);
    }
    CIL_OVERRIDE_METHOD(public, void, HandleBeginDrag, (cilnat::Ref<PointerEventInfo> e)) { RunEntries(TriggerKind::BeginDrag, e); }
    CIL_OVERRIDE_METHOD(public, void, HandleDrag, (cilnat::Ref<PointerEventInfo> e)) { RunEntries(TriggerKind::Drag, e); }
    CIL_OVERRIDE_METHOD(public, void, HandleEndDrag, (cilnat::Ref<PointerEventInfo> e)) { RunEntries(TriggerKind::EndDrag, e); }
    CIL_OVERRIDE_METHOD(public, void, HandleDrop, (cilnat::Ref<PointerEventInfo> e)) { RunEntries(TriggerKind::Drop, e); }
    CIL_OVERRIDE_METHOD(public, void, HandleScroll, (cilnat::Ref<PointerEventInfo> e)) { RunEntries(TriggerKind::Scroll, e); }
    CIL_OVERRIDE_METHOD(public, void, HandleUpdateSelected, (cilnat::Ref<BaseEventInfo> e)) { RunEntries(TriggerKind::UpdateSelected, e); }
    CIL_OVERRIDE_METHOD(public, void, HandleSelect, (cilnat::Ref<BaseEventInfo> e)) { RunEntries(TriggerKind::Select, e); }
    CIL_OVERRIDE_METHOD(public, void, HandleDeselect, (cilnat::Ref<BaseEventInfo> e)) { RunEntries(TriggerKind::Deselect, e); }
    CIL_OVERRIDE_METHOD(public, void, HandleMove, (cilnat::Ref<AxisEventInfo> e)) { RunEntries(TriggerKind::Move, e); }
    CIL_OVERRIDE_METHOD(public, void, HandleSubmit, (cilnat::Ref<BaseEventInfo> e)) { RunEntries(TriggerKind::Submit, e); }
    CIL_OVERRIDE_METHOD(public, void, HandleCancel, (cilnat::Ref<BaseEventInfo> e)) { RunEntries(TriggerKind::Cancel, e); }

    // Runs the responses of the entries of that kind, in list order. Entries a response adds are
    // not run in this delivery; the run also stops at the list's current end, so a response
    // that removes entries cannot make it read past the end.
    CIL_METHOD(private, void, RunEntries, (TriggerKind id, cilnat::Ref<BaseEventInfo> eventInfo));
};
} // namespace TolvaEngine::UI
