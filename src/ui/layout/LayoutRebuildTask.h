#pragma once
// TolvaEngine.UI.LayoutRebuildTask: a layout change becomes a rebuild request for the highest
// enclosing layout root, a pooled task queued in the rebuild registry. In the Layout stage the
// task runs four passes over the root's subtree: horizontal inputs (leaves first), horizontal
// drivers (root first, a self driver before a group driver), then the same vertically. Two
// tasks for one root are equal, which makes the registry refuse the second.
#include "api/transforms/RectTransform.h"
#include "ui/core/CanvasRebuildRegistry.h"
#include "ui/core/ObjectPool.h"

namespace TolvaEngine::UI
{
class LayoutRebuildTask : public System::Object, public IRebuildElement
{
    CIL_CLASS(LayoutRebuildTask, System::Object, IRebuildElement)
public:
    CIL_FIELD(private, cilnat::Ref<RectTransform>, m_Target);
    CIL_FIELD(private, int32_t, m_TargetHash);
    CIL_STATIC_FIELD(private, cilnat::Ref<ObjectPool<LayoutRebuildTask>>, s_TaskPool);

public:
    LayoutRebuildTask() {}
    CIL_CLASS_CONSTRUCTOR();

    // Finds the layout root of rect and queues it: the single entry point of layout changes.
    CIL_STATIC_METHOD(public, void, MarkForRebuild, (cilnat::Ref<RectTransform> rect));
    // The four passes on root at once, outside the registry.
    CIL_STATIC_METHOD(public, void, RebuildNow, (cilnat::Ref<RectTransform> root));

    CIL_METHOD(public, void, Init, (cilnat::Ref<RectTransform> target));
    CIL_METHOD(public, void, Reset, ());

    CIL_OVERRIDE_METHOD(public, void, Rebuild, (CanvasUpdateStage executing));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Transform>, get_transform, ()) { return m_Target; }
    CIL_OVERRIDE_METHOD(public, bool, WasDestroyed, ());
    CIL_OVERRIDE_METHOD(public, void, OnLayoutRebuildDone, ());
    CIL_OVERRIDE_METHOD(public, void, OnGraphicRebuildDone, ()) {}

    CIL_OVERRIDE_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> obj));
    CIL_OVERRIDE_METHOD(public, int32_t, GetHashCode, ()) { return m_TargetHash; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());

    CIL_STATIC_METHOD(private, void, OnDrivenPropertiesReapply, (cilnat::Ref<RectTransform> driven)) { MarkForRebuild(driven); }

public:
    static cilnat::Ref<ObjectPool<LayoutRebuildTask>> TaskPool() { return s_TaskPool.Get(); }
    cilnat::Ref<RectTransform> Target() const { return m_Target; }

private:
    static void QueueRoot(cilnat::Ref<RectTransform> root);
};
} // namespace TolvaEngine::UI
