/*
 * Sends an event record to the components of a game object that implement a given receiver
 * interface. Each ReceiverCall constant pairs an interface with a function that converts receiver
 * and record and calls the handler. Send has CollectReceivers list the eligible components before
 * the first handler runs, then calls them in turn. SendUpHierarchy repeats Send from an object
 * through its ancestors until one reports a receiver, while FindReceiver makes a similar climb
 * without sending. The working lists are borrowed from ListPool and must not be used once
 * released.
 */
#include "ui/events/EventDispatch.h"

#include <string>

#include "api/components/Component.h"
#include "api/logging/Debug.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"
#include "ui/core/ObjectPool.h"

namespace TolvaEngine::UI
{
namespace
{
using cilnat::Ref;
using ComponentList = System::Collections::Generic::List<Ref<Component>>;

// The handler is a template argument, not a stored value, so each instantiation is a plain
// function whose address fits ReceiverCall::invoke.
template<class I, class R, void (I::*Handle)(Ref<R>)>
void InvokeReceiverOf(const Ref<System::Object>& receiver, const Ref<BaseEventInfo>& record)
{
    Ref<R> typed;
    // Kinds that take the base record need no conversion, so a null record reaches their handlers
    // as it is. For the other kinds AsRecordOf raises on a null or mismatched record.
    if constexpr (std::is_same_v<R, BaseEventInfo>)
        typed = record;
    else
        typed = EventDispatch::AsRecordOf<R>(record);
    (cilnat::Cast<I>(receiver).operator->()->*Handle)(typed);
}

template<class I, class R, void (I::*Handle)(Ref<R>)>
constexpr ReceiverCall ReceiverKind()
{
    // Stores the address of the class lookup, not its result, so the class is resolved when an
    // event is sent and not while the constants are being initialized.
    return ReceiverCall{&cilnat::ManagedClassOf<I>, &InvokeReceiverOf<I, R, Handle>};
}

// Accepts null so that error messages can be built for a missing object too.
std::string DispatchClassName(const System::Object* object)
{
    return object != nullptr ? object->GetClass()->fullName : std::string("null");
}

void LogReceiverError(const cilnat::CilnatExceptionWrapper& raised)
{
    Debug::LogException(Ref<System::Exception>(raised.GetException()));
}
} // namespace

// In each entry the interface, the record type and the handler must agree: the handler has to be a
// member of that interface taking that record, or the entry does not compile.
const ReceiverCall EventDispatch::pointerEnterCall = ReceiverKind<IPointerEnterReceiver, PointerEventInfo, &IPointerEnterReceiver::HandlePointerEnter>();
const ReceiverCall EventDispatch::pointerExitCall = ReceiverKind<IPointerExitReceiver, PointerEventInfo, &IPointerExitReceiver::HandlePointerExit>();
const ReceiverCall EventDispatch::pointerDownCall = ReceiverKind<IPointerDownReceiver, PointerEventInfo, &IPointerDownReceiver::HandlePointerDown>();
const ReceiverCall EventDispatch::pointerUpCall = ReceiverKind<IPointerUpReceiver, PointerEventInfo, &IPointerUpReceiver::HandlePointerUp>();
const ReceiverCall EventDispatch::pointerClickCall = ReceiverKind<IPointerClickReceiver, PointerEventInfo, &IPointerClickReceiver::HandlePointerClick>();
const ReceiverCall EventDispatch::initializeDragCall =
    ReceiverKind<IInitializeDragReceiver, PointerEventInfo, &IInitializeDragReceiver::HandleInitializeDrag>();
const ReceiverCall EventDispatch::beginDragCall = ReceiverKind<IBeginDragReceiver, PointerEventInfo, &IBeginDragReceiver::HandleBeginDrag>();
const ReceiverCall EventDispatch::dragCall = ReceiverKind<IDragReceiver, PointerEventInfo, &IDragReceiver::HandleDrag>();
const ReceiverCall EventDispatch::endDragCall = ReceiverKind<IEndDragReceiver, PointerEventInfo, &IEndDragReceiver::HandleEndDrag>();
const ReceiverCall EventDispatch::dropCall = ReceiverKind<IDropReceiver, PointerEventInfo, &IDropReceiver::HandleDrop>();
const ReceiverCall EventDispatch::scrollCall = ReceiverKind<IScrollReceiver, PointerEventInfo, &IScrollReceiver::HandleScroll>();
const ReceiverCall EventDispatch::updateSelectedCall =
    ReceiverKind<IUpdateSelectedReceiver, BaseEventInfo, &IUpdateSelectedReceiver::HandleUpdateSelected>();
const ReceiverCall EventDispatch::selectCall = ReceiverKind<ISelectReceiver, BaseEventInfo, &ISelectReceiver::HandleSelect>();
const ReceiverCall EventDispatch::deselectCall = ReceiverKind<IDeselectReceiver, BaseEventInfo, &IDeselectReceiver::HandleDeselect>();
const ReceiverCall EventDispatch::moveCall = ReceiverKind<IMoveReceiver, AxisEventInfo, &IMoveReceiver::HandleMove>();
const ReceiverCall EventDispatch::submitCall = ReceiverKind<ISubmitReceiver, BaseEventInfo, &ISubmitReceiver::HandleSubmit>();
const ReceiverCall EventDispatch::cancelCall = ReceiverKind<ICancelReceiver, BaseEventInfo, &ICancelReceiver::HandleCancel>();

void EventDispatch::RaiseWrongRecord(const Ref<BaseEventInfo>& record, cilnat::ClassInfo* expected)
{
    // A null record also fails the conversion in AsRecordOf, so it is told apart here and reported
    // as a null reference, not as a wrong type.
    if (record.Object() == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>();
    cilnat::RaiseFormat<System::ArgumentException>("The event record is a %s; this event kind takes a %s.",
                                                  DispatchClassName(record.Object()).c_str(), expected->fullName.c_str());
}

bool EventDispatch::IsEligibleReceiver(const Ref<Component>& component, cilnat::ClassInfo* receiverInterface)
{
    System::Object* object = component.Object();
    if (object == nullptr || !cilnat::ClassIsAssignableFrom(receiverInterface, object->GetClass()))
        return false;
    // Only behaviours have an enabled state to test. A component of another kind qualifies by
    // implementing the interface alone.
    if (Ref<Behaviour> behaviour = cilnat::As<Behaviour>(component); behaviour.Object() != nullptr)
        return behaviour->get_isActiveAndEnabled();
    return true;
}

void EventDispatch::CollectReceivers(const Ref<GameObject>& go, cilnat::ClassInfo* receiverInterface, const Ref<ReceiverList>& results)
{
    // Tested before the object, so a null list raises even when the object is null or inactive and
    // nothing would be added.
    if (results.Object() == nullptr)
        cilnat::RaiseArgument<System::ArgumentNullException>("Value cannot be null.", "results");
    if (go == nullptr || !go->get_activeInHierarchy())
        return;
    Ref<ComponentList> components = ListPool<Ref<Component>>::Get();
    go->GetComponents(System::TypeOps::Of<Component>(), components);
    for (int32_t i = 0; i < components->Count(); ++i)
    {
        Ref<Component> component = (*components)[i];
        // Results are added without clearing the list, so a caller that wants one object's
        // receivers must pass an empty list.
        if (IsEligibleReceiver(component, receiverInterface))
            results->Add(Ref<IEventReceiver>::FromObject(component.Object()));
    }
    ListPool<Ref<Component>>::Release(components);
}

bool EventDispatch::Send(const Ref<GameObject>& target, const Ref<BaseEventInfo>& record, const ReceiverCall& call)
{
    cilnat::ClassInfo* receiverInterface = call.receiverInterface();
    Ref<ReceiverList> receivers = ListPool<Ref<IEventReceiver>>::Get();
    // The list is fixed here. A component added by a handler does not get this event, and one that
    // a handler disables is still called, because the enabled state is not tested again in the
    // loop.
    CollectReceivers(target, receiverInterface, receivers);
    for (int32_t i = 0; i < receivers->Count(); ++i)
    {
        Ref<System::Object> receiver = Ref<System::Object>::FromObject((*receivers)[i].Object());
        if (receiver.Object() == nullptr || !cilnat::ClassIsAssignableFrom(receiverInterface, receiver->GetClass()))
        {
            std::string message = "A receiver of " + receiverInterface->fullName + " was expected; got " + DispatchClassName(receiver.Object()) + ".";
            Debug::LogException(Ref<System::Exception>(
                cilnat::NewException(cilnat::ClassSlot<System::Exception>(), message.c_str())));
            continue;
        }
        // An earlier receiver may have destroyed this one's component.
        if (Ref<Component> component = cilnat::As<Component>(receiver); component == nullptr)
            continue;
        // The try block surrounds a single call, so a managed exception, including the one for a
        // wrong record type, ends that receiver's turn and the loop goes on.
        try
        {
            call.invoke(receiver, record);
        }
        catch (const cilnat::CilnatExceptionWrapper& raised)
        {
            LogReceiverError(raised);
        }
    }
    // Read before the release, after which the list belongs to the pool. It counts the receivers
    // collected, not the calls that succeeded: a single receiver that raises still makes the
    // result true.
    const int32_t count = receivers->Count();
    ListPool<Ref<IEventReceiver>>::Release(receivers);
    return count > 0;
}

// Applies the same eligibility rules as Send, by collecting the receivers and testing the count,
// but calls no handler.
bool EventDispatch::HasReceiver(const Ref<GameObject>& go, cilnat::ClassInfo* receiverInterface)
{
    Ref<ReceiverList> receivers = ListPool<Ref<IEventReceiver>>::Get();
    CollectReceivers(go, receiverInterface, receivers);
    const bool any = receivers->Count() != 0;
    ListPool<Ref<IEventReceiver>>::Release(receivers);
    return any;
}

Ref<GameObject> EventDispatch::FindReceiver(const Ref<GameObject>& go, cilnat::ClassInfo* receiverInterface)
{
    if (go == nullptr)
        return nullptr;
    // An inactive object yields no receivers, so the climb passes over it and goes on to its
    // parent. The starting object itself is tested first.
    for (Ref<Transform> t = go->get_transform(); t != nullptr; t = t->get_parent())
    {
        Ref<GameObject> candidate = t->get_gameObject();
        if (HasReceiver(candidate, receiverInterface))
            return candidate;
    }
    return nullptr;
}

void EventDispatch::AncestorChain(const Ref<GameObject>& root, const Ref<TransformList>& chain)
{
    // Clearing first lets a caller reuse the list; with a null root it comes back empty.
    chain->Clear();
    if (root == nullptr)
        return;
    for (Ref<Transform> t = root->get_transform(); t != nullptr; t = t->get_parent())
        chain->Add(t);
}

Ref<GameObject> EventDispatch::SendUpHierarchy(const Ref<GameObject>& root, const Ref<BaseEventInfo>& record, const ReceiverCall& call)
{
    // Each send walks its own chain, so a receiver may start another hierarchy send.
    Ref<TransformList> chain = ListPool<Ref<Transform>>::Get();
    AncestorChain(root, chain);
    Ref<GameObject> reached;
    for (int32_t i = 0; i < chain->Count(); ++i)
    {
        Ref<Transform> t = (*chain)[i];
        if (t == nullptr)
            continue;
        Ref<GameObject> go = t->get_gameObject();
        // Send returns false only when it collected no receiver, so at most one object gets the
        // record. If a label has none and its parent button has one, the button is returned. A
        // handler that raises also ends the climb, since its object had a receiver.
        if (Send(go, record, call))
        {
            reached = go;
            break;
        }
    }
    ListPool<Ref<Transform>>::Release(chain);
    // Still null when no object in the chain had an eligible receiver.
    return reached;
}
} // namespace TolvaEngine::UI
