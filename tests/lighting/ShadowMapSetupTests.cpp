// The shadow map set-up: sizes and formats, cascades, the matrices of each split and the
// cases in which a light draws unshadowed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "ShaderObjectTestSupport.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/math/AABB.h"
#include "core/math/FrustumGeometry.h"
#include "gfx/instancing/RenderNode.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/shader/Shader.h"
#include "graphics/formats/TextureFormat.h"
#include "lighting/LightTestSupport.h"
#include "core/jobs/JobSystem.h"
#include "lighting/shadows/ShadowMapJob.h"
#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/scene/BaseRenderer.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/SceneNode.h"
#include "lighting/lights/CulledLights.h"
#include "lighting/services/LightingLibraryServices.h"
#include "lighting/shadows/ShadowMapCache.h"
#include "lighting/shadows/ShadowedLights.h"
#include "lighting/settings/EngineShaderState.h"
#include "lighting/shadows/ScreenSpaceShadows.h"
#include "camera/camera/Camera.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "gfx/caps/GraphicsCaps.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/platform/ScreenManager.h"

using namespace lightingtest;

namespace
{
// A perspective camera at the origin looking down +z: 60 degrees, aspect 1, near 0.3, far
// 100, shadows to 50, a 500 x 500 pixel viewport.
ShadowCullData MakeCullData(bool orthographic = false)
{
    ShadowCullData cull;
    cull.cameraPosition = Vector3f(0, 0, 0);
    cull.viewDirection = Vector3f(0, 0, 1);
    cull.orthographic = orthographic;
    cull.nearClip = 0.3f;
    cull.farClip = 100.0f;
    cull.shadowDistance = 50.0f;
    cull.fieldOfView = 60.0f;
    cull.viewportWidth = 500.0f;
    cull.viewportHeight = 500.0f;
    if (orthographic)
        cull.projection.SetOrtho(-10, 10, -10, 10, 0.3f, 100.0f);
    else
        cull.projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    // The camera's space looks down its own negative z, so world z is negated: a point at world z
    // = 10 arrives at the projection as z = -10, in front of the camera. With a plain identity
    // here everything in the scene would lie behind the view.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    cull.worldToCamera = flip;
    // The product is projection times worldToCamera, for column vectors, so both factors have to
    // be filled in first. The fixture below extracts its culling planes from this matrix; a caller
    // that changes the projection afterwards has to multiply again.
    MultiplyMatrices4x4(cull.projection, cull.worldToCamera, cull.viewProjection);
    cull.cameraToWorld.SetIdentity();
    return cull;
}

// A state with everything available, shift 0 (resolution 3) and plenty of video memory.
ShadowSetupState FullState()
{
    ShadowSetupState state;
    state.shadowResolution = 3;
    state.shadowProjection = kShadowProjectionCloseFit;
    return state;
}

// A two-unit cube around (0, 0, 10), which is inside the view and well short of the shadow
// distance of 50. It only has to be non-empty for a job to be made: the matrix tests replace the
// header's bounds with those of their own caster.
MinMaxAABB CasterBox()
{
    return MinMaxAABB(Vector3f(-1, -1, 9), Vector3f(1, 1, 11));
}

// The least input a shadow map job accepts: one light, non-empty caster bounds and a node count of
// one. The input points at the object's own culled light and node array, so an instance must not
// be copied or moved, and it has to stay alive until the fence of the job made from it has been
// waited for.
struct PreparedLight
{
    CulledLight culled;
    RenderNode nodes[1];
    ShadowLightInput input;
    explicit PreparedLight(SharedLightData& light)
    {
        culled.light = &light;
        culled.type = light.type;
        // A rectangle half the viewport wide and a quarter high. In the 500 px view the larger
        // side is 250 px, which a spot light doubles to 500 and rounds up to a map of 512; this is
        // where the expected edges of the resolution test come from.
        culled.screenRects[0] = Rectf(0.0f, 0.0f, 0.5f, 0.25f);
        input.light = &culled;
        input.casterBounds = CasterBox();
        input.casterNodes = nodes;
        input.casterNodeCount = 1;
    }
};

// The header with one hand-made caster over the box and one part, ready for the matrices.
void AddHandMadeCaster(ShadowMapJobHeader& header, const AABB& box)
{
    // The record keeps the address of the caller's box, so the box must outlive the
    // ComputeShadowMatrices call. Its parts are the half-open range that ends at 1, which matches
    // the single part pushed below. Call this after waiting for the header's fence, since it
    // appends to lists and overwrites fields the job may still be using.
    ShadowCasterRecord record;
    record.bounds = &box;
    record.endPart = 1;
    header.casters.push_back(record);
    header.casterParts.push_back(ShadowCasterPart());
    // Receivers and casters share the box, so the fit is limited by the same volume on both sides.
    // A test that wants other caster bounds has to set them after this call, which would overwrite
    // them.
    header.receiverBounds = MinMaxAABB(box);
    header.casterBounds = MinMaxAABB(box);
    // The light's fields are copied into the header here because the matrices are computed from
    // the header. The direction is normalized, as the forward vector of a test light need not have
    // unit length.
    const SharedLightData& light = *header.light;
    header.lightType = light.type;
    header.range = light.GetEffectiveRange();
    header.lightPosition = light.GetPosition();
    header.lightDirection = Normalize(light.GetForward());
}

// Multiplies the matrix by the point as a column vector and divides by w. For an orthographic
// directional split w is 1 and the division changes nothing; for a spot light or a cube face it is
// the perspective divide. The point must not lie where w is zero.
Vector3f ToShadow(const Matrix4x4f& m, const Vector3f& p)
{
    float out[4] = {};
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r] += m.Get(r, c) * in[c];
    return Vector3f(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}
} // namespace

// Calls the size calculation directly, without a job. The steps show in the numbers: a size in
// pixels from the viewport and the light's screen fraction, rounded up to a power of two, limited
// by memory and device, then halved once per shift, with a floor that depends on the light type.
TEST(ShadowMapSetup, SizesByLightTypeResolutionAndCaps)
{
    TestLights lights;
    struct Case
    {
        // The name is given to SCOPED_TRACE, so a failing row can be told from the others that go
        // through the same assertion.
        const char* name;
        int32_t type;
        float viewport;
        Vector2f screen;
        int32_t shift;
        // Zero means no custom size. A positive value replaces the size taken from the screen but
        // is still rounded up and limited by the device: 1000 becomes 1024, or 512 where the
        // device allows no more.
        int32_t custom;
        int32_t maxTexture;
        float videoMemory;
        int32_t expected;
    };
    // At 500 px a directional map needs 1900 texels and gets 2048. At 2000 px the same ratio asks
    // for 7600, so 8192, which 512 MB of memory limits to 4096; shift 1 then gives 2048. Shifting
    // before the limit would have left 4096, so the order of the two steps matters. A point light
    // uses half of 500 px once, 250, and gets 256, where a spot light gets 512.
    const Case cases[] = {
        {"directional 500 px: np2(1900)", kLightDirectional, 500.0f, Vector2f(1, 1), 0, 0, 8192, 512.0f, 2048},
        {"directional capped by video memory", kLightDirectional, 2000.0f, Vector2f(1, 1), 0, 0, 8192, 512.0f, 4096},
        {"directional, small memory, shift 1", kLightDirectional, 2000.0f, Vector2f(1, 1), 1, 0, 8192, 256.0f, 1024},
        {"directional never below 32", kLightDirectional, 2.0f, Vector2f(1, 1), 0, 0, 8192, 512.0f, 32},
        {"spot: twice the screen size", kLightSpot, 500.0f, Vector2f(0.5f, 0.25f), 0, 0, 8192, 512.0f, 512},
        {"spot never below 16", kLightSpot, 500.0f, Vector2f(0.001f, 0.001f), 0, 0, 8192, 512.0f, 16},
        {"point: the screen size", kLightPoint, 500.0f, Vector2f(0.5f, 0.25f), 0, 0, 8192, 512.0f, 256},
        {"point never below 16", kLightPoint, 500.0f, Vector2f(0, 0), 0, 0, 8192, 512.0f, 16},
        {"custom 1000 gives 1024", kLightDirectional, 500.0f, Vector2f(1, 1), 0, 1000, 8192, 512.0f, 1024},
        {"custom limited by the cap", kLightSpot, 500.0f, Vector2f(1, 1), 0, 1000, 512, 512.0f, 512},
        {"area lights: 128", kLightArea, 500.0f, Vector2f(1, 1), 0, 0, 8192, 512.0f, 128},
        {"area lights with a custom resolution", kLightArea, 500.0f, Vector2f(1, 1), 0, 1000, 8192, 512.0f, 1024},
        {"point light capped by the cube map size", kLightPoint, 500.0f, Vector2f(1, 1), 0, 0, 256, 512.0f, 256},
        {"point light, small memory", kLightPoint, 2000.0f, Vector2f(1, 1), 0, 0, 8192, 256.0f, 512},
        {"spot light, small memory", kLightSpot, 2000.0f, Vector2f(1, 1), 0, 0, 8192, 256.0f, 1024},
        {"directional, plenty of memory, shift 1", kLightDirectional, 2000.0f, Vector2f(1, 1), 1, 0, 8192, 512.0f, 2048},
        {"directional limited by the texture size", kLightDirectional, 2000.0f, Vector2f(1, 1), 0, 0, 1024, 512.0f, 1024},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShadowCullData cull = MakeCullData();
        cull.viewportWidth = c.viewport;
        cull.viewportHeight = c.viewport;
        ShadowSetupState state = FullState();
        // Both limits take the same number, so one column serves the flat maps of directional and
        // spot lights and the cube maps of point lights. The point light row with a limit of 256
        // would otherwise be 512, as its 500 px round up to that.
        state.maxTextureSize = c.maxTexture;
        state.maxCubeMapSize = c.maxTexture;
        state.videoMemoryMB = c.videoMemory;
        EXPECT_EQ(CalculateShadowMapSize(cull, c.type, c.screen, c.shift, c.custom, state), c.expected);
    }
}

// Follows one sun from the settings to its matrices: first the cascade count, map size and split
// distances that the preparation works out, then the atlas layout and the place where a caster
// lands in it.
TEST(ShadowMapSetup, CascadeCountAndMapShapeFromTierCameraAndQuality)
{
    TestLights lights;
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    struct Case
    {
        const char* name;
        int32_t cascades;
        bool tierCascades;
        bool orthographic;
        int32_t expectedCascades;
        int32_t width, height;
    };
    // The single map is 2048 square. Two cascades keep the width and halve the height, which
    // leaves two tiles of 1024; four fill the square with two rows of two such tiles. A tier
    // without cascades or an orthographic camera falls back to one split whatever the quality
    // level asks for.
    const Case cases[] = {
        {"two cascades: two squares side by side", 2, true, false, 2, 2048, 1024},
        {"four cascades", 4, true, false, 4, 2048, 2048},
        {"tier without cascades", 4, false, false, 1, 2048, 2048},
        {"orthographic camera", 4, true, true, 1, 2048, 2048},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShadowSetupState state = FullState();
        state.shadowCascades = c.cascades;
        state.useCascadedShadowMaps = c.tierCascades;
        PreparedLight prepared(sun);
        const ShadowCullData cull = MakeCullData(c.orthographic);
        // The returned header is owned by the caller and has to be released. It also carries the
        // fence of its job, so its contents may be read or extended only after the wait below; the
        // null check comes first because a light without a usable map returns no header at all.
        ShadowMapJobHeader* header = PrepareShadowMapJob(cull, prepared.input, state);
        ASSERT_NE(header, nullptr);
        WaitForJobCompletion(header->fence);
        EXPECT_EQ(header->cascadeCount, c.expectedCascades);
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);
        EXPECT_EQ(header->renderTextureFormat, kRTFormatShadowMap);
        // The distances are measured from the camera and begin at the near plane, so entry 0 is
        // 0.3 and the entry at the cascade count is the shadow distance. The fractions describe
        // the same series relative to that range and therefore end at 1.
        EXPECT_FLOAT_EQ(header->splitDistances[0], 0.3f);
        EXPECT_FLOAT_EQ(header->splitDistances[c.expectedCascades], 50.0f);
        EXPECT_FLOAT_EQ(header->splitFractions[c.expectedCascades], 1.0f);
        // The series continues past the last split.
        if (c.expectedCascades < kMaxShadowCascades)
        {
            EXPECT_FLOAT_EQ(header->splitDistances[c.expectedCascades + 1], 50.0f * 1.01f);
        }
        if (c.expectedCascades == 2)
        {
            // The split setting is a fraction of the range between the near plane and the shadow
            // distance, 50 - 0.3 = 49.7, and not of the shadow distance itself. Leaving out the
            // near plane would move the boundary by up to 0.3.
            EXPECT_FLOAT_EQ(header->splitDistances[1], 0.3f + 49.7f * state.shadowCascade2Split);
        }

        // The matrices with a caster: the atlas splits and where the caster lands.
        const AABB box(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
        AddHandMadeCaster(*header, box);
        // Run directly on this thread once the job is done, because the hand-made caster was added
        // after the job had finished with the header.
        ComputeShadowMatrices(*header);
        if (c.expectedCascades == 2)
        {
            EXPECT_EQ(header->atlasColumns, 2);
            EXPECT_EQ(header->atlasRows, 1);
            EXPECT_EQ(header->splitWidth, 1024);
            EXPECT_EQ(header->splitHeight, 1024);
        }
        // With four cascades the caster at 10 lies in the second (3.6 to 10.24), the atlas's
        // top right quarter; otherwise in the first.
        const int32_t cascade = c.expectedCascades == 4 ? 1 : 0;
        // Checked before the matrix is used: a split that could not be fitted holds default
        // matrices, and the ranges tested below would then say nothing about the fit.
        ASSERT_TRUE(header->splits[cascade].valid);
        const Vector3f p = ToShadow(header->worldToShadow[cascade], box.center);
        // A tile is one column wide in the atlas. Cascade 1 of four starts at 1 / 2 = 0.5, so x
        // has to fall between 0.5 and 1 while y stays in the first row, from 0 to 0.5. With a
        // single split there is one column and one row and the tile is the whole map.
        const float left = float(cascade) / float(header->atlasColumns);
        EXPECT_GE(p.x, left);
        EXPECT_LE(p.x, left + 1.0f / float(header->atlasColumns));
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 1.0f / float(header->atlasRows));
        // The comparison is strict on both sides: a caster in the middle of its own bounds must
        // not end up on the near or the far plane of the light's view.
        EXPECT_GT(p.z, 0.0f);
        EXPECT_LT(p.z, 1.0f);
        header->Release();
    }
    // Each header took a reference to the light and gave it back on release, so after all the
    // cases only the reference of the test's own light list is left.
    EXPECT_EQ(sun.GetRefCount(), 1);
}

// Covers what stable fit adds to the header: a sphere for each split in use, and harmless values
// in the slots past the cascade count, which a shader may still read since it handles a fixed
// number of cascades.
TEST(ShadowMapSetup, StableFitSpheresAndCascadesBeyondTheCount)
{
    TestLights lights;
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    // The fourth component of a split sphere is its squared radius. Negative infinity there means
    // that no squared distance can be smaller, so no position is ever found inside an unused
    // cascade.
    const float inf = std::numeric_limits<float>::infinity();
    for (bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed ? "reversed depth" : "normal depth");
        ShadowSetupState state = FullState();
        state.shadowCascades = 2;
        state.shadowProjection = kShadowProjectionStableFit;
        state.reversedDepth = reversed;
        PreparedLight prepared(sun);
        ShadowMapJobHeader* header = PrepareShadowMapJob(MakeCullData(), prepared.input, state);
        ASSERT_NE(header, nullptr);
        WaitForJobCompletion(header->fence);
        const AABB box(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
        AddHandMadeCaster(*header, box);
        ComputeShadowMatrices(*header);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(header->splits[i].valid);
            // A positive squared radius marks a sphere that was really fitted, as opposed to the
            // negative infinity in the unused slots.
            EXPECT_GT(header->splitSpheres[i].w, 0.0f);
        }
        // Split far distances follow the spheres.
        EXPECT_LE(header->splits[1].splitFar, 50.0f);
        // Stable fit scales the shadow range by how far the sphere reaches toward the far
        // corner: c = |far corner| / far for the 60 degree square view, q = (1 - 60 / 180) * 0.4.
        const double t = std::tan(30.0 * 3.14159265358979 / 180.0);
        // The sphere used for scaling sits at fraction q of the far distance along the view axis
        // and has radius 1 - q, so that it touches the far plane on the axis. For a field of view
        // of 60 degrees q is 2/3 * 0.4 = 0.267, and with tan 30 squared = 1/3 the squared length
        // of the corner ray is cc = 2/3 + 1 = 5/3.
        const double c = std::sqrt(2.0 * t * t + 1.0), q = (1.0 - 60.0 / 180.0) * 0.4, cc = c * c;
        // The larger root of cc k^2 - 2 q k + q^2 = (1 - q)^2, the point where the ray toward the
        // far corner leaves that sphere. With the values above k is about 0.713.
        const double k = (q + std::sqrt(q * q + cc * (1.0 - q) * (1.0 - q) - cc * q * q)) / cc;
        // The shadow distance shrinks from 50 to 50 * 0.713 = 35.6. Less the near plane and
        // divided by the camera's depth range of 99.7, this gives a relative range of about 0.354.
        const double f = (50.0 * k - 0.3) / 99.7;
        // The second split begins at the quality level's fraction of the shortened range, which is
        // about 0.3 + 35.34 * split. Without the scaling it would be 0.3 + 49.7 * split, far
        // outside the tolerance.
        EXPECT_NEAR(header->splits[1].splitNear, 0.3 + 99.7 * state.shadowCascade2Split * f, 1e-3);
        for (int i = 2; i < kMaxShadowCascades; ++i)
        {
            EXPECT_EQ(header->splitSpheres[i].w, -inf);
            // The point is arbitrary, since the matrix of an unused cascade sends every position
            // to the same depth. That depth is the near plane, 0 normally and 1 with reversed
            // depth, so nothing stored in the map can lie in front of it and the receiver stays
            // lit.
            const Vector3f p = ToShadow(header->worldToShadow[i], Vector3f(3, -7, 12));
            EXPECT_EQ(p.z, reversed ? 1.0f : 0.0f);
        }
        // A caster in the near cascade is drawn into it.
        EXPECT_NE(header->casters[0].cascadeMask & 1u, 0u);
        header->Release();
    }
}

// The first cascade's sphere is the bounding sphere of its slice of the camera frustum, and
// a close fit bounds the slice clipped to the casters and extruded back toward the light.
TEST(ShadowMapSetup, SplitSpheresAndCloseFitsFollowTheSliceGeometry)
{
    TestLights lights;
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    const ShadowCullData cull = MakeCullData();
    // Both projections use the same camera, sun and casters; what differs is the quantity that is
    // checked, the sphere for stable fit and the extent of the orthographic box for close fit.
    for (int32_t projection : {kShadowProjectionStableFit, kShadowProjectionCloseFit})
    {
        SCOPED_TRACE(projection == kShadowProjectionStableFit ? "stable fit" : "close fit");
        ShadowSetupState state = FullState();
        state.shadowCascades = 2;
        state.shadowProjection = projection;
        PreparedLight prepared(sun);
        ShadowMapJobHeader* header = PrepareShadowMapJob(cull, prepared.input, state);
        ASSERT_NE(header, nullptr);
        WaitForJobCompletion(header->fence);
        // Casters close to the camera and off to one side, where the frustum is far narrower
        // than its slice's box.
        const AABB box(Vector3f(5, 0, 1.5f), Vector3f(5, 1, 0.5f));
        AddHandMadeCaster(*header, box);
        ComputeShadowMatrices(*header);
        ASSERT_TRUE(header->splits[0].valid);

        // The first slice runs from the near plane to where the second begins.
        const float distances[2] = {header->splits[0].splitNear, header->splits[1].splitNear};
        // Half the height of the view at distance 1. The aspect is 1, so the same value is half
        // the width, and at z = 2 the frustum reaches just 1.15 to either side although the
        // casters' box goes on to x = 10.
        const float halfSize = std::tan(30.0f * 3.14159265f / 180.0f);
        Vector3f corners[8];
        for (int d = 0; d < 2; ++d)
        {
            // The four near corners come first and the four far ones after them, both going round
            // in the same direction. The helpers below take the array as one frustum, so a
            // different order would describe a twisted solid.
            const float z = distances[d], h = z * halfSize;
            corners[d * 4 + 0] = Vector3f(-h, -h, z);
            corners[d * 4 + 1] = Vector3f(h, -h, z);
            corners[d * 4 + 2] = Vector3f(h, h, z);
            corners[d * 4 + 3] = Vector3f(-h, h, z);
        }
        if (projection == kShadowProjectionStableFit)
        {
            Vector3f centre;
            float radius = 0.0f;
            // The expected sphere comes from the shared geometry helper, so this checks which
            // slice the set-up passes to it and that the result is stored unchanged apart from
            // squaring the radius.
            CalculateFrustumBoundingSphere(corners, centre, radius);
            const Vector4f& sphere = header->splitSpheres[0];
            EXPECT_NEAR(sphere.x, centre.x, 1e-3f);
            EXPECT_NEAR(sphere.y, centre.y, 1e-3f);
            EXPECT_NEAR(sphere.z, centre.z, 1e-3f);
            // The squared radius gets a looser tolerance than the centre because squaring
            // multiplies a small error in the radius by about twice the radius.
            EXPECT_NEAR(sphere.w, radius * radius, 1e-2f);
        }
        else
        {
            // The light looks down -y: across it the fit spans the slice cut to the casters' box
            // in x and z (the two-cascade fit adds a ten-texel margin on each axis).
            dynamic_array<Vector3f> points(kMemTempAlloc);
            // Uses the header's own caster bounds so that the points are clipped against the box
            // the fit really had. The direction is the one in which the light shines; the helper
            // extends the clipped slice the opposite way, toward the light.
            GetFrustumCasterPoints(corners, Vector3f(0, -1, 0), header->casterBounds, points);
            // Without this check an empty result would leave the expected box in its initial empty
            // state, and the differences taken from it would be meaningless numbers.
            ASSERT_FALSE(points.empty());
            MinMaxAABB expected;
            for (const Vector3f& p : points)
                expected.Encapsulate(p);
            const ShadowSplitData& split = header->splits[0];
            // Texel size times resolution gives the full width of the fitted box, margin included.
            // Dividing by 1 + 10 / size takes the ten texels off again: for a tile of 1024 the
            // factor is 1.0098.
            const float w = split.texelSizeX * float(header->splitWidth) / (1.0f + 10.0f / float(header->splitWidth));
            const float h = split.texelSizeY * float(header->splitHeight) / (1.0f + 10.0f / float(header->splitHeight));
            const float dx = expected.max.x - expected.min.x, dz = expected.max.z - expected.min.z;
            // The light's view may be turned by a quarter around its direction, so its width can
            // lie along world x or along world z. Comparing the smaller sides and then the larger
            // ones accepts either orientation.
            EXPECT_NEAR(std::min(w, h), std::min(dx, dz), 1e-3f);
            EXPECT_NEAR(std::max(w, h), std::max(dx, dz), 1e-3f);
            // The extruded points reach the top of the casters' box.
            EXPECT_NEAR(expected.max.y, header->casterBounds.max.y, 1e-4f);
        }
        header->Release();
    }
}

// A split can fail to be fitted even though its job exists. These cases reach the matrices with a
// header that was prepared normally and check what a failed split leaves behind, then check a
// range just on the good side of the threshold.
TEST(ShadowMapSetup, SplitsWithoutRangeOrCastersAreInvalid)
{
    TestLights lights;
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    struct Case
    {
        const char* name;
        float shadowDistance;
        bool emptyCasterBounds;
    };
    // Relative range: (distance - 0.3) / 99.7; at or below 1e-5 the split cannot be fitted.
    const Case cases[] = {
        {"shadow distance at the near plane", 0.3f, false},
        {"shadow distance just past the near plane", 0.3f + 0.5e-3f, false},
        {"casters' bounds empty", 50.0f, true},
    };
    // The second row lies just past the near plane: 0.0005 / 99.7 is about 5e-6, half of the
    // threshold of 1e-5, so it still fails although the range is not zero.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PreparedLight prepared(sun);
        ShadowCullData cull = MakeCullData();
        cull.shadowDistance = c.shadowDistance;
        ShadowMapJobHeader* header = PrepareShadowMapJob(cull, prepared.input, FullState());
        ASSERT_NE(header, nullptr);
        WaitForJobCompletion(header->fence);
        const AABB box(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
        // Comes before the bounds are emptied, since adding the caster sets the caster bounds to
        // its box. The third case then has a caster in its list but no volume to fit.
        AddHandMadeCaster(*header, box);
        if (c.emptyCasterBounds)
            header->casterBounds = MinMaxAABB();
        ComputeShadowMatrices(*header);
        const ShadowSplitData& split = header->splits[0];
        EXPECT_FALSE(split.valid);
        // A failed split is not left uninitialized: it has identity transforms and an orthographic
        // box from -1 to 1 with depth 0.1 to 10, so code that reads the matrices without looking
        // at the flag still gets finite values.
        EXPECT_TRUE(split.lightToWorld.CompareApproximately(Matrix4x4f::identity));
        EXPECT_TRUE(split.worldToView.CompareApproximately(Matrix4x4f::identity));
        Matrix4x4f defaultProjection;
        defaultProjection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
        EXPECT_TRUE(split.projection.CompareApproximately(defaultProjection));
        header->Release();
    }
    // A range just above the threshold fits.
    PreparedLight prepared(sun);
    ShadowCullData cull = MakeCullData();
    // A relative range of 2e-5, twice the threshold. In world units the slice is just 0.002 deep,
    // from 0.3 to about 0.302.
    cull.shadowDistance = 0.3f + 99.7f * 2e-5f;
    ShadowMapJobHeader* header = PrepareShadowMapJob(cull, prepared.input, FullState());
    ASSERT_NE(header, nullptr);
    WaitForJobCompletion(header->fence);
    // The box is moved to the near plane for this case: around z = 10 it would miss the thin
    // slice, and the split could fail for want of casters instead of passing on its range.
    const AABB box(Vector3f(0, 0, 0.3f), Vector3f(1, 1, 1));
    AddHandMadeCaster(*header, box);
    ComputeShadowMatrices(*header);
    EXPECT_TRUE(header->splits[0].valid);
    header->Release();
}

// The choice of target in one table: whether a light gets a job at all, and if so which colour and
// depth formats. Setting the capabilities by hand lets one machine stand for many devices.
TEST(ShadowMapSetup, LightsWithoutAUsableMapGetNoJob)
{
    TestLights lights;
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    SharedLightData& lamp = lights.Make(kLightPoint, Vector3f(0, 2, 10));
    SharedLightData& spot = lights.Make(kLightSpot, Vector3f(0, 5, 10), Vector3f(0, -1, 0));
    // The device's targets: render to cube maps, native shadow maps, native cube shadow maps,
    // point depth encoded into colour, ARGB32, RFloat, RGFloat, RHalf.
    struct Caps
    {
        bool cube, native, nativeCube, encode, argb, rFloat, rgFloat, rHalf;
    };
    // The common device of the rows below. It has native shadow maps but no native cube ones, so a
    // spot or directional light uses the shadow map format while a point light has to keep its
    // depth in a float colour target.
    const Caps all{true, true, false, false, true, true, true, true};
    struct Case
    {
        const char* name;
        SharedLightData* light;
        bool emptyBounds;
        bool noCasterNodes;
        Caps caps;
        bool prefer32Bit;
        bool expectJob;
        int32_t expectedFormat;
        int32_t expectedDepth;
    };
    // A point light tries a native cube shadow map, then depth encoded into ARGB32, then RFloat,
    // RGFloat and RHalf in this order. When the device encodes depth into colour but lacks ARGB32,
    // the float formats are not tried and there is no job. Rows without a job carry zeros that are
    // not compared. The 32-bit preference shows up as the 24-bit depth format in place of the
    // 16-bit one.
    const Case cases[] = {
        {"empty caster bounds", &sun, true, false, all, false, false, 0, 0},
        {"no caster nodes", &sun, false, true, all, false, false, 0, 0},
        {"point light without cube targets", &lamp, false, false, {false, true, true, false, true, true, true, true}, false, false, 0, 0},
        {"point light without a usable format", &lamp, false, false, {true, true, false, false, true, false, false, false}, false, false, 0, 0},
        {"point light with float targets", &lamp, false, false, all, false, true, kRTFormatRFloat, kShadowDepthFormat16},
        {"point light: RGFloat after RFloat", &lamp, false, false, {true, true, false, false, true, false, true, true}, false, true, 12, kShadowDepthFormat16},
        {"point light: RHalf last", &lamp, false, false, {true, true, false, false, true, false, false, true}, false, true, 15, kShadowDepthFormat16},
        {"point light: native cube shadow maps first", &lamp, false, false, {true, true, true, true, true, true, true, true}, true, true, kRTFormatShadowMap, kShadowDepthFormat24},
        {"point light encoded into colour", &lamp, false, false, {true, true, false, true, true, true, true, true}, false, true, kRTFormatARGB32, kShadowDepthFormat16},
        {"point light encoded into colour without ARGB32", &lamp, false, false, {true, true, false, true, false, true, true, true}, false, false, 0, 0},
        {"spot light on native shadow maps", &spot, false, false, all, true, true, kRTFormatShadowMap, kShadowDepthFormat24},
        {"spot light without native shadow maps: depth", &spot, false, false, {true, false, false, false, true, true, true, true}, false, true, 1, kShadowDepthFormat16},
        {"directional light without native shadow maps: depth", &sun, false, false, {true, false, false, false, true, true, true, true}, false, true, 1, kShadowDepthFormat16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PreparedLight prepared(*c.light);
        if (c.emptyBounds)
            prepared.input.casterBounds = MinMaxAABB();
        if (c.noCasterNodes)
            prepared.input.casterNodeCount = 0;
        ShadowSetupState state = FullState();
        state.renderToCubemap = c.caps.cube;
        state.nativeShadowMaps = c.caps.native;
        state.nativeCubeShadowMaps = c.caps.nativeCube;
        state.encodePointDepthInColor = c.caps.encode;
        state.supportsARGB32 = c.caps.argb;
        state.supportsRFloat = c.caps.rFloat;
        state.supportsRGFloat = c.caps.rgFloat;
        state.supportsRHalf = c.caps.rHalf;
        state.prefer32BitShadowMaps = c.prefer32Bit;
        ShadowMapJobHeader* header = PrepareShadowMapJob(MakeCullData(), prepared.input, state);
        // Checked as an expectation so that the reference count after the block is tested in the
        // refused cases as well: a light that is turned down must not keep a reference taken on
        // the way.
        EXPECT_EQ(header != nullptr, c.expectJob);
        if (header != nullptr)
        {
            WaitForJobCompletion(header->fence);
            EXPECT_EQ(header->cube, c.light->type == kLightPoint);
            EXPECT_EQ(header->renderTextureFormat, c.expectedFormat);
            EXPECT_EQ(header->depthFormat, c.expectedDepth);
            // One reference is held by the test's light list and one by the header, which keeps
            // the light's data alive for as long as the job may read it.
            EXPECT_EQ(c.light->GetRefCount(), 2);
            header->Release();
        }
        // The released header gave its light reference back.
        EXPECT_EQ(c.light->GetRefCount(), 1);
    }
}

// Goes through the whole preparation to see how the resolution is chosen: from the light or, when
// the light has -1, from the quality level, and from one screen rectangle or two.
TEST(ShadowMapSetup, ResolutionInputsAndStereoScreenSize)
{
    TestLights lights;
    SharedLightData& spot = lights.Make(kLightSpot, Vector3f(0, 5, 10), Vector3f(0, -1, 0));
    struct Case
    {
        const char* name;
        int32_t lightResolution;
        int32_t qualityResolution;
        int32_t custom;
        bool stereo;
        int32_t expectedShift;
        int32_t expectedEdge;
    };
    // Eye 0 covers 0.5 x 0.25 of the 500 px viewport, eye 1 0.25 x 0.75: a spot map is twice
    // the larger side, np2(250 * 2) = 512, or np2(375 * 2) = 1024 with both eyes.
    const Case cases[] = {
        {"the quality level stands in for -1", -1, 3, -1, false, 0, 512},
        {"the quality level's lower resolution", -1, 1, -1, false, 2, 128},
        {"the light's own resolution", 2, 0, -1, false, 1, 256},
        {"stereo takes the larger eye per axis", 3, 0, -1, true, 0, 1024},
        {"a custom resolution replaces the size", 0, 0, 100, false, 3, 128},
    };
    // The same light serves all rows, so each one sets both of its resolution fields again before
    // the input is built. A row that left one out would take over the value of the row before it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        spot.shadowResolution = c.lightResolution;
        spot.shadowCustomResolution = c.custom;
        PreparedLight prepared(spot);
        prepared.culled.stereo = c.stereo;
        // The second eye's rectangle is filled in for the mono rows too. They still expect 512
        // before the shift, which shows that it is ignored until the stereo flag is set.
        prepared.culled.screenRects[1] = Rectf(0.0f, 0.0f, 0.25f, 0.75f);
        ShadowSetupState state = FullState();
        state.shadowResolution = c.qualityResolution;
        ShadowMapJobHeader* header = PrepareShadowMapJob(MakeCullData(), prepared.input, state);
        ASSERT_NE(header, nullptr);
        WaitForJobCompletion(header->fence);
        // The shift is 3 minus the chosen resolution. Resolution 1 gives 2, which takes 512 down
        // to 128; resolution 2 gives 1 and a map of 256. The custom row reports shift 3 but its
        // size is not shifted: 100 rounds up to 128, where a shifted screen size would be 64.
        EXPECT_EQ(header->resolutionShift, c.expectedShift);
        EXPECT_EQ(header->customResolution, c.custom);
        EXPECT_EQ(header->width, c.expectedEdge);
        EXPECT_EQ(header->height, c.expectedEdge);
        header->Release();
    }
}

// One caster straight below both lights tests two kinds of result: the view and projection of a
// cube face, which end in clip space, and the complete shadow matrix of a spot light, which ends
// in texture space.
TEST(ShadowMapSetup, PointAndSpotMatricesLookFromTheLight)
{
    TestLights lights;
    SharedLightData& lamp = lights.Make(kLightPoint, Vector3f(0, 2, 10), Vector3f(0, 0, 1), 8.0f);
    SharedLightData& spot = lights.Make(kLightSpot, Vector3f(0, 5, 10), Vector3f(0, -1, 0), 8.0f);
    spot.spotAngle = 60.0f;
    const AABB below(Vector3f(0, 1, 10), Vector3f(0.5f, 0.5f, 0.5f));

    PreparedLight point(lamp);
    ShadowMapJobHeader* header = PrepareShadowMapJob(MakeCullData(), point.input, FullState());
    ASSERT_NE(header, nullptr);
    WaitForJobCompletion(header->fence);
    AddHandMadeCaster(*header, below);
    ComputeShadowMatrices(*header);
    // Face 3 looks down -y: the caster below the light is in front of it, centred.
    Matrix4x4f faceViewProjection;
    // Projection times view gives clip coordinates, with the centre at 0 and depth from -1 to 1.
    // The atlas mapping is not part of it, which is why the bounds here differ from those of the
    // spot light.
    MultiplyMatrices4x4(header->cubeProjections[3], header->cubeViews[3], faceViewProjection);
    const Vector3f clip = ToShadow(faceViewProjection, below.center);
    EXPECT_NEAR(clip.x, 0.0f, 1e-4f);
    EXPECT_NEAR(clip.y, 0.0f, 1e-4f);
    EXPECT_GT(clip.z, -1.0f);
    EXPECT_LT(clip.z, 1.0f);
    header->Release();

    PreparedLight cone(spot);
    header = PrepareShadowMapJob(MakeCullData(), cone.input, FullState());
    ASSERT_NE(header, nullptr);
    WaitForJobCompletion(header->fence);
    AddHandMadeCaster(*header, below);
    ComputeShadowMatrices(*header);
    // The caster is on the cone's axis, 4 units below the light. The shadow matrix includes the
    // step from clip to texture coordinates, so the middle of the view comes out as 0.5 and depth
    // runs from 0 to 1.
    const Vector3f p = ToShadow(header->worldToShadow[0], below.center);
    EXPECT_NEAR(p.x, 0.5f, 1e-4f);
    EXPECT_NEAR(p.y, 0.5f, 1e-4f);
    EXPECT_GT(p.z, 0.0f);
    EXPECT_LT(p.z, 1.0f);
    header->Release();
}

// Runs the same set of lights twice, first without a job queue and then with two workers, and
// expects equal header sizes and cascade counts. The first round supplies the reference values, so
// it has to stay first in the loop.
TEST(ShadowMapSetup, MatricesJobsOnWorkersMatchTheInlineRun)
{
    TestLights lights;
    ShadowSetupState state = FullState();
    state.shadowCascades = 4;
    state.shadowProjection = kShadowProjectionStableFit;
    // Eight suns at different angles, their jobs in flight together on two workers.
    std::vector<SharedLightData*> suns;
    // Each step tilts the sun a little further along x. The small z part keeps the first one from
    // pointing exactly down, and normalizing makes up for the growing length.
    for (int i = 0; i < 8; ++i)
        suns.push_back(&lights.Make(kLightDirectional, Vector3f(0, 10, 0), Normalize(Vector3f(0.1f * float(i), -1.0f, 0.05f))));
    // Held through pointers because each input refers to members of its own object: storing the
    // objects in the vector directly would leave those references pointing at the old storage once
    // it grows.
    std::vector<std::unique_ptr<PreparedLight>> prepared;
    for (SharedLightData* sun : suns)
        prepared.push_back(std::make_unique<PreparedLight>(*sun));

    std::vector<int32_t> inlineSizes;
    for (bool threaded : {false, true})
    {
        if (threaded)
            CreateMainJobQueue("Tolva Job System", "Worker Thread", 2);
        // All the jobs are started before the first wait. Waiting inside the loop that starts them
        // would run them one after another and never have two in flight.
        std::vector<ShadowMapJobHeader*> headers;
        for (auto& light : prepared)
            headers.push_back(PrepareShadowMapJob(MakeCullData(), light->input, state));
        std::vector<int32_t> sizes;
        for (ShadowMapJobHeader* header : headers)
        {
            ASSERT_NE(header, nullptr);
            WaitForJobCompletion(header->fence);
            // Packs two values into one number for the comparison. The cascade count has a single
            // digit, so it cannot run into the width: a width of 2048 with 4 cascades gives 20484.
            sizes.push_back(header->width * 10 + header->cascadeCount);
            header->Release();
        }
        if (threaded)
        {
            // The workers may be stopped here because every fence was waited for and every header
            // released above. The queue has to be gone before the test ends, or later tests would
            // no longer run their jobs inline.
            ShutdownJobSystem();
            CleanupJobSystem();
            EXPECT_EQ(sizes, inlineSizes);
        }
        else
            inlineSizes = sizes;
    }
    for (SharedLightData* sun : suns)
        EXPECT_EQ(sun->GetRefCount(), 1);
}

// Tests the values and keywords handed to the shaders, without a map or a job: first the packed
// shadow data, then the centre of the fade, then the keyword set for each kind of light.
TEST(ShadowMapSetup, ShadowDataFadeAndKeywords)
{
    const Vector4f fade = CalculateLightShadowData(100.0f, 0.75f, 50.0f, 40.0f);
    // The first component is what remains of the light in full shadow, one minus the strength: 1 -
    // 0.75 = 0.25.
    EXPECT_FLOAT_EQ(fade.x, 0.25f);
    EXPECT_FLOAT_EQ(fade.y, 2.0f);
    EXPECT_FLOAT_EQ(fade.z, 0.1f);
    EXPECT_FLOAT_EQ(fade.w, -3.0f);
    const Vector4f noFade = CalculateLightShadowData(100.0f, 1.0f, 50.0f, 0.0f);
    // A last argument of zero turns the fade off, which shows as an infinite second component and
    // a fourth component of exactly 1.
    EXPECT_EQ(noFade.y, std::numeric_limits<float>::infinity());
    EXPECT_EQ(noFade.w, 1.0f);

    ShadowCullData cull = MakeCullData();
    cull.useFadeSphere = true;
    cull.fadeCenter = Vector3f(1, 2, 3);
    cull.fadeRadius = 30.0f;
    float distance = 0.0f, fadeDistance = 0.0f;
    // The fourth component tells the two ways of fading apart: 1 for a sphere around a given
    // centre, whose radius is returned as the fade distance, and 0 for fading by the camera's
    // shadow distance, here 50.
    EXPECT_EQ(GetShadowFadeCenterAndType(cull, distance, fadeDistance), Vector4f(1, 2, 3, 1));
    EXPECT_EQ(fadeDistance, 30.0f);
    cull.useFadeSphere = false;
    EXPECT_EQ(GetShadowFadeCenterAndType(cull, distance, fadeDistance).w, 0.0f);
    EXPECT_EQ(fadeDistance, 50.0f);

    struct Case
    {
        int32_t lightType, shadowType, projection;
        bool screen, soft;
        const char* on;
    };
    // Soft shadows need both the light's soft type and the support flag, so the second row has no
    // soft keyword although its type is 2. Split spheres belong to directional lights: the spot
    // row passes the same projection without getting them. A map collected on the screen replaces
    // the depth keyword instead of adding to it.
    const Case cases[] = {
        {kLightDirectional, 2, 1, true, true, "SHADOWS_SOFT SHADOWS_SPLIT_SPHERES SHADOWS_SCREEN"},
        {kLightDirectional, 2, 0, false, false, "SHADOWS_DEPTH"},
        {kLightPoint, 1, 1, false, true, "SHADOWS_CUBE"},
        {kLightSpot, 2, 1, false, true, "SHADOWS_SOFT SHADOWS_DEPTH"},
    };
    const char* all[] = {"SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_DEPTH"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.on);
        ShaderKeywordSet keywords;
        SetLightShadowKeywords(keywords, c.lightType, c.shadowType, c.projection, c.screen, c.soft);
        // Walks through all five names so that a keyword switched on by mistake is found as well.
        // Looking for the name as a substring works because none of the five is contained in
        // another.
        for (const char* name : all)
            EXPECT_EQ(keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword(name)), std::string(c.on).find(name) != std::string::npos)
                << name;
        // Clearing needs no knowledge of the light: it has to switch off every shadow keyword,
        // whichever of them the previous light had set.
        ClearShadowKeywords(keywords);
        for (const char* name : all)
            EXPECT_FALSE(keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword(name))) << name;
    }
}

namespace
{
// Casters over real shaders: one with a shadow-caster pass, one without.
class ShadowCasterListsTest : public ShaderObjectTest
{
protected:
    ShadowCasterListsTest()
    {
        MakeErrorShader();
        caster = MakeShader("Caster", MakeOneSubShaderSource("Caster", {MakeTestPass("", "vs", "fs", "SHADOWCASTER")}));
        plain = MakeShader("Plain", MakeOneSubShaderSource("Plain", {MakeTestPass("", "vs", "fs")}));
        casterMaterial = SharedMaterialData::Create();
        casterMaterial->shader = caster;
        plainMaterial = SharedMaterialData::Create();
        plainMaterial->shader = plain;
        // The render nodes point straight into this vector, so it must not reallocate. A test may
        // therefore add up to 16 material slots in total; one more could leave the earlier nodes
        // with dangling pointers.
        slots.reserve(16);
    }
    ~ShadowCasterListsTest() override
    {
        // Create returned the materials with a reference that belongs to the fixture, and it is
        // given back here.
        casterMaterial->Release();
        plainMaterial->Release();
    }
    // Appends a node with a one-unit box around the centre and one slot per material. A null
    // material is allowed and still takes a slot, so the indices of later slots do not move. The
    // returned reference is good only until the node vector grows, so a caller that keeps it has
    // to reserve space first.
    RenderNode& AddNode(std::initializer_list<SharedMaterialData*> materials, const Vector3f& centre)
    {
        RenderNode& node = nodes.emplace_back();
        node.worldBounds = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
        node.materialCount = int32_t(materials.size());
        node.materials = materials.size() != 0 ? &slots[slots.size()] : nullptr;
        for (SharedMaterialData* material : materials)
            slots.push_back(RenderNodeMaterial{material, -1});
        return node;
    }
    // The receiving part of the view: x and y within 5 of the axis, z from 0 to 50.
    static void ReceiverBox(Plane planes[6])
    {
        // The normals point inward, so a point is inside when normal * p + distance is not
        // negative for each plane. The first two say x + 5 >= 0 and 5 - x >= 0, the last two z >=
        // 0 and 50 - z >= 0.
        planes[0] = Plane(Vector3f(1, 0, 0), 5);
        planes[1] = Plane(Vector3f(-1, 0, 0), 5);
        planes[2] = Plane(Vector3f(0, 1, 0), 5);
        planes[3] = Plane(Vector3f(0, -1, 0), 5);
        planes[4] = Plane(Vector3f(0, 0, 1), 0);
        planes[5] = Plane(Vector3f(0, 0, -1), 50);
    }

    Shader* caster = nullptr;
    Shader* plain = nullptr;
    SharedMaterialData* casterMaterial = nullptr;
    SharedMaterialData* plainMaterial = nullptr;
    std::vector<RenderNode> nodes;
    std::vector<RenderNodeMaterial> slots;
    TestLights lights;
};
} // namespace

// Builds the caster lists from four nodes that differ in the ways that matter: a mixed pair of
// materials, a statically batched node, a node without materials and one with an empty slot that
// also lies outside the receiving volume.
TEST_F(ShadowCasterListsTest, PartsPerCastingSlotAndReceiverBounds)
{
    // Keeps the reference to the batched node valid while further nodes are added after it.
    nodes.reserve(8);
    AddNode({casterMaterial, plainMaterial}, Vector3f(0, 0, 10));
    RenderNode& batched = AddNode({casterMaterial, casterMaterial, casterMaterial}, Vector3f(1, 0, 20));
    // The batch covers sub-meshes 4 and 5 while the node has three slots. Slot 0 takes 4, slot 1
    // takes 5, and slot 2 is held at 5 instead of running on to 6, which belongs to another object
    // of the batch.
    batched.staticBatchFirstSubMesh = 4;
    batched.staticBatchSubMeshCount = 2;
    AddNode({}, Vector3f(0, 0, 30));
    AddNode({nullptr, casterMaterial}, Vector3f(40, 0, 10));

    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    SharedLightData& spot = lights.Make(kLightSpot, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    for (SharedLightData* light : {&sun, &spot})
    {
        SCOPED_TRACE(light->type);
        ShadowCullData cull = MakeCullData();
        ReceiverBox(cull.receiverPlanes);
        // The header is made directly and the list step called by hand, so there is no fence to
        // wait for and only the fields this step reads are filled in.
        ShadowMapJobHeader* header = ShadowMapJobHeader::Create(*light, cull);
        header->lightType = light->type;
        header->casterNodes = nodes.data();
        header->casterNodeCount = int32_t(nodes.size());
        BuildShadowCasterLists(*header);
        ASSERT_EQ(header->casters.size(), 3u);
        // A caster names its node by position in the source array. Node 2 has no materials and
        // produces no record, which is why the third caster is node 3 and not 2.
        EXPECT_EQ(header->casters[0].nodeIndex, 0);
        EXPECT_EQ(header->casters[1].nodeIndex, 1);
        EXPECT_EQ(header->casters[2].nodeIndex, 3);
        ASSERT_EQ(header->casterParts.size(), 5u);
        // Slot 1 of the statically batched node and beyond stay on its last sub-mesh.
        const int32_t subMeshes[] = {0, 4, 5, 5, 1};
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(header->casterParts[i].subMeshIndex, subMeshes[i]) << i;
            EXPECT_EQ(header->casterParts[i].shader, static_cast<const ShaderObject*>(caster));
        }
        // The parts of all casters lie in one array and a record marks its range with the end
        // excluded. Nodes 0, 1 and 3 contribute 1, 3 and 1 parts, so the second caster owns parts
        // 1 to 3.
        EXPECT_EQ(header->casters[1].firstPart, 1);
        EXPECT_EQ(header->casters[1].endPart, 4);
        // Directional lights keep the receivers in view; others take every caster.
        const float expectedMaxX = light->type == kLightDirectional ? 1.5f : 40.5f;
        // The node at x = 40 is beyond the receiver plane at 5. For the sun the largest x is
        // therefore 1 + 0.5 from the batched node, and for the spot light 40 + 0.5. That node
        // still stays in the sun's caster list, because it may throw a shadow into the view.
        EXPECT_EQ(header->receiverBounds.max.x, expectedMaxX);
        EXPECT_EQ(header->receiverBounds.min.z, 9.5f);
        header->Release();
    }

    // A replacement shader without a caster pass leaves no caster.
    ShadowCullData cull = MakeCullData();
    // A replacement shader takes the place of every material's own, so even the nodes with a
    // caster material drop out. The list must then be empty and not merely hold casters without
    // parts.
    cull.replacementShader = plain;
    ShadowMapJobHeader* header = ShadowMapJobHeader::Create(sun, cull);
    header->casterNodes = nodes.data();
    header->casterNodeCount = int32_t(nodes.size());
    BuildShadowCasterLists(*header);
    EXPECT_TRUE(header->casters.empty());
    EXPECT_TRUE(header->casterParts.empty());
    header->Release();
}

namespace
{
// A renderer kind of the test whose nodes draw with the caster material and count their draws.
constexpr int32_t kTestCasterRendererType = 7;

class TestCasterRenderer : public BaseRenderer
{
public:
    TestCasterRenderer() : BaseRenderer(kTestCasterRendererType) {}
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int32_t) const override { return 0; }
};

// Shared by all nodes of the test renderer and reached through their material pointers, so it is a
// global that outlives each queue. The fixture sets it again for every test.
RenderNodeMaterial gCasterSlot;
int32_t gCasterDraws = 0;

// Counts one object per call, while the batch version below adds the size of its batch. The
// counter thus gives the number of casters drawn whichever way the queue chooses to draw them.
void DrawTestCaster(const RenderNode*, uint32_t, int32_t, uint32_t) { ++gCasterDraws; }
void DrawTestCasterBatch(const RenderNode*, const RenderNodeBatch& batch, int32_t) { gCasterDraws += int32_t(batch.count); }

// The callback that turns the scene nodes of a run into render nodes. Each node is reserved,
// filled in and only then committed, so that the queue does not take up a half-written one.
void AddTestCasterNodes(RenderNodeQueue& queue, const RenderNodeMainThreadRun& run)
{
    for (int32_t i = 0; i < run.count; ++i)
    {
        RenderNode& node = queue.GetNode(queue.ReserveNextNode());
        // Resets the node before its fields are set, so that fields not mentioned below have their
        // defaults and not whatever an earlier use of the storage left in it.
        node = RenderNode();
        node.worldBounds = AABB(Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f));
        node.materialCount = 1;
        node.materials = &gCasterSlot;
        // A node holds a reference to each material's data, given back when the queue clears.
        gCasterSlot.sharedData->AddRef();
        node.drawCallback = &DrawTestCaster;
        node.batchDrawCallback = &DrawTestCasterBatch;
        node.batchKey = 1;
        queue.CommitNextNode();
    }
}

// One camera pass over the library's services: a camera at the origin looking down +z, the
// scene's dynamic list holding one caster at (0, 0, 10).
class ShadowedLightPassTest : public ShadowCasterListsTest
{
protected:
    ShadowedLightPassTest()
    {
        // The pool has to be in place before a test draws, since the maps are taken from it and
        // the tests measure what is taken and returned through its count.
        SetTemporaryRenderTexturePool(&pool);
        GraphicsCaps& caps = GetGraphicsCaps();
        // The null device's capabilities do not promise the shadow map format, so it is declared
        // here; a light with no format to use would get no job.
        caps.renderTextureFormatSupported[kRTFormatShadowMap] = true;
        caps.maxTextureSize = 4096;
        caps.maxRenderTextureSize = 4096;
        RegisterRenderNodeCallbacks(kTestCasterRendererType, &AddTestCasterNodes, nullptr, nullptr, nullptr);
        gCasterSlot = RenderNodeMaterial{casterMaterial, -1};
        // The counter is global and would otherwise carry the draws of an earlier test into this
        // one.
        gCasterDraws = 0;
        sceneNode.renderer = &renderer;
        // The flag bit marks the scene node as a shadow caster. A case below clears it to get a
        // scene in which nothing casts.
        sceneNode.lodGroupAndFlags = 1u << kSceneNodeRendererFlagsShift;
        sceneBounds = AABB(Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f));

        SceneCullingParameters& p = results.sceneCullingParameters;
        ShadowCullData* cull = TOLVA_NEW(ShadowCullData, kMemTempJobAlloc)();
        *cull = MakeCullData();
        // A small view keeps the maps small: by the ratio of the size test 64 px ask for about 243
        // texels, which gives a map of 256.
        cull->viewportWidth = cull->viewportHeight = 64.0f;
        cull->cullingMask = ~0u;
        // The planes come from the matrix that the culling data already contains. The receiver
        // planes are a copy of them, so the receiving volume is the view itself.
        ExtractProjectionPlanes(cull->viewProjection, cull->cullingPlanes);
        std::copy(cull->cullingPlanes, cull->cullingPlanes + 6, cull->receiverPlanes);
        cull->fadeRadius = 1e15f;
        results.shadowCullData = cull;
        std::copy(cull->cullingPlanes, cull->cullingPlanes + 6, p.cullingPlanes);
        p.cullingPlaneCount = 6;
        p.cullingMask = ~0u;
        p.cullingMatrix = cull->viewProjection;
        p.renderingPath = 1;
        // The source list holds addresses of fixture members, so culling jobs may use them for as
        // long as the fixture lives. A single entry makes the expected caster count 1.
        p.sources[kCullDynamicRenderers] = {&sceneBounds, &sceneNode, 1};

        // The back buffer is made active again once the maps are drawn.
        GiveDeviceABackBuffer(GetGfxDevice(), 64, 64);
    }
    ~ShadowedLightPassTest() override
    {
        // No map the pool destroys may still be the active target.
        RenderTexture::SetActive(nullptr);
        // The order matters here: the cache gives its maps back while the pool is still installed,
        // then the light records go, and after that the pool destroys its targets and is
        // uninstalled. Emptying the pool first would leave the cache with pointers to destroyed
        // maps.
        cache.Clear();
        services.ReleaseLightRecords(results);
        UnregisterRenderNodeCallbacks(kTestCasterRendererType);
        pool.ReleaseAll();
        SetTemporaryRenderTexturePool(nullptr);
    }

    LightingServices& services = GetLightingLibraryServices();
    RenderBufferManager pool;
    TestCasterRenderer renderer;
    SceneNode sceneNode;
    AABB sceneBounds;
    CullResults results;
    LightShadowMapCache cache;
};
} // namespace

// Separates two decisions. Whether a light is culled for casters at all depends on its shadow type
// and the pass and shows in its culling index; whether it then gets shadows depends on finding a
// caster and a receiver.
TEST_F(ShadowedLightPassTest, OnlyLightsWithAShadowTypeThatMayCastVisibleShadowsAreCasterCulled)
{
    struct Case
    {
        const char* name;
        int32_t shadowType;
        bool shadowCullData;
        int32_t expectedIndex;
        bool workers;
        bool nodeCasts;
        bool receivers;
        bool expectedShadows;
    };
    const Case cases[] = {
        {"hard shadows", kLightShadowsHard, true, 0, false, true, true, true},
        {"soft shadows", kLightShadowsSoft, true, 0, false, true, true, true},
        {"hard shadows culled on workers", kLightShadowsHard, true, 0, true, true, true, true},
        {"a scene without casters", kLightShadowsHard, true, 0, false, false, true, false},
        {"no receivers", kLightShadowsHard, true, 0, false, true, false, false},
        {"no shadow type", kLightShadowsNone, true, -1, false, true, true, false},
        {"a pass without shadows", kLightShadowsHard, false, -1, false, true, true, false},
    };
    const MinMaxAABB receivers(Vector3f(-5, -1, -5), Vector3f(5, 1, 5));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sceneNode.lodGroupAndFlags = c.nodeCasts ? 1u << kSceneNodeRendererFlagsShift : 0u;
        // Started for each case and shut down at its end, so that the other rows are culled
        // without workers.
        if (c.workers)
            CreateMainJobQueue("Tolva Job System", "Worker Thread", 3);
        TestLights registered;
        SharedLightData& sun = registered.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
        sun.shadowType = c.shadowType;
        // The identifier under which the light's map is filed in the cache.
        sun.ownerInstanceID = 77;
        registered.Register(sun);
        // The pointer is set aside and put back right after scheduling, so one case runs as a pass
        // without shadows while the results keep their data for the cases that follow.
        ShadowCullData* cull = results.shadowCullData;
        if (!c.shadowCullData)
            results.shadowCullData = nullptr;
        services.ScheduleLightCulling(results.sceneCullingParameters, results);
        results.shadowCullData = cull;
        // The results' shadow-caster fence covers every light's culling.
        WaitForJobCompletion(results.shadowCasterFence);
        ASSERT_NE(results.activeLights, nullptr);
        ASSERT_EQ(results.activeLights->GetCount(), 1);
        // A light that cannot have shadows takes no entry in this list. Its index is then -1, so
        // code that looks up a record has to test the index first.
        EXPECT_EQ(results.activeLights->shadowedLights.size(), c.expectedIndex >= 0 ? 1u : 0u);
        const ActiveLightsView view = services.GetActiveLights(results);
        ASSERT_EQ(view.count, 1);
        EXPECT_EQ(view.lights[0].shadowCullingIndex, c.expectedIndex);
        EXPECT_EQ(view.lights[0].shadowBias, sun.shadowBias);
        // Without a culling record, a caster or a receiver there are no shadows to acquire.
        void* shadows = services.AcquireLightShadows(results, view.lights[0], &cache, c.receivers ? receivers : MinMaxAABB());
        EXPECT_EQ(shadows != nullptr, c.expectedShadows);
        if (c.expectedShadows)
        {
            // The caster's scene node became its one render node.
            ShadowedLight& shadowed = *results.activeLights->shadowedLights[0];
            EXPECT_EQ(shadowed.culling.casterCounts[kCullDynamicRenderers], 1);
            EXPECT_EQ(GetShadowCasterNodes(shadowed, results.sceneCullingParameters).GetNodeCount(), 1);
        }
        // Reached with null in the cases without shadows, so releasing has to accept a handle that
        // was never given out.
        services.ReleaseLightShadows(shadows);
        // The records belong to this case's light and must go before the light list leaves scope
        // and the next case schedules culling into the same results.
        services.ReleaseLightRecords(results);
        if (c.workers)
        {
            ShutdownJobSystem();
            CleanupJobSystem();
        }
    }
}

namespace
{
// Whether the light's casters had their render nodes when the culling-finished listeners heard
// of them: listeners may move renderers, so the nodes are made after them.
const ShadowedLight* gListenedLight = nullptr;
// Starts at -1 so that a listener that was never called can be told from one that found the nodes
// missing (0) or already made (1).
int32_t gHeardWithNodes = -1;
void NoteCasterNodesOnCullingFinished(CullResults&, const CullingParameters&)
{
    if (gListenedLight != nullptr)
        gHeardWithNodes = gListenedLight->casterNodesMade ? 1 : 0;
}
} // namespace

// Follows a light through three passes: the first draws the map and leaves it in the cache, the
// second takes it from there without drawing, and the third draws a map that is not kept.
TEST_F(ShadowedLightPassTest, AShadowedLightsCasterIsDrawnIntoItsMapOnceAndTheCacheServesTheNextPass)
{
    TestLights registered;
    SharedLightData& sun = registered.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    sun.shadowType = kLightShadowsHard;
    sun.shadowStrength = 0.75f;
    sun.ownerInstanceID = 77;
    registered.Register(sun);
    services.ScheduleLightCulling(results.sceneCullingParameters, results);
    const ActiveLightsView view = services.GetActiveLights(results);
    ASSERT_EQ(view.count, 1);
    const ActiveLight& light = view.lights[0];
    ASSERT_EQ(light.shadowCullingIndex, 0);

    ShaderPassContext context;
    gListenedLight = results.activeLights->shadowedLights[0];
    gHeardWithNodes = -1;
    // Registered only around the acquire, where the culling results are finished. It uses globals
    // since the callback carries no user data, so the light is cleared again right after it is
    // unregistered.
    GlobalCallbacks::Get().cullingFinished.Register(&NoteCasterNodesOnCullingFinished);
    void* shadows = services.AcquireLightShadows(results, light, &cache, MinMaxAABB(Vector3f(-5, -1, -5), Vector3f(5, 1, 5)));
    GlobalCallbacks::Get().cullingFinished.Unregister(&NoteCasterNodesOnCullingFinished);
    gListenedLight = nullptr;
    EXPECT_EQ(gHeardWithNodes, 0) << "the listeners are told before the caster nodes are made";
    ASSERT_NE(shadows, nullptr);
    EXPECT_FALSE(services.IsCachedLightShadows(shadows));
    // The last argument asks for the map to be kept. It is then stored under the light's
    // identifier and survives the release of this handle, which the second pass depends on.
    Texture* map = services.PrepareLightShadows(shadows, light, context, true);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(std::string(map->GetName()), "Shadowmap");
    EXPECT_EQ(gCasterDraws, 1);
    ASSERT_EQ(cache.GetCount(), 1);
    const CachedShadowData* entry = cache.Find(77);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(static_cast<Texture*>(entry->shadowMap), map);
    const Matrix4x4f matrix = services.GetLightShadowMatrix(shadows);
    // A tolerance of zero demands the same matrix bit for bit in effect: the cached copy must not
    // be computed again, or later passes could sample the map slightly shifted. The next check
    // rules out that both are merely the identity.
    EXPECT_TRUE(matrix.CompareApproximately(entry->worldToShadow[0], 0.0f));
    EXPECT_FALSE(matrix.CompareApproximately(Matrix4x4f::identity));
    // The receivers read the first matrix from the device and the light's shadow data (its
    // strength, no fade without a fade distance beyond the shadow distance) from the pass.
    EXPECT_TRUE(GetBuiltinMatrix(FindBuiltinMatrixIndex("tolva_WorldToShadow0")).CompareApproximately(matrix, 0.0f));
    EXPECT_FLOAT_EQ(entry->lightShadowData.x, 0.25f);
    // Collecting needs the camera being rendered: without one the map stays the light's.
    EXPECT_EQ(services.RenderScreenSpaceShadows(shadows, light, map, context), nullptr);
    EXPECT_EQ(services.RenderScreenSpaceShadows(nullptr, light, map, context), nullptr);
    EXPECT_EQ(static_cast<Texture*>(cache.Find(77)->shadowMap), map);
    services.ReleaseLightShadows(shadows);

    // A later pass of the frame takes the cached map and draws nothing, whatever its receivers.
    void* again = services.AcquireLightShadows(results, light, &cache, MinMaxAABB());
    // The empty receiver bounds would refuse a new map, as shown by the case without receivers
    // above. They do not matter here because the cache is asked first.
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(services.IsCachedLightShadows(again));
    EXPECT_EQ(services.PrepareLightShadows(again, light, context, false), map) << "a cached map is the cache's whatever keep says";
    EXPECT_TRUE(services.GetLightShadowMatrix(again).CompareApproximately(matrix, 0.0f));
    EXPECT_EQ(gCasterDraws, 1);
    services.ReleaseLightShadows(again);

    // A map drawn for one light only stays out of the cache and goes back with its handle.
    cache.Clear();
    void* once = services.AcquireLightShadows(results, light, &cache, MinMaxAABB(Vector3f(-5, -1, -5), Vector3f(5, 1, 5)));
    ASSERT_NE(once, nullptr);
    // Counted after the acquire and before the preparation, as it is the preparation that takes
    // the target from the pool.
    const int32_t takenBefore = pool.GetTakenCount();
    ASSERT_NE(services.PrepareLightShadows(once, light, context, false), nullptr);
    // The second draw shows that clearing the cache really forced a new map. It is not filed in
    // the cache, so the release below is what returns it to the pool.
    EXPECT_EQ(gCasterDraws, 2);
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(pool.GetTakenCount(), takenBefore + 1);
    services.ReleaseLightShadows(once);
    EXPECT_EQ(pool.GetTakenCount(), takenBefore);
}

// Collected on the screen, a mono camera's map takes the drawn map's place in the cache; a
// camera that renders both stereo eyes draws with a collected map of its own, given back with
// the light's shadows, collects again from the cached map and leaves the drawn map cached.
TEST_F(ShadowedLightPassTest, AScreenSpaceMapReplacesTheDrawnMapInMonoAndIsTheHandlesOwnInStereo)
{
    // Another test may have set up the render manager already. It is created only when missing and
    // removed at the end only if this test created it.
    const bool ownManager = GetRenderManager() == nullptr;
    if (ownManager)
        InitializeRenderManager();
    // The mono screen is 96 x 48, which is not a power of two in either direction, so the
    // collected map needs support for such targets.
    GetGraphicsCaps().npotRenderTextureSupport = 2;
    GetGraphicsCaps().renderTextureFormatSupported[kRTFormatARGB32] = true;
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
    SetGameManagerByIndex(kGraphicsSettingsIndex, settings);
    // Drops what an earlier use may have kept, so that the collecting step looks up its shader
    // through the settings installed here. The same call near the end lets go of this test's
    // shader before the settings are destroyed.
    CleanupScreenSpaceShadows();
    Shader* resolve = MakeShader("Hidden/Internal-ScreenSpaceShadows",
                                 MakeOneSubShaderSource("Hidden/Internal-ScreenSpaceShadows", {MakeTestPass("", "vs", "fs")}));
    BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
    setting.m_Shader.SetInstanceID(resolve->GetInstanceID());
    setting.m_Mode = 1;
    GameObject* object = CreateGameObjectWithComponents("Shadowed camera", true, {"Transform", "Camera"});
    ASSERT_NE(object, nullptr);
    Camera* camera = object->QueryComponent<Camera>();
    // Collecting needs a current camera: the previous test has none and gets null back.
    GetRenderManager()->SetCurrentCamera(camera);
    struct Screen : NullScreenManager
    {
        int32_t GetWidth() override { return 96; }
        int32_t GetHeight() override { return 48; }
    } screen;
    // The manager is a local object, so it has to be uninstalled before the test returns; the same
    // goes for the stereo device set in the loop.
    SetScreenManager(&screen);
    struct StereoDevice : IVRDevice
    {
        bool IsActive() override { return true; }
        int32_t GetEyeTextureWidth() override { return 128; }
        int32_t GetEyeTextureHeight() override { return 64; }
    } stereoDevice;

    TestLights registered;
    SharedLightData& sun = registered.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    sun.shadowType = kLightShadowsHard;
    sun.ownerInstanceID = 77;
    registered.Register(sun);
    services.ScheduleLightCulling(results.sceneCullingParameters, results);
    const ActiveLightsView view = services.GetActiveLights(results);
    ASSERT_EQ(view.count, 1);
    const ActiveLight& light = view.lights[0];
    ShaderPassContext context;
    const MinMaxAABB receivers(Vector3f(-5, -1, -5), Vector3f(5, 1, 5));
    for (bool stereo : {false, true})
    {
        SCOPED_TRACE(stereo ? "stereo" : "mono");
        SetIVRDevice(stereo ? &stereoDevice : nullptr);
        ASSERT_EQ(camera->RendersBothStereoEyes(), stereo);
        // Empties the entry of the mono round. The light has the same identifier in both rounds,
        // so the stereo round would otherwise be served the old collected map and draw nothing.
        cache.Clear();
        void* shadows = services.AcquireLightShadows(results, light, &cache, receivers);
        ASSERT_NE(shadows, nullptr);
        Texture* drawn = services.PrepareLightShadows(shadows, light, context, true);
        ASSERT_NE(drawn, nullptr);
        // Taken after the map is drawn, so the drawn map is already counted and each later
        // comparison shows what collecting alone changes.
        const int32_t taken = pool.GetTakenCount();
        Texture* screen = services.RenderScreenSpaceShadows(shadows, light, drawn, context);
        ASSERT_NE(screen, nullptr);
        EXPECT_STREQ(screen->GetName(), "Screenspace ShadowMap");
        EXPECT_EQ(screen->GetGPUWidth(), stereo ? 128 : 96) << "the eye texture, else the screen";
        EXPECT_EQ(static_cast<Texture*>(cache.Find(77)->shadowMap), stereo ? drawn : screen);
        // In mono one map is taken for the screen and the drawn one goes back, so the count does
        // not change. In stereo the drawn map stays in the cache next to the collected one, which
        // makes one more.
        EXPECT_EQ(pool.GetTakenCount(), stereo ? taken + 1 : taken) << "mono gives the drawn map back";
        // The loops draw the light into their own target before the shadows go back.
        RenderTexture::SetActive(nullptr);
        services.ReleaseLightShadows(shadows);
        EXPECT_EQ(pool.GetTakenCount(), taken) << "the stereo screen map goes back with the shadows";

        // The receivers are empty because the cache answers this request. In mono the cached map
        // is the one already collected, and collecting it a second time would be wrong, so null
        // comes back; in stereo the cached map is still the drawn one and each pass collects it
        // afresh.
        void* again = services.AcquireLightShadows(results, light, &cache, MinMaxAABB());
        ASSERT_TRUE(services.IsCachedLightShadows(again));
        Texture* cached = services.PrepareLightShadows(again, light, context, false);
        Texture* collectedAgain = services.RenderScreenSpaceShadows(again, light, cached, context);
        EXPECT_EQ(collectedAgain != nullptr, stereo) << "only stereo collects a cached map";
        RenderTexture::SetActive(nullptr);
        services.ReleaseLightShadows(again);
        EXPECT_EQ(pool.GetTakenCount(), taken);
    }
    // Everything global that points into this function is taken out first. The camera stops being
    // current before its object is destroyed, and the settings leave the manager table before they
    // are destroyed, so that no lookup can reach a dead object.
    SetIVRDevice(nullptr);
    SetScreenManager(nullptr);
    GetRenderManager()->SetCurrentCamera(nullptr);
    cache.Clear();
    DestroyObjectChecked(object, true);
    CleanupScreenSpaceShadows();
    SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
    DestroySingleObject(settings);
    if (ownManager)
        CleanupRenderManager();
}
