#pragma once
// TolvaEngine.UI.Button: the selectable that raises its click event when clicked with the left
// pointer button or submitted; a submit also shows the pressed look for one fade duration of
// unscaled time.
#include "api/events/PersistentEvent.h"
#include "ui/controls/Selectable.h"

namespace TolvaEngine::UI
{
class ClickEvent : public Events::PersistentEvent
{
    CIL_CLASS(ClickEvent, Events::PersistentEvent)
public:
    ClickEvent() {}
};

class Button : public Selectable, public IPointerClickReceiver, public ISubmitReceiver
{
    CIL_CLASS(Button, Selectable, IPointerClickReceiver, ISubmitReceiver)
public:
    CIL_FIELD(private, cilnat::Ref<ClickEvent>, m_OnClick, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("onClick")>);

public:
    Button();

    CIL_METHOD(public, cilnat::Ref<ClickEvent>, get_onClick, ()) { return m_OnClick; }
    CIL_METHOD(public, void, set_onClick, (cilnat::Ref<ClickEvent> value)) { m_OnClick = value; }
    CIL_PROPERTY(onClick, get_onClick, set_onClick);

    CIL_OVERRIDE_METHOD(public, void, HandlePointerClick, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleSubmit, (cilnat::Ref<BaseEventInfo> eventInfo));

private:
    // Active and interactable: invoke the click event.
    CIL_METHOD(private, void, Click, ());
    // Waits the colour block's fade duration of unscaled time, then shows the current state.
    static cilnat::Ref<System::Collections::IEnumerator> FinishSubmit(cilnat::Ref<Button> button);
};
} // namespace TolvaEngine::UI
