#pragma once
// TolvaEngine.HumanBone and TolvaEngine.SkeletonBone: the records of an avatar's human bones and
// skeleton bones that the animation module's class table names. This player builds no avatars
// from scripts, so nothing fills or reads one, and they carry no fields.
#include "cilnat/Class.h"

namespace TolvaEngine
{
struct HumanBone
{
    CIL_VALUE_TYPE(HumanBone)
};

struct SkeletonBone
{
    CIL_VALUE_TYPE(SkeletonBone)
};
} // namespace TolvaEngine
