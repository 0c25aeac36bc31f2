#include "ui/events/EventSystem.h"

#include <cmath>
#include <limits>

#include "api/components/Camera.h"
#include "api/logging/Debug.h"
#include "api/rendering/Renderer.h"
#include "ui/events/EventDispatch.h"
#include "ui/events/InputModuleBase.h"
#include "ui/events/RaycasterBase.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

EventSystem::EventSystem() { m_Modules = ModuleList::New(); }

void EventSystem::ClassConstructor() { s_Systems = SystemList::New(); }

Ref<EventSystem::SystemList> EventSystem::Systems() { return s_Systems.Get(); }

Ref<EventSystem> EventSystem::get_current()
{
    Ref<SystemList> systems = Systems();
    return systems->Count() > 0 ? (*systems)[0] : Ref<EventSystem>();
}

void EventSystem::set_current(Ref<EventSystem> value)
{
    Ref<SystemList> systems = Systems();
    const int32_t index = systems->IndexOf(value);
    if (index < 0)
        return;
    systems->RemoveAt(index);
    systems->Insert(0, value);
}

Ref<BaseEventInfo> EventSystem::get_sharedEventInfo()
{
    if (m_SharedEventInfo.Get() == nullptr)
        m_SharedEventInfo = BaseEventInfo::New(Ref<EventSystem>(this));
    return m_SharedEventInfo;
}

void EventSystem::SetSelectedGameObject(Ref<GameObject> selected, Ref<BaseEventInfo> record)
{
    if (m_Selecting)
    {
        std::string name = selected == nullptr ? std::string("null") : selected->get_name()->ToUtf8();
        Debug::LogError(System::String::New("Cannot select " + name + " while the selection is being changed."));
        return;
    }
    m_Selecting = true;
    if (selected == m_Selection)
    {
        m_Selecting = false;
        return;
    }
    EventDispatch::Send(m_Selection, record, EventDispatch::deselectCall);
    m_Selection = selected;
    EventDispatch::Send(m_Selection, record, EventDispatch::selectCall);
    m_Selecting = false;
}

void EventSystem::RefreshModules()
{
    GetComponents<InputModuleBase>(m_Modules);
    for (int32_t i = m_Modules->Count() - 1; i >= 0; --i)
    {
        Ref<InputModuleBase> module = (*m_Modules)[i];
        if (module == nullptr || !module->IsActive())
            m_Modules->RemoveAt(i);
    }
}

namespace
{
// Greater first: -1 when a goes first.
template<class T>
int32_t GreaterGoesFirst(T a, T b)
{
    return a > b ? -1 : (a < b ? 1 : 0);
}

// The total order of floats in which NaN comes before every number, smaller first.
int32_t SmallerGoesFirst(float a, float b)
{
    const bool an = std::isnan(a), bn = std::isnan(b);
    if (an || bn)
        return an && bn ? 0 : (an ? -1 : 1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// What a raycaster brings to the hit order.
struct RaycasterOrder
{
    Ref<Camera> camera;
    int32_t sortOrderPriority = std::numeric_limits<int32_t>::min();
    int32_t renderOrderPriority = std::numeric_limits<int32_t>::min();
};

RaycasterOrder OrderOf(const Ref<RaycasterBase>& raycaster)
{
    if (raycaster == nullptr)
        return {};
    return {raycaster->get_raycastCamera(), raycaster->get_sortOrderPriority(), raycaster->get_renderOrderPriority()};
}
} // namespace

int32_t EventSystem::CompareRaycastResults(RaycastResult a, RaycastResult b)
{
    if (a.raycaster != b.raycaster)
    {
        // A hit whose raycaster is gone ranks as the base raycaster does: no camera and the
        // lowest priorities.
        const RaycasterOrder ra = OrderOf(a.raycaster), rb = OrderOf(b.raycaster);
        if (ra.camera != nullptr && rb.camera != nullptr)
        {
            const float da = ra.camera->get_depth(), db = rb.camera->get_depth();
            if (da != db)
                return GreaterGoesFirst(da, db);
        }
        if (const int32_t order = GreaterGoesFirst(ra.sortOrderPriority, rb.sortOrderPriority); order != 0)
            return order;
        if (const int32_t order = GreaterGoesFirst(ra.renderOrderPriority, rb.renderOrderPriority); order != 0)
            return order;
    }
    if (a.sortingLayer != b.sortingLayer)
    {
        const int32_t order = GreaterGoesFirst(SortingLayer::GetLayerValueFromID(a.sortingLayer), SortingLayer::GetLayerValueFromID(b.sortingLayer));
        if (order != 0)
            return order;
    }
    if (a.sortingOrder != b.sortingOrder)
        return GreaterGoesFirst(a.sortingOrder, b.sortingOrder);
    if (a.depth != b.depth)
        return GreaterGoesFirst(a.depth, b.depth);
    if (const int32_t order = SmallerGoesFirst(a.distance, b.distance); order != 0)
        return order;
    return SmallerGoesFirst(a.index, b.index);
}

void EventSystem::CollectRaycasts(Ref<PointerEventInfo> record, Ref<ResultList> results)
{
    results->Clear();
    Ref<RaycasterRegistry::RaycasterList> raycasters = RaycasterRegistry::All();
    for (int32_t i = 0; i < raycasters->Count(); ++i)
    {
        Ref<RaycasterBase> raycaster = (*raycasters)[i];
        if (raycaster == nullptr || !raycaster->IsActive())
            continue;
        raycaster->Raycast(record, results);
    }
    results->Sort(&EventSystem::CompareRaycastResults);
}

bool EventSystem::IsPointerOverObject(int32_t pointerId)
{
    return m_ActiveModule != nullptr && m_ActiveModule->IsPointerOverObject(pointerId);
}

Ref<System::String> EventSystem::ToString()
{
    std::string text = "selected: " + (m_Selection == nullptr ? std::string("null") : m_Selection->get_name()->ToUtf8()) + "\n\n\n";
    text += m_ActiveModule != nullptr ? m_ActiveModule->ToString()->ToUtf8() : std::string("no input module");
    return System::String::New(text.c_str());
}

void EventSystem::OnEnable()
{
    UIBehaviourBase::OnEnable();
    Systems()->Add(Ref<EventSystem>(this));
}

void EventSystem::OnDisable()
{
    if (m_ActiveModule != nullptr)
    {
        m_ActiveModule->Deactivate();
        m_ActiveModule = nullptr;
    }
    Systems()->Remove(Ref<EventSystem>(this));
    UIBehaviourBase::OnDisable();
}

void EventSystem::TickAllModules()
{
    for (int32_t i = 0; i < m_Modules->Count(); ++i)
    {
        Ref<InputModuleBase> module = (*m_Modules)[i];
        if (module != nullptr)
            module->Tick();
    }
}

void EventSystem::SwitchModule(const Ref<InputModuleBase>& module)
{
    if (module == m_ActiveModule)
        return;
    if (m_ActiveModule != nullptr)
        m_ActiveModule->Deactivate();
    if (module != nullptr)
        module->Activate();
    m_ActiveModule = module;
}

void EventSystem::Update()
{
    if (get_current() != Ref<EventSystem>(this))
        return;
    TickAllModules();
    bool changed = false;
    for (int32_t i = 0; i < m_Modules->Count(); ++i)
    {
        Ref<InputModuleBase> module = (*m_Modules)[i];
        if (module == nullptr || !module->IsSupported() || !module->WantsActivation())
            continue;
        if (module != m_ActiveModule)
        {
            SwitchModule(module);
            changed = true;
        }
        break;
    }
    if (m_ActiveModule == nullptr)
    {
        for (int32_t i = 0; i < m_Modules->Count(); ++i)
        {
            Ref<InputModuleBase> module = (*m_Modules)[i];
            if (module != nullptr && module->IsSupported())
            {
                SwitchModule(module);
                return;
            }
        }
    }
    if (!changed && m_ActiveModule != nullptr)
        m_ActiveModule->Process();
}
} // namespace TolvaEngine::UI
