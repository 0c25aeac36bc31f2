/*
 * Collects elements that need rebuilding and works through them in one pass per will-render
 * notice. The static entry points go through get_instance, which makes the single registry on
 * demand. RunRebuilds then drives the pass: it drops dead entries, runs the layout stages, lets
 * the clippers work, runs the render stages and sends the done notices. Two running flags guard
 * the two queues separately. The layout queue may grow while its stages run, whereas graphic
 * registrations are refused during theirs. An exception from one element's rebuild or done notice
 * is logged, so the elements after it still get their turn.
 */
#include "ui/core/CanvasRebuildRegistry.h"

#include "api/logging/Debug.h"
#include "api/ui/Canvas.h"
#include "api/ui/CanvasRenderer.h"
#include "ui/core/RectClipperRegistry.h"

namespace TolvaEngine::UI
{
namespace
{
using cilnat::Ref;
using Queue = IndexedList<IRebuildElement>;

// Gives null for an element that is not an engine object; IsValidForRebuild relies on that to tell
// the two kinds apart.
Ref<TolvaEngine::Object> AsEngineObject(const Ref<IRebuildElement>& element) { return cilnat::As<TolvaEngine::Object>(Ref<System::Object>::FromObject(element.Object())); }

Ref<System::String> Describe(const Ref<IRebuildElement>& element)
{
    return System::String::New("") + Ref<System::Object>::FromObject(element.Object());
}
} // namespace

CanvasRebuildRegistry::CanvasRebuildRegistry()
{
    layoutQueue = Queue::New();
    graphicQueue = Queue::New();
}

// The handler is added only in the branch that makes the instance, so RunRebuilds is subscribed
// once and a frame does not run the pass twice.
Ref<CanvasRebuildRegistry> CanvasRebuildRegistry::get_instance()
{
    if (s_Instance.Get().Object() == nullptr)
    {
        Ref<CanvasRebuildRegistry> made = cilnat::NewObject<CanvasRebuildRegistry>();
        s_Instance = made;
        Canvas::add_willRenderCanvases(Canvas::WillRenderCanvases::New(made.Get(), &CanvasRebuildRegistry::RunRebuilds));
    }
    return s_Instance;
}

// There is no refusal while the layout stages run: an element added then goes to the end of the
// queue, outside the depth order, and is still visited in the current stage and the ones after it.
// False means it was already queued.
bool CanvasRebuildRegistry::TryRegisterForLayoutRebuild(Ref<IRebuildElement> element)
{
    Ref<CanvasRebuildRegistry> self = get_instance();
    if (self->layoutQueue->Contains(element))
        return false;
    return self->layoutQueue->AddIfAbsent(element);
}

// The running flag stays set until the done notices are sent and the queue is emptied, so a
// registration made from inside a done notice is refused too instead of being lost in the
// clearing.
bool CanvasRebuildRegistry::TryRegisterForGraphicRebuild(Ref<IRebuildElement> element)
{
    Ref<CanvasRebuildRegistry> self = get_instance();
    if (self->graphicRunning)
    {
        Debug::LogError(System::String::New("Trying to add ") + Describe(element) +
                        " for graphic rebuild while the graphic rebuild loop runs: adding from inside that loop is not supported.");
        return false;
    }
    return self->graphicQueue->AddIfAbsent(element);
}

// The two sides are judged separately: during the layout stages the layout side is refused, while
// the graphic side still sends its notice and removes the element. The notices go out whether or
// not the element was queued.
void CanvasRebuildRegistry::UnregisterForRebuild(Ref<IRebuildElement> element)
{
    Ref<CanvasRebuildRegistry> self = get_instance();
    auto refuse = [&] {
        Debug::LogError(System::String::New("Trying to remove ") + Describe(element) +
                        " from the rebuild list while the rebuild loop runs: removing from inside that loop is not supported.");
    };
    if (self->layoutRunning)
        refuse();
    else
    {
        element->OnLayoutRebuildDone();
        self->layoutQueue->Remove(element);
    }
    if (self->graphicRunning)
        refuse();
    else
    {
        element->OnGraphicRebuildDone();
        self->graphicQueue->Remove(element);
    }
}

// Counts the steps up to the root: a root gives 0, its child 1, its grandchild 2.
int32_t CanvasRebuildRegistry::DepthOf(Ref<Transform> transform)
{
    int32_t depth = 0;
    if (transform == nullptr)
        return 0;
    for (Ref<Transform> parent = transform->get_parent(); parent.Get() != nullptr; parent = parent->get_parent())
        ++depth;
    return depth;
}

// Depths are never negative, so the subtraction cannot overflow. Depths 1 and 3 give -2, which
// puts a first; equal depths give 0.
int32_t CanvasRebuildRegistry::CompareByDepth(const Ref<IRebuildElement>& a, const Ref<IRebuildElement>& b)
{
    return DepthOf(a->get_transform()) - DepthOf(b->get_transform());
}

bool CanvasRebuildRegistry::IsValidForRebuild(const Ref<IRebuildElement>& element)
{
    if (element.Object() == nullptr)
        return false;
    // An engine object can be destroyed while references to it remain, so it is tested with the
    // engine's own inequality; for other elements a non-null reference is enough.
    Ref<TolvaEngine::Object> engineObject = AsEngineObject(element);
    if (engineObject.Get() != nullptr)
        return TolvaEngine::Object::op_Inequality(engineObject, nullptr);
    return true;
}

// Asking a broken element for its transform may raise again. That second exception is swallowed,
// and the first is logged without a context.
void CanvasRebuildRegistry::LogRaised(const cilnat::CilnatExceptionWrapper& raised, const Ref<IRebuildElement>& element)
{
    Ref<TolvaEngine::Object> context;
    try
    {
        context = element->get_transform();
    }
    catch (const cilnat::CilnatExceptionWrapper&)
    {
    }
    Debug::LogException(Ref<System::Exception>(raised.GetException()), context);
}

// Runs before either running flag is set, so a done notice sent from here may still change the
// queues. Walking from the end keeps the indices still to be visited in place when an entry is
// removed.
void CanvasRebuildRegistry::RemoveInvalidEntries()
{
    for (bool layout : {true, false})
    {
        Ref<Queue> queue = layout ? layoutQueue : graphicQueue;
        for (int32_t i = queue->Count() - 1; i >= 0; --i)
        {
            // With i at 3, a notice that has shrunk the queue to 2 entries leaves nothing at that
            // index.
            if (i >= queue->Count())
                continue;   // a done notice took entries out
            Ref<IRebuildElement> element = (*queue)[i];
            if (element.Object() == nullptr)
            {
                queue->RemoveAt(i);
                continue;
            }
            if (!element->WasDestroyed())
                continue;
            // Removed before its notice is sent, so an exception from the notice cannot leave the
            // destroyed element queued.
            queue->RemoveAt(i);
            try
            {
                if (layout)
                    element->OnLayoutRebuildDone();
                else
                    element->OnGraphicRebuildDone();
            }
            catch (const cilnat::CilnatExceptionWrapper& raised)
            {
                LogRaised(raised, element);
            }
        }
    }
}

// Stages form the outer loop: every element finishes one stage before any element starts the next,
// so a later stage can build on the results of the earlier one for the whole queue.
void CanvasRebuildRegistry::RunStages(Ref<Queue> queue, CanvasUpdateStage first, CanvasUpdateStage last)
{
    for (int32_t stage = int32_t(first); stage <= int32_t(last); ++stage)
    {
        // The count is read anew at every step: elements queued meanwhile are visited too.
        for (int32_t j = 0; j < queue->Count(); ++j)
        {
            Ref<IRebuildElement> element = (*queue)[j];
            if (!IsValidForRebuild(element))
                continue;
            try
            {
                element->Rebuild(CanvasUpdateStage(stage));
            }
            catch (const cilnat::CilnatExceptionWrapper& raised)
            {
                LogRaised(raised, element);
            }
        }
    }
}

// Makes no validity test, so an element that became invalid during the stages is still notified.
// Entries stay in the queue; the caller clears it afterwards.
void CanvasRebuildRegistry::SendDone(Ref<Queue> queue, bool layout)
{
    for (int32_t i = 0; i < queue->Count(); ++i)
    {
        Ref<IRebuildElement> element = (*queue)[i];
        try
        {
            if (layout)
                element->OnLayoutRebuildDone();
            else
                element->OnGraphicRebuildDone();
        }
        catch (const cilnat::CilnatExceptionWrapper& raised)
        {
            LogRaised(raised, element);
        }
    }
}

void CanvasRebuildRegistry::RunRebuilds()
{
    // Whatever escapes (a clipper's exception, a foreign throw), the next run starts idle.
    struct Reset
    {
        CanvasRebuildRegistry* self;
        bool finished = false;
        ~Reset()
        {
            if (!finished)
            {
                self->layoutQueue->Clear();
                self->graphicQueue->Clear();
                self->layoutRunning = false;
                self->graphicRunning = false;
            }
        }
    } reset{this};

    UISystemProfilerApi::BeginSample(UISystemProfilerApi::SampleType::Layout);
    // Must come before the sort, which asks each entry for its transform.
    RemoveInvalidEntries();

    layoutRunning = true;
    layoutQueue->Sort(&CompareByDepth);
    RunStages(layoutQueue, CanvasUpdateStage::BeforeLayout, CanvasUpdateStage::AfterLayout);
    SendDone(layoutQueue, true);
    layoutQueue->Clear();
    layoutRunning = false;

    // Placed between the two halves because clipping needs the rectangles the layout has just
    // settled. Neither flag is set here, so graphics marked dirty by clipping can still join the
    // queue that runs next.
    RectClipperRegistry::get_instance()->ClipAll();

    // The graphic queue is not sorted; its elements run in queue order.
    graphicRunning = true;
    RunStages(graphicQueue, CanvasUpdateStage::BeforeRender, CanvasUpdateStage::LateBeforeRender);
    SendDone(graphicQueue, false);
    graphicQueue->Clear();
    graphicRunning = false;
    reset.finished = true;
    UISystemProfilerApi::EndSample(UISystemProfilerApi::SampleType::Layout);
}
} // namespace TolvaEngine::UI
