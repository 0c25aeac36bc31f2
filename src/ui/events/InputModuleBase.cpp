/*
 * Supplies what concrete input modules build on: an input source, reusable event records, raycast
 * picking, and the enter and exit messages for a moving pointer. OnEnable fetches the EventSystem
 * that the record helpers and OnDisable rely on, so it must run before them. The pointer's hover
 * state lives in the PointerEventInfo, not in the module, and UpdateHover keeps enteredObject and
 * the hovered list in step with the messages it sends.
 */
#include "ui/events/InputModuleBase.h"

#include <cmath>

#include "ui/core/ObjectPool.h"
#include "ui/events/EventDispatch.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

InputModuleBase::InputModuleBase() { m_RaycastCache = ResultList::New(); }

Ref<InputSource> InputModuleBase::get_inputSource()
{
    if (m_SourceOverride != nullptr)
        return m_SourceOverride;
    if (m_DefaultSource == nullptr)
    {
        // Derived sources are not taken as the default: they feed other input on purpose.
        using SourceList = System::Collections::Generic::List<Ref<InputSource>>;
        Ref<SourceList> sources = ListPool<Ref<InputSource>>::Get();
        GetComponents<InputSource>(sources);
        for (int32_t i = 0; i < sources->Count(); ++i)
        {
            Ref<InputSource> source = (*sources)[i];
            // Compares the exact class, since GetComponents also returns derived sources.
            if (source != nullptr && source->GetClass() == cilnat::ClassSlot<InputSource>())
            {
                m_DefaultSource = source;
                break;
            }
        }
        ListPool<Ref<InputSource>>::Release(sources);
        if (m_DefaultSource == nullptr)
            m_DefaultSource = get_gameObject()->AddComponent<InputSource>();
    }
    return m_DefaultSource;
}

Ref<AxisEventInfo> InputModuleBase::AxisInfoFor(float x, float y, float deadZone)
{
    if (m_AxisInfo.Get() == nullptr)
        m_AxisInfo = AxisEventInfo::New(m_System);
    // The same record is handed out each time and overwritten by the next call, so a caller must
    // not keep it for later.
    m_AxisInfo->Reset();
    m_AxisInfo->moveVector = Vector2(x, y);
    m_AxisInfo->moveDirection = MoveDirectionOf(x, y, deadZone);
    return m_AxisInfo;
}

Ref<BaseEventInfo> InputModuleBase::BaseInfo()
{
    if (m_BaseInfo.Get() == nullptr)
        m_BaseInfo = BaseEventInfo::New(m_System);
    m_BaseInfo->Reset();
    return m_BaseInfo;
}

bool InputModuleBase::WantsActivation() { return get_enabled() && get_gameObject()->get_activeInHierarchy(); }

RaycastResult InputModuleBase::FirstValidRaycast(Ref<ResultList> candidates)
{
    for (int32_t i = 0; i < candidates->Count(); ++i)
    {
        const RaycastResult& hit = (*candidates)[i];
        if (hit.get_gameObject() != nullptr)
            return hit;
    }
    return RaycastResult();
}

NavigationDirection InputModuleBase::MoveDirectionOf(float x, float y, float deadZone)
{
    // With a dead zone of 0.6, (0.5, 0.3) gives 0.34 < 0.36 and so None, while (0.5, 0.4) gives
    // 0.41 and Right. Equal magnitudes go to the vertical axis: (0.5, -0.5) is Down.
    if (x * x + y * y < deadZone * deadZone)
        return NavigationDirection::None;
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? NavigationDirection::Right : NavigationDirection::Left;
    return y > 0.0f ? NavigationDirection::Up : NavigationDirection::Down;
}

Ref<GameObject> InputModuleBase::CommonAncestor(Ref<GameObject> a, Ref<GameObject> b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    // Walks b's ancestors for each ancestor of a, so the first match is the nearest common one.
    // Both walks start at the objects themselves: if a is b's parent, a is returned.
    for (Ref<Transform> ta = a->get_transform(); ta != nullptr; ta = ta->get_parent())
        for (Ref<Transform> tb = b->get_transform(); tb != nullptr; tb = tb->get_parent())
            if (ta == tb)
                return ta->get_gameObject();
    return nullptr;
}

void InputModuleBase::UpdateHover(Ref<PointerEventInfo> record, Ref<GameObject> target)
{
    Ref<PointerEventInfo::ObjectList> hovered = record->get_hoveredObjects();
    // Without an old or a new target there is no common ancestor to stop at, so every object still
    // listed as hovered gets its exit.
    if (target == nullptr || record->enteredObject == nullptr)
    {
        for (int32_t i = 0; i < hovered->Count(); ++i)
            EventDispatch::Send((*hovered)[i], record, EventDispatch::pointerExitCall);
        hovered->Clear();
        if (target == nullptr)
        {
            record->enteredObject = nullptr;
            return;
        }
    }
    if (record->enteredObject == target && target != nullptr)
        return;
    Ref<GameObject> root = CommonAncestor(record->enteredObject, target);
    Ref<Transform> rootTransform = root != nullptr ? root->get_transform() : Ref<Transform>();
    // The chains are taken before any receiver runs: a receiver may destroy objects of them.
    Ref<EventDispatch::TransformList> chain = ListPool<Ref<Transform>>::Get();
    if (record->enteredObject != nullptr)
    {
        EventDispatch::AncestorChain(record->enteredObject, chain);
        for (int32_t i = 0; i < chain->Count(); ++i)
        {
            Ref<Transform> t = (*chain)[i];
            // The common ancestor and everything above it stay hovered. Moving from one button to
            // another in the same panel exits the first button and enters the second, and the
            // panel hears nothing. The null test matters: without it an empty slot in the chain
            // would match an absent root and end the walk.
            if (rootTransform.Object() != nullptr && t.Object() == rootTransform.Object())
                break;
            if (t == nullptr)
                continue;
            Ref<GameObject> go = t->get_gameObject();
            EventDispatch::Send(go, record, EventDispatch::pointerExitCall);
            hovered->Remove(go);
        }
    }
    // Set between the two walks: exit receivers still see the old object in the record, enter
    // receivers the new one.
    record->enteredObject = target;
    if (target != nullptr)
    {
        EventDispatch::AncestorChain(target, chain);
        for (int32_t i = 0; i < chain->Count(); ++i)
        {
            Ref<Transform> t = (*chain)[i];
            if (rootTransform.Object() != nullptr && t.Object() == rootTransform.Object())
                break;
            if (t == nullptr)
                continue;
            Ref<GameObject> go = t->get_gameObject();
            EventDispatch::Send(go, record, EventDispatch::pointerEnterCall);
            hovered->Add(go);
        }
    }
    ListPool<Ref<Transform>>::Release(chain);
}

void InputModuleBase::OnEnable()
{
    UIBehaviourBase::OnEnable();
    m_System = GetComponent<EventSystem>();
    m_System->RefreshModules();
}

void InputModuleBase::OnDisable()
{
    m_System->RefreshModules();
    UIBehaviourBase::OnDisable();
}
} // namespace TolvaEngine::UI
