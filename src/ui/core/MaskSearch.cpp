/*
 * Walks up the transform hierarchy to answer which masks affect an element, and down it to tell
 * elements that the answer may have changed. The stencil side needs a number, so FindSortRoot
 * gives the level at which StencilDepth stops counting. The clipping side needs the masks
 * themselves, and drops those that a separately sorting canvas cuts off. Component lists are
 * borrowed from ListPool and returned before each search ends, so no caller may keep one;
 * CollectClippers fills a list that the caller supplies.
 */
#include "ui/core/MaskSearch.h"

#include "api/ui/Canvas.h"
#include "ui/core/Mask.h"
#include "ui/core/ObjectPool.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;
template<class T>
using PooledList = System::Collections::Generic::List<Ref<T>>;

Ref<Transform> MaskSearch::FindSortRoot(Ref<Transform> start)
{
    Ref<PooledList<Canvas>> canvases = ListPool<Ref<Canvas>>::Get();
    start->get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
    Ref<Canvas> root;
    for (int32_t i = 0; i < canvases->Count(); ++i)
    {
        // Root is set before the test, so when no canvas overrides sorting it is left at the last
        // one visited.
        root = (*canvases)[i];
        if (root->get_overrideSorting())
            break;
    }
    ListPool<Ref<Canvas>>::Release(canvases);
    return root.Get() != nullptr ? root->get_transform() : nullptr;
}

int32_t MaskSearch::StencilDepth(Ref<Transform> transform, Ref<Transform> stopAfter)
{
    int32_t depth = 0;
    // The walk starts at the parent and would never meet a stop equal to the start, so it would
    // count masks beyond the sorting canvas.
    if (transform == stopAfter)
        return depth;
    Ref<PooledList<Mask>> masks = ListPool<Ref<Mask>>::Get();
    // The start's own object never counts: a mask there is the element's own.
    for (Ref<Transform> level = transform->get_parent(); level.Get() != nullptr; level = level->get_parent())
    {
        level->GetComponents<Mask>(masks);
        for (int32_t i = 0; i < masks->Count(); ++i)
        {
            Ref<Mask> mask = (*masks)[i];
            // A mask whose graphic is inactive draws nothing into the stencil; counting it would
            // make elements test for a bit that is never written.
            if (mask != nullptr && mask->IsMaskActive() && mask->get_graphic()->IsActive())
            {
                ++depth;
                // One level adds at most one to the depth, however many masks its object carries.
                break;
            }
        }
        // The stop is tested after its level is counted, so a mask on the sorting canvas itself
        // still counts. A null stop lets the walk run to the top of the hierarchy.
        if (level == stopAfter)
            break;
    }
    ListPool<Ref<Mask>>::Release(masks);
    return depth;
}

namespace
{
// Every component on the active objects below the given one's object, that object excluded,
// handed to the call.
template<class F>
void ForEachComponentBelow(const Ref<Component>& origin, F call)
{
    Ref<PooledList<Component>> components = ListPool<Ref<Component>>::Get();
    origin->GetComponentsInChildren<Component>(components);
    Ref<TolvaEngine::GameObject> own = origin->get_gameObject();
    for (int32_t i = 0; i < components->Count(); ++i)
    {
        Ref<Component> component = (*components)[i];
        // The origin's own object is left out to match StencilDepth and FindClipperFor, which
        // ignore a mask on the element's own object.
        if (component == nullptr || component->get_gameObject() == own)
            continue;
        call(component);
    }
    ListPool<Ref<Component>>::Release(components);
}
} // namespace

void MaskSearch::NotifyStencilChange(Ref<Component> mask)
{
    ForEachComponentBelow(mask, [](const Ref<Component>& component) {
        // Components that are not mask targets come back null from the cast and are passed over.
        if (Ref<IMaskTarget> target = cilnat::As<IMaskTarget>(component); target.Object() != nullptr)
            target->RefreshStencil();
    });
}

void MaskSearch::NotifyClipChange(Ref<Component> mask)
{
    ForEachComponentBelow(mask, [](const Ref<Component>& component) {
        if (Ref<IClipTarget> target = cilnat::As<IClipTarget>(component); target.Object() != nullptr)
            target->RefreshClipParent();
    });
}

bool MaskSearch::IsSelfOrBelow(Ref<Transform> ancestor, Ref<Transform> child)
{
    // Null on either side gives false, so two nulls do not count as the same transform.
    if (ancestor == nullptr || child == nullptr)
        return false;
    if (ancestor == child)
        return true;
    for (Ref<Transform> parent = child->get_parent(); parent.Get() != nullptr; parent = parent->get_parent())
        if (parent == ancestor)
            return true;
    return false;
}

namespace
{
// A canvas of the list (farthest first) that sorts on its own with the rect mask outside it
// cuts the mask off.
bool CutOffBySortingCanvas(const Ref<PooledList<Canvas>>& canvases, const Ref<RectMask2D>& mask)
{
    for (int32_t i = canvases->Count() - 1; i >= 0; --i)
    {
        Ref<Canvas> canvas = (*canvases)[i];
        // With mask, sorting canvas, element from top to bottom, the canvas does not contain the
        // mask and cuts it off. With canvas, mask, element it contains the mask, and clipping goes
        // on.
        if (canvas->get_overrideSorting() && !MaskSearch::IsSelfOrBelow(canvas->get_transform(), mask->get_transform()))
            return true;
    }
    return false;
}
} // namespace

Ref<RectMask2D> MaskSearch::FindClipperFor(Ref<IClipTarget> clippable)
{
    Ref<PooledList<RectMask2D>> masks = ListPool<Ref<RectMask2D>>::Get();
    Ref<PooledList<Canvas>> canvases = ListPool<Ref<Canvas>>::Get();
    Ref<TolvaEngine::GameObject> own = clippable->GetTargetRect()->get_gameObject();
    own->GetComponentsInParent<RectMask2D>(false, masks);
    Ref<RectMask2D> result;
    for (int32_t i = 0; i < masks->Count(); ++i)
    {
        Ref<RectMask2D> mask = (*masks)[i];
        // An element is not clipped by a rect mask on its own object; the search goes on to the
        // next one up.
        if (mask->get_gameObject() == own || !mask->get_isActiveAndEnabled())
            continue;
        // Reached at most once, since the loop ends after the first usable mask.
        own->GetComponentsInParent<Canvas>(false, canvases);
        if (!CutOffBySortingCanvas(canvases, mask))
            result = mask;
        // No mask farther up is tried after a cut: a canvas that lies below this mask also lies
        // below all those above it, so they are cut off too.
        break;
    }
    ListPool<Ref<RectMask2D>>::Release(masks);
    ListPool<Ref<Canvas>>::Release(canvases);
    return result;
}

void MaskSearch::CollectClippers(Ref<RectMask2D> clipper, Ref<ClipMath::ClipperList> masks)
{
    masks->Clear();
    Ref<PooledList<Canvas>> canvases = ListPool<Ref<Canvas>>::Get();
    Ref<PooledList<RectMask2D>> found = ListPool<Ref<RectMask2D>>::Get();
    clipper->get_gameObject()->GetComponentsInParent<RectMask2D>(false, found);
    if (found->Count() > 0)
    {
        clipper->get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
        // The search lists the clipper's own level first, so walking backwards puts the farthest
        // mask at the front of the result.
        for (int32_t i = found->Count() - 1; i >= 0; --i)
        {
            Ref<RectMask2D> mask = (*found)[i];
            if (!mask->IsActive() || CutOffBySortingCanvas(canvases, mask))
                continue;
            masks->Add(mask);
        }
    }
    ListPool<Ref<Canvas>>::Release(canvases);
    ListPool<Ref<RectMask2D>>::Release(found);
}
} // namespace TolvaEngine::UI
