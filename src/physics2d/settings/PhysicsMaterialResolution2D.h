#pragma once
// Which material a collider's fixtures take: the collider's own, else that of the body it
// is attached to, else the settings' default, else friction 0.4 and bounciness 0. A
// reference to a material that no longer exists is skipped. Friction and bounciness always
// come from the same material. Two fixtures in a contact mix with Box2D's rules
// (b2MixFriction, b2MixRestitution).
#include <cstdint>

class Physics2DSettings;

struct PhysicsMaterialValues2D
{
    float friction;
    float bounciness;
};

// Material instance IDs (0 for none); `settings` may be null.
PhysicsMaterialValues2D ResolvePhysicsMaterial2D(int32_t colliderMaterial, int32_t bodyMaterial, const Physics2DSettings* settings);
