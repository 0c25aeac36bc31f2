#pragma once
// UI::CanvasGroup (class ID 225): fades, disables or makes click-through a whole subtree of UI
// elements. The engine multiplies its alpha into the colours of the elements below it;
// interactable and blocks-raycasts are stored for the UI library. Whenever the group's
// effect may have changed it tells its subtree with "OnCanvasGroupChanged".
#include <cstdint>

#include "objects/behaviour/Behaviour.h"

class Transform;

namespace UI
{
inline constexpr int32_t kCanvasGroupClassID = 225;

class CanvasGroup : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
public:
    CanvasGroup(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override { Notify(); }
    void RemoveFromManager() override { Notify(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetAlpha() const { return m_Alpha; }
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool value);
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool value) { m_BlocksRaycasts = value; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { m_IgnoreParentGroups = value; }

    // Broadcasts "OnCanvasGroupChanged" from the group's transform down when its game object
    // is active in the hierarchy.
    void Notify();

private:
    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

// Alpha of the enabled groups from `from` upward, up to (not including) `limit` (null: to the
// top). `stoppedAtIgnore` tells whether the walk ended at an ignore-parent group.
float ComputeGroupAlpha(Transform* from, const Transform* limit, bool* stoppedAtIgnore = nullptr);
} // namespace UI
