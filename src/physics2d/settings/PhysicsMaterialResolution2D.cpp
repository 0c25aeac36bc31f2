/*
 * Walks the candidate materials in order of precedence and returns the values of the first one
 * that resolves to a live object.
 */
#include "physics2d/settings/PhysicsMaterialResolution2D.h"

#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/settings/PhysicsMaterial2D.h"

PhysicsMaterialValues2D ResolvePhysicsMaterial2D(int32_t colliderMaterial, int32_t bodyMaterial, const Physics2DSettings* settings)
{
    const int32_t candidates[] = {colliderMaterial, bodyMaterial, settings != nullptr ? settings->GetDefaultMaterial() : 0};
    for (int32_t id : candidates)
    {
        if (id == 0)
            continue;
        // An ID whose object is gone casts to null, so the loop moves on to the next candidate
        // instead of stopping.
        if (const PhysicsMaterial2D* material = dynamic_instanceID_cast<PhysicsMaterial2D>(id))
            return {material->GetFriction(), material->GetBounciness()};
    }
    return {PhysicsMaterial2D::kDefaultFriction, PhysicsMaterial2D::kDefaultBounciness};
}
