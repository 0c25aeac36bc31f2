/*
 * Turns a change on one rect into layout passes over the subtree it can affect. MarkForRebuild
 * climbs to the top of an unbroken chain of enabled layout groups, and QueueRoot registers a
 * pooled task for that root. Rebuild then alternates input and driver passes over the subtree, and
 * OnLayoutRebuildDone hands the task back to the pool. RebuildNow runs the same passes without the
 * registry. Tasks and component lists are borrowed, so a path that takes one also has to give it
 * back.
 */
#include "ui/layout/LayoutRebuildTask.h"

#include "ui/layout/LayoutComponents.h"
#include "ui/layout/LayoutInterfaces.h"

namespace TolvaEngine::UI
{
namespace
{
using cilnat::Ref;

bool Gone(const Ref<RectTransform>& rect) { return TolvaEngine::Object::op_Equality(rect, nullptr); }
// The cast yields null when the parent is no RectTransform, which ends the climb in
// MarkForRebuild.
Ref<RectTransform> ParentRect(const Ref<Transform>& transform) { return cilnat::As<RectTransform>(transform->get_parent()); }

// One of the listed components is an active, enabled behaviour.
bool AnyEnabledBehaviour(const Ref<ComponentList>& list)
{
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        // A component that is no Behaviour comes out of the cast as null and does not count.
        Ref<Behaviour> behaviour = cilnat::As<Behaviour>((*list)[i]);
        if (behaviour.Get() != nullptr && behaviour->get_isActiveAndEnabled())
            return true;
    }
    return false;
}

bool HasEnabledDriver(const Ref<RectTransform>& rect)
{
    if (rect == nullptr || rect->get_gameObject() == nullptr)
        return false;
    Ref<ComponentList> drivers = TakeComponents<ILayoutDriver>(rect);
    // The answer is taken before the list goes back, since a released list may be handed out
    // again.
    const bool found = AnyEnabledBehaviour(drivers);
    ReleaseComponents(drivers);
    return found;
}

using SourceOp = void (*)(const Ref<ILayoutSource>&);
using DriverOp = void (*)(const Ref<ILayoutDriver>&);

// Children run before the rect's own sources, so a parent computes from inputs its children have
// already refreshed.
void RunInputPass(const Ref<RectTransform>& rect, SourceOp op)
{
    if (Gone(rect))
        return;
    Ref<ComponentList> sources = TakeComponents<ILayoutSource>(rect);
    RemoveDisabled(sources);
    // With no source left and no group driver the whole branch is skipped, children included. A
    // rect that has only a group driver has nothing to compute itself but still passes the walk
    // on.
    if (sources->Count() == 0 && rect->GetComponent(System::TypeOps::Of<ILayoutGroupDriver>()) == nullptr)
    {
        ReleaseComponents(sources);
        return;
    }
    const int32_t children = rect->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        RunInputPass(cilnat::As<RectTransform>(rect->GetChild(i)), op);
    for (int32_t i = 0; i < sources->Count(); ++i)
        op(cilnat::Cast<ILayoutSource>((*sources)[i]));
    ReleaseComponents(sources);
}

void RunDriverPass(const Ref<RectTransform>& rect, DriverOp op)
{
    if (Gone(rect))
        return;
    Ref<ComponentList> drivers = TakeComponents<ILayoutDriver>(rect);
    RemoveDisabled(drivers);
    // Without a remaining driver the walk stops here. A group further down is reached through a
    // root of its own, because MarkForRebuild also stops climbing at a rect that has no enabled
    // group.
    if (drivers->Count() > 0)
    {
        // An object's own size before the placement of its children.
        for (int32_t i = 0; i < drivers->Count(); ++i)
            if (cilnat::Is<ILayoutSelfDriver>((*drivers)[i]))
                op(cilnat::Cast<ILayoutDriver>((*drivers)[i]));
        for (int32_t i = 0; i < drivers->Count(); ++i)
            if (!cilnat::Is<ILayoutSelfDriver>((*drivers)[i]))
                op(cilnat::Cast<ILayoutDriver>((*drivers)[i]));
        const int32_t children = rect->get_childCount();
        for (int32_t i = 0; i < children; ++i)
            RunDriverPass(cilnat::As<RectTransform>(rect->GetChild(i)), op);
    }
    ReleaseComponents(drivers);
}
} // namespace

void LayoutRebuildTask::ClassConstructor()
{
    // Reset is only handed to the pool as an action; no method here calls it directly, so clearing
    // a task is left to the pool.
    s_TaskPool = ObjectPool<LayoutRebuildTask>::New(
        nullptr, ObjectPoolBase::Action::New([](ObjectPoolBase::Item task) { static_cast<LayoutRebuildTask*>(task.Get())->Reset(); }));
    RectTransform::add_reapplyDrivenProperties(RectTransform::ReapplyDrivenProperties::New(
        [](Ref<RectTransform> driven) { LayoutRebuildTask::OnDrivenPropertiesReapply(driven); }));
}

void LayoutRebuildTask::Init(Ref<RectTransform> target)
{
    m_Target = target;
    // The hash is stored once, so GetHashCode and Equals keep giving the same answer without
    // touching the target while the task is registered. A null target gives 0.
    m_TargetHash = target.Object() != nullptr ? target->GetHashCode() : 0;
}

void LayoutRebuildTask::Reset()
{
    m_Target = nullptr;
    m_TargetHash = 0;
}

// The climb needs an unbroken chain. If C lies in B and B in A, and both A and B have enabled
// groups, root moves from C to B to A and A is queued. If B has none, the loop ends at once and A
// is never looked at, whatever it holds.
void LayoutRebuildTask::MarkForRebuild(Ref<RectTransform> rect)
{
    if (Gone(rect) || rect->get_gameObject() == nullptr)
        return;
    Ref<ComponentList> groups = ListPool<Ref<Component>>::Get();
    Ref<RectTransform> root = rect;
    Ref<RectTransform> candidate = ParentRect(rect);
    while (candidate.Object() != nullptr && candidate->get_gameObject() != nullptr)
    {
        candidate->GetComponents(System::TypeOps::Of<ILayoutGroupDriver>(), groups);
        // A group driver counts when it is a behaviour that is active and enabled.
        bool counts = false;
        for (int32_t i = 0; i < groups->Count() && !counts; ++i)
        {
            Ref<Behaviour> behaviour = cilnat::As<Behaviour>((*groups)[i]);
            counts = behaviour != nullptr && behaviour->get_isActiveAndEnabled();
        }
        if (!counts)
            break;
        root = candidate;
        candidate = ParentRect(candidate);
    }
    if (root.Object() == rect.Object())
    {
        // No parent lays this rect out, so it is queued only if it has an enabled driver of its
        // own. A self driver is enough here, while the climb asks for a group driver.
        if (HasEnabledDriver(rect))
            QueueRoot(rect);
    }
    else
        QueueRoot(root);
    ListPool<Ref<Component>>::Release(groups);
}

void LayoutRebuildTask::QueueRoot(Ref<RectTransform> root)
{
    if (Gone(root))
        return;
    Ref<LayoutRebuildTask> task = s_TaskPool.Get()->Get();
    task->Init(root);
    // A refused task goes straight back to the pool. An accepted one stays out until
    // OnLayoutRebuildDone releases it.
    if (!CanvasRebuildRegistry::TryRegisterForLayoutRebuild(task))
        s_TaskPool.Get()->Release(task);
}

void LayoutRebuildTask::RebuildNow(Ref<RectTransform> root)
{
    // A missing root fails before a task leaves the pool, or that task would never go back.
    if (root.Object() == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>();
    Ref<LayoutRebuildTask> task = s_TaskPool.Get()->Get();
    task->Init(root);
    task->Rebuild(CanvasUpdateStage::Layout);
    // The registry never saw this task, so no OnLayoutRebuildDone will follow and it is released
    // here.
    s_TaskPool.Get()->Release(task);
}

// Widths are applied before vertical inputs are computed, so a height that depends on the width
// sees the new one. Calls for other stages do nothing.
void LayoutRebuildTask::Rebuild(CanvasUpdateStage executing)
{
    if (executing != CanvasUpdateStage::Layout)
        return;
    RunInputPass(m_Target, [](const Ref<ILayoutSource>& s) { s->ComputeHorizontalInput(); });
    RunDriverPass(m_Target, [](const Ref<ILayoutDriver>& d) { d->ApplyHorizontal(); });
    RunInputPass(m_Target, [](const Ref<ILayoutSource>& s) { s->ComputeVerticalInput(); });
    RunDriverPass(m_Target, [](const Ref<ILayoutDriver>& d) { d->ApplyVertical(); });
}

bool LayoutRebuildTask::WasDestroyed() { return Gone(m_Target); }

void LayoutRebuildTask::OnLayoutRebuildDone() { s_TaskPool.Get()->Release(Ref<LayoutRebuildTask>(this)); }

bool LayoutRebuildTask::Equals(Ref<System::Object> obj)
{
    // Works on hash codes alone: another task answers with its own stored target hash, so no
    // target is dereferenced.
    return obj.Object() != nullptr && obj->GetHashCode() == m_TargetHash;
}

Ref<System::String> LayoutRebuildTask::ToString()
{
    return System::String::New("(Layout rebuild of) ") + Ref<System::Object>::FromObject(m_Target.Object());
}
} // namespace TolvaEngine::UI
