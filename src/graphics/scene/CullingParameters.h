#pragma once
// The culling input a camera fills for one pass: what LOD selection needs, the culling
// planes, the layer mask and the per-layer cull distances.
#include <cstdint>

#include "core/math/Matrix4x4f.h"
#include "core/math/Plane.h"
#include "core/math/Vector3f.h"

struct LODParameters
{
    bool isOrthographic = false;
    Vector3f cameraPosition;
    float fieldOfView = 0.0f;
    float orthoSize = 0.0f;
    int32_t cameraPixelHeight = 0;
};

enum LayerCullMode : int32_t
{
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

struct CullingParameters
{
    static constexpr int kMaxPlanes = 10;
    static constexpr int kLayerCount = 32;
    // Every scene node starts with this mask.
    static constexpr uint64_t kDefaultSceneMask = 0x8000000000000000ull;

    LODParameters lodParameters;
    Plane cullingPlanes[kMaxPlanes];
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0;
    uint64_t sceneMask = kDefaultSceneMask;
    float layerCullDistances[kLayerCount] = {};
    int32_t layerCullMode = kLayerCullPlanar;
    // The matrix the planes come from (the camera's culling matrix) and the camera's world
    // position.
    Matrix4x4f cullingMatrix;
    Vector3f position;
};
