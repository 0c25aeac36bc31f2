#pragma once
// AnchoredJoint2D (class ID 229, abstract): a joint between two anchor points, one in the
// own GameObject's local space and one in the connected body's (a world point without a
// connected body). With automatic configuration the connected anchor is put on top of the
// anchor each time the Box2D joint is built.
#include "physics2d/joints/Joint2D.h"

struct b2Vec2;

inline constexpr int32_t kAnchoredJoint2DClassID = 229;

class AnchoredJoint2D : public Joint2D
{
    TOLVA_DECLARE_OBJECT_CLASS(AnchoredJoint2D, Joint2D)
public:
    AnchoredJoint2D(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    // A non-finite anchor becomes (0, 0).
    void CheckConsistency() override;

    virtual void SetAnchor(const Vector2f& anchor);
    virtual void SetConnectedAnchor(const Vector2f& anchor);
    const Vector2f& GetAnchor() const { return m_Anchor; }
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    void SetAutoConfigureConnectedAnchor(bool value) { m_AutoConfigureConnectedAnchor = value; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // The two local anchors of the Box2D joint (scaled by the Transforms' lossy scales).
    void ComputeAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB);
    // The world distance between the two local anchors on their bodies.
    float MeasureAnchorDistance(const b2Vec2& localAnchorA, const b2Vec2& localAnchorB) const;

    bool m_AutoConfigureConnectedAnchor;
    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
};
