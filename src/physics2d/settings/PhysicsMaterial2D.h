#pragma once
// PhysicsMaterial2D (class ID 62): the friction and bounciness that colliders and bodies
// reference. The constructor leaves both to Reset or the loaded data.
#include "objects/base/NamedObject.h"
#include "objects/transfer/ObjectReferenceField.h"

inline constexpr int32_t kPhysicsMaterial2DClassID = 62;

class PhysicsMaterial2D : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject)
public:
    static constexpr float kDefaultFriction = 0.4f;
    static constexpr float kDefaultBounciness = 0.0f;
    static constexpr float kMaxValue = 100000.0f;

    PhysicsMaterial2D(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    // Friction and bounciness clamped to [0, 100000].
    void CheckConsistency() override;

    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }
    void SetFriction(float friction) { m_Friction = friction; }
    void SetBounciness(float bounciness) { m_Bounciness = bounciness; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    float m_Friction;
    float m_Bounciness;
};

template<> inline const char* ObjectReferenceField<PhysicsMaterial2D>::GetTypeString() { return "PPtr<PhysicsMaterial2D>"; }
