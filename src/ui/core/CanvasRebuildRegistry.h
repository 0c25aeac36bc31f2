#pragma once
// TolvaEngine.UI.CanvasRebuildRegistry: where UI elements queue themselves to be rebuilt before
// the canvases render. Once a frame, answering the canvas's will-render notice, it runs the
// three layout stages over the layout queue (parents first), lets the rectangle clippers clip,
// runs the two render stages over the graphic queue, sends every element its done notice and
// empties both queues.
#include "api/transforms/Transform.h"
#include "cilnat/Runtime.h"
#include "ui/core/IndexedList.h"

namespace TolvaEngine::UI
{
enum class CanvasUpdateStage : int32_t
{
    BeforeLayout = 0,
    Layout = 1,
    AfterLayout = 2,
    BeforeRender = 3,
    LateBeforeRender = 4,
    StageCount = 5,
};

// An element that can be queued for rebuilding.
class IRebuildElement : public cilnat::Interface
{
    CIL_INTERFACE(IRebuildElement)
public:
    CIL_ABSTRACT_METHOD(public, void, Rebuild, (CanvasUpdateStage executing));
    // The element's transform: its depth orders the layout queue; the context of logged errors.
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<Transform>, get_transform, ());
    CIL_ABSTRACT_METHOD(public, void, OnLayoutRebuildDone, ());
    CIL_ABSTRACT_METHOD(public, void, OnGraphicRebuildDone, ());
    CIL_ABSTRACT_METHOD(public, bool, WasDestroyed, ());
};

class CanvasRebuildRegistry : public System::Object
{
    CIL_CLASS(CanvasRebuildRegistry, System::Object)
public:
    CIL_FIELD(private, bool, layoutRunning);
    CIL_FIELD(private, bool, graphicRunning);
    CIL_FIELD(private, cilnat::Ref<IndexedList<IRebuildElement>>, layoutQueue);
    CIL_FIELD(private, cilnat::Ref<IndexedList<IRebuildElement>>, graphicQueue);
    CIL_STATIC_FIELD(private, cilnat::Ref<CanvasRebuildRegistry>, s_Instance);

public:
    CanvasRebuildRegistry();
    // Made on first access; it subscribes RunRebuilds to the canvas's will-render notice for good.
    CIL_STATIC_METHOD(public, cilnat::Ref<CanvasRebuildRegistry>, get_instance, ());
    CIL_STATIC_METHOD(public, void, RegisterForLayoutRebuild, (cilnat::Ref<IRebuildElement> element))
    {
        TryRegisterForLayoutRebuild(element);
    }
    CIL_STATIC_METHOD(public, bool, TryRegisterForLayoutRebuild, (cilnat::Ref<IRebuildElement> element));
    CIL_STATIC_METHOD(public, void, RegisterForGraphicRebuild, (cilnat::Ref<IRebuildElement> element))
    {
        TryRegisterForGraphicRebuild(element);
    }
    // Refused (logged, false) while the render stages run.
    CIL_STATIC_METHOD(public, bool, TryRegisterForGraphicRebuild, (cilnat::Ref<IRebuildElement> element));
    // Each side in turn: refused (logged) while that side's stages run; otherwise the element
    // gets that side's done notice and leaves that queue.
    CIL_STATIC_METHOD(public, void, UnregisterForRebuild, (cilnat::Ref<IRebuildElement> element));
    CIL_STATIC_METHOD(public, bool, IsLayoutRebuildRunning, ()) { return get_instance()->layoutRunning; }
    CIL_STATIC_METHOD(public, bool, IsGraphicRebuildRunning, ()) { return get_instance()->graphicRunning; }

    // The will-render handler: one whole rebuild pass.
    CIL_METHOD(private, void, RunRebuilds, ());

public:
    // Ancestors of the transform; 0 for a null or destroyed one.
    static int32_t DepthOf(cilnat::Ref<Transform> transform);
    // The layout queue's order: a's depth minus b's, so parents come before their children.
    static int32_t CompareByDepth(const cilnat::Ref<IRebuildElement>& a, const cilnat::Ref<IRebuildElement>& b);
    static bool IsValidForRebuild(const cilnat::Ref<IRebuildElement>& element);
    cilnat::Ref<IndexedList<IRebuildElement>> LayoutQueue() { return layoutQueue; }
    cilnat::Ref<IndexedList<IRebuildElement>> GraphicQueue() { return graphicQueue; }

private:
    void RemoveInvalidEntries();
    void RunStages(cilnat::Ref<IndexedList<IRebuildElement>> queue, CanvasUpdateStage first, CanvasUpdateStage last);
    // Every entry's done notice, each caught and logged: one throwing notice must not leave the
    // registry running with full queues.
    void SendDone(cilnat::Ref<IndexedList<IRebuildElement>> queue, bool layout);
    static void LogRaised(const cilnat::CilnatExceptionWrapper& raised, const cilnat::Ref<IRebuildElement>& element);
};
} // namespace TolvaEngine::UI
