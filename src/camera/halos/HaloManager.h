#pragma once
// Halos: camera-facing glows around points, owned by lights with a halo. The HaloManager holds
// every halo of the process; after a camera's opaque geometry the render loop asks it to draw
// the halos that camera sees, all in one draw with the halo shader of the graphics settings,
// whose vertices geometry jobs fill, 64 halos per job. The manager lives between
// InitializeHaloManager and CleanupHaloManager (the render manager's start-up and clean-up).
// Changed and drawn on the main thread; the fill runs on job workers and touches only its own
// batch and vertex range.
#include <cstdint>
#include <vector>

#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector3f.h"

class Camera;
class Transform;
struct CullResults;
struct ShaderPassContext;

struct Halo
{
    // The owner; its world position is the halo's.
    Transform* transform = nullptr;
    Vector3f worldPosition{0.0f, 0.0f, 0.0f};
    Vector3f viewPosition{0.0f, 0.0f, 0.0f};
    ColorRGBA32 color{0, 0, 0, 255};
    // The glow's radius in world units.
    float size = 1.0f;
    int32_t handle = 0;
    // Which hand-out of the handle this is: handles come again once the last halo goes, so a
    // holder of the handle from an earlier hand-out (a copy of a light's record) no longer
    // owns it.
    uint32_t generation = 0;
    // Drawn only for cameras whose culling mask shares a bit.
    int32_t layerMask = 1;
};

// One vertex of a halo (21 per halo): position, colour, texture coordinate.
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == 24, "a halo vertex is 24 bytes");

inline constexpr int32_t kHaloVertexCount = 21;
inline constexpr int32_t kHalosPerJob = 64;

// The data of one geometry job.
struct HaloBatch
{
    Halo halos[kHalosPerJob];
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    int32_t count = 0;
    bool stereo = false;
};

class HaloManager
{
public:
    // 1 for the first halo, else the last halo's handle + 1, with a generation no halo of any
    // manager had before. The owner fills the rest.
    int32_t AddHalo();
    // Removes the first halo with the handle; the later ones keep their order.
    void DeleteHalo(int32_t handle);
    Halo* FindHalo(int32_t handle);
    // The halo of the handle while it is the hand-out of that generation; else null.
    Halo* FindHalo(int32_t handle, uint32_t generation);
    const std::vector<Halo>& GetHalos() const { return m_Halos; }

    // Some halo exists and the camera pass draws with its own shaders.
    bool HasHalosToRender(const CullResults* results) const;
    // The current camera's visible halos in one triangle-strip draw of 21 vertices each.
    void RenderHalos(const CullResults* results, ShaderPassContext& context, const Matrix4x4f& view);

private:
    std::vector<Halo> m_Halos;
};

void InitializeHaloManager();
void CleanupHaloManager();
// Null outside the render manager's lifetime.
HaloManager* GetHaloManager();

// Fills one batch's vertices (the geometry job body): the colour faded when the glow nears
// the camera (view z between -2 x size and -size), converted to linear in linear colour
// space; a centre pushed 0.333 x size towards the camera and eight rim points in view space.
void FillHaloBatch(const HaloBatch& batch, bool linearColorSpace, HaloVertex* out);
// The colour of a halo at view depth z (before any colour-space conversion).
ColorRGBA32 FadeHaloColor(ColorRGBA32 color, float z, float size);
// Draws the halos the camera sees, once with the camera's world-to-camera matrix.
void RenderHalosForCamera(const CullResults* results, ShaderPassContext& context, Camera& camera);
