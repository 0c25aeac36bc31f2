#pragma once
// GUIElement (class 133, abstract): every screen-space element of the legacy GUI layer
// (GUITexture here, GUIText in the text library). One global element set, shared by all
// cameras, holds the instance IDs of every enabled element of an active game object; the
// behaviour's enabled-state logic queues adds and removes, which a GUI layer render applies.
// Main thread only.
#include <cstdint>
#include <vector>

#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "objects/behaviour/Behaviour.h"

struct ShaderPassContext;

inline constexpr int32_t kGUIElementClassID = 133;

class GUIElement : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)
public:
    GUIElement(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Queue an add or a removal of the element on the element set.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Drawable elements: draw in a camera's pixel rectangle, and the rectangle covered on
    // screen for that camera rectangle.
    virtual void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& context) = 0;
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Whether the point lies in the element's screen rectangle: x <= p.x < x + width, same in y.
    bool HitTest(const Vector2f& screenPoint, const Rectf& cameraRect);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

// The element set: instance IDs in ascending order and the changes queued since the last
// apply. Made by the GUILayer class's start-up, destroyed by its clean-up.
class GUIElementSet
{
public:
    void QueueAdd(int32_t instanceID) { m_Queued.push_back(Change{true, instanceID}); }
    void QueueRemove(int32_t instanceID) { m_Queued.push_back(Change{false, instanceID}); }
    // Applies the queued changes in order and empties the queue.
    void ApplyQueuedChanges();
    const std::vector<int32_t>& GetElements() const { return m_Elements; }
    size_t GetQueuedCount() const { return m_Queued.size(); }

private:
    struct Change
    {
        bool add;
        int32_t instanceID;
    };
    // Sorted ascending, unique.
    std::vector<int32_t> m_Elements;
    std::vector<Change> m_Queued;
};

void CreateGUIElementSet();
void DestroyGUIElementSet();
// Null outside the GUILayer class's lifetime.
GUIElementSet* GetGUIElementSet();
