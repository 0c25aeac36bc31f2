/*
 * Registers the classes of the 2D physics library with the object system, one explicit call per
 * class. A new class needs its own include and its own call here.
 */
#include "physics2d/init/RegisterPhysics2DClasses.h"

#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/CircleCollider2D.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/colliders/EdgeCollider2D.h"
#include "physics2d/colliders/PolygonCollider2D.h"
#include "physics2d/effectors/AreaEffector2D.h"
#include "physics2d/effectors/Effector2D.h"
#include "physics2d/joints/AnchoredJoint2D.h"
#include "physics2d/joints/DistanceJoint2D.h"
#include "physics2d/joints/Joint2D.h"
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
    PolygonCollider2D::RegisterClass();
    // Bases go ahead of what derives from them: Joint2D, then AnchoredJoint2D, then
    // DistanceJoint2D, and below them Effector2D before AreaEffector2D. Keep that order when
    // adding a class.
    Joint2D::RegisterClass();
    AnchoredJoint2D::RegisterClass();
    DistanceJoint2D::RegisterClass();
    Effector2D::RegisterClass();
    AreaEffector2D::RegisterClass();
}
