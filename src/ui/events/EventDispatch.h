#pragma once
// TolvaEngine.UI.EventDispatch: delivers one event record of one kind to the components of a
// game object that implement the kind's receiver interface, or to the first such object up the
// transform hierarchy. Receivers are found among the object's components when the event is
// sent; disabled behaviours are skipped; an error in one receiver is logged and the others
// still run. Scratch lists come from pools, so sending allocates nothing after warm-up, and
// every send takes its own lists: a receiver may send further events, hierarchy sends included.
#include "api/transforms/Transform.h"
#include "ui/events/EventReceivers.h"

namespace TolvaEngine::UI
{
// One event kind: the receiver interface and the call of its one operation. The call converts
// the record to the kind's record type (AsRecordOf), so a record of the wrong type fails in
// each receiver's call.
struct ReceiverCall
{
    cilnat::ClassInfo* (*receiverInterface)();
    void (*invoke)(const cilnat::Ref<System::Object>& receiver, const cilnat::Ref<BaseEventInfo>& record);
};

class EventDispatch : public System::Object
{
    CIL_CLASS(EventDispatch, System::Object)
public:
    using ReceiverList = System::Collections::Generic::List<cilnat::Ref<IEventReceiver>>;
    using TransformList = System::Collections::Generic::List<cilnat::Ref<Transform>>;

    // The kind table, kinds 0 to 16.
    static const ReceiverCall pointerEnterCall;
    static const ReceiverCall pointerExitCall;
    static const ReceiverCall pointerDownCall;
    static const ReceiverCall pointerUpCall;
    static const ReceiverCall pointerClickCall;
    static const ReceiverCall initializeDragCall;
    static const ReceiverCall beginDragCall;
    static const ReceiverCall dragCall;
    static const ReceiverCall endDragCall;
    static const ReceiverCall dropCall;
    static const ReceiverCall scrollCall;
    static const ReceiverCall updateSelectedCall;
    static const ReceiverCall selectCall;
    static const ReceiverCall deselectCall;
    static const ReceiverCall moveCall;
    static const ReceiverCall submitCall;
    static const ReceiverCall cancelCall;

    // Calls every eligible receiver on the target, in component order; true when there was one.
    // A receiver whose component an earlier receiver destroyed is skipped.
    static bool Send(const cilnat::Ref<GameObject>& target, const cilnat::Ref<BaseEventInfo>& record, const ReceiverCall& call);
    // Delivers to the first object from root upwards that has a receiver, and returns it.
    static cilnat::Ref<GameObject> SendUpHierarchy(const cilnat::Ref<GameObject>& root, const cilnat::Ref<BaseEventInfo>& record,
                                                   const ReceiverCall& call);
    // The first object from the given one upwards with an eligible receiver; nothing is sent.
    static cilnat::Ref<GameObject> FindReceiver(const cilnat::Ref<GameObject>& go, cilnat::ClassInfo* receiverInterface);
    static bool HasReceiver(const cilnat::Ref<GameObject>& go, cilnat::ClassInfo* receiverInterface);
    // Appends the eligible receivers of an active object; a null list is an argument error.
    static void CollectReceivers(const cilnat::Ref<GameObject>& go, cilnat::ClassInfo* receiverInterface,
                                 const cilnat::Ref<ReceiverList>& results);
    static bool IsEligibleReceiver(const cilnat::Ref<Component>& component, cilnat::ClassInfo* receiverInterface);
    // The root's transform and all its ancestors, root first.
    static void AncestorChain(const cilnat::Ref<GameObject>& root, const cilnat::Ref<TransformList>& chain);

    template<class T>
    static cilnat::Ref<GameObject> FindReceiver(const cilnat::Ref<GameObject>& go)
    {
        return FindReceiver(go, cilnat::ManagedClassOf<T>());
    }
    template<class T>
    static bool HasReceiver(const cilnat::Ref<GameObject>& go)
    {
        return HasReceiver(go, cilnat::ManagedClassOf<T>());
    }
    // The record as T; an argument error naming both types when it is not one.
    template<class T>
    static cilnat::Ref<T> AsRecordOf(const cilnat::Ref<BaseEventInfo>& record)
    {
        cilnat::Ref<T> typed = cilnat::As<T>(record);
        if (typed.Object() == nullptr)
            RaiseWrongRecord(record, cilnat::ManagedClassOf<T>());
        return typed;
    }

private:
    [[noreturn]] static void RaiseWrongRecord(const cilnat::Ref<BaseEventInfo>& record, cilnat::ClassInfo* expected);
};
} // namespace TolvaEngine::UI
