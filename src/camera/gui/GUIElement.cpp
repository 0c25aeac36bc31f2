/*
 * Feeds the shared set of enabled GUI elements and tests points against an element's rectangle.
 * Elements only queue their instance IDs as they come and go; the sorted list changes when
 * ApplyQueuedChanges runs, so it stays stable between applies.
 */
#include "camera/gui/GUIElement.h"

#include <algorithm>

#include "objects/transfer/ObjectTransfer.h"

namespace
{
GUIElementSet* gElementSet = nullptr;
} // namespace

void GUIElement::RegisterClass()
{
    ObjectClassDescription description{"GUIElement", "", kGUIElementClassID, true, false, nullptr, nullptr, nullptr};
    description.module = "Core";
    RegisterObjectClass<GUIElement>(description);
}

void GUIElement::AddToManager()
{
    // Without a set the change is dropped, not remembered for a later one.
    if (gElementSet != nullptr)
        gElementSet->QueueAdd(GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    if (gElementSet != nullptr)
        gElementSet->QueueRemove(GetInstanceID());
}

bool GUIElement::HitTest(const Vector2f& screenPoint, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    // Half-open, so a point on the edge shared by two adjacent elements hits just one.
    return r.x <= screenPoint.x && screenPoint.x < r.x + r.width && r.y <= screenPoint.y && screenPoint.y < r.y + r.height;
}

void GUIElementSet::ApplyQueuedChanges()
{
    for (const Change& change : m_Queued)
    {
        // The search gives both the presence test and the sorted insertion point, so repeated adds
        // and removals of absent IDs change nothing.
        auto at = std::lower_bound(m_Elements.begin(), m_Elements.end(), change.instanceID);
        const bool present = at != m_Elements.end() && *at == change.instanceID;
        if (change.add && !present)
            m_Elements.insert(at, change.instanceID);
        else if (!change.add && present)
            m_Elements.erase(at);
    }
    m_Queued.clear();
}

void CreateGUIElementSet()
{
    if (gElementSet == nullptr)
        gElementSet = new GUIElementSet();
}

void DestroyGUIElementSet()
{
    delete gElementSet;
    gElementSet = nullptr;
}

GUIElementSet* GetGUIElementSet() { return gElementSet; }

TOLVA_INSTANTIATE_OBJECT_TRANSFER(GUIElement)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(GUIElement)
