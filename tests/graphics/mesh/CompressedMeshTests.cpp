// The compressed form of a mesh: bone weights, texture-coordinate layouts, colours and
// normals as they are packed and decoded, and records decoding must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/CompressedMesh.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshScripting.h"
#include "objects/base/ObjectModel.h"
#include "support/LogCapture.h"

namespace
{
// Builds small meshes, packs them with CompressedMesh::Compress and either inspects the packed
// streams or decodes them with Decompress into a second mesh and compares. Some tests rewrite
// packed fields between the two steps, to reach other layouts or to damage a record. NewMesh keeps
// a pointer to each mesh it makes and TearDown destroys them, so the references the tests hold
// stay good until the test ends.
class CompressedMeshFixture : public testing::Test
{
protected:
    void SetUp() override { InitializeObjectModel(&RegisterGraphicsClasses); }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
    }
    // Vertex i sits at (i, i mod 3, -i / 2), so vertex 3 is (3, 0, -1.5). Passing 0 gives an empty
    // mesh to decode into. The reference is to the mesh itself, so growing m_Meshes does not
    // disturb it.
    Mesh& NewMesh(uint32_t vertices)
    {
        m_Meshes.push_back(static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemTest, kCreateObjectDefault)));
        Mesh& mesh = *m_Meshes.back();
        std::vector<Vector3f> positions;
        for (uint32_t i = 0; i < vertices; ++i)
            positions.push_back(Vector3f(float(i), float(i % 3), -float(i) * 0.5f));
        mesh.SetVertices(positions.data(), vertices);
        return mesh;
    }
    std::vector<Mesh*> m_Meshes;
};

std::vector<uint32_t> Ints(const PackedIntVector& v)
{
    std::vector<uint32_t> out(v.m_NumItems);
    EXPECT_TRUE(v.UnpackInts(out.data()));
    return out;
}
} // namespace

TEST_F(CompressedMeshFixture, BoneWeightsStoreThirtyFirstsAndDecodeToThem)
{
    struct Case
    {
        BoneWeights4 in;
        std::vector<uint32_t> weights;
        std::vector<uint32_t> bones;
        float decoded[4];
    };
    // Weights are stored as whole 31sts, and a vertex's list ends when they add up to 31 or three
    // are stored. 0.5 is 15.5 and becomes 15, leaving 16 for the second. Four quarters store 7, 7,
    // 7, and the fourth weight is what remains, 31 - 21 = 10, though its bone index is still
    // stored. Weights that are all zero turn into full weight on the first bone.
    const Case cases[] = {
        {{{0.5f, 0.5f, 0, 0}, {3, 7, 0, 0}}, {15, 16}, {3, 7}, {15 / 31.0f, 16 / 31.0f, 0, 0}},
        {{{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 4}}, {7, 7, 7}, {1, 2, 3, 4}, {7 / 31.0f, 7 / 31.0f, 7 / 31.0f, 10 / 31.0f}},
        {{{0, 0, 0, 0}, {5, 6, 7, 8}}, {31}, {5}, {1, 0, 0, 0}},
        {{{1, 0, 0, 0}, {9, 0, 0, 0}}, {31}, {9}, {1, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = NewMesh(1);
        ASSERT_TRUE(mesh.SetBoneWeights(&c.in, 1));
        CompressedMesh packed;
        packed.Compress(mesh, GetMeshCompressionSettings(2));
        EXPECT_EQ(Ints(packed.m_Weights), c.weights);
        EXPECT_EQ(Ints(packed.m_BoneIndices), c.bones);
        Mesh& back = NewMesh(0);
        ASSERT_TRUE(packed.Decompress(back));
        ASSERT_EQ(back.GetSharedMeshData().m_Skin.size(), 1u);
        const BoneWeights4& skin = back.GetSharedMeshData().m_Skin[0];
        for (int s = 0; s < 4; ++s)
            EXPECT_FLOAT_EQ(skin.weight[s], c.decoded[s]) << s;
        EXPECT_EQ(skin.boneIndex[0], int32_t(c.bones[0]));
    }
}

TEST_F(CompressedMeshFixture, TextureCoordinateLayoutsFollowTheInfoWordOrTheItemCount)
{
    Mesh& mesh = NewMesh(2);
    const float uv0[4] = {0, 0, 1, 1};
    const float uv1[6] = {0, 0.5f, 1, 0.25f, 0.75f, 0};
    mesh.SetUV(0, uv0, 2, 2);
    mesh.SetUV(1, uv1, 3, 2);
    CompressedMesh packed;
    packed.Compress(mesh, GetMeshCompressionSettings(1));
    EXPECT_EQ(packed.m_UVInfo, 0x65u);
    // Two vertices with 2 + 3 floats each.
    EXPECT_EQ(packed.m_UV.m_NumItems, 10u);
    Mesh& back = NewMesh(0);
    ASSERT_TRUE(packed.Decompress(back));
    EXPECT_EQ(back.GetVertexData().channels[kShaderChannelTexCoord1].dimension, 3);
    std::vector<float> out(6);
    back.ExtractUVAsFloats(1, out.data(), 3);
    // Index 4 is the y of the second vertex, 1 * 3 + 1.
    EXPECT_NEAR(out[4], 0.75f, 1e-4f);

    // Without the info word: 4n items make two 2D channels, 2n one.
    for (uint32_t items : {8u, 4u})
    {
        // This mesh has no texture coordinates of its own; the stream is packed by hand. With 2
        // vertices, 8 items are 4 per vertex and decode to two channels, and 4 items are 2 per
        // vertex and decode to one.
        CompressedMesh plain;
        plain.Compress(NewMesh(2), GetMeshCompressionSettings(1));
        const std::vector<float> values(items, 0.5f);
        plain.m_UV.PackFloats(values.data(), items, 0, 1, 8, false);
        plain.m_UVInfo = 0;
        Mesh& decoded = NewMesh(0);
        ASSERT_TRUE(plain.Decompress(decoded));
        EXPECT_EQ(decoded.GetVertexData().HasChannel(kShaderChannelTexCoord0), true);
        EXPECT_EQ(decoded.GetVertexData().HasChannel(kShaderChannelTexCoord1), items == 8);
    }
}

TEST_F(CompressedMeshFixture, ColoursWithinUnitRangeComeBackAsBytesOthersAsFloats)
{
    // 1.2 lies above the byte range, and that one component is enough to make the whole channel
    // come back as floats. 0.5 has no exact byte value, so the final check allows 0.01.
    for (float red : {0.5f, 1.2f})
    {
        Mesh& mesh = NewMesh(2);
        const ColorRGBAf colors[2] = {{red, 0, 1, 1}, {0, 0.25f, 0.5f, 1}};
        mesh.SetColors(colors, 2);
        CompressedMesh packed;
        packed.Compress(mesh, GetMeshCompressionSettings(1));
        Mesh& back = NewMesh(0);
        ASSERT_TRUE(packed.Decompress(back));
        EXPECT_EQ(back.GetVertexData().channels[kShaderChannelColor].format, red > 1 ? kVertexFormatFloat : kVertexFormatColor);
        std::vector<float> out(8);
        back.ExtractColorsAsFloats(out.data());
        EXPECT_NEAR(out[0], red, 0.01f);
    }
}

TEST_F(CompressedMeshFixture, NormalsTakeZFromTheUnitLengthAndItsSign)
{
    Mesh& mesh = NewMesh(2);
    const Vector3f normals[2] = {{0, 0.6f, 0.8f}, {0.6f, 0, -0.8f}};
    mesh.SetNormals(normals, 2);
    const Vector4f tangents[2] = {{1, 0, 0, -1}, {0, 0.6f, 0.8f, 1}};
    mesh.SetTangents(tangents, 2);
    CompressedMesh packed;
    packed.Compress(mesh, GetMeshCompressionSettings(1));
    // One sign per normal, 1 for z = 0.8 and 0 for z = -0.8. Tangents have two per vertex, for z
    // and for w, and a z of exactly 0 is stored as 0.
    EXPECT_EQ(Ints(packed.m_NormalSigns), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(Ints(packed.m_TangentSigns), (std::vector<uint32_t>{0, 0, 1, 1}));
    Mesh& back = NewMesh(0);
    ASSERT_TRUE(packed.Decompress(back));
    std::vector<float> n(6), t(8);
    back.ExtractChannelAsFloats(kShaderChannelNormal, n.data(), 3);
    back.ExtractChannelAsFloats(kShaderChannelTangent, t.data(), 4);
    // Only x and y are packed; z is rebuilt from them as sqrt(1 - 0.36) = 0.8, and the stored sign
    // makes the second one negative.
    EXPECT_NEAR(n[2], 0.8f, 0.01f);
    EXPECT_NEAR(n[5], -0.8f, 0.01f);
    EXPECT_EQ(t[3], -1.0f);
    EXPECT_EQ(t[7], 1.0f);

    // x and y past the unit circle: normalised in the plane, z = -0 for sign 0.
    const float xy[2] = {0.8f, 0.8f};
    packed.m_Normals.PackFloats(xy, 2, 8, 1, 8, false);
    const float two[4] = {0.8f, 0.8f, 0.8f, 0.8f};
    packed.m_Normals.PackFloats(two, 2, 8, 2, 8, false);
    const uint32_t signs[2] = {0, 0};
    packed.m_NormalSigns.PackInts(signs, 2);
    ASSERT_TRUE(packed.Decompress(back));
    back.ExtractChannelAsFloats(kShaderChannelNormal, n.data(), 3);
    // 0.64 + 0.64 = 1.28 exceeds 1, so no real z remains. Dividing by sqrt(1.28) brings 0.8 to
    // 0.7071.
    EXPECT_FLOAT_EQ(n[0], 0.70710677f);
    EXPECT_FLOAT_EQ(n[1], 0.70710677f);
    EXPECT_EQ(n[2], 0.0f);
    // -0 compares equal to 0, so only the sign bit shows that sign 0 was applied.
    EXPECT_TRUE(std::signbit(n[2]));
}

TEST_F(CompressedMeshFixture, GeometryRoundTripsAtEachLevelAndLevelsAboveThreeUseThree)
{
    const MeshCompressionSettings four = GetMeshCompressionSettings(4);
    const MeshCompressionSettings three = GetMeshCompressionSettings(3);
    EXPECT_EQ(four.positionBits, three.positionBits);
    EXPECT_EQ(four.uvBits, 8);
    for (int level : {1, 2, 3})
    {
        Mesh& mesh = NewMesh(4);
        const int32_t indices[6] = {0, 1, 2, 1, 2, 3};
        MeshScripting::SetIndices(mesh, -1, 0, indices, 6, true, 0);
        CompressedMesh packed;
        packed.Compress(mesh, GetMeshCompressionSettings(level));
        EXPECT_EQ(packed.m_Vertices.m_BitSize, GetMeshCompressionSettings(level).positionBits);
        Mesh& back = NewMesh(0);
        // Starts as 32-bit so that the check below proves decoding sets the format. Six 16-bit
        // indices then take 12 bytes.
        back.GetSharedMeshData().m_IndexFormat = SharedMeshData::kIndexFormat32;
        ASSERT_TRUE(packed.Decompress(back));
        EXPECT_EQ(back.GetIndexFormat(), SharedMeshData::kIndexFormat16) << "decoded indices are 16-bit";
        EXPECT_EQ(back.GetSharedMeshData().m_IndexBuffer.size(), 12u);
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        back.ExtractVertices(positions);
        ASSERT_EQ(positions.size(), 4u);
        EXPECT_NEAR(positions[3].x, 3.0f, 0.01f);
        EXPECT_NEAR(positions[3].z, -1.5f, 0.01f);
    }
}

TEST_F(CompressedMeshFixture, RecordsDecodingCannotTrustAreCorruptAndLeaveTheMesh)
{
    struct Case
    {
        const char* what;
        std::function<void(CompressedMesh&)> spoil;
    };
    // The source has 4 vertices, so a sound record holds 12 position items, 4 normal signs and,
    // with tangents, 8 tangent items and 8 signs. An entry breaks one such relation and leaves the
    // other streams as Compress made them.
    const Case cases[] = {
        {"10 vertex items", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 10; }},
        {"normal signs not one per vertex", [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems = 2; }},
        {"tangent signs not two per vertex", [](CompressedMesh& c) { c.m_Tangents.m_NumItems = 8; c.m_TangentSigns.m_NumItems = 4; }},
        {"tangents not two per vertex", [](CompressedMesh& c) { c.m_Tangents.m_NumItems = 6; c.m_TangentSigns.m_NumItems = 8; }},
        {"colour items not four per vertex", [](CompressedMesh& c) { c.m_FloatColors.m_NumItems = 12; }},
        {"short position bytes", [](CompressedMesh& c) { c.m_Vertices.m_Data.resize_uninitialized(3); }},
        {"UV items short of the present channels", [](CompressedMesh& c) { c.m_UVInfo = 0x7; }},
        {"weights for more vertices than there are",
         [](CompressedMesh& c) {
             // A weight of 31 completes a vertex by itself, so these are five vertices for a mesh
             // of four.
             const uint32_t w[5] = {31, 31, 31, 31, 31};
             c.m_Weights.PackInts(w, 5);
             c.m_BoneIndices.PackInts(w, 5);
         }},
        {"a bone index missing",
         [](CompressedMesh& c) {
             // 7 + 7 leaves the vertex short of 31, so it needs at least two bones, and just one
             // index is packed.
             const uint32_t w[2] = {7, 7};
             c.m_Weights.PackInts(w, 2);
             c.m_BoneIndices.PackInts(w, 1);
         }},
        {"a triangle index at the vertex count",
         [](CompressedMesh& c) {
             const uint32_t t[3] = {0, 1, 4};
             c.m_Triangles.PackInts(t, 3);
         }},
        {"a bit size past the float limit", [](CompressedMesh& c) { c.m_UV.m_BitSize = 30; }},
        {"more indices than their bytes hold",
         [](CompressedMesh& c) {
             const uint32_t t[3] = {0, 1, 2};
             c.m_Triangles.PackInts(t, 3);
             // The data still holds three indices; only the count claims 16777216.
             c.m_Triangles.m_NumItems = 1u << 24;
         }},
        {"normal signs without their byte", [](CompressedMesh& c) { c.m_NormalSigns.m_Data.clear(); }},
        {"more bone weights than their bytes hold",
         [](CompressedMesh& c) {
             const uint32_t w[2] = {31, 31};
             c.m_Weights.PackInts(w, 2);
             c.m_BoneIndices.PackInts(w, 2);
             c.m_Weights.m_NumItems = 1u << 24;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh& source = NewMesh(4);
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
        source.SetNormals(normals, 4);
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        source.SetUV(0, uv, 2, 4);
        CompressedMesh packed;
        packed.Compress(source, GetMeshCompressionSettings(2));
        c.spoil(packed);
        // Three vertices with positions only, unlike the source, so a partly decoded record would
        // show in the vertex count or the channel mask.
        Mesh& target = NewMesh(3);
        LogCapture log;
        EXPECT_FALSE(packed.Decompress(target));
        EXPECT_EQ(log.Count("Corrupt compressed mesh"), 1u) << log.Text();
        EXPECT_EQ(target.GetVertexCount(), 3u);
        EXPECT_EQ(target.GetChannelMask(), kShaderChannelMaskVertex);
    }
}
