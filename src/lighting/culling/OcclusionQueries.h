#pragma once
// What culling asks of an occlusion system: per-camera query objects, the parallel visibility
// queries of a camera and their merge, and the occlusion of spheres. No occlusion system is
// registered on this platform; culling takes one only when it is given one.
#include <cstdint>

#include "core/math/Vector4f.h"

struct CullingParameters;

class OcclusionQueries
{
public:
    virtual ~OcclusionQueries() = default;
    // A query object for the camera's culling; null when the data cannot serve it.
    virtual void* CreateQuery(const CullingParameters& parameters) = 0;
    virtual void ReleaseQuery(void* query) = 0;
    // Visibility job index of count for the camera; false when the query failed.
    virtual bool RunVisibilityJob(void* query, int32_t index, int32_t count) = 0;
    // Joins the results of the queries of one camera's visibility jobs.
    virtual void MergeVisibility(void* const* queries, int32_t count) = 0;
    // Sets bit 7 of each state whose sphere (x, y, z, radius) is visible and clears it for the
    // others.
    virtual void CullSpheres(void* query, const Vector4f* spheres, uint8_t* states, int32_t count) = 0;
};
