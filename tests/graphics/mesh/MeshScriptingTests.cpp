// The mesh operations scripts edit meshes through: channel setters, indices and submeshes,
// triangle and index reading, normals, bone weights; every check with its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshScripting.h"
#include "objects/base/ObjectModel.h"
#include "support/LogCapture.h"

namespace
{
// Runs mesh edits the way scripts request them and checks the resulting mesh state and the logged
// message. The largest test is a table of captureless lambdas, each given a new empty mesh while
// the surrounding loop captures the log. The static helpers wrap the pointer-and-count calls of
// MeshScripting in vectors. The fixture owns the meshes and destroys them in TearDown, so a
// reference from NewMesh lasts for the whole test.
class MeshScriptingFixture : public testing::Test
{
protected:
    void SetUp() override { InitializeObjectModel(&RegisterGraphicsClasses); }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
    }
    Mesh& NewMesh()
    {
        m_Meshes.push_back(static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemTest, kCreateObjectDefault)));
        return *m_Meshes.back();
    }
    // n positions (i, 2i, 0).
    static std::vector<Vector3f> Positions(uint32_t n)
    {
        std::vector<Vector3f> p;
        for (uint32_t i = 0; i < n; ++i)
            p.push_back(Vector3f(float(i), float(2 * i), 0));
        return p;
    }
    // The default submesh of -1 resets the mesh to a single submesh and fills that one; a submesh
    // number replaces the indices of that submesh alone. The base vertex is added to each index.
    static void SetTriangles(Mesh& mesh, const std::vector<int32_t>& indices, int32_t subMesh = -1, int32_t topology = 0,
                             int32_t baseVertex = 0)
    {
        MeshScripting::SetIndices(mesh, subMesh, topology, indices.data(), int32_t(indices.size()), true, baseVertex);
    }
    static std::vector<uint32_t> Triangles(const Mesh& mesh, int32_t subMesh)
    {
        dynamic_array<uint32_t> list(kMemTempAlloc);
        MeshScripting::GetTriangles(mesh, subMesh, true, list);
        return std::vector<uint32_t>(list.begin(), list.end());
    }
    static std::vector<uint32_t> Indices(const Mesh& mesh, int32_t subMesh)
    {
        dynamic_array<uint32_t> list(kMemTempAlloc);
        MeshScripting::GetIndices(mesh, subMesh, true, list);
        return std::vector<uint32_t>(list.begin(), list.end());
    }
    std::vector<Mesh*> m_Meshes;
};

const char* const kOutOfBounds = "Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";

std::string OutOfBounds(const char* name)
{
    char text[256];
    snprintf(text, sizeof(text), kOutOfBounds, name);
    return text;
}
} // namespace

TEST_F(MeshScriptingFixture, ScriptOperationsEdgeCases)
{
    struct Case
    {
        const char* what;
        void (*run)(Mesh& mesh);
        const char* message; // the one error logged, or null for none
    };
    const Case cases[] = {
        {"3 positions on 5 whose triangles use vertex 4 keep all 5",
         [](Mesh& mesh) {
             const auto five = Positions(5);
             mesh.SetVertices(five.data(), 5);
             SetTriangles(mesh, {0, 1, 4});
             // The refusal's message is checked inside the case, because the entry's null message
             // makes the loop look only for the absence of errors.
             LogCapture log;
             const auto three = Positions(3);
             mesh.SetVertices(three.data(), 3);
             EXPECT_EQ(mesh.GetVertexCount(), 5u);
             EXPECT_TRUE(log.Contains("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced "
                                      "by the triangles array."));
             // With vertex 4 no longer referenced the same call goes through. y then runs from 0
             // to 4, and extent is half of that.
             SetTriangles(mesh, {0, 1, 2});
             mesh.SetVertices(three.data(), 3);
             EXPECT_EQ(mesh.GetVertexCount(), 3u);
             EXPECT_FLOAT_EQ(mesh.GetLocalAABB().extent.y, 2.0f) << "shrinking recalculates the bounds";
         },
         nullptr},
        {"8 positions after 4 keep colours and normals; the new vertices get colour 0xFF",
         [](Mesh& mesh) {
             const auto four = Positions(4);
             mesh.SetVertices(four.data(), 4);
             const std::vector<ColorRGBA32> colors(4, ColorRGBA32(1, 2, 3, 4));
             mesh.SetColors32(colors.data(), 4);
             const std::vector<Vector3f> normals(4, Vector3f(0, 0, 1));
             mesh.SetNormals(normals.data(), 4);
             const auto eight = Positions(8);
             mesh.SetVertices(eight.data(), 8);
             std::vector<ColorRGBA32> out(8);
             mesh.ExtractColors32(out.data());
             EXPECT_EQ(out[3], ColorRGBA32(1, 2, 3, 4));
             // Vertices 0 to 3 keep their data. Vertices 4 to 7 are new and get white colours but
             // zero normals, read below at index 4 * 3 + 2, the z of vertex 4.
             EXPECT_EQ(out[4], ColorRGBA32(0xFF, 0xFF, 0xFF, 0xFF));
             std::vector<float> n(24);
             mesh.ExtractChannelAsFloats(kShaderChannelNormal, n.data(), 3);
             EXPECT_EQ(n[3 * 3 + 2], 1.0f);
             EXPECT_EQ(n[4 * 3 + 2], 0.0f);
             // x runs from 0 to 7, so the half-size is 3.5.
             EXPECT_FLOAT_EQ(mesh.GetLocalAABB().extent.x, 3.5f);
             // The same count again keeps the bounds as they were.
             const std::vector<Vector3f> far(8, Vector3f(100, 100, 100));
             mesh.SetVertices(far.data(), 8);
             EXPECT_FLOAT_EQ(mesh.GetLocalAABB().extent.x, 3.5f);
         },
         nullptr},
        {"7 normals on 8 vertices change nothing",
         [](Mesh& mesh) {
             const auto eight = Positions(8);
             mesh.SetVertices(eight.data(), 8);
             const std::vector<Vector3f> normals(7, Vector3f(0, 1, 0));
             mesh.SetNormals(normals.data(), 7);
             EXPECT_FALSE(MeshScripting::HasChannel(mesh, kShaderChannelNormal));
         },
         "normals"},
        {"null normals remove the channel; colours convert between floats and bytes",
         [](Mesh& mesh) {
             const auto two = Positions(2);
             mesh.SetVertices(two.data(), 2);
             const std::vector<Vector3f> normals(2, Vector3f(0, 1, 0));
             mesh.SetNormals(normals.data(), 2);
             EXPECT_TRUE(MeshScripting::HasChannel(mesh, kShaderChannelNormal));
             // A null array with count 0 is a request to remove the channel, not a length
             // mismatch.
             mesh.SetNormals(nullptr, 0);
             EXPECT_FALSE(MeshScripting::HasChannel(mesh, kShaderChannelNormal));
             const std::vector<ColorRGBA32> bytes(2, ColorRGBA32(255, 0, 0, 255));
             mesh.SetColors32(bytes.data(), 2);
             const std::vector<ColorRGBAf> floats(2, ColorRGBAf(0, 1, 0, 1));
             // Each colour setter brings its own storage format, so the channel switches from
             // bytes to floats here and back below.
             mesh.SetColors(floats.data(), 2);
             EXPECT_EQ(mesh.GetVertexData().channels[kShaderChannelColor].format, kVertexFormatFloat);
             mesh.SetColors32(bytes.data(), 2);
             EXPECT_EQ(mesh.GetVertexData().channels[kShaderChannelColor].format, kVertexFormatColor);
             // Set 4 or dimension 5: nothing, no message.
             const float uv[10] = {};
             // The array holds 10 floats, enough for 5 components on 2 vertices, so the refusal
             // comes from the set number and the dimension, not from the amount of data.
             mesh.SetUV(4, uv, 2, 2);
             mesh.SetUV(0, uv, 5, 2);
             EXPECT_FALSE(MeshScripting::HasChannel(mesh, kShaderChannelTexCoord0));
         },
         nullptr},
        {"7 triangle indices after the reset to one submesh",
         [](Mesh& mesh) {
             const auto four = Positions(4);
             mesh.SetVertices(four.data(), 4);
             MeshScripting::SetSubMeshCount(mesh, 3);
             // The call resets to one submesh before it checks the length, so even this refused
             // list leaves the mesh with one submesh instead of three.
             SetTriangles(mesh, {0, 1, 2, 0, 1, 2, 0});
             EXPECT_EQ(mesh.GetSubMeshCount(), 1u) << "the reset happens first";
         },
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"9 indices on submesh 0 move submesh 1 from byte 12 to 18",
         [](Mesh& mesh) {
             const auto four = Positions(4);
             mesh.SetVertices(four.data(), 4);
             MeshScripting::SetSubMeshCount(mesh, 2);
             // Indices are 16-bit, so 6 of them put submesh 1 at byte 12. Growing submesh 0 to 9
             // moves it to byte 18, and its own indices must move along unchanged.
             SetTriangles(mesh, {0, 1, 2, 1, 2, 3}, 0);
             SetTriangles(mesh, {3, 2, 1}, 1);
             EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 12u);
             SetTriangles(mesh, {0, 1, 2, 1, 2, 3, 0, 2, 3}, 0);
             EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 18u);
             EXPECT_EQ(Indices(mesh, 1), (std::vector<uint32_t>{3, 2, 1}));
             // An empty list zeroes the submesh's vertex range.
             SetTriangles(mesh, {}, 1, 0, 2);
             // Base vertex 2 was passed with the empty list and must not stick; the three fields
             // are expected to be zero.
             EXPECT_EQ(mesh.GetSubMesh(1).baseVertex + mesh.GetSubMesh(1).firstVertex + mesh.GetSubMesh(1).vertexCount, 0u);
         },
         nullptr},
        {"base vertex 2 with (0, 1, 2) on 4 vertices",
         [](Mesh& mesh) {
             const auto four = Positions(4);
             mesh.SetVertices(four.data(), 4);
             // Base vertex 2 turns the indices into 2, 3 and 4, and the mesh ends at vertex 3. The
             // whole list is refused, so no index is stored.
             SetTriangles(mesh, {0, 1, 2}, -1, 0, 2);
             EXPECT_EQ(mesh.GetIndexCount(), 0u);
         },
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
        {"a 16-bit mesh refuses an index above 65535",
         [](Mesh& mesh) {
             // With 70000 vertices index 65536 is within the mesh, so the 16-bit format is the
             // only ground for refusing it.
             const auto many = Positions(70000);
             mesh.SetVertices(many.data(), 70000);
             SetTriangles(mesh, {0, 1, 65536});
             EXPECT_EQ(mesh.GetIndexCount(), 0u);
         },
         "Failed setting triangles. Index 65536 does not fit the mesh's 16-bit index format."},
        {"indices for a submesh past the count change nothing",
         [](Mesh& mesh) {
             const auto four = Positions(4);
             mesh.SetVertices(four.data(), 4);
             // Leaves one submesh, so 0 is the only valid number and the call for submesh 1 must
             // not touch what is stored.
             SetTriangles(mesh, {0, 1, 2});
             SetTriangles(mesh, {1, 2, 3}, 1);
             EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
             EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 1, 2}));
         },
         "Failed setting triangles. Submesh index is out of bounds."},
        {"triangles of a submesh past the count read empty",
         [](Mesh& mesh) {
             const auto four = Positions(4);
             mesh.SetVertices(four.data(), 4);
             SetTriangles(mesh, {0, 1, 2});
             EXPECT_TRUE(Triangles(mesh, 1).empty());
         },
         "Failed getting triangles. Submesh index is out of bounds."},
        {"a line submesh's triangles fail while its indices read",
         [](Mesh& mesh) {
             const auto four = Positions(4);
             mesh.SetVertices(four.data(), 4);
             // Indices are handed back as stored, two lines here, while a triangle list cannot be
             // made from lines.
             SetTriangles(mesh, {0, 1, 2, 3}, -1, kPrimitiveLines);
             EXPECT_TRUE(Triangles(mesh, 0).empty());
             EXPECT_EQ(Indices(mesh, 0), (std::vector<uint32_t>{0, 1, 2, 3}));
         },
         "Failed getting triangles. Submesh topology is lines or points."},
        {"quads read as two triangles",
         [](Mesh& mesh) {
             const auto four = Positions(4);
             mesh.SetVertices(four.data(), 4);
             SetTriangles(mesh, {0, 1, 2, 3}, -1, kPrimitiveQuads);
             // The quad is split along the diagonal from its first to its third corner. With one
             // submesh, asking for -1 gives the same list as asking for 0.
             EXPECT_EQ(Triangles(mesh, 0), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
             EXPECT_EQ(Triangles(mesh, -1), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
         },
         nullptr},
        {"submesh count 3, then 1, then -1",
         [](Mesh& mesh) {
             const auto four = Positions(4);
             mesh.SetVertices(four.data(), 4);
             SetTriangles(mesh, {0, 1, 2, 1, 2, 3});
             MeshScripting::SetSubMeshCount(mesh, 3);
             // ASSERT returns from this lambda only, so the loop goes on to the next entry;
             // without it the submesh lookups below could run past the end.
             ASSERT_EQ(mesh.GetSubMeshCount(), 3u);
             // New submeshes start empty at the end of the index data, 6 indices * 2 bytes = 12.
             EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 12u);
             EXPECT_EQ(mesh.GetSubMesh(2).firstByte, 12u);
             EXPECT_EQ(mesh.GetSubMesh(2).indexCount, 0u);
             SetTriangles(mesh, {0, 1, 2}, 2);
             MeshScripting::SetSubMeshCount(mesh, 1);
             // Submesh 2 had added 6 bytes; dropping it cuts them off the buffer and leaves
             // submesh 0's 12.
             EXPECT_EQ(mesh.GetSharedMeshData().m_IndexBuffer.size(), 12u);
             // Refused with the entry's message, and the count stays 1.
             MeshScripting::SetSubMeshCount(mesh, -1);
             EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
         },
         "subMeshCount can't be set to negative value"},
        {"a flat counter-clockwise quad recalculates normals (0, 0, 1)",
         [](Mesh& mesh) {
             // The edges (1, 0, 0) and (1, 1, 0) have the cross product (0, 0, 1), and the second
             // triangle faces the same way, so the two shared corners get the same normal as the
             // others.
             const std::vector<Vector3f> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
             mesh.SetVertices(quad.data(), 4);
             SetTriangles(mesh, {0, 1, 2, 0, 2, 3});
             mesh.RecalculateNormals();
             std::vector<float> n(12);
             mesh.ExtractChannelAsFloats(kShaderChannelNormal, n.data(), 3);
             for (int v = 0; v < 4; ++v)
             {
                 EXPECT_FLOAT_EQ(n[v * 3 + 0], 0.0f);
                 EXPECT_FLOAT_EQ(n[v * 3 + 2], 1.0f);
             }
         },
         nullptr},
        {"clear keeps the layout or drops it, always one empty submesh",
         [](Mesh& mesh) {
             const auto four = Positions(4);
             mesh.SetVertices(four.data(), 4);
             const std::vector<float> uv(8, 1.0f);
             mesh.SetUV(0, uv.data(), 2, 4);
             SetTriangles(mesh, {0, 1, 2});
             const AABB bounds = mesh.GetLocalAABB();
             // Keeping the layout leaves the channel mask and the bounds as they were, although no
             // vertex remains.
             mesh.Clear(true);
             EXPECT_EQ(mesh.GetChannelMask(), kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0);
             EXPECT_EQ(mesh.GetVertexCount(), 0u);
             EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
             EXPECT_FLOAT_EQ(mesh.GetLocalAABB().extent.x, bounds.extent.x);
             // Puts vertices back, so that the second clear has a filled mesh to drop the layout
             // of.
             mesh.SetVertices(four.data(), 4);
             mesh.Clear(false);
             EXPECT_EQ(mesh.GetChannelMask(), 0u);
         },
         nullptr},
        {"bone weights of a wrong length fail; none remove the skin",
         [](Mesh& mesh) {
             const auto four = Positions(4);
             mesh.SetVertices(four.data(), 4);
             // SetBoneWeights reports failure in its result as well as in the log. A null array
             // with count 0 counts as success and removes the skin.
             const std::vector<BoneWeights4> three(3);
             EXPECT_FALSE(mesh.SetBoneWeights(three.data(), 3));
             EXPECT_TRUE(mesh.GetSharedMeshData().m_Skin.empty());
             const std::vector<BoneWeights4> four_(4);
             EXPECT_TRUE(mesh.SetBoneWeights(four_.data(), 4));
             EXPECT_EQ(mesh.GetSharedMeshData().m_Skin.size(), 4u);
             EXPECT_TRUE(mesh.SetBoneWeights(nullptr, 0));
             EXPECT_TRUE(mesh.GetSharedMeshData().m_Skin.empty());
         },
         "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh& mesh = NewMesh();
        // Created after the mesh, so messages from creating it are not counted.
        LogCapture log;
        c.run(mesh);
        if (c.message == nullptr)
        {
            // Leaving out the first letter matches both Error and error. Other messages are let
            // through.
            EXPECT_EQ(log.Text().find("rror"), std::string::npos) << log.Text();
        }
        else
        {
            // The word normals in the table stands for the full text made by OutOfBounds, since
            // the table holds plain string constants.
            const std::string expected = std::string(c.message) == "normals" ? OutOfBounds("normals") : c.message;
            EXPECT_TRUE(log.Contains(expected)) << log.Text();
        }
    }
}

TEST_F(MeshScriptingFixture, ChannelsNamedInTheAccessErrorIncludingOnesOutsideTheTable)
{
    Mesh& mesh = NewMesh();
    mesh.SetName("Rock");
    struct Case
    {
        int channel;
        const char* name;
    };
    // Numbers inside the name table give script names; 8 and -3 lie outside it and must be printed
    // as numbers, not looked up.
    for (const Case& c : {Case{0, "vertices"}, Case{3, "uv"}, Case{7, "tangents"}, Case{8, "channel 8"}, Case{-3, "channel -3"}})
    {
        LogCapture log;
        MeshScripting::PrintErrorCantAccessChannel(mesh, c.channel);
        EXPECT_TRUE(log.Contains(std::string("Not allowed to access ") + c.name +
                                 " on mesh 'Rock' (isReadable is false; Read/Write must be enabled in import settings)"))
            << log.Text();
    }
    // A negative channel is answered with false.
    EXPECT_FALSE(MeshScripting::HasChannel(mesh, -1));
}

TEST_F(MeshScriptingFixture, SetArrayForChannelDispatchesByChannelKindAndDimension)
{
    Mesh& mesh = NewMesh();
    const auto three = Positions(3);
    MeshScripting::SetArrayForChannel(mesh, kShaderChannelVertex, 0, 3, three.data(), 3);
    EXPECT_EQ(mesh.GetVertexCount(), 3u);
    const float uv3[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    MeshScripting::SetArrayForChannel(mesh, kShaderChannelTexCoord1, 0, 3, uv3, 3);
    EXPECT_EQ(mesh.GetVertexData().channels[kShaderChannelTexCoord1].dimension, 3);
    // uv3 has more than enough data for dimension 1, so the dimension alone is refused.
    MeshScripting::SetArrayForChannel(mesh, kShaderChannelTexCoord2, 0, 1, uv3, 3);
    EXPECT_FALSE(MeshScripting::HasChannel(mesh, kShaderChannelTexCoord2)) << "dimension 1 is not a script array";
    const ColorRGBA32 colors[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    // This call passes 2 where the float arrays pass 0, and the data is taken as four bytes per
    // colour. Entry 4 below is the red of the second colour, 5 / 255.
    MeshScripting::SetArrayForChannel(mesh, kShaderChannelColor, 2, 4, colors, 3);
    std::vector<float> floats(12);
    mesh.ExtractColorsAsFloats(floats.data());
    EXPECT_FLOAT_EQ(floats[4], 5.0f / 255.0f);
    const Vector4f tangents[3] = {{1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    MeshScripting::SetArrayForChannel(mesh, kShaderChannelTangent, 0, 4, tangents, 3);
    std::vector<float> t(12);
    mesh.ExtractChannelAsFloats(kShaderChannelTangent, t.data(), 4);
    EXPECT_EQ(t[3], -1.0f);
}

// A channel read as four floats (the script getter's conversion): a missing fourth component is
// 0, except for positions stored in another format, whose w becomes 1.
TEST_F(MeshScriptingFixture, AFourthComponentReadsAsTheConversionFillsIt)
{
    struct Case
    {
        int channel;
        uint8_t format;
        float w;
    };
    const Case cases[] = {
        {kShaderChannelVertex, kVertexFormatFloat, 0.0f},
        {kShaderChannelVertex, kVertexFormatFloat16, 1.0f},
        {kShaderChannelNormal, kVertexFormatFloat16, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.channel) + " " + std::to_string(c.format));
        Mesh& mesh = NewMesh();
        const Vector3f positions[2] = {{1, 2, 3}, {4, 5, 6}};
        mesh.SetVertices(positions, 2);
        const Vector3f normals[2] = {{0, 0, 1}, {0, 1, 0}};
        mesh.SetNormals(normals, 2);
        // Converts the data already stored, so the values must be set first; small whole numbers
        // such as 1 to 6 are exact as 16-bit floats.
        mesh.SetChannelFormat(c.channel, c.format, 3);
        // Filled with -5 so that a fourth component the conversion failed to write would show.
        std::vector<float> out(8, -5.0f);
        mesh.ExtractChannelAsFloats(c.channel, out.data(), 4);
        // Index 2 is the z of the first vertex, which the change of format must preserve.
        EXPECT_EQ(out[2], c.channel == kShaderChannelVertex ? 3.0f : 1.0f);
        EXPECT_EQ(out[3], c.w);
        EXPECT_EQ(out[7], c.w);
    }
}
