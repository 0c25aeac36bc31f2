#pragma once
// The receiver interfaces of the UI events: a component implementing one gets that kind of
// event from event dispatch whenever its object is the target. IEventReceiver is their empty
// root, the type dispatch collects components as. The order is the kind order of dispatch.
#include "ui/events/EventRecords.h"

namespace TolvaEngine::UI
{
class IEventReceiver : public cilnat::Interface
{
    CIL_INTERFACE(IEventReceiver)
};

class IPointerEnterReceiver : public IEventReceiver
{
    CIL_INTERFACE(IPointerEnterReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandlePointerEnter, (cilnat::Ref<PointerEventInfo> eventInfo));
};

class IPointerExitReceiver : public IEventReceiver
{
    CIL_INTERFACE(IPointerExitReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandlePointerExit, (cilnat::Ref<PointerEventInfo> eventInfo));
};

class IPointerDownReceiver : public IEventReceiver
{
    CIL_INTERFACE(IPointerDownReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandlePointerDown, (cilnat::Ref<PointerEventInfo> eventInfo));
};

class IPointerUpReceiver : public IEventReceiver
{
    CIL_INTERFACE(IPointerUpReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandlePointerUp, (cilnat::Ref<PointerEventInfo> eventInfo));
};

class IPointerClickReceiver : public IEventReceiver
{
    CIL_INTERFACE(IPointerClickReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandlePointerClick, (cilnat::Ref<PointerEventInfo> eventInfo));
};

class IInitializeDragReceiver : public IEventReceiver
{
    CIL_INTERFACE(IInitializeDragReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleInitializeDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
};

class IBeginDragReceiver : public IEventReceiver
{
    CIL_INTERFACE(IBeginDragReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleBeginDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
};

class IDragReceiver : public IEventReceiver
{
    CIL_INTERFACE(IDragReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
};

class IEndDragReceiver : public IEventReceiver
{
    CIL_INTERFACE(IEndDragReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleEndDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
};

class IDropReceiver : public IEventReceiver
{
    CIL_INTERFACE(IDropReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleDrop, (cilnat::Ref<PointerEventInfo> eventInfo));
};

class IScrollReceiver : public IEventReceiver
{
    CIL_INTERFACE(IScrollReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleScroll, (cilnat::Ref<PointerEventInfo> eventInfo));
};

class IUpdateSelectedReceiver : public IEventReceiver
{
    CIL_INTERFACE(IUpdateSelectedReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleUpdateSelected, (cilnat::Ref<BaseEventInfo> eventInfo));
};

class ISelectReceiver : public IEventReceiver
{
    CIL_INTERFACE(ISelectReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleSelect, (cilnat::Ref<BaseEventInfo> eventInfo));
};

class IDeselectReceiver : public IEventReceiver
{
    CIL_INTERFACE(IDeselectReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleDeselect, (cilnat::Ref<BaseEventInfo> eventInfo));
};

class IMoveReceiver : public IEventReceiver
{
    CIL_INTERFACE(IMoveReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleMove, (cilnat::Ref<AxisEventInfo> eventInfo));
};

class ISubmitReceiver : public IEventReceiver
{
    CIL_INTERFACE(ISubmitReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleSubmit, (cilnat::Ref<BaseEventInfo> eventInfo));
};

class ICancelReceiver : public IEventReceiver
{
    CIL_INTERFACE(ICancelReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleCancel, (cilnat::Ref<BaseEventInfo> eventInfo));
};

} // namespace TolvaEngine::UI
