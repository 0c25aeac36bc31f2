// Shadow map rendering on the recording device: render jobs per split, the clears, the
// command-buffer events and masks, the depth bias and light values around the draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/renderloops/RenderLoopTestSupport.h"
#include "core/jobs/JobSystem.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/geometry/BillboardParams.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "lighting/LightTestSupport.h"
#include "lighting/settings/EngineShaderState.h"
#include "lighting/shadows/ShadowMapRendering.h"
#include "camera/renderloops/PerObjectCaches.h"

using namespace lightingtest;
using namespace renderlooptest;

namespace
{
// What the device held when a caster was drawn.
struct CasterDraw
{
    uint32_t node = 0;
    bool scissor = false;
    RectInt scissorRect;
    RectInt viewport;
    Vector4f bias;
    Vector4f lightPosition;
    Vector4f billboardParams;
    Vector4f billboardNormal;
    Vector4f billboardTangent;
    int32_t stereoMode = 0;
};

// One list for all tests, because the draw callbacks are plain function pointers and cannot carry
// a fixture with them. The fixture's constructor empties it.
std::vector<CasterDraw>& CasterDraws()
{
    static std::vector<CasterDraw> draws;
    return draws;
}

// Copies the device state at the moment of the draw. Rendering puts these values back afterwards,
// so checking them once the map is finished would show the caller's values instead.
void RecordDraw(uint32_t node)
{
    GfxDevice& device = GetGfxDevice();
    CasterDraw draw;
    draw.node = node;
    draw.scissor = device.IsScissorEnabled();
    draw.scissorRect = device.GetScissorRect();
    draw.viewport = device.GetViewport();
    draw.bias = device.GetBuiltinParamValues().vectors[GetBuiltinVectorIndex("tolva_LightShadowBias")];
    draw.lightPosition = device.GetBuiltinParamValues().vectors[GetBuiltinVectorIndex("_WorldSpaceLightPos0")];
    draw.billboardParams = device.GetBuiltinParamValues().vectors[GetBuiltinVectorIndex("tolva_BillboardCameraParams")];
    draw.billboardNormal = device.GetBuiltinParamValues().vectors[GetBuiltinVectorIndex("tolva_BillboardNormal")];
    draw.billboardTangent = device.GetBuiltinParamValues().vectors[GetBuiltinVectorIndex("tolva_BillboardTangent")];
    draw.stereoMode = device.GetRenderState().singlePassStereo;
    CasterDraws().push_back(draw);
}

void DrawOneCaster(const RenderNode*, uint32_t nodeIndex, int32_t, uint32_t)
{
    RecordDraw(nodeIndex);
}

// Notes one draw per node in the batch, so the tests count the same number of casters whether or
// not the renderer batched them.
void DrawCasterBatch(const RenderNode*, const RenderNodeBatch& batch, int32_t)
{
    for (uint32_t i = 0; i < batch.count; ++i)
        RecordDraw(batch.references[i].nodeIndex);
}

class RecordingCommandBuffers final : public ShadowMapCommandBuffers
{
public:
    // Keeps event and mask as one "event:mask" string, so a test can compare the order and
    // contents of the whole run in one step.
    void Run(ShadowMapEvent event, uint32_t mask) override { events.push_back(std::to_string(int(event)) + ":" + std::to_string(mask)); }
    std::vector<std::string> events;
};

// The temporary pool the maps come from, noting the sampling mode each request asks for
// (creation settles a shadow map's mode itself).
class RequestRecordingPool final : public TemporaryRenderTexturePool
{
public:
    explicit RequestRecordingPool(TemporaryRenderTexturePool& pool) : m_Pool(pool) {}
    RenderTexture* GetTempBuffer(const RenderTextureDesc& desc) override
    {
        // Holds the latest request only, so a test reads it right after rendering a single map.
        requestedSamplingMode = desc.shadowSamplingMode;
        return m_Pool.GetTempBuffer(desc);
    }
    void ReleaseTempBuffer(RenderTexture* texture) override { m_Pool.ReleaseTempBuffer(texture); }
    int32_t requestedSamplingMode = -1;

private:
    TemporaryRenderTexturePool& m_Pool;
};

class ShadowMapRenderingTest : public RenderLoopTest
{
protected:
    ShadowMapRenderingTest()
    {
        // Tests reach this pool through the global hook. The destructor clears the hook again,
        // since the pool ends with the fixture.
        SetTemporaryRenderTexturePool(&pool);
        CasterDraws().clear();
        // The capabilities are forced on so that the maps can be created whatever the recording
        // device reports: the depth format, the float format used for cubes, cube rendering and
        // sizes up to 4096.
        GetGraphicsCaps().renderTextureFormatSupported[kRTFormatShadowMap] = true;
        GetGraphicsCaps().renderTextureFormatSupported[kRTFormatRFloat] = true;
        GetGraphicsCaps().hasRenderToCubemap = true;
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().maxCubeMapSize = 4096;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        // The back buffer is made active again before the pool destroys the maps.
        GiveDeviceABackBuffer(GetGfxDevice(), 64, 64);
    }
    ~ShadowMapRenderingTest() override
    {
        // Headers are released first. Then no map may be the active target when the pool destroys
        // them, and only after that is the pool uninstalled.
        for (ShadowMapJobHeader* header : headers)
            header->Release();
        RenderTexture::SetActive(nullptr);
        pool.ReleaseAll();
        SetTemporaryRenderTexturePool(nullptr);
    }

    // Casters in a row along x at depth z, each with one shadow-caster part.
    void AddCasters(int32_t count, float z = 10.0f)
    {
        // All casters share one shader and one material, so differences in their draw order come
        // from the nodes and parts.
        TestShaderObject& caster = MakeShader({{{"SHADOWCASTER"}}});
        SharedMaterialData* material = MakeMaterial();
        for (int32_t i = 0; i < count; ++i)
        {
            RenderNode& node = AddNode(material, 2000, z);
            // Five columns from x = -2 to 2 that repeat: node 7 sits at x = 0 again, on top of
            // node 2.
            node.worldBounds = AABB(Vector3f(float(i % 5) - 2.0f, 0.0f, z), Vector3f(0.4f, 0.4f, 0.4f));
            node.drawCallback = &DrawOneCaster;
            node.batchDrawCallback = &DrawCasterBatch;
            ShadowCasterPart part;
            part.shader = &caster;
            part.material = material;
            // The parts run parallel to the nodes: parts[i] belongs to nodes[i], and MakeHeader
            // depends on that.
            parts.push_back(part);
        }
        MakeContext();
    }

    // A header over the nodes made so far: the light's values, a record and part per node,
    // and the matrices.
    ShadowMapJobHeader& MakeHeader(SharedLightData& light, int32_t cascades, int32_t size = 512)
    {
        ShadowCullData cull;
        cull.viewDirection = Vector3f(0, 0, 1);
        cull.nearClip = 0.3f;
        cull.farClip = 100.0f;
        cull.shadowDistance = 50.0f;
        cull.fieldOfView = 60.0f;
        cull.projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        cull.cameraToWorld.SetIdentity();
        ShadowMapJobHeader* header = ShadowMapJobHeader::Create(light, cull);
        // Kept so that the destructor can release it. Tests using this helper must not release the
        // header themselves.
        headers.push_back(header);
        // Points straight into the fixture's nodes, so no node may be added once a header exists.
        header->casterNodes = nodes.data();
        header->casterNodeCount = int32_t(nodes.size());
        header->shadowProjection = kShadowProjectionCloseFit;
        header->cascadeCount = cascades;
        header->width = size;
        // Two cascades lie side by side, so the map is half as high as it is wide: 512 by 256
        // holds two squares of 256.
        header->height = cascades == 2 ? size / 2 : size;
        header->cube = light.type == kLightPoint;
        header->renderTextureFormat = light.type == kLightPoint ? kRTFormatRFloat : kRTFormatShadowMap;
        header->lightType = light.type;
        header->range = light.GetEffectiveRange();
        header->shadowBias = light.shadowBias;
        header->shadowNormalBias = light.shadowNormalBias;
        header->shadowNearPlane = light.shadowNearPlane;
        header->lightPosition = light.GetPosition();
        header->lightDirection = Normalize(light.GetForward());
        header->splitFractions[0] = 0.0f;
        header->splitFractions[cascades] = 1.0f;
        // Spreads the cascades evenly between 0 and 1. Four of them give the fractions 0, 0.25,
        // 0.5, 0.75 and 1.
        for (int32_t i = 1; i < cascades; ++i)
            header->splitFractions[i] = float(i) / float(cascades);
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            // The caster bounds are gathered here by value, so a test that moves a node has to do
            // it before calling MakeHeader.
            header->casterBounds.Encapsulate(nodes[i].worldBounds.GetMin());
            header->casterBounds.Encapsulate(nodes[i].worldBounds.GetMax());
            ShadowCasterRecord record;
            record.bounds = &nodes[i].worldBounds;
            record.nodeIndex = int32_t(i);
            record.firstPart = int32_t(i);
            // The end is exclusive, so each record covers exactly one part.
            record.endPart = int32_t(i) + 1;
            header->casters.push_back(record);
            header->casterParts.push_back(parts[i]);
        }
        header->receiverBounds = header->casterBounds;
        // Comes last because it works from the fields filled in above, such as the bounds, light
        // values and split fractions.
        ComputeShadowMatrices(*header);
        return *header;
    }

    // The caller's loop sets its own target again before the map goes back.
    void GiveBack(RenderTexture* map)
    {
        RenderTexture::SetActive(nullptr);
        pool.ReleaseTempBuffer(map);
    }

    RenderBufferManager pool;
    std::vector<ShadowCasterPart> parts;
    std::vector<ShadowMapJobHeader*> headers;
    ShaderPassContext passContext;
    TestLights lights;
};
} // namespace

TEST_F(ShadowMapRenderingTest, CastersSplitIntoJobsOfAtLeast128PerSplit)
{
    struct Case
    {
        int32_t casters, allowed, cascades;
        int32_t expectedScratches;
        int32_t lastChunk;
    };
    // The first row: 20 scratches over 4 cascades are 5 per cascade with 600 / 5 = 120 casters
    // each. One caster more goes to the last chunk, making it 121. Allowing only 2 jobs gives 2
    // chunks of 300, a small list stays in one chunk, and no casters means no scratches at all.
    const Case cases[] = {
        {600, 8, 4, 20, 120}, {601, 8, 4, 20, 121}, {600, 2, 4, 8, 300}, {100, 8, 2, 2, 100}, {0, 8, 4, 0, 0},
    };
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    const AABB box(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
    for (const Case& c : cases)
    {
        // Folds the row into one number for the failure message: 600 casters with 8 allowed prints
        // 60008.
        SCOPED_TRACE(c.casters * 100 + c.allowed);
        ShadowCullData cull;
        ShadowMapJobHeader* header = ShadowMapJobHeader::Create(sun, cull);
        header->lightType = kLightDirectional;
        header->cascadeCount = c.cascades;
        for (int32_t i = 0; i < c.casters; ++i)
        {
            ShadowCasterRecord record;
            record.bounds = &box;
            record.nodeIndex = i;
            header->casters.push_back(record);
        }
        dynamic_array<ShadowMapJobHeaderScratch*> scratches(kMemTest);
        CreateShadowMapScratches(*header, c.allowed, true, scratches);
        ASSERT_EQ(int32_t(scratches.size()), c.expectedScratches);
        // Zero for the row without casters, but the loop that divides by it then has nothing to
        // visit.
        const int32_t perSplit = c.expectedScratches / std::max(c.cascades, 1);
        for (size_t i = 0; i < scratches.size(); ++i)
        {
            const ShadowMapJobHeaderScratch& scratch = *scratches[i];
            // Scratches are ordered by cascade and then by chunk. With 5 per cascade, scratch 7 is
            // chunk 2 of cascade 1 and starts at record 2 * 120 = 240.
            EXPECT_EQ(scratch.splitIndex, int32_t(i) / perSplit);
            EXPECT_TRUE(scratch.dynamicBatching);
            const bool last = int32_t(i) % perSplit == perSplit - 1;
            if (last)
            {
                EXPECT_EQ(int32_t(scratch.casters.size()), c.lastChunk);
            }
            else
            {
                EXPECT_EQ(int32_t(scratch.casters.size()), c.casters / perSplit);
            }
            // Chunks are consecutive: the first record of each follows the previous chunk.
            EXPECT_EQ(scratch.casters[0].nodeIndex, (int32_t(i) % perSplit) * (c.casters / perSplit));
        }
        for (ShadowMapJobHeaderScratch* scratch : scratches)
            scratch->Release();
        header->Release();
    }
    // Once the scratches and the header are released, only the test's own reference to the light
    // may remain. A forgotten release would keep the count higher.
    EXPECT_EQ(sun.GetRefCount(), 1);
}

TEST_F(ShadowMapRenderingTest, PointLightWithoutCastersClearsEveryFaceAndRunsItsCommandBuffers)
{
    SharedLightData& lamp = lights.Make(kLightPoint, Vector3f(0, 2, 10), Vector3f(0, 0, 1), 8.0f);
    // Called directly because AddCasters, which otherwise does it, is not used here.
    MakeContext();
    ShadowMapJobHeader& header = MakeHeader(lamp, 1, 64);
    RecordingCommandBuffers buffers;
    // Forgets the calls made during set-up, so that the count below covers the rendering alone.
    Device().ClearCalls();
    GetGfxDevice().ResetFrameStats();
    RenderTexture* map = RenderShadowMap(header, passContext, 0, &buffers);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(GetGfxDevice().GetFrameStats().draw.shadowCasters, 0);
    EXPECT_STREQ(map->GetName(), "Shadowmap");
    EXPECT_EQ(Device().CountCalls("Clear"), 6u);
    // Event 0 opens and event 3 closes the whole map with the mask of all six faces, 1 + 2 + 4 + 8
    // + 16 + 32 = 63. Between them events 1 and 2 bracket each face with its own bit, even when
    // nothing is drawn into it.
    const std::vector<std::string> expected = {"0:63", "1:1",  "2:1",  "1:2",  "2:2",  "1:4",  "2:4",
                                               "1:8",  "2:8",  "1:16", "2:16", "1:32", "2:32", "3:63"};
    EXPECT_EQ(buffers.events, expected);
    EXPECT_TRUE(CasterDraws().empty());
    EXPECT_FALSE(GetGfxDevice().GetInvertProjectionMatrix());
    GiveBack(map);
}

TEST_F(ShadowMapRenderingTest, PointLightDrawsEachCasterIntoTheFacesThatSeeIt)
{
    SharedLightData& lamp = lights.Make(kLightPoint, Vector3f(0, 2, 10), Vector3f(0, 0, 1), 8.0f);
    AddCasters(1, 10.0f);
    // Moved before the header is made, because the header copies the caster bounds. The box is now
    // 3 units straight below the light, within its range of 8.
    nodes[0].worldBounds = AABB(Vector3f(0, -1, 10), Vector3f(0.2f, 0.2f, 0.2f));
    ShadowMapJobHeader& header = MakeHeader(lamp, 1, 64);
    GetGfxDevice().ResetFrameStats();
    RenderTexture* map = RenderShadowMap(header, passContext, 0);
    ASSERT_NE(map, nullptr);
    // Straight below the light: the -y face alone, counted once in the frame statistics.
    ASSERT_EQ(CasterDraws().size(), 1u);
    EXPECT_EQ(GetGfxDevice().GetFrameStats().draw.shadowCasters, 1);
    // The last component is 1 for a light with a position. Directional lights send a direction
    // with 0 there.
    EXPECT_EQ(CasterDraws()[0].lightPosition, Vector4f(0, 2, 10, 1));
    GiveBack(map);
}

TEST_F(ShadowMapRenderingTest, InvalidCascadesDrawNothingAndStayCleared)
{
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    AddCasters(3, 2.0f);
    ShadowMapJobHeader& header = MakeHeader(sun, 2, 512);
    ASSERT_TRUE(header.splits[0].valid);
    // Switched off after the matrices are computed, which would otherwise decide this flag
    // themselves.
    header.splits[1].valid = false;
    RecordingCommandBuffers buffers;
    Device().ClearCalls();
    GetGfxDevice().ResetFrameStats();
    // Starts the counter at 2 so that adding (2 + 3 = 5) can be told apart from overwriting, which
    // would leave 3.
    GetGfxDevice().GetFrameStats().draw.shadowCasters = 2;
    RenderTexture* map = RenderShadowMap(header, passContext, 0, &buffers);
    ASSERT_NE(map, nullptr);
    // The three casters of the valid cascade add to what the frame counted before.
    EXPECT_EQ(GetGfxDevice().GetFrameStats().draw.shadowCasters, 5);
    EXPECT_EQ(Device().CountCalls("Clear"), 1u);
    // The directional cascades use the bits after the six faces, 64 + 128 + 256 + 512 = 960 for
    // the whole map. Cascade 0 has bit 64, and there are no entries for 128 because the invalid
    // cascade is skipped.
    const std::vector<std::string> expected = {"0:960", "1:64", "2:64", "3:960"};
    EXPECT_EQ(buffers.events, expected);
    ASSERT_EQ(CasterDraws().size(), 3u);
    // All three draws belong to the first cascade, the left square of the 512 by 256 map.
    for (const CasterDraw& draw : CasterDraws())
        EXPECT_EQ(draw.viewport, RectInt(0, 0, 256, 256));
    GiveBack(map);
}

TEST_F(ShadowMapRenderingTest, OneCascadeKeepsItsBorderTexelsAndTheLightBillboardAndStereoStateIsRestored)
{
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    sun.shadowBias = 0.1f;
    sun.shadowNormalBias = 0.5f;
    AddCasters(2, 2.0f);
    ShadowMapJobHeader& header = MakeHeader(sun, 1, 256);
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const int32_t biasIndex = GetBuiltinVectorIndex("tolva_LightShadowBias");
    const int32_t lightIndex = GetBuiltinVectorIndex("_WorldSpaceLightPos0");
    // Odd values are planted before rendering so that the checks at the end can see that the
    // originals, and not some defaults, were put back.
    WriteBuiltinVector(values, biasIndex, Vector4f(7, 7, 7, 7));
    WriteBuiltinVector(values, lightIndex, Vector4f(1, 2, 3, 4));
    const int32_t billboardIndex = GetBuiltinVectorIndex("tolva_BillboardCameraParams");
    WriteBuiltinVector(values, billboardIndex, Vector4f(9, 9, 9, 9));
    // An instancing stereo camera: the map is drawn once, without stereo.
    GetGfxDevice().SetSinglePassStereo(2);
    const int32_t instancing = ShaderKeywordMap::GetOrCreateKeyword("STEREO_INSTANCING_ON");
    passContext.keywords.Enable(instancing);
    RenderTexture* map = RenderShadowMap(header, passContext, 0);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(CasterDraws().size(), 2u);
    for (const CasterDraw& draw : CasterDraws())
    {
        EXPECT_TRUE(draw.scissor);
        // The scissor leaves one texel free on every side, 256 - 2 = 254, while the viewport still
        // covers the whole map.
        EXPECT_EQ(draw.scissorRect, RectInt(1, 1, 254, 254));
        EXPECT_EQ(draw.viewport, RectInt(0, 0, 256, 256));
        // A directional light sends the way it points, with 0 as the last component.
        EXPECT_EQ(draw.lightPosition, Vector4f(0, -1, 0, 0));
        // The projection's depth scale as the device holds it.
        GetGfxDevice().SetProjectionMatrix(header.splits[0].projection);
        const float p22 = GetGfxDevice().GetDeviceProjectionMatrix().Get(2, 2);
        // The light's bias is scaled by the depth term of the projection the device really uses,
        // which may differ from the matrix passed in. That is why the matrix goes through the
        // device first.
        EXPECT_NEAR(draw.bias.x, -0.1f * p22, 1e-4f);
        EXPECT_EQ(draw.bias.y, 1.0f);
        // The normal bias follows the larger of the two texel sizes, so it grows with coarser
        // texels.
        EXPECT_NEAR(draw.bias.z, 0.5f * std::max(header.splits[0].texelSizeX, header.splits[0].texelSizeY), 1e-6f);
        // Billboards face the split's view, whose eye is the split's origin.
        const Vector3f eye = header.splits[0].lightToWorld.GetPosition();
        EXPECT_NEAR(draw.billboardParams.x, eye.x, 1e-3f);
        EXPECT_NEAR(draw.billboardParams.y, eye.y, 1e-3f);
        EXPECT_NEAR(draw.billboardParams.z, eye.z, 1e-3f);
        EXPECT_EQ(draw.stereoMode, 0);
    }
    EXPECT_EQ(values.vectors[billboardIndex], Vector4f(9, 9, 9, 9));
    EXPECT_EQ(GetGfxDevice().GetRenderState().singlePassStereo, 2);
    EXPECT_TRUE(passContext.keywords.IsEnabled(instancing));
    // The device is shared, so the stereo mode planted above is cleared by hand once its
    // restoration has been checked.
    GetGfxDevice().SetSinglePassStereo(0);
    EXPECT_FALSE(GetGfxDevice().IsScissorEnabled());
    EXPECT_EQ(values.vectors[biasIndex], Vector4f(7, 7, 7, 7));
    EXPECT_EQ(values.vectors[lightIndex], Vector4f(1, 2, 3, 4));
    // Starting from -1 shows that the zeros checked below were written by the getter and are not
    // leftovers.
    float bias = -1.0f, slope = -1.0f;
    GetGfxDevice().GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 0.0f);
    EXPECT_EQ(slope, 0.0f);
    GiveBack(map);
}

// One row per light kind: the view the caster is drawn with and where billboards are seen
// from (a point light's faces look out from the light itself).
struct BillboardViewRow
{
    const char* name;
    int32_t type;
    Vector3f position, direction;
};

// Found by the test framework through the argument's type. Without it a failing case would be
// printed as raw bytes.
void PrintTo(const BillboardViewRow& row, std::ostream* os) { *os << row.name; }

class ShadowMapBillboardTest : public ShadowMapRenderingTest, public testing::WithParamInterface<BillboardViewRow>
{
};

TEST_P(ShadowMapBillboardTest, BillboardsTurnTowardsEachShadowViewByTheCamerasRule)
{
    const BillboardViewRow& row = GetParam();
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const int32_t normalIndex = GetBuiltinVectorIndex("tolva_BillboardNormal");
    const int32_t tangentIndex = GetBuiltinVectorIndex("tolva_BillboardTangent");
    const int32_t paramsIndex = GetBuiltinVectorIndex("tolva_BillboardCameraParams");
    const int32_t keyword = InitializeBillboardKeyword();
    SharedLightData& light = lights.Make(row.type, row.position, Normalize(row.direction), 8.0f);
    // Wide enough for the spot row: its axis leans about 27 degrees away from straight down, and
    // half of 90 still covers the caster below the light.
    light.spotAngle = 90.0f;
    AddCasters(1, 10.0f);
    nodes[0].worldBounds = AABB(Vector3f(0, -1, 10), Vector3f(0.2f, 0.2f, 0.2f));
    ShadowMapJobHeader& header = MakeHeader(light, 1, 64);
    WriteBuiltinVector(values, normalIndex, Vector4f(1, 2, 3, 4));
    WriteBuiltinVector(values, tangentIndex, Vector4f(5, 6, 7, 8));
    WriteBuiltinVector(values, paramsIndex, Vector4f(9, 9, 9, 9));
    // The keyword is off before rendering, so finding it off afterwards means that whatever the
    // shadow views did to it was undone.
    passContext.keywords.Disable(keyword);
    RenderTexture* map = RenderShadowMap(header, passContext, 0);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(CasterDraws().size(), 1u);
    const CasterDraw& draw = CasterDraws()[0];
    // Picks the one view that sees the caster. It lies straight below the point light, so for that
    // row this is face 3.
    const Matrix4x4f& view = row.type == kLightDirectional ? header.splits[0].worldToView
                             : row.type == kLightSpot      ? header.spotView
                                                           : header.cubeViews[3]; // the -y face
    Vector3f tangent, normal;
    float angle = 0.0f;
    // The expected vectors come from the shared billboard function applied to the shadow view, so
    // the test follows the rule itself and not fixed numbers.
    ComputeBillboardVectors(view, tangent, normal, angle);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(draw.billboardTangent[k], tangent[k], 1e-4f) << k;
        EXPECT_NEAR(draw.billboardNormal[k], normal[k], 1e-4f) << k;
    }
    EXPECT_NEAR(draw.billboardParams.w, angle, 1e-4f);
    if (row.type == kLightPoint)
    {
        EXPECT_EQ(Vector3f(draw.billboardParams.x, draw.billboardParams.y, draw.billboardParams.z), row.position);
    }
    // The camera's values and keyword come back after the views.
    EXPECT_EQ(values.vectors[normalIndex], Vector4f(1, 2, 3, 4));
    EXPECT_EQ(values.vectors[tangentIndex], Vector4f(5, 6, 7, 8));
    EXPECT_EQ(values.vectors[paramsIndex], Vector4f(9, 9, 9, 9));
    EXPECT_FALSE(passContext.keywords.IsEnabled(keyword));
    GiveBack(map);
}

INSTANTIATE_TEST_SUITE_P(LightKinds, ShadowMapBillboardTest,
                         testing::Values(BillboardViewRow{"directional", kLightDirectional, Vector3f(0, 10, 0), Vector3f(0.3f, -1, 0.2f)},
                                         BillboardViewRow{"spot", kLightSpot, Vector3f(0, 5, 10), Vector3f(0, -1, 0.5f)},
                                         BillboardViewRow{"point", kLightPoint, Vector3f(0, 2, 10), Vector3f(0, 0, 1)}),
                         [](const testing::TestParamInfo<BillboardViewRow>& info) { return std::string(info.param.name); });

TEST(ShadowMapSoftNormalBias, EveryConditionOfTheSoftFactorIsNeeded)
{
    // Each row turns one condition off; the first row has them all.
    const struct
    {
        // Names the condition that is turned off, so that a failure says which row broke.
        const char* off;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*apply)(ShadowMapJobHeader&);
        bool expected;
    } cases[] = {
        {"none", [](ShadowMapJobHeader&) {}, true},
        {"hard light", [](ShadowMapJobHeader& h) { h.shadowType = kLightShadowsHard; }, false},
        {"no screen-space soft shadows", [](ShadowMapJobHeader& h) { h.screenSpaceSoftShadows = false; }, false},
        {"tier without cascades", [](ShadowMapJobHeader& h) { h.tierCascades = false; }, false},
        {"build without shadows", [](ShadowMapJobHeader& h) { h.buildHasShadows = false; }, false},
        {"build without soft shadows", [](ShadowMapJobHeader& h) { h.buildHasSoftShadows = false; }, false},
        {"device without soft shadows", [](ShadowMapJobHeader& h) { h.noSoftShadows = true; }, false},
        {"hard-only quality", [](ShadowMapJobHeader& h) { h.qualityShadows = 1; }, false},
        {"no shadow distance", [](ShadowMapJobHeader& h) { h.qualityShadowDistance = 0.0f; }, false},
    };
    for (const auto& c : cases)
    {
        // Lives on the stack instead of coming from Create, so it is neither listed in a fixture
        // nor released.
        ShadowMapJobHeader header;
        header.shadowType = kLightShadowsSoft;
        header.screenSpaceSoftShadows = true;
        header.tierCascades = true;
        header.buildHasShadows = true;
        header.buildHasSoftShadows = true;
        header.qualityShadows = 2;
        header.qualityShadowDistance = 40.0f;
        // Applied after all conditions have been met, so exactly one of them is undone in each row
        // after the first.
        c.apply(header);
        EXPECT_EQ(UsesSoftShadowNormalBias(header), c.expected) << c.off;
    }
}

TEST_F(ShadowMapRenderingTest, SortKeysOrderTwoSidedLastThenShaderThenDepth)
{
    SharedLightData& spot = lights.Make(kLightSpot, Vector3f(0, 5, 10), Vector3f(0, -1, 0), 8.0f);
    spot.spotAngle = 90.0f;
    AddCasters(3, 10.0f);
    nodes[0].worldBounds.center = Vector3f(0, 1, 10);
    nodes[1].worldBounds.center = Vector3f(0, 3, 10);
    nodes[2].worldBounds.center = Vector3f(0, 2, 10);
    // Marks the third node as two-sided. Its depth lies between the other two, so if it sorts last
    // that cannot be due to distance.
    nodes[2].packedSettings = 2u << kRendererShadowCastingShift;
    ShadowMapJobHeader& header = MakeHeader(spot, 1, 128);
    const Matrix4x4f& vp = header.splits[0].viewProjection;
    const uint64_t far = MakeShadowCasterSortKey(nodes[0], parts[0], vp);
    const uint64_t nearKey = MakeShadowCasterSortKey(nodes[1], parts[1], vp);
    const uint64_t twoSided = MakeShadowCasterSortKey(nodes[2], parts[2], vp);
    // The light looks down from y = 5, so node 1 at y = 3 is 2 away and node 0 at y = 1 is 4 away.
    // The nearer one has the smaller key.
    EXPECT_LT(nearKey, far);
    EXPECT_GT(twoSided, far);
    // Two-sided casters set the topmost bit, which outweighs everything else in the key.
    EXPECT_EQ(twoSided >> 63, 1u);
    ShadowCasterPart other = parts[0];
    other.subMeshIndex = 2;
    // The submesh index is counted in steps of 65536, above the depth bits, so it takes precedence
    // over distance within the same shader.
    EXPECT_EQ(MakeShadowCasterSortKey(nodes[0], other, vp) - far, 2u * 65536u);
    // A node that draws itself sorts by its own value (its low 24 bits), not by depth.
    RenderNode own = nodes[0];
    RenderNodeMaterial slot;
    // One digit too long for 24 bits on purpose: 0x1234567 is cut to 0x234567, and the lost digit
    // must not spill into the higher bits of the key.
    slot.renderQueue = 0x1234567;
    own.materials = &slot;
    own.materialCount = 1;
    own.drawCallback = nullptr;
    own.customDrawCallback = [](const RenderNode*, uint32_t, int32_t, uint32_t, void*) {};
    // Uses the part with submesh index 2 although the expectation is built from the key without
    // it: the node's own value replaces those low bits as well.
    EXPECT_EQ(MakeShadowCasterSortKey(own, other, vp), (far & ~uint64_t(0xFFFFFF)) | 0x234567u);

    RenderTexture* map = RenderShadowMap(header, passContext, 0);
    ASSERT_NE(map, nullptr);
    std::vector<uint32_t> order;
    for (const CasterDraw& draw : CasterDraws())
        order.push_back(draw.node);
    // The drawing follows the keys: nearest first, then the farther one, and the two-sided node
    // last.
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 0, 2}));
    GiveBack(map);
}

TEST_F(ShadowMapRenderingTest, DeviceCapabilitiesSetHardMapsCompareSamplingAndTheLocalLightBias)
{
    SharedLightData& spot = lights.Make(kLightSpot, Vector3f(0, 5, 10), Vector3f(0, -1, 0), 8.0f);
    spot.spotAngle = 90.0f;
    spot.shadowBias = 0.05f;
    AddCasters(1, 10.0f);
    nodes[0].worldBounds.center = Vector3f(0, 1, 10);
    // The spot's bias is passed on without the projection scaling that a directional light gets:
    // 0.05, doubled to 0.1 where the device asks for it, and negated with reversed depth.
    const struct
    {
        bool compareAlways, doubledBias, reversedDepth;
        int32_t samplingMode;
        float bias;
    } cases[] = {
        {false, false, false, 2, 0.05f},
        {true, false, false, 0, 0.05f},
        {false, true, false, 2, 0.1f},
        {true, true, true, 0, -0.1f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.compareAlways << c.doubledBias << c.reversedDepth);
        // The list still holds the previous row's draw, and the check below wants exactly one.
        CasterDraws().clear();
        // Hard shadows on a tier without cascades: compare sampling only where the device
        // always takes it.
        ShadowMapJobHeader& header = MakeHeader(spot, 1, 128);
        header.shadowType = kLightShadowsHard;
        header.tierCascades = false;
        header.shadowCompareAlways = c.compareAlways;
        header.doublesShadowBias = c.doubledBias;
        header.reversedDepth = c.reversedDepth;
        RequestRecordingPool requests(pool);
        SetTemporaryRenderTexturePool(&requests);
        RenderTexture* map = RenderShadowMap(header, passContext, 0);
        // Put back at once: the recording pool is a local of this loop, and the map it handed out
        // really belongs to the fixture's pool.
        SetTemporaryRenderTexturePool(&pool);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(requests.requestedSamplingMode, c.samplingMode);
        ASSERT_EQ(CasterDraws().size(), 1u);
        EXPECT_FLOAT_EQ(CasterDraws()[0].bias.x, c.bias);
        GiveBack(map);
    }
    // The job's set-up takes the flags from the device's record.
    const GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().hasShadowCompareAlways = true;
    GetGraphicsCaps().doublesShadowBias = true;
    GetGraphicsCaps().noSoftShadows = true;
    const ShadowSetupState state = GetCurrentShadowSetupState();
    EXPECT_TRUE(state.shadowCompareAlways);
    EXPECT_TRUE(state.doublesShadowBias);
    EXPECT_TRUE(state.noSoftShadows);
    GetGraphicsCaps() = saved;
}

TEST_F(ShadowMapRenderingTest, CascadeValuesGoToTheDevicesBuiltInState)
{
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    AddCasters(3, 2.0f);
    // Going from four cascades to one also makes the single-cascade keyword change from off to on.
    // The distances and matrices are expected in full either way.
    for (int32_t cascades : {4, 1})
    {
        SCOPED_TRACE(cascades);
        ShadowMapJobHeader& header = MakeHeader(sun, cascades, 512);
        // Five borders describe four cascades: the near values take entries 0 to 3 and the far
        // values entries 1 to 4, so each cascade ends where the next begins.
        header.splitDistances[0] = 0.3f;
        header.splitDistances[1] = 5.0f;
        header.splitDistances[2] = 10.0f;
        header.splitDistances[3] = 20.0f;
        header.splitDistances[4] = 50.0f;
        header.splitSpheres[2] = Vector4f(1, 2, 3, 16);
        SetupShadowCascadeParams(header, passContext);
        EXPECT_EQ(GetBuiltinVector(FindBuiltinVectorIndex("_LightSplitsNear")), Vector4f(0.3f, 5, 10, 20));
        EXPECT_EQ(GetBuiltinVector(FindBuiltinVectorIndex("_LightSplitsFar")), Vector4f(5, 10, 20, 50));
        EXPECT_EQ(GetBuiltinVector(FindBuiltinVectorIndex("tolva_ShadowSplitSpheres2")), Vector4f(1, 2, 3, 16));
        // The fourth component of a split sphere is handed on as it stands, so it has to hold the
        // squared radius already.
        EXPECT_EQ(GetBuiltinVector(FindBuiltinVectorIndex("tolva_ShadowSplitSqRadii")).z, 16.0f);
        EXPECT_TRUE(GetBuiltinMatrix(FindBuiltinMatrixIndex("tolva_WorldToShadow1")).CompareApproximately(header.worldToShadow[1]));
        EXPECT_TRUE(GetBuiltinMatrix(FindBuiltinMatrixIndex("tolva_WorldToShadow3")).CompareApproximately(header.worldToShadow[3]));
        // Cascade scales compare each cascade's texel density with the first one's.
        const Vector4f scales = GetBuiltinVector(FindBuiltinVectorIndex("tolva_ShadowCascadeScales"));
        EXPECT_EQ(scales.x, 1.0f);
        if (cascades == 4)
        {
            EXPECT_GT(scales.y, 0.0f);
        }
        EXPECT_EQ(passContext.keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("SHADOWS_SINGLE_CASCADE")), cascades < 2);
    }
    // The scales from the first columns' lengths, each plus 1e-6: an unused cascade's zero
    // matrix gives the first length over 1e-6.
    Matrix4x4f worldToShadow[4];
    worldToShadow[0].SetScale(Vector3f(0.5f, 1, 1));
    worldToShadow[1].SetScale(Vector3f(0.25f, 1, 1));
    worldToShadow[2].SetZero();
    // The two entries of this first column give the length sqrt(0.09 + 0.16) = 0.5, which shows
    // that the whole column is measured and not just its first entry.
    worldToShadow[2].Get(1, 0) = 0.3f;
    worldToShadow[2].Get(2, 0) = 0.4f;
    worldToShadow[3].SetZero();
    const float distances[5] = {0.3f, 1, 2, 3, 4};
    Vector4f spheres[4];
    SetupShadowCascadeValues(worldToShadow, distances, spheres, 2, passContext);
    const Vector4f scales = GetBuiltinVector(FindBuiltinVectorIndex("tolva_ShadowCascadeScales"));
    const float l0 = 0.5f + 1e-6f;
    // About 2, since the first cascade's column is twice as long as the second's. The third has
    // the same length and gives 1, and the all-zero fourth gives about 500001 instead of dividing
    // by zero.
    EXPECT_FLOAT_EQ(scales.y, l0 / (0.25f + 1e-6f));
    EXPECT_FLOAT_EQ(scales.z, l0 / (0.5f + 1e-6f));
    EXPECT_FLOAT_EQ(scales.w, l0 / 1e-6f);
    // The loop above ended with one cascade and left the keyword on, so this call with two has to
    // switch it off.
    EXPECT_FALSE(passContext.keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("SHADOWS_SINGLE_CASCADE")));
}
