// Immediate draws: procedural draws and their refusals, a mesh drawn with a matrix submesh by
// submesh, and the choice of the active colour gamut.
#include <gtest/gtest.h>

#include "core/math/Matrix4x4f.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/ImmediateDraws.h"
#include "player/settings/PlayerSettings.h"
#include "TextureTestDevice.h"

namespace
{
// Three submeshes of 3, 6 and 9 indices (none with `empty` set); the buffers become ready on
// request.
class TestMesh : public ImmediateDrawMesh
{
public:
    int32_t GetSubMeshCount() const override { return 3; }
    bool HasIndexData() const override { return indexed; }
    // Keeps the channel mask for the test to check, and answers with `ready` so that a test can
    // play a mesh whose buffers cannot be prepared.
    bool PrepareBuffers(GfxDevice&, uint32_t channels) override
    {
        preparedChannels = channels;
        return ready;
    }
    // Submeshes 0, 1 and 2 start at index 0, 3 and 6. The starts differ, so the values in `drawn`
    // tell which submeshes were drawn and in what order.
    DrawBuffersRange GetSubMeshRange(int32_t subMesh) const override
    {
        DrawBuffersRange range;
        range.firstIndex = uint32_t(subMesh) * 3;
        range.indexCount = empty ? 0 : uint32_t(subMesh + 1) * 3;
        return range;
    }
    // Reads the world matrix at the moment of the draw. Looking at it after DrawMeshWithMatrix
    // returns would show the restored matrix instead.
    void DrawBuffers(GfxDevice& device, const DrawBuffersRange& range) override
    {
        drawn.push_back(range.firstIndex);
        matrices.push_back(device.GetWorldMatrix().m_Data[12]);
    }
    bool ready = true;
    bool empty = false;
    bool indexed = true;
    uint32_t preparedChannels = 0;
    std::vector<uint32_t> drawn;
    std::vector<float> matrices;
};

// Element 12 is the one DrawBuffers records, so a matrix made here can be recognised by its x
// value.
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.m_Data[12] = x;
    return m;
}
} // namespace

// Each refused call has one thing wrong with it, so the message names the check that stopped it.
// The call counts then show that refused draws did not reach the device.
TEST_F(TextureFixture, ProceduralDrawsAreRefusedWhereTheDeviceCannotRunThem)
{
    LogCapture log;
    GetGraphicsCaps().hasInstancing = false;
    DrawProcedural(device, kPrimitiveTriangles, 6, 2);
    EXPECT_TRUE(log.Contains("Can't do instanced Graphics.DrawProcedural"));
    EXPECT_EQ(device.CountCalls("DrawNullGeometry"), 0u);
    // A copy taken after the refused draw, so the differences below count the two accepted draws
    // alone.
    const GfxDeviceDrawStats before = device.GetFrameStats().draw;
    // One instance needs no instancing support, so this draw goes through while hasInstancing is
    // still false.
    DrawProcedural(device, kPrimitiveTriangles, 6, 1);
    GetGraphicsCaps().hasInstancing = true;
    DrawProcedural(device, kPrimitiveTriangles, 6, 3);
    EXPECT_EQ(device.CountCalls("DrawNullGeometry"), 2u);
    EXPECT_EQ(device.GetFrameStats().draw.drawCalls - before.drawCalls, 2);
    EXPECT_EQ(device.GetFrameStats().draw.batches - before.batches, 2);
    // Vertices are counted for each instance: 6 * 1 + 6 * 3 = 24.
    EXPECT_EQ(device.GetFrameStats().draw.vertices - before.vertices, 24);

    // The value 1 lacks the 0x4000 bit that the indirect draw asks for. The buffer ID is a valid
    // one, so the missing feature is the sole ground for refusal.
    GetGraphicsCaps().featureFlags = 1;
    DrawProceduralIndirect(device, kPrimitiveTriangles, ComputeBufferID(3), 0);
    EXPECT_TRUE(log.Contains("Can't do indirect Graphics.DrawProcedural"));
    GetGraphicsCaps().featureFlags = 0x4000;
    // A default ComputeBufferID is invalid. The feature bit is set by now, so the buffer check is
    // the one that answers.
    DrawProceduralIndirect(device, kPrimitiveTriangles, ComputeBufferID(), 0);
    EXPECT_TRUE(log.Contains("Graphics.DrawProceduralIndirect with invalid buffer"));
    DrawProceduralIndirect(device, kPrimitiveTriangles, ComputeBufferID(3), 16);
    EXPECT_EQ(device.CountCalls("DrawNullGeometryIndirect"), 1u);
}

TEST_F(TextureFixture, AMeshDrawnWithAMatrixDrawsEverySubmeshAndRestoresTheWorldMatrix)
{
    TestMesh mesh;
    // Three values keep the matrices apart: 7 is in place before the call, 2 must be seen by each
    // submesh draw, and 7 must be back afterwards. The submesh index -1 asks for all submeshes.
    device.SetWorldMatrix(Translation(7.0f));
    DrawMeshWithMatrix(device, mesh, -1, Translation(2.0f), 5);
    EXPECT_EQ(mesh.drawn, (std::vector<uint32_t>{0, 3, 6}));
    EXPECT_EQ(mesh.matrices, (std::vector<float>{2.0f, 2.0f, 2.0f}));
    EXPECT_EQ(mesh.preparedChannels, 5u);
    EXPECT_EQ(device.GetWorldMatrix().m_Data[12], 7.0f);

    // A submesh past the last draws the last; empty ranges and buffers that are not ready draw
    // nothing.
    mesh.drawn.clear();
    DrawMeshWithMatrix(device, mesh, 1, Translation(1.0f), 5);
    // Index 9 is brought down to 2, the last submesh, whose range starts at index 6.
    DrawMeshWithMatrix(device, mesh, 9, Translation(1.0f), 5);
    mesh.empty = true;
    DrawMeshWithMatrix(device, mesh, 0, Translation(1.0f), 5);
    mesh.empty = false;
    mesh.ready = false;
    DrawMeshWithMatrix(device, mesh, 0, Translation(1.0f), 5);
    EXPECT_EQ(mesh.drawn, (std::vector<uint32_t>{3, 6}));
    // Holds for the calls that drew nothing as well: none of them may leave its own matrix on the
    // device.
    EXPECT_EQ(device.GetWorldMatrix().m_Data[12], 7.0f);

    // A dynamic draw takes the first submesh, and nothing of a mesh without indices.
    mesh.ready = true;
    mesh.drawn.clear();
    // Takes no submesh index and no matrix. The first call adds submesh 0, and the second must add
    // nothing because the mesh reports no index data.
    DrawMeshDynamic(device, mesh, 5);
    mesh.indexed = false;
    DrawMeshDynamic(device, mesh, 5);
    EXPECT_EQ(mesh.drawn, (std::vector<uint32_t>{0}));
}

TEST_F(TextureFixture, TheWideGamutIsChosenOnlyWithDisplayAndDeviceSupport)
{
    // Without player settings the gamut is sRGB.
    ASSERT_EQ(GetPlayerSettings(), nullptr);
    EXPECT_EQ(GetActiveColorGamut(), 0);
    // Static, so that the lambdas below can read them without a capture and the loop can change
    // the answers between calls.
    static bool display = false, capability = false;
    ColorGamutQueries queries;
    queries.displayHasWideGamut = [] { return display; };
    queries.deviceSupportsWideGamut = [] { return capability; };
    SetColorGamutQueries(queries);
    // The lists are in order of preference. Gamut 3 is passed over unless both queries say yes,
    // and the next entry is tried: {3, 0} without a wide display gives 0. {0, 3} gives 0 even with
    // full support because 0 comes first, and in {7, 3} the unknown 7 is skipped.
    const int32_t wideFirst[] = {3, 0};
    const int32_t srgbFirst[] = {0, 3};
    const int32_t unknownThenWide[] = {7, 3};
    const struct
    {
        bool display, capability;
        const int32_t* list;
        int32_t gamut;
    } cases[] = {{false, false, wideFirst, 0}, {true, false, wideFirst, 0}, {false, true, wideFirst, 0},
                 {true, true, wideFirst, 3},   {true, true, srgbFirst, 0},  {true, true, unknownThenWide, 3}};
    for (const auto& c : cases)
    {
        display = c.display;
        capability = c.capability;
        EXPECT_EQ(ChooseColorGamut(c.list, 2), c.gamut);
    }
    EXPECT_EQ(ChooseColorGamut(nullptr, 0), 0);
    // Puts default queries back so that later tests do not depend on this test's answers.
    SetColorGamutQueries(ColorGamutQueries());
}

TEST_F(TextureFixture, ATextureTellsTheDeviceOnlyANewName)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, false);
    // The name is sent for an existing texture ID, so the counts below mean something only when
    // the ID is valid.
    ASSERT_TRUE(texture->GetTextureID().IsValid());
    device.Forget();
    texture->SetName("lava");
    EXPECT_EQ(device.CountCalls("SetTextureName"), 1u);
    texture->SetName("lava");
    EXPECT_EQ(device.CountCalls("SetTextureName"), 1u) << "the same name again sends nothing";
    texture->SetName("ice");
    EXPECT_EQ(device.CountCalls("SetTextureName"), 2u);
    EXPECT_STREQ(texture->GetName(), "ice");
}
