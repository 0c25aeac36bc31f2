/*
 * Keeps a friction and a bounciness value that start at the defaults, return to them on Reset and
 * are read and written by Transfer under fixed names. CheckConsistency brings both back into
 * range.
 */
#include "physics2d/settings/PhysicsMaterial2D.h"

#include "objects/transfer/ObjectTransfer.h"
#include "physics2d/init/Physics2DModule.h"
#include "physics2d/settings/ClampSetting2D.h"

void PhysicsMaterial2D::RegisterClass()
{
    ObjectClassDescription description{"PhysicsMaterial2D", "", kPhysicsMaterial2DClassID, false, false, nullptr, nullptr, nullptr};
    description.module = kPhysics2DModuleName;
    // Registration ties the class to the 2D physics module by name.
    RegisterObjectClass<PhysicsMaterial2D>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(PhysicsMaterial2D)

// Reset or the loaded data set friction and bounciness; they start at the defaults so that
// no path reads an unset value.
PhysicsMaterial2D::PhysicsMaterial2D(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Friction(kDefaultFriction), m_Bounciness(kDefaultBounciness)
{
}

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    m_Friction = kDefaultFriction;
    m_Bounciness = kDefaultBounciness;
}

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    // The plain setters don't clamp, so a value outside the range stays until this runs; a
    // friction of -1 then becomes 0.
    m_Friction = ClampSetting2D(m_Friction, 0.0f, kMaxValue);
    m_Bounciness = ClampSetting2D(m_Bounciness, 0.0f, kMaxValue);
}

template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Friction, "friction");
    transfer.Transfer(m_Bounciness, "bounciness");
}
// Transfer is a template defined in this source file, so its instantiations have to be made here
// too.
TOLVA_INSTANTIATE_OBJECT_TRANSFER(PhysicsMaterial2D)
