/*
 * Holds the one lighting services pointer that cameras go through; it starts at a static null
 * implementation and never becomes null, so callers need no check.
 */
#include "camera/lighting/LightingServices.h"

#include <cstring>
#include <type_traits>

#include "core/memory/MemoryManager.h"

namespace
{
NullLightingServices gNullLightingServices;
LightingServices* gLightingServices = &gNullLightingServices;
} // namespace

bool ReflectionProbeSample::SameAs(const ReflectionProbeSample& other) const
{
    // Each probe has 3 + 3 + 1 + 4 + 4 = 15 fields; padding would let memcmp read indeterminate
    // bytes.
    static_assert(std::is_trivially_copyable_v<ReflectionProbeSample> && sizeof(ReflectionProbeSample) == 4 * (2 * 15 + 1),
                  "a sample is 31 plain 4-byte fields, without padding");
    return std::memcmp(this, &other, sizeof(ReflectionProbeSample)) == 0;
}

ShadowMapCache* NullLightingServices::CreateShadowMapCache(MemLabelId label)
{
    return TOLVA_NEW(NullShadowMapCache, label)();
}

LightingServices& GetLightingServices()
{
    return *gLightingServices;
}

// Ownership stays with the caller: the replaced services are not deleted.
void SetLightingServices(LightingServices* services)
{
    gLightingServices = services != nullptr ? services : &gNullLightingServices;
}
