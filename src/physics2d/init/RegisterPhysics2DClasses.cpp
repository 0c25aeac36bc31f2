#include "physics2d/init/RegisterPhysics2DClasses.h"

#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/settings/PhysicsMaterial2D.h"

void RegisterPhysics2DClasses()
{
    PhysicsMaterial2D::RegisterClass();
    Physics2DSettings::RegisterClass();
    Rigidbody2D::RegisterClass();
}
