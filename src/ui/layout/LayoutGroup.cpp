/*
 * Supplies the shared half of a layout group. The horizontal input gathers the participating
 * children, a subclass stores its totals per axis for the size getters, and its apply steps call
 * StartOffset and PlaceChild. Driven children are registered in a tracker that is emptied at each
 * new collection and on disable. Changes reach the rebuild queue through MarkDirty, except on
 * disable, which asks directly.
 */
#include "ui/layout/LayoutGroup.h"

#include "api/objects/GameObject.h"
#include "cilnat/Coroutine.h"
#include "ui/core/CanvasRebuildRegistry.h"
#include "ui/layout/LayoutComponents.h"
#include "ui/layout/LayoutRebuildTask.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

// The list object is created once and refilled in place, so a reference obtained from
// get_rectChildren sees its contents change at the next horizontal input.
LayoutGroup::LayoutGroup() : m_Padding(cilnat::NewObject<RectOffset>()), m_RectChildren(RectList::New()) {}

Ref<RectTransform> LayoutGroup::get_rectTransform()
{
    // Looked up on first use and cached; the engine's own equality also treats a destroyed object
    // as null, which leads to a new lookup.
    if (Object::op_Equality(m_Rect, nullptr))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

void LayoutGroup::ComputeHorizontalInput()
{
    m_RectChildren->Clear();
    Ref<RectTransform> own = get_rectTransform();
    // One pooled list serves the whole loop and goes back to the pool after it.
    Ref<ComponentList> ignorers = ListPool<Ref<TolvaEngine::Component>>::Get();
    const int32_t count = own->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<RectTransform> child = cilnat::As<RectTransform>(own->GetChild(i));
        // A child whose transform is not a RectTransform becomes null in the cast and is skipped,
        // as are inactive children.
        if (!Object::op_Implicit(child) || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        // Ignorers count whether enabled or not; one that says false keeps the child in.
        child->GetComponents(System::TypeOps::Of<ILayoutIgnorer>(), ignorers);
        bool take = ignorers->Count() == 0;
        for (int32_t j = 0; j < ignorers->Count() && !take; ++j)
            take = !cilnat::Cast<ILayoutIgnorer>((*ignorers)[j])->get_ignored();
        if (take)
            m_RectChildren->Add(child);
    }
    ReleaseComponents(ignorers);
    // The apply steps register the children again, so one that has dropped out of the list does
    // not stay registered.
    m_Tracker.Clear();
}

float LayoutGroup::TotalMin(int32_t axis) { return m_TotalMin.get_Item(axis); }
float LayoutGroup::TotalPreferred(int32_t axis) { return m_TotalPreferred.get_Item(axis); }
float LayoutGroup::TotalFlexible(int32_t axis) { return m_TotalFlexible.get_Item(axis); }

void LayoutGroup::StoreAxisTotals(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    m_TotalMin.set_Item(axis, totalMin);
    m_TotalPreferred.set_Item(axis, totalPreferred);
    m_TotalFlexible.set_Item(axis, totalFlexible);
}

float LayoutGroup::AlignmentOnAxis(int32_t axis)
{
    const int32_t alignment = int32_t(m_ChildAlignment);
    // The nine alignments form a 3 by 3 table read row by row. Value 5 gives 5 % 3 = 2, so 1
    // horizontally, and 5 / 3 = 1, so 0.5 vertically; the division must stay an integer one.
    return axis == 0 ? float(alignment % 3) * 0.5f : float(alignment / 3) * 0.5f;
}

float LayoutGroup::StartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    const float required = requiredSpaceWithoutPadding + float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const Vector2 size = get_rectTransform()->get_rect().get_size();
    // With width 400, a block of 340, total padding 20 and left padding 10, the surplus is 40 and
    // a centred block starts at 10 + 20 = 30. A block that is too large makes the surplus
    // negative, and centring then spreads the overflow over both sides.
    const float surplus = size.get_Item(axis) - required;
    return float(axis == 0 ? m_Padding->get_left() : m_Padding->get_top()) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::PlaceChild(Ref<RectTransform> rect, int32_t axis, float pos)
{
    if (!Object::op_Implicit(rect))
        return;
    m_Tracker.Add(Ref<Object>(this), rect, axis == 0 ? 3842 : 3844);
    rect->PlaceAtParentEdge(axis == 0 ? RectTransform::ParentEdge::Left : RectTransform::ParentEdge::Top, pos,
                            rect->get_sizeDelta().get_Item(axis));
}

void LayoutGroup::PlaceChild(Ref<RectTransform> rect, int32_t axis, float pos, float size)
{
    if (!Object::op_Implicit(rect))
        return;
    m_Tracker.Add(Ref<Object>(this), rect, axis == 0 ? 7938 : 12036);
    rect->PlaceAtParentEdge(axis == 0 ? RectTransform::ParentEdge::Left : RectTransform::ParentEdge::Top, pos, size);
}

bool LayoutGroup::get_isRootGroup()
{
    Ref<Transform> parent = Component::get_transform()->get_parent();
    if (parent.Get() == nullptr)
        return true;
    // Only the presence of a driver counts, not whether it is enabled.
    return parent->GetComponent(System::TypeOps::Of<ILayoutGroupDriver>()).Get() == nullptr;
}

void LayoutGroup::MarkDirty()
{
    if (!IsActive())
        return;
    if (CanvasRebuildRegistry::IsLayoutRebuildRunning())
        StartCoroutine(DelayedMark(get_rectTransform()));
    else
        LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

// The rectangle is taken by value so the coroutine keeps its own reference while suspended; a
// reference parameter would dangle once the caller's temporary is gone.
Ref<System::Collections::IEnumerator> LayoutGroup::DelayedMark(Ref<RectTransform> rect)
{
    co_yield nullptr;
    LayoutRebuildTask::MarkForRebuild(rect);
}

void LayoutGroup::OnEnable()
{
    UIBehaviourBase::OnEnable();
    MarkDirty();
}

void LayoutGroup::OnDisable()
{
    m_Tracker.Clear();
    // The group is no longer active, so MarkDirty would not act.
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    UIBehaviourBase::OnDisable();
}

void LayoutGroup::OnRectTransformDimensionsChange()
{
    UIBehaviourBase::OnRectTransformDimensionsChange();
    // A nested group is sized by the driver above it, so only a root group reacts to its own
    // resize.
    if (get_isRootGroup())
        MarkDirty();
}
} // namespace TolvaEngine::UI
