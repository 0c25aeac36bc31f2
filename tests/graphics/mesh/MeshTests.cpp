// The mesh object: a new mesh's state, primitive counts, bounds (also from positions not
// stored as floats), the change messages to its users, copying with a transform and the
// private copy made for an owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/sprites/SpriteIDGenerator.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/ObjectModel.h"
#include "objects/messages/MessageHandler.h"
#include "objects/messages/MessageIdentifier.h"
#include "support/LogCapture.h"

namespace
{
// One delivered message, kept in delivery order so that tests can check the sequence of receivers.
// The receiver pointer serves for comparison and owns nothing.
struct Received
{
    Object* receiver;
    std::string message;
};
std::vector<Received> gReceived;
// The list node that leaves the mesh's user list from inside its own owner's message, or null for
// none. It points at a local of a test, so SetUp resets it before the next test can follow a
// dangling pointer.
Mesh::UserNode* gUnlinkOnMessage = nullptr;

// Stands as the callback for all three mesh messages and records each before it may unlink the
// node, so a user that leaves while being served still appears in gReceived. Every message must
// carry the mesh itself as its object data.
void RecordMeshMessage(Object* receiver, int messageID, MessageData& data)
{
    const MessageIdentifier* message = GetMessageHandler().GetMessageByID(messageID);
    // An ID without a registered message is recorded as "?", which fails the later text comparison
    // instead of dereferencing null.
    gReceived.push_back({receiver, message != nullptr ? message->messageName : "?"});
    EXPECT_TRUE(data.objectData != nullptr && data.objectData->Is<Mesh>());
    // The node is removed only during the message to its own owner; messages to other users leave
    // the list untouched.
    if (gUnlinkOnMessage != nullptr && gUnlinkOnMessage->owner == receiver)
        gUnlinkOnMessage->RemoveFromList();
}

class MeshFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The classes are set up first because the registrations below name a type, and
        // ResolveCallbacks runs once all three callbacks are registered.
        InitializeObjectModel(&RegisterGraphicsClasses);
        MessageHandler& handler = GetMessageHandler();
        // Textures stand in for the objects that use a mesh.
        for (const MessageIdentifier* m : {&kDidModifyMesh, &kDidModifyBounds, &kDidDeleteMesh})
            handler.RegisterMessageCallback(TypeOf<Texture2D>(), *m, &RecordMeshMessage, m->parameterType);
        handler.ResolveCallbacks();
        gReceived.clear();
        gUnlinkOnMessage = nullptr;
        // InstantiateForOwner reports an error when no game world runs, so the tests start with it
        // running and the one that wants the error turns it off.
        SetIsGameWorldRunning(true);
    }
    void TearDown() override
    {
        // Destroys whatever is still listed. A test that destroys a listed object itself must take
        // it off the list first, or it would be destroyed twice here.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        SetIsGameWorldRunning(false);
    }
    template<class T>
    T* Make()
    {
        // Produces the object with instance ID 0 and hands ownership to the fixture. The result
        // has not been through AwakeAfterLoad, so a mesh made here still has mesh ID 0.
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
        m_Objects.push_back(object);
        return object;
    }
    // Takes over a mesh created by the code under test. InstantiateForOwner can return the very
    // mesh it was given, so a mesh already listed is not added again and TearDown destroys it
    // once.
    Mesh* Track(Mesh* mesh)
    {
        if (std::find(m_Objects.begin(), m_Objects.end(), mesh) == m_Objects.end())
            m_Objects.push_back(mesh);
        return mesh;
    }
    // Lays the mesh out with a position channel and writes the floats straight through an
    // iterator. The mesh does not see these writes, so a test that needs bounds calls one of the
    // Recalculate methods afterwards.
    static void SetPositions(Mesh& mesh, const std::vector<Vector3f>& positions)
    {
        mesh.SetVertexCountAndChannels(uint32_t(positions.size()), kShaderChannelMaskVertex);
        StrideIterator<Vector3f> it =
            VertexData::MakeStrideIterator<Vector3f>(mesh.GetSharedMeshData().GetVertexData(), kShaderChannelVertex, 0);
        for (const Vector3f& p : positions)
        {
            *it = p;
            ++it;
        }
    }
    // Replaces all submeshes and indices with 16-bit indices packed one submesh after another.
    // Only topology, firstByte and indexCount are filled in; the vertex range stays at its default
    // until UpdateSubMeshVertexRange or a similar call works it out.
    static void SetSubMeshes(Mesh& mesh, const std::vector<std::pair<int, std::vector<uint16_t>>>& subMeshes)
    {
        // Unsharing comes before the reference is taken, because it may give the mesh other data
        // than it held, and the writes below must land in the mesh's own copy.
        mesh.UnshareMeshData();
        SharedMeshData& data = mesh.GetSharedMeshData();
        data.m_SubMeshes.clear();
        data.m_IndexBuffer.clear();
        for (const auto& [topology, indices] : subMeshes)
        {
            SubMesh subMesh;
            subMesh.topology = topology;
            // An offset in bytes, not in indices: after a first submesh of three indices the
            // second starts at 6.
            subMesh.firstByte = uint32_t(data.m_IndexBuffer.size());
            subMesh.indexCount = uint32_t(indices.size());
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices.data());
            for (size_t i = 0; i < indices.size() * 2; ++i)
                data.m_IndexBuffer.push_back(bytes[i]);
            data.m_SubMeshes.push_back(subMesh);
        }
    }
    std::vector<Object*> m_Objects;
};

// Compares with a small tolerance, since centres, extents and normalised vectors come out of float
// arithmetic.
void ExpectVector(const Vector3f& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(MeshFixture, ANewMeshHasOneEmptySubMeshAndEverythingToUpload)
{
    Mesh& mesh = *Make<Mesh>();
    ASSERT_EQ(mesh.GetSubMeshCount(), 1u);
    const SubMesh& subMesh = mesh.GetSubMesh(0);
    EXPECT_EQ(subMesh.firstByte, 0u);
    EXPECT_EQ(subMesh.indexCount, 0u);
    EXPECT_EQ(subMesh.topology, kPrimitiveTriangles);
    EXPECT_EQ(subMesh.baseVertex + subMesh.firstVertex + subMesh.vertexCount, 0u);
    EXPECT_TRUE(mesh.IsReadable());
    EXPECT_FALSE(mesh.GetKeepVertices() || mesh.GetKeepIndices());
    ExpectVector(mesh.GetLocalAABB().center, 0, 0, 0);
    ExpectVector(mesh.GetLocalAABB().extent, 0, 0, 0);
    // Both flags are set from the start, so the first upload covers vertices and indices even if
    // nothing was marked dirty in between.
    EXPECT_EQ(mesh.GetDirtyFlags(), Mesh::kDirtyVertexStreams | Mesh::kDirtyIndexBuffer);
    EXPECT_EQ(mesh.GetDerivedValue(), -1);
    EXPECT_EQ(mesh.GetMeshID(), 0u);
    EXPECT_EQ(mesh.GetVertexCount(), 0u);
    // A mesh ID of 0 means none was taken yet; AwakeAfterLoad is the step that takes one.
    mesh.AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_NE(mesh.GetMeshID(), 0u);
}

TEST_F(MeshFixture, LoadedMeshesTakeTheirIDFromTheRuntimeStaticGeneratorAndGiveItBack)
{
    struct Case
    {
        StaticIDGenerator& generator;
        const char* area;
        const char* name;
    };
    const Case cases[] = {
        {GetMeshIDGenerator(), "Mesh", "MeshIDGenerator"},
        {GetSpriteIDGenerator(), "Sprite", "SpriteIDGenerator"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.generator.GetAreaName(), c.area);
        EXPECT_STREQ(c.generator.GetObjectName(), c.name);
        // A mesh that was not awakened holds ID 0, so releasing 0 has to be accepted without harm.
        c.generator.Release(0);
    }

    // Produced directly rather than through Make, because the test destroys the mesh midway to see
    // its ID come back.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemTest, kCreateObjectDefault));
    mesh->AwakeAfterLoad(kDidLoadFromDisk);
    const uint32_t id = mesh->GetMeshID();
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(GetMeshIDGenerator().IsCreated());
    mesh->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(mesh->GetMeshID(), id) << "an ID is taken once";
    DestroySingleObject(mesh);
    // The freed slot is the next one handed out.
    const uint32_t next = GetMeshIDGenerator().Allocate();
    EXPECT_EQ(next, id);
    // Gives the slot back, so that the test leaves the generator as it found it.
    GetMeshIDGenerator().Release(next);
}

TEST_F(MeshFixture, PrimitiveCountsFollowTheTopologyAndShortStripsMakeNone)
{
    // Submeshes as pairs of topology and index count, with the total number of primitives expected
    // over all of them.
    struct Case
    {
        std::vector<std::pair<int, uint32_t>> subMeshes;
        int64_t primitives;
    };
    // Each quad counts as two triangles: in the first case 9/3 = 3, 12/4*2 = 6 and 5-1 = 4 add up
    // to 13. Incomplete primitives are dropped, so 7 lines indices give 3 and 6 quad indices give
    // one whole quad, thus 2. A strip shorter than one primitive gives 0; subtracting from its
    // unsigned count would wrap round.
    const Case cases[] = {
        {{{kPrimitiveTriangles, 9}, {kPrimitiveQuads, 12}, {kPrimitiveLineStrip, 5}}, 13},
        {{{kPrimitiveTriangleStrip, 1}}, 0},
        {{{kPrimitiveTriangleStrip, 0}, {kPrimitiveLineStrip, 0}}, 0},
        {{{kPrimitiveTriangleStrip, 5}, {kPrimitiveLines, 7}, {kPrimitivePoints, 3}}, 3 + 3 + 3},
        {{{kPrimitiveQuads, 6}}, 2},
        {{}, 0},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = *Make<Mesh>();
        // A new mesh already has one submesh, which has to go for the case with none. No index
        // bytes are stored either, so the count has to come from topology and indexCount alone.
        mesh.GetSharedMeshData().m_SubMeshes.clear();
        for (const auto& [topology, count] : c.subMeshes)
        {
            SubMesh subMesh;
            subMesh.topology = topology;
            subMesh.indexCount = count;
            mesh.GetSharedMeshData().m_SubMeshes.push_back(subMesh);
        }
        EXPECT_EQ(mesh.GetPrimitiveCount(), c.primitives) << c.subMeshes.size() << " submeshes";
    }
}

TEST_F(MeshFixture, BoundsComeFromPositionsInAnyStoredFormat)
{
    Mesh& mesh = *Make<Mesh>();
    SetPositions(mesh, {{-1, 0, 2}, {3, 4, 2}, {1, -2, 6}});
    SetSubMeshes(mesh, {{kPrimitiveTriangles, {0, 1, 1}}, {kPrimitiveTriangles, {}}});
    mesh.RecalculateBounds();
    // Over all three vertices x runs from -1 to 3, y from -2 to 4 and z from 2 to 6, which gives
    // centre (1, 1, 4) and extent (2, 3, 2).
    ExpectVector(mesh.GetLocalAABB().center, 1, 1, 4);
    ExpectVector(mesh.GetLocalAABB().extent, 2, 3, 2);
    // Submesh 0 uses vertices 0 and 1 only, so y runs from 0 to 4 and z stays at 2; the third
    // vertex widens the mesh bounds but not these.
    ExpectVector(mesh.GetSubMesh(0).localAABB.center, 1, 2, 2);
    ExpectVector(mesh.GetSubMesh(0).localAABB.extent, 2, 2, 0);
    // A submesh without indices gets a zero box, not the inverted one that an empty minimum and
    // maximum would leave.
    ExpectVector(mesh.GetSubMesh(1).localAABB.extent, 0, 0, 0);

    // Positions stored as half floats (as a loaded mesh may hold them) still give real bounds.
    mesh.SetChannelFormat(kShaderChannelVertex, kVertexFormatFloat16, 4);
    ASSERT_EQ(mesh.GetVertexData().channels[kShaderChannelVertex].format, kVertexFormatFloat16);
    // Clears the earlier result, so that the checks below cannot pass on bounds left over from the
    // float positions.
    mesh.SetLocalAABB(AABB());
    mesh.RecalculateLocalBounds();
    ExpectVector(mesh.GetLocalAABB().center, 1, 1, 4);
    ExpectVector(mesh.GetLocalAABB().extent, 2, 3, 2);
    dynamic_array<Vector3f> extracted(kMemTest);
    mesh.ExtractVertices(extracted);
    ASSERT_EQ(extracted.size(), 3u);
    // Small whole numbers are exact in half floats, so the conversion back to floats loses nothing
    // here.
    ExpectVector(extracted[2], 1, -2, 6);
}

TEST_F(MeshFixture, BlendShapeTargetsWidenTheMeshBoundsButNotTheSubMeshes)
{
    Mesh& mesh = *Make<Mesh>();
    SetPositions(mesh, {{0, 0, 0}, {2, 2, 2}});
    SetSubMeshes(mesh, {{kPrimitiveLines, {0, 1}}});
    // A blend shape vertex holds an offset from the base position, not a position of its own, and
    // names the vertex it moves by index.
    BlendShapeVertex moved;
    moved.vertex = Vector3f(0, 6, -4); // vertex 1 reaches (2, 8, -2)
    moved.index = 1;
    mesh.GetBlendShapeData().vertices.push_back(moved);
    mesh.RecalculateLocalBounds();
    // The box covers the base points and the moved one: x 0 to 2, y 0 to 8, z -2 to 2.
    ExpectVector(mesh.GetLocalAABB().center, 1, 4, 0);
    ExpectVector(mesh.GetLocalAABB().extent, 1, 4, 2);
    // The submesh box is still that of the base points, 0 to 2 on each axis.
    ExpectVector(mesh.GetSubMesh(0).localAABB.center, 1, 1, 1);
    ExpectVector(mesh.GetSubMesh(0).localAABB.extent, 1, 1, 1);
}

TEST_F(MeshFixture, ChannelIteratorsAnswerOnlyForTheStoredFormat)
{
    Mesh& mesh = *Make<Mesh>();
    SetPositions(mesh, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    struct Case
    {
        int channel, format, dimension;
        bool found;
    };
    // Asking for fewer components than stored is answered, as 2 of the 3 floats, but asking for
    // more is not. Another format or a channel the mesh lacks finds nothing.
    const Case cases[] = {
        {kShaderChannelVertex, kVertexFormatFloat, 3, true},
        {kShaderChannelVertex, kVertexFormatFloat, 2, true},
        {kShaderChannelVertex, kVertexFormatFloat, 4, false},
        {kShaderChannelVertex, kVertexFormatFloat16, 3, false},
        {kShaderChannelColor, kVertexFormatColor, 4, false},
    };
    for (const Case& c : cases)
    {
        // Starts from a value no case expects, so the checks prove that the call writes the
        // stride, including the 0 of a failed lookup.
        uint64_t stride = 99, endStride = 99;
        const uint8_t* begin = mesh.GetChannelIterator(c.channel, c.format, c.dimension, stride);
        const uint8_t* end = mesh.GetChannelIteratorEnd(c.channel, c.format, c.dimension, endStride);
        if (c.found)
        {
            ASSERT_NE(begin, nullptr) << c.channel << " " << c.dimension;
            EXPECT_EQ(stride, 12u);
            // The end lies one stride past the last of the three vertices, 36 bytes after the
            // beginning.
            EXPECT_EQ(end, begin + 3 * 12);
            EXPECT_EQ(reinterpret_cast<const Vector3f*>(begin + stride)->y, 5.0f);
        }
        else
        {
            EXPECT_EQ(begin, nullptr) << c.channel << " " << c.format << " " << c.dimension;
            EXPECT_EQ(stride, 0u);
            EXPECT_EQ(end, nullptr);
        }
    }
}

TEST_F(MeshFixture, StreamsLayoutSplitsOnlyForSkinnedOrBlendShapeMeshes)
{
    Mesh& mesh = *Make<Mesh>();
    SetPositions(mesh, {{0, 0, 0}});
    uint32_t masks[kMaxVertexStreams];
    mesh.GetStreamsLayout(masks);
    // Without skin or blend shapes all eight channels are put in stream 0.
    EXPECT_EQ(masks[0], 0xFFu);
    EXPECT_EQ(masks[1] | masks[2] | masks[3], 0u);

    // One blend shape channel is enough to ask for the split, even with no shape vertices; it is
    // removed again below so that the next layout does not depend on it.
    mesh.GetBlendShapeData().channels.push_back(MeshBlendShapeChannel());
    mesh.GetStreamsLayout(masks);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        EXPECT_EQ(masks[s], kSplitStreamChannelMasks[s]) << s;
    mesh.GetBlendShapeData().channels.clear();

    // Existing extra streams stay; new channels go to stream 0.
    mesh.ResizeVertices(1, kShaderChannelMaskVertex | (1u << kShaderChannelColor), 0, kDefaultChannelFormats,
                        kSplitStreamChannelMasks);
    // The mesh now has colour in stream 1 by its existing layout. That stays, and colour is taken
    // out of the mask of stream 0 so that no channel lands in two streams.
    mesh.GetStreamsLayout(masks);
    EXPECT_EQ(masks[1], 1u << kShaderChannelColor);
    EXPECT_EQ(masks[0], 0xFFu & ~(1u << kShaderChannelColor));

    mesh.UnshareMeshData();
    // Skin weights alone also bring the split, now that the blend shape channel is gone.
    mesh.GetSharedMeshData().m_Skin.resize_initialized(1, BoneWeights4());
    mesh.GetStreamsLayout(masks);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        EXPECT_EQ(masks[s], kSplitStreamChannelMasks[s]) << s;
}

TEST_F(MeshFixture, ChangeMessagesReachUsersInOrderAndAUserMayLeaveWhileServed)
{
    Mesh* mesh = Make<Mesh>();
    Texture2D* first = Make<Texture2D>();
    Texture2D* second = Make<Texture2D>();
    // The nodes are locals linked into the mesh's list, so the mesh has to let go of them before
    // the test returns. Destroying it at the end does that.
    Mesh::UserNode firstNode;
    firstNode.owner = first;
    Mesh::UserNode secondNode;
    secondNode.owner = second;
    mesh->AddObjectUser(firstNode);
    mesh->AddObjectUser(secondNode);

    // The first user leaves while the mesh is walking its list. The second must still be served,
    // so the walk cannot depend on the node it has just called.
    gUnlinkOnMessage = &firstNode;
    mesh->SetChannelsDirty(kShaderChannelMaskVertex, false);
    ASSERT_EQ(gReceived.size(), 2u);
    EXPECT_EQ(gReceived[0].receiver, first);
    EXPECT_EQ(gReceived[0].message, "OnDidModifyMesh");
    EXPECT_EQ(gReceived[1].receiver, second);
    EXPECT_FALSE(firstNode.IsInList());

    gReceived.clear();
    // Adding the node again puts it at the end of the list, so from here on the second user is
    // served before the first.
    mesh->AddObjectUser(firstNode);
    gUnlinkOnMessage = nullptr;
    mesh->RecalculateBounds();
    ASSERT_EQ(gReceived.size(), 2u);
    EXPECT_EQ(gReceived[0].receiver, second);
    EXPECT_EQ(gReceived[0].message, "OnDidModifyMeshBounds");
    EXPECT_EQ(gReceived[1].receiver, first);

    gReceived.clear();
    // The mesh was made first, so it is the first entry; it leaves the list because the next line
    // destroys it and TearDown would do so again.
    m_Objects.erase(m_Objects.begin());
    DestroySingleObject(mesh);
    ASSERT_EQ(gReceived.size(), 2u);
    EXPECT_EQ(gReceived[0].message, "OnDidModifyMeshDelete");
    EXPECT_EQ(gReceived[1].message, "OnDidModifyMeshDelete");
    // Destruction tells the users and then leaves both nodes unlinked, so they can go out of scope
    // without pointing into a dead mesh.
    EXPECT_FALSE(firstNode.IsInList() || secondNode.IsInList());
}

TEST_F(MeshFixture, CopyTransformedMovesPointsTurnsNormalsAndKeepsTheSourceBounds)
{
    Mesh& source = *Make<Mesh>();
    SetPositions(source, {{1, 0, 0}, {0, 1, 0}});
    source.AddChannel(kShaderChannelNormal);
    // The iterator is made after AddChannel, since adding a channel changes the vertex layout that
    // it steps through.
    StrideIterator<Vector3f> normal =
        VertexData::MakeStrideIterator<Vector3f>(source.GetSharedMeshData().GetVertexData(), kShaderChannelNormal, 0);
    *normal = Vector3f(1, 0, 0);
    ++normal;
    *normal = Vector3f(0.6f, 0.8f, 0);
    SetSubMeshes(source, {{kPrimitiveLines, {0, 1}}});
    // The source needs its bounds before the copy is made, because the copy takes them over.
    source.RecalculateLocalBounds();

    Mesh& copy = *Make<Mesh>();
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 1, 1));
    copy.CopyTransformed(source, scale);
    ASSERT_EQ(copy.GetVertexCount(), 2u);
    const VertexData& data = copy.GetVertexData();
    ExpectVector(*VertexData::MakeStrideIterator<Vector3f>(data, kShaderChannelVertex, 0), 2, 0, 0);
    ExpectVector(*VertexData::MakeStrideIterator<Vector3f>(data, kShaderChannelNormal, 0), 1, 0, 0);
    // (0.6, 0.8) through the inverse-transpose (0.5, 1, 1), normalised.
    const float length = std::sqrt(0.3f * 0.3f + 0.8f * 0.8f);
    ExpectVector(*VertexData::MakeStrideIterator<Vector3f>(data, kShaderChannelNormal, 1), 0.3f / length, 0.8f / length, 0);
    ExpectVector(copy.GetLocalAABB().center, source.GetLocalAABB().center.x, source.GetLocalAABB().center.y, 0);
    // The moved points (2, 0, 0) and (0, 1, 0) would give an x extent of 1. The 0.5 shows that the
    // bounds were copied, not recalculated, so a caller that needs fitting bounds has to
    // recalculate them.
    ExpectVector(copy.GetLocalAABB().extent, 0.5f, 0.5f, 0);
    EXPECT_EQ(copy.GetIndexCount(), 2u);
    EXPECT_EQ(copy.GetSubMesh(0).topology, kPrimitiveLines);
}

TEST_F(MeshFixture, AnOwnerGetsOnePrivateCopy)
{
    Mesh& shared = *Make<Mesh>();
    shared.SetName("Rock");
    SetPositions(shared, {{1, 2, 3}});
    Texture2D& owner = *Make<Texture2D>();
    owner.SetName("Owner");

    SetSubMeshes(shared, {{kPrimitiveTriangles, {0, 0, 0}}});
    shared.RecalculateLocalBounds();
    Mesh* copy = Track(Mesh::InstantiateForOwner(&shared, owner));
    ASSERT_NE(copy, &shared);
    EXPECT_STREQ(copy->GetName(), "Rock Instance");
    EXPECT_EQ(copy->GetOwnerInstanceID(), owner.GetInstanceID());
    // The copy holds the source's serialized state: geometry, submeshes and bounds.
    EXPECT_EQ(copy->GetVertexCount(), 1u);
    ExpectVector(*VertexData::MakeStrideIterator<Vector3f>(copy->GetVertexData(), kShaderChannelVertex, 0), 1, 2, 3);
    EXPECT_EQ(copy->GetIndexCount(), 3u);
    ExpectVector(copy->GetLocalAABB().center, 1, 2, 3);
    // A mesh that already belongs to this owner comes back as it is, so repeated calls do not pile
    // up copies.
    EXPECT_EQ(Mesh::InstantiateForOwner(copy, owner), copy);

    // Writing the copy leaves the source's geometry alone.
    SetPositions(*copy, {{0, 0, 0}, {1, 1, 1}});
    EXPECT_EQ(shared.GetVertexCount(), 1u);

    // Without a mesh, outside a running game: a new mesh named after the owner, and an error.
    SetIsGameWorldRunning(false);
    // The capture has to exist before the call, because the error is logged during it.
    LogCapture capture;
    Mesh* fresh = Track(Mesh::InstantiateForOwner(nullptr, owner));
    EXPECT_STREQ(fresh->GetName(), "Owner");
    // The fresh mesh has its ID although the test did not awaken it, so InstantiateForOwner
    // returns a mesh ready for use.
    EXPECT_NE(fresh->GetMeshID(), 0u);
    EXPECT_NE(capture.Text().find("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                                  "Please use MeshFilter.sharedMesh instead."),
              std::string::npos);
}

TEST_F(MeshFixture, TrianglesOfEveryTopologyForThePhysics)
{
    Mesh& mesh = *Make<Mesh>();
    // All six vertices share one place, since this test looks at indices alone.
    SetPositions(mesh, std::vector<Vector3f>(6, Vector3f(0, 0, 0)));
    SetSubMeshes(mesh, {{kPrimitiveTriangles, {0, 1, 2}}, {kPrimitiveTriangleStrip, {0, 1, 2, 2, 3, 4}},
                        {kPrimitiveQuads, {0, 1, 2, 3}}, {kPrimitiveLines, {4, 5}}});
    dynamic_array<uint32_t> triangles(kMemTest);
    mesh.GetAllTriangles(triangles);
    // The strip 0 1 2 2 3 4 yields (0, 1, 2), drops (1, 2, 2) and (2, 2, 3) for their repeated
    // index, and turns its odd fourth triangle into (3, 2, 4) to keep the winding. The quad splits
    // into (0, 1, 2) and (0, 2, 3), and the lines add nothing.
    const std::vector<uint32_t> expected = {0, 1, 2, 0, 1, 2, 3, 2, 4, 0, 1, 2, 0, 2, 3};
    EXPECT_EQ(std::vector<uint32_t>(triangles.begin(), triangles.end()), expected);
    // The highest index is 5, in the line submesh, so six vertices are the fewest that fit.
    EXPECT_TRUE(mesh.IndicesFitVertexCount(6));
    EXPECT_FALSE(mesh.IndicesFitVertexCount(5));
    // SetSubMeshes left the vertex range unset. The strip uses indices 0 to 4, hence first vertex
    // 0 and a count of 5.
    mesh.UpdateSubMeshVertexRange(1);
    EXPECT_EQ(mesh.GetSubMesh(1).firstVertex, 0u);
    EXPECT_EQ(mesh.GetSubMesh(1).vertexCount, 5u);
}
} // namespace
