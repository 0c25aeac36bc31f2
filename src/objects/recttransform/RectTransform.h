#pragma once
// RectTransform: the Transform of user-interface objects. Besides the local values of every
// transform it lays out a rectangle relative to its parent's rect (anchors, anchored
// position, size delta, pivot) and derives its local x and y from it. The live local
// position is the hierarchy slot's; position changes other code makes through the ordinary
// Transform setters reach the layout through the RectTransform change system and are folded
// into the anchored position at the next layout read or write. Main thread only.
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"
#include "objects/recttransform/RectTransformLayout.h"
#include "objects/transform/Transform.h"

class RectTransform : public Transform
{
    TOLVA_DECLARE_OBJECT_CLASS(RectTransform, Transform)
public:
    static constexpr int32_t kClassID = 224;
    static constexpr int kLayoutMaxUlps = 10;

    RectTransform(MemLabelId label, ObjectCreationMode mode);
    ~RectTransform() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(int mode) override;
    // Keeps the anchored position; the rest of the layout goes back to its defaults.
    void LayoutResetHook() override;
    // Sizes the rect after the game object's sprite renderer: (1, 1) without a sprite, else
    // the sprite's size in units with the pivot at the sprite's own. Nothing without one.
    void FitToSprite();
    void ResetWithDefaults() override { FitToSprite(); }

    // Layout reads (pending position changes are folded in first).
    Rectf GetRect();
    Vector2f GetAnchorMin();
    Vector2f GetAnchorMax();
    Vector2f GetAnchoredPosition();
    Vector2f GetSizeDelta();
    Vector2f GetPivot();
    // Layout writes: a value within 10 units in the last place of the current one is ignored;
    // otherwise it is stored and the rect updated with messages.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    void SetAnchoredPositionRaw(const Vector2f& value) { m_AnchoredPosition = value; }

    Rectf ComputeRectInParentSpace();
    Vector3f ComputeLocalPosition();
    int RecomputeRect();
    void UpdateRect(bool sendMessages);
    void UpdateIfTransformChanged();
    bool GetRectSizeBeforeReparent(Vector2f& size) override;
    void KeepRectAfterReparent(const Vector3f& worldPosition, const Vector2f& size, bool sendMessages) override;
    void SendReapplyDrivenProperties();

    // The RectTransform hierarchy system's callback (re-parenting).
    static void OnHierarchyChanged(const TransformAccess* entries, uint32_t count);

    // Raw field access (serialization, tests).
    const Rectf& GetRectRaw() const { return m_Rect; }
    const Vector2f& GetAnchorMinRaw() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMaxRaw() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPositionRaw() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDeltaRaw() const { return m_SizeDelta; }
    const Vector2f& GetPivotRaw() const { return m_Pivot; }
    bool IsRectDirty() const { return m_RectDirty; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void SetLayoutField(Vector2f& field, const Vector2f& value);
    void ResetLayoutFields();

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    bool m_RectDirty;
};

// Called by SendReapplyDrivenProperties with the transform when the scripting layer installs
// it (it calls the scripts' "SendReapplyDrivenProperties"); without one nothing happens.
void SetRectTransformReapplyDrivenPropertiesHook(void (*hook)(RectTransform& rect));

// What sizing a rect after a sprite renderer needs: whether it has a sprite, the sprite's
// size in units and its local bounds.
struct RectSpriteFacts
{
    bool hasSprite = false;
    Vector2f size;
    Vector3f center;
    Vector3f extent;
};
// Fills the facts of the game object's sprite renderer; false when it has none. Installed by
// the sprite renderer class; without one FitToSprite does nothing.
typedef bool (*RectSpriteQuery)(GameObject& gameObject, RectSpriteFacts& facts);
void SetRectTransformSpriteQueryHook(RectSpriteQuery hook);
