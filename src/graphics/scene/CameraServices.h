#pragma once
// What the renderer scene and render nodes need of the cameras, LOD groups and probe lighting
// above this library. The camera library installs its implementation at start-up; until then
// the Null answers stand: no current camera (zero parameters, identity matrix), no LOD group
// (mask 0, fade 0) and no probe lighting (no reflection probe, no proxy volume, no
// tetrahedron). Main thread, except the probe and LOD queries, which node jobs make while the
// lighting state of the pass stays unchanged.
#include <cstdint>

#include "core/math/AABB.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector3f.h"

class BaseRenderer;
class Transform;
struct CameraRenderingParams;
struct LightProbeSamplingCoordinates;
struct RenderNode;
struct SceneNode;

// A renderer's place in its LOD group.
struct RendererLODInfo
{
    uint32_t groupIndex = 0;
    uint8_t lodMask = 0;
};

class CameraServices
{
public:
    virtual ~CameraServices() = default;

    // The current camera's rendering parameters and world-to-camera matrix. False without a
    // current camera: the parameters stay zero and the matrix the identity.
    virtual bool GetCurrentCameraRenderingParams(CameraRenderingParams& params, Matrix4x4f& worldToCamera) = 0;
    // Width and height in pixels of the current camera; zero without one.
    virtual Vector2f GetCurrentCameraPixelSize() = 0;

    // The renderer's LOD group index and mask (a component renderer's LOD group).
    virtual RendererLODInfo GetRendererLODInfo(const BaseRenderer& renderer) = 0;
    // The fade of a renderer with this scene node, from the culling results' LOD data.
    virtual float CalculateLODFade(const void* lodData, const SceneNode& node) = 0;

    // Chooses the node's reflection probes and their blend box from the anchor (or none) and
    // the node's world bounds.
    virtual void ChooseReflectionProbes(const BaseRenderer& renderer, const Transform* anchor, RenderNode& node) = 0;
    // The data index and importance of the cube reflection probe on the anchor's game object;
    // false when it has none (or no probe lighting is installed).
    virtual bool FindAnchorReflectionProbe(const Transform& /*anchor*/, int16_t& /*dataIndex*/, int16_t& /*importance*/)
    {
        return false;
    }
    // The light probe proxy volume the renderer uses; -1 for none.
    virtual int16_t GetRendererLightProbeVolumeIndex(const BaseRenderer& renderer) = 0;
    // Finds the light probe tetrahedron around a position, starting from the hint; false
    // without tetrahedra (the index becomes -1).
    virtual bool FindTetrahedron(const Vector3f& position, int32_t hint, LightProbeSamplingCoordinates& coordinates) = 0;
    // Whether an enabled camera of the render manager has these bits set in its camera flag
    // word (the renderer update manager advances its frame index on the value 4). False
    // without cameras.
    virtual bool AnyEnabledCameraHasFlags(uint32_t /*flags*/) { return false; }
    // The graphics settings' sprite material ("m_SpritesDefaultMaterial"), the material a
    // sprite renderer added by script starts with; 0 without graphics settings.
    virtual int32_t GetSpritesDefaultMaterial() { return 0; }
};

class NullCameraServices : public CameraServices
{
public:
    bool GetCurrentCameraRenderingParams(CameraRenderingParams& params, Matrix4x4f& worldToCamera) override;
    Vector2f GetCurrentCameraPixelSize() override { return Vector2f(0.0f, 0.0f); }
    RendererLODInfo GetRendererLODInfo(const BaseRenderer&) override { return RendererLODInfo(); }
    float CalculateLODFade(const void*, const SceneNode&) override { return 0.0f; }
    void ChooseReflectionProbes(const BaseRenderer& renderer, const Transform* anchor, RenderNode& node) override;
    int16_t GetRendererLightProbeVolumeIndex(const BaseRenderer&) override { return -1; }
    bool FindTetrahedron(const Vector3f& position, int32_t hint, LightProbeSamplingCoordinates& coordinates) override;
};

// The box a node's reflection probes are chosen with, and the probe its anchor stands for.
struct ProbeAnchorBounds
{
    AABB bounds;
    int16_t probeIndex = -1;
    int16_t importance = -1;
};
// Without an anchor: the node's bounds, no probe. An anchor on a cube reflection probe: the
// node's bounds and that probe alone. Any other anchor: the node's extents around the anchor.
ProbeAnchorBounds GetProbeAnchorBounds(const Transform* anchor, const AABB& nodeBounds);

CameraServices& GetCameraServices();
// Null restores the Null answers.
void SetCameraServices(CameraServices* services);
