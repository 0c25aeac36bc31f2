// Meshes: channel reads and writes with the readable check, default dimensions, list
// overloads without copies, sub-mesh checks of the index members, and the logged refusals.
#include <gc.h>

#include <functional>

#include "NativeRecorder.h"
#include "api/rendering/Mesh.h"

namespace RenderingTests
{
namespace
{
using TolvaEngine::Color32;
using TolvaEngine::Mesh;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;
using TolvaEngine::Vector4;
using Channel = Mesh::InternalShaderChannel;
template<class T>
using List = System::Collections::Generic::List<T>;

class MeshTest : public NativeTest
{
protected:
    void SetUp() override
    {
        NativeTest::SetUp();
        m_Mesh = cilnat::NewObject<Mesh>();
        // Creating the mesh records "Mesh.Internal_Create"; clearing after it lets the tests
        // compare the whole log against their own calls.
        Calls().clear();
    }
    Ref<Mesh> m_Mesh;
};

// A channel property: its getter (giving the array as an object) and its setter (given an
// array of its element type with `count` elements, or null for -1).
struct ChannelMember
{
    const char* name;
    // The numbers expected in the log for this property: what its getter and setter must hand to
    // the engine.
    int32_t channel, format, dim;
    std::function<Ref<System::Object>(Mesh*)> get;
    // Empty for the rows that give no setter (uv3 and uv4). Calling an empty std::function throws,
    // so the loops test it first.
    std::function<Ref<System::Object>(Mesh*, int32_t count)> set;  // gives the array it set
};

// T is deduced from the setter's own parameter, so a table row names just the setter. The array is
// returned because the log identifies it by address.
template<class T>
Ref<System::Object> SetWith(Mesh* mesh, void (Mesh::*setter)(Ref<cilnat::Array<T>>), int32_t count)
{
    // -1 gives a null array, which is a different case from an empty one of count 0.
    Ref<cilnat::Array<T>> values = count < 0 ? Ref<cilnat::Array<T>>() : cilnat::Array<T>::New(count);
    (mesh->*setter)(values);
    return values;
}

const std::vector<ChannelMember>& ChannelMembers()
{
    // uv to uv4 are channels 3 to 6, while tangents are 7. colors32 goes out with format 2 and
    // dimension 1, although DefaultDimensionForChannel gives 4 for channel 2, so its numbers can't
    // be taken from that method.
    static const std::vector<ChannelMember> members = {
        {"vertices", 0, 0, 3, [](Mesh* m) { return Ref<System::Object>(m->get_vertices()); },
         [](Mesh* m, int32_t n) { return SetWith(m, &Mesh::set_vertices, n); }},
        {"normals", 1, 0, 3, [](Mesh* m) { return Ref<System::Object>(m->get_normals()); },
         [](Mesh* m, int32_t n) { return SetWith(m, &Mesh::set_normals, n); }},
        {"tangents", 7, 0, 4, [](Mesh* m) { return Ref<System::Object>(m->get_tangents()); },
         [](Mesh* m, int32_t n) { return SetWith(m, &Mesh::set_tangents, n); }},
        {"uv", 3, 0, 2, [](Mesh* m) { return Ref<System::Object>(m->get_uv()); },
         [](Mesh* m, int32_t n) { return SetWith(m, &Mesh::set_uv, n); }},
        {"uv2", 4, 0, 2, [](Mesh* m) { return Ref<System::Object>(m->get_uv2()); },
         [](Mesh* m, int32_t n) { return SetWith(m, &Mesh::set_uv2, n); }},
        {"uv3", 5, 0, 2, [](Mesh* m) { return Ref<System::Object>(m->get_uv3()); }, nullptr},
        {"uv4", 6, 0, 2, [](Mesh* m) { return Ref<System::Object>(m->get_uv4()); }, nullptr},
        {"colors32", 2, 2, 1, [](Mesh* m) { return Ref<System::Object>(m->get_colors32()); },
         [](Mesh* m, int32_t n) { return SetWith(m, &Mesh::set_colors32, n); }},
    };
    return members;
}

int32_t Length(const Ref<System::Object>& array) { return static_cast<System::Array*>(array.Object())->Length(); }

TEST_F(MeshTest, AnUnreadableMeshRefusesEveryChannelThroughTheEngine)
{
    // Reading canAccess leaves no line in the log, so the refusals are all that is recorded.
    Answer().canAccess = false;
    for (const ChannelMember& member : ChannelMembers())
    {
        SCOPED_TRACE(member.name);
        Calls().clear();
        Ref<System::Object> values = member.get(m_Mesh.Get());
        ASSERT_NE(values.Object(), nullptr);
        EXPECT_EQ(Length(values), 0);
        if (member.set)
            member.set(m_Mesh.Get(), 4);
        const std::string refusal = Format("PrintErrorCantAccessChannel %d", member.channel);
        // One refusal for the read and one for the write. No HasChannel or SetArrayForChannel line
        // may appear: access is checked before the channel is looked at.
        EXPECT_EQ(Calls(), (member.set ? std::vector<std::string>{refusal, refusal} : std::vector<std::string>{refusal}));
    }
}

TEST_F(MeshTest, AReadableMeshMovesWholeChannelsWithTheirFormatAndDimension)
{
    for (const ChannelMember& member : ChannelMembers())
    {
        SCOPED_TRACE(member.name);
        Calls().clear();
        // A missing channel reads as an empty array, without asking for the data.
        Answer().hasChannel = false;
        Ref<System::Object> missing = member.get(m_Mesh.Get());
        EXPECT_EQ(Length(missing), 0);
        EXPECT_EQ(Calls(), (std::vector<std::string>{Format("HasChannel %d", member.channel)}));
        if (!member.set)
            continue;
        Calls().clear();
        // hasChannel is still false here, and the write goes through all the same, since the
        // setters don't ask for it. Five elements log a size of 5; the null array after it logs
        // "null 0".
        Ref<System::Object> set = member.set(m_Mesh.Get(), 5);
        member.set(m_Mesh.Get(), -1);
        EXPECT_EQ(Calls(), (std::vector<std::string>{
                               Format("SetArrayForChannel %d %d %d %s 5", member.channel, member.format, member.dim, Id(set).c_str()),
                               Format("SetArrayForChannel %d %d %d null 0", member.channel, member.format, member.dim)}));
    }
}

TEST_F(MeshTest, ChannelReadsCastTheEnginesArray)
{
    auto positions = cilnat::Array<Vector3>::New(2);
    Answer().channelArray = positions.Get();
    // The same pointer comes back, so the getter hands on the engine's array without copying it.
    EXPECT_EQ(m_Mesh->get_vertices().Object(), positions.Object());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"HasChannel 0", "GetAllocArrayFromChannel 0 0 3"}));
    // An array of another type is not a Vector3 array.
    Answer().channelArray = cilnat::Array<Vector2>::New(2).Get();
    // get_normals also expects Vector3[], so the Vector2[] answer makes the cast raise instead of
    // giving a mistyped array.
    const testsupport::Raised raised = testsupport::Catch([&] { m_Mesh->get_normals(); });
    EXPECT_EQ(raised.className, "System.InvalidCastException");
    EXPECT_EQ(raised.message, "Unable to cast object of type 'TolvaEngine.Vector2[]' to type 'TolvaEngine.Vector3[]'.");
}

TEST_F(MeshTest, DefaultDimensionsByChannelAndUnknownChannelsRaise)
{
    const std::pair<int32_t, int32_t> dims[] = {{0, 3}, {1, 3}, {2, 4}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 4}};
    for (const auto& [channel, dim] : dims)
        EXPECT_EQ(Mesh::DefaultDimensionForChannel(Channel(channel)), dim) << channel;
    for (int32_t bad : {-1, 8})
    {
        const testsupport::Raised raised = testsupport::Catch([&] { Mesh::DefaultDimensionForChannel(Channel(bad)); });
        EXPECT_EQ(raised.className, "System.ArgumentException") << bad;
    }
}

TEST_F(MeshTest, ListSettersPassTheBackingArrayAndCountWithoutAllocating)
{
    // Room for 8 but 2 elements: the backing array is longer than the list, so the logged size
    // must be the count, 2.
    auto vertices = List<Vector3>::New(8);
    vertices->Add(Vector3(1, 2, 3));
    vertices->Add(Vector3(4, 5, 6));
    auto tangents = List<Vector4>::New(4);
    tangents->Add(Vector4(1, 0, 0, -1));
    auto colors = List<Color32>::New(4);
    colors->Add(Color32(1, 2, 3, 4));
    auto uvs = List<Vector2>::New(4);
    uvs->Add(Vector2(0.5f, 0.5f));
    uvs->Add(Vector2(1, 1));
    uvs->Add(Vector2(0, 1));

    GC_gcollect();
    // GC_get_total_bytes counts what was ever allocated from the collected heap and doesn't fall
    // when memory is freed, so equal readings mean that none of the setters allocated there. The
    // lists must therefore be filled before this point.
    const size_t before = GC_get_total_bytes();
    m_Mesh->SetVertices(vertices);
    m_Mesh->SetNormals(vertices);
    m_Mesh->SetTangents(tangents);
    m_Mesh->SetColors(colors);
    // Set 2 maps to channel 5, as the sets start at channel 3.
    m_Mesh->SetUVs(2, uvs);
    m_Mesh->SetVertices(nullptr);
    EXPECT_EQ(GC_get_total_bytes(), before);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "SetArrayForChannel 0 0 3 " + Id(vertices->_items) + " 2",
                           "SetArrayForChannel 1 0 3 " + Id(vertices->_items) + " 2",
                           "SetArrayForChannel 7 0 4 " + Id(tangents->_items) + " 1",
                           "SetArrayForChannel 2 2 1 " + Id(colors->_items) + " 1",
                           "SetArrayForChannel 5 0 2 " + Id(uvs->_items) + " 3",
                           "SetArrayForChannel 0 0 3 null 0",
                       }));
}

TEST_F(MeshTest, ABadTextureCoordinateSetIsLoggedAndSetsNothing)
{
    auto uvs = List<Vector2>::New();
    uvs->Add(Vector2(0, 0));
    // Both ends just past [0..3]. The log must hold two messages and no SetArrayForChannel line.
    m_Mesh->SetUVs(4, uvs);
    m_Mesh->SetUVs(-1, uvs);
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0], "Log 0 'The uv index is invalid (must be in [0..3])' null");
    EXPECT_EQ(Calls()[1], Calls()[0]);
}

TEST_F(MeshTest, SubMeshChecksRefuseOutOfRangeSubMeshesWithTheMeshAsContext)
{
    // Sub-meshes 0 and 1 exist, so 2 is the first index out of range.
    Answer().subMeshCount = 2;
    const std::string triangles = "Log 0 'Failed getting triangles. Submesh index is out of bounds.' " + Id(m_Mesh);
    const std::string indices = "Log 0 'Failed getting indices. Submesh index is out of bounds.' " + Id(m_Mesh);
    struct Case
    {
        std::function<Ref<cilnat::Array<int32_t>>(Mesh*)> read;
        std::string logged;
    };
    const Case cases[] = {
        {[](Mesh* m) { return m->GetTriangles(-1); }, triangles},
        {[](Mesh* m) { return m->GetTriangles(2); }, triangles},
        {[](Mesh* m) { return m->GetIndices(2, false); }, indices},
        {[](Mesh* m) { return m->GetIndices(-1); }, indices},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        Ref<cilnat::Array<int32_t>> result = c.read(m_Mesh.Get());
        // A refused read gives an empty array, not null, so callers can take its length without a
        // test.
        ASSERT_NE(result.Get(), nullptr);
        EXPECT_EQ(result->Length(), 0);
        EXPECT_EQ(Calls(), std::vector<std::string>{c.logged});
    }
    Calls().clear();
    // The write uses the same check and the same message as GetTriangles, and no SetIndices line
    // follows it.
    m_Mesh->SetTriangles(cilnat::Array<int32_t>::New(3), 5);
    EXPECT_EQ(Calls(), std::vector<std::string>{triangles});
}

TEST_F(MeshTest, IndexMembersPassSubMeshBaseVertexAndSafeLength)
{
    // The whole-mesh forms ask for -1 and are not refused.
    Ref<cilnat::Array<int32_t>> all = m_Mesh->get_triangles();
    // The recorder fills the array with submesh * 10 + i, so -10 shows that -1 was asked for.
    EXPECT_EQ((*all)[0], -10);
    // Needs a default subMeshCount of at least 2, or this read would be refused.
    m_Mesh->GetTriangles(1);
    m_Mesh->GetIndices(0, false);
    auto array = cilnat::Array<int32_t>::New(6);
    m_Mesh->set_triangles(array);
    m_Mesh->SetTriangles(array, 1);
    // A null array is sent on with size 0, and the last two arguments arrive as bounds 0 and base
    // vertex 7.
    m_Mesh->SetTriangles(Ref<cilnat::Array<int32_t>>(), 0, false, 7);
    // Capacity 16 but 3 elements, so the logged size must be 3.
    auto list = List<int32_t>::New(16);
    list->Add(0);
    list->Add(1);
    list->Add(2);
    m_Mesh->SetTriangles(list, 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "GetTriangles -1 1",
                           "GetTriangles 1 1",
                           "GetIndices 0 0",
                           "SetIndices -1 0 " + Id(array) + " 6 1 0",
                           "SetIndices 1 0 " + Id(array) + " 6 1 0",
                           "SetIndices 0 0 null 0 0 7",
                           "SetIndices 1 0 " + Id(list->_items) + " 3 1 0",
                       }));
}

TEST_F(MeshTest, AnUnreadableMeshLogsItsNameForIndicesAndRecalculation)
{
    Answer().canAccess = false;
    Ref<cilnat::Array<int32_t>> triangles = m_Mesh->get_triangles();
    EXPECT_EQ(triangles->Length(), 0);
    m_Mesh->set_triangles(cilnat::Array<int32_t>::New(3));
    m_Mesh->GetTriangles(0);
    m_Mesh->RecalculateBounds();
    // 'Hull' is what the recorder's GetName answers. The two reads and the write share this text,
    // hence three copies; the context is null here, unlike in the sub-mesh messages.
    const std::string indices =
        "Log 0 'Not allowed to access triangles/indices on mesh 'Hull' (isReadable is false; Read/Write must be enabled in import "
        "settings)' null";
    EXPECT_EQ(Calls(), (std::vector<std::string>{indices, indices, indices,
                                                 "Log 0 'Not allowed to call RecalculateBounds() on mesh 'Hull'' null"}));
    Answer().canAccess = true;
    Calls().clear();
    m_Mesh->RecalculateBounds();
    // Clear without arguments sends the keep-layout flag as 1.
    m_Mesh->Clear();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"RecalculateBounds", "Clear 1"}));
}

TEST_F(MeshTest, ConstructionBindsTheNewHandle)
{
    Ref<Mesh> mesh = cilnat::NewObject<Mesh>();
    // SetUp has cleared the line of the fixture's own mesh, so just this creation is left.
    EXPECT_EQ(Calls(), std::vector<std::string>{"Mesh.Internal_Create " + Id(mesh)});
}
} // namespace
} // namespace RenderingTests
