// The vertex helper: defaults of the short forms, quads, the stream conversions through the
// canvas renderer's natives, and the vertex limit of the mesh write.
#include "UITestWorld.h"

#include "ui/core/VertexHelper.h"

namespace UITests
{
namespace
{
using VertexHelperTest = UITest;
template<class T>
using ListOf = System::Collections::Generic::List<T>;

// Gives the channels values that differ from the short form's defaults, so a dropped or swapped
// channel shows: uv1 to uv3 count from 1 to 6, and the tangent is (0, 1, 0, 1) where the default
// has x 1 and w -1. The position is repeated in uv0.
UIVertex Vertex(float x, float y)
{
    UIVertex v{};
    v.position = Vector3(x, y, 0.0f);
    v.normal = Vector3(0.0f, 0.0f, -1.0f);
    v.color = Color32(10, 20, 30, 255);
    v.uv0 = Vector2(x, y);
    v.uv1 = Vector2(1.0f, 2.0f);
    v.uv2 = Vector2(3.0f, 4.0f);
    v.uv3 = Vector2(5.0f, 6.0f);
    v.tangent = Vector4(0.0f, 1.0f, 0.0f, 1.0f);
    return v;
}

// Copies the index list into a plain vector, so that a test can compare the whole sequence in one
// expectation.
std::vector<int32_t> Indices(Ref<VertexHelper> helper)
{
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < helper->get_indexCount(); ++i)
        indices.push_back((*helper->Indices())[i]);
    return indices;
}

// Four vertices in a row at x, x + 1, x + 2 and x + 3, all with y 0. The shape has no area, but
// the tests only look at counts, order and x, and x tells which vertex is which.
Ref<cilnat::Array<UIVertex>> Quad(float x)
{
    Ref<cilnat::Array<UIVertex>> quad = cilnat::Array<UIVertex>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        (*quad)[i] = Vertex(x + float(i), 0.0f);
    return quad;
}

TEST_F(VertexHelperTest, ShortFormsFillTheDefaultsAndRecordsDropTheirLaterUVs)
{
    Ref<VertexHelper> helper = cilnat::NewObject<VertexHelper>();
    EXPECT_EQ(helper->get_vertexCount(), 0);
    EXPECT_EQ(helper->get_indexCount(), 0);
    helper->AddVertex(Vector3(1.0f, 2.0f, 3.0f), Color32(1, 2, 3, 4), Vector2(0.5f, 0.25f));
    // Starts from values other than the defaults, so the zeros expected in uv1 to uv3 below must
    // have been written by ReadVertex.
    UIVertex read = Vertex(9.0f, 9.0f);
    helper->ReadVertex(read, 0);
    EXPECT_FLOAT_EQ(read.position.y, 2.0f);
    EXPECT_EQ(read.color.a, 4);
    EXPECT_FLOAT_EQ(read.uv0.x, 0.5f);
    for (Vector2 uv : {read.uv1, read.uv2, read.uv3})
    {
        EXPECT_FLOAT_EQ(uv.x, 0.0f);
        EXPECT_FLOAT_EQ(uv.y, 0.0f);
    }
    EXPECT_FLOAT_EQ(read.normal.z, -1.0f);
    EXPECT_FLOAT_EQ(read.tangent.x, 1.0f);
    EXPECT_FLOAT_EQ(read.tangent.w, -1.0f);

    // A record's uv2 and uv3 are not added; written over an element they are kept.
    helper->AddVertex(Vertex(1.0f, 1.0f));
    helper->ReadVertex(read, 1);
    EXPECT_FLOAT_EQ(read.uv1.y, 2.0f);
    EXPECT_FLOAT_EQ(read.uv2.x, 0.0f);
    EXPECT_FLOAT_EQ(read.uv3.y, 0.0f);
    // Unlike AddVertex, this replaces element 1 in place and carries all four uvs: 3 in uv2.x and
    // 6 in uv3.y come from Vertex.
    helper->WriteVertex(Vertex(7.0f, 7.0f), 1);
    helper->ReadVertex(read, 1);
    EXPECT_FLOAT_EQ(read.uv2.x, 3.0f);
    EXPECT_FLOAT_EQ(read.uv3.y, 6.0f);
    // The helper holds two vertices, so 2 is the first index past the end.
    EXPECT_EQ(EngineTests::Catch([&] { helper->ReadVertex(read, 2); }).className, "System.ArgumentOutOfRangeException");
}

TEST_F(VertexHelperTest, QuadsAndStreamConversionsCountAsStated)
{
    Ref<VertexHelper> helper = cilnat::NewObject<VertexHelper>();
    helper->AddQuad(Quad(0.0f));
    helper->AddQuad(Quad(10.0f));
    // The second quad's indices are the first's plus 4, the vertex count before it was added.
    EXPECT_EQ(Indices(helper), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));

    // Two quads unroll into twelve records in the order of their triangles.
    auto stream = ListOf<UIVertex>::New();
    helper->GetTriangleStream(stream);
    ASSERT_EQ(stream->Count(), 12);
    // Stream entry 5 follows index 0, the first quad's vertex at x 0. Entry 8 follows index 6,
    // element 2 of Quad(10.0f), so its x is 12.
    EXPECT_FLOAT_EQ((*stream)[5].position.x, 0.0f);
    EXPECT_FLOAT_EQ((*stream)[8].position.x, 12.0f);
    // A null list is accepted: an exception escaping from this call would fail the test.
    helper->GetTriangleStream(nullptr);

    // A triangle stream of 6 over 10 vertices and 30 indices: 6 vertices, indices 0 to 5.
    helper->Clear();
    for (int i = 0; i < 10; ++i)
        helper->AddVertex(Vertex(float(i), 0.0f));
    // The same triangle ten times gives 30 indices, so the stream added below has to shrink both
    // lists, not only overwrite their starts.
    for (int i = 0; i < 10; ++i)
        helper->AddTriangle(0, 1, 2);
    auto six = ListOf<UIVertex>::New();
    for (int i = 0; i < 6; ++i)
        six->Add(Vertex(float(i), 1.0f));
    helper->AddTriangleStream(six);
    EXPECT_EQ(helper->get_vertexCount(), 6);
    EXPECT_EQ(Indices(helper), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

    // A vertex stream of 4 with 6 indices over 7 vertices and 3 indices: the vertices are
    // replaced (4), the indices kept and appended to (9).
    helper->Clear();
    for (int i = 0; i < 7; ++i)
        helper->AddVertex(Vertex(float(i), 3.0f));
    helper->AddTriangle(0, 1, 2);
    auto four = ListOf<UIVertex>::New();
    auto indices = ListOf<int32_t>::New();
    for (int i = 0; i < 4; ++i)
        four->Add(Vertex(float(i), 2.0f));
    // Two triangles over the four new vertices. With the 3 indices already there the count becomes
    // 3 + 6 = 9.
    for (int32_t index : {0, 1, 2, 2, 3, 0})
        indices->Add(index);
    helper->AddVertexStream(four, indices);
    EXPECT_EQ(helper->get_vertexCount(), 4);
    EXPECT_EQ(helper->get_indexCount(), 9);
    // Null lists leave the index count at 9.
    helper->AddVertexStream(nullptr, nullptr);
    EXPECT_EQ(helper->get_indexCount(), 9);
    UIVertex first{};
    // The y value tells the two sets apart: the old vertices had 3, the stream's have 2.
    helper->ReadVertex(first, 0);
    EXPECT_FLOAT_EQ(first.position.y, 2.0f);

    // A quad of two records adds those two, then fails on the third; no triangle is added.
    helper->Clear();
    EXPECT_EQ(EngineTests::Catch([&] { helper->AddQuad(cilnat::Array<UIVertex>::New(2)); }).className,
              "System.IndexOutOfRangeException");
    EXPECT_EQ(helper->get_vertexCount(), 2);
    EXPECT_EQ(helper->get_indexCount(), 0);
}

TEST_F(VertexHelperTest, MeshWritesStopAtTheVertexLimitAndReadBack)
{
    Ref<Mesh> mesh = cilnat::NewObject<Mesh>();
    Ref<VertexHelper> helper = cilnat::NewObject<VertexHelper>();
    // An empty helper can be written too, and leaves the mesh with no vertices.
    helper->WriteToMesh(mesh);
    EXPECT_EQ(mesh->get_vertices()->Length(), 0);

    helper->AddQuad(Quad(0.0f));
    helper->WriteToMesh(mesh);
    // A helper built from the mesh takes its content back, so the checks below cover both
    // directions: index order, position, colour and uv1.
    Ref<VertexHelper> back = cilnat::NewObject<VertexHelper>(mesh);
    EXPECT_EQ(back->get_vertexCount(), 4);
    EXPECT_EQ(Indices(back), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    UIVertex read{};
    back->ReadVertex(read, 2);
    EXPECT_FLOAT_EQ(read.position.x, 2.0f);
    EXPECT_EQ(read.color.g, 20);
    EXPECT_FLOAT_EQ(read.uv1.y, 2.0f);
    back->ReleaseStreams();

    helper->Clear();
    // 64999 is the largest count the write accepts. The single vertex added afterwards makes
    // 65000, which is refused.
    for (int32_t i = 0; i < 64999; ++i)
        helper->AddVertex(Vector3(float(i), 0.0f, 0.0f), Color32(255, 255, 255, 255), Vector2(0.0f, 0.0f));
    helper->WriteToMesh(mesh);
    EXPECT_EQ(mesh->get_vertices()->Length(), 64999);
    helper->AddVertex(Vector3(0.0f, 0.0f, 0.0f), Color32(255, 255, 255, 255), Vector2(0.0f, 0.0f));
    EXPECT_EQ(EngineTests::Catch([&] { helper->WriteToMesh(mesh); }).className, "System.ArgumentException");
    // The mesh held 64999 vertices from the write before, so the refused write has emptied it,
    // while the helper keeps its own 65000.
    EXPECT_EQ(mesh->get_vertices()->Length(), 0);
    EXPECT_EQ(helper->get_vertexCount(), 65000);
    // The helper is still over the limit here, so both failures apply; the expected class shows
    // that the null mesh is met first.
    EXPECT_EQ(EngineTests::Catch([&] { helper->WriteToMesh(nullptr); }).className, "System.NullReferenceException");
    // The mesh was created directly and not handed to the fixture, so the test destroys it itself.
    TolvaEngine::Object::DestroyImmediate(mesh);
}
} // namespace
} // namespace UITests
