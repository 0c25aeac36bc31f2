#include "physics2d/init/RegisterPhysics2DClasses.h"

#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/CircleCollider2D.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/colliders/EdgeCollider2D.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/settings/PhysicsMaterial2D.h"

void RegisterPhysics2DClasses()
{
    PhysicsMaterial2D::RegisterClass();
    Physics2DSettings::RegisterClass();
    Rigidbody2D::RegisterClass();
    Collider2D::RegisterClass();
    BoxCollider2D::RegisterClass();
    CircleCollider2D::RegisterClass();
    EdgeCollider2D::RegisterClass();
}
