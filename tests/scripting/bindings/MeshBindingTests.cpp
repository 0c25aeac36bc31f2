// The "TolvaEngine.Mesh" natives as the script API's wrappers call them: a missing mesh
// raises, arrays go in and come out whole, refusals are logged.
#include <cstring>
#include <vector>

#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshFilter.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/ScriptingTestSupport.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "support/LogCapture.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

// The native is called with a null this, so the raise must come from the binding's own check.
// Catch hands back the class name of what was raised, and comparing that name is what decides the
// test.
TEST(MeshBindings, ANullMeshRaisesNullReference)
{
    auto count = Binding<int32_t(Ptr)>("TolvaEngine.Mesh::get_subMeshCount()");
    const Raised raised = Catch([&] { count(nullptr); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
}

TEST(MeshBindings, IndicesGoInAsInt32ArraysAndTrianglesComeBackSo)
{
    Mesh* mesh = MakeNative<Mesh>();
    ASSERT_NE(mesh, nullptr);
    // Four corners of a unit square, so the index values 0 to 3 used below all name a vertex that
    // exists.
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 4);
    Ptr self = GetScriptingWrapper(mesh);
    ASSERT_NE(self, nullptr);

    // Element size 4 times length 6 gives the 24 bytes that the memcpy below fills.
    Ptr indices = ScriptingArrayNew(GetCommonScriptingClasses().int32, 4, 6);
    const int32_t values[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(ScriptingArrayElementPtr(indices, 0, 4), values, sizeof(values));
    // The text names the managed parameters without this, while the C++ type puts this first as a
    // Ptr. The topology enum travels as a plain int32_t.
    auto setIndices = Binding<bool(Ptr, int32_t, int32_t, Ptr, int32_t, bool, int32_t)>(
        "TolvaEngine.Mesh::SetIndicesImpl(System.Int32,TolvaEngine.MeshTopology,System.Array,System.Int32,System.Boolean,System.Int32)");
    EXPECT_TRUE(setIndices(self, -1, 0, indices, 6, true, 0));
    // An array size past the array is cut to its length.
    EXPECT_TRUE(setIndices(self, -1, 0, indices, 100, true, 0));
    // Still 6 after two successful calls: the second call replaced the indices instead of adding
    // to them (12), and its size of 100 was not taken at its word.
    EXPECT_EQ(mesh->GetIndexCount(), 6u);
    {
        // A null array with a count is refused and the indices stay.
        LogCapture nullLog;
        // The refusal is a false result and a log line, not a raise. The enclosing block ends this
        // capture before the next one is opened further down.
        EXPECT_FALSE(setIndices(self, 0, 0, nullptr, 6, true, 0));
        EXPECT_TRUE(nullLog.Contains("failed setting triangles. triangles is NULL"));
        EXPECT_EQ(mesh->GetIndexCount(), 6u);
    }
    auto getTriangles = Binding<Ptr(Ptr, int32_t, bool)>("TolvaEngine.Mesh::GetTrianglesImpl(System.Int32,System.Boolean)");
    Ptr triangles = getTriangles(self, 0, true);
    // Has to stop the test on a wrong length, because the next check reads element 5 through a raw
    // pointer.
    ASSERT_EQ(ScriptingArrayLength(triangles), 6u);
    // Element 5 is the last of {0, 1, 2, 0, 2, 3}, so a 3 here shows the copy reached the end of
    // the array.
    EXPECT_EQ(static_cast<int32_t*>(ScriptingArrayElementPtr(triangles, 0, 4))[5], 3);

    auto setCount = Binding<void(Ptr, int32_t)>("TolvaEngine.Mesh::set_subMeshCount(System.Int32)");
    LogCapture log;
    // A negative count is logged and dropped without a raise, which is why the count read back
    // below is still 1.
    setCount(self, -1);
    EXPECT_TRUE(log.Contains("subMeshCount can't be set to negative value"));
    auto getCount = Binding<int32_t(Ptr)>("TolvaEngine.Mesh::get_subMeshCount()");
    EXPECT_EQ(getCount(self), 1);
    DestroySingleObject(mesh);
}

// Bone weights and bind poses are read straight out of the managed arrays; a null array
// empties the mesh's list.
TEST(MeshBindings, BoneWeightsAndBindposesComeFromTheManagedElements)
{
    Mesh* mesh = MakeNative<Mesh>();
    ASSERT_NE(mesh, nullptr);
    const Vector3f positions[2] = {{0, 0, 0}, {1, 0, 0}};
    mesh->SetVertices(positions, 2);
    Ptr self = GetScriptingWrapper(mesh);
    ASSERT_NE(self, nullptr);
    auto setWeights = Binding<void(Ptr, Ptr)>("TolvaEngine.Mesh::set_boneWeights(TolvaEngine.BoneWeight[])");
    auto setPoses = Binding<void(Ptr, Ptr)>("TolvaEngine.Mesh::set_bindposes(TolvaEngine.Matrix4x4[])");
    // A null array is a legal argument, as the end of this test shows, so a raise here can only be
    // about the null this.
    EXPECT_EQ(Catch([&] { setWeights(nullptr, nullptr); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { setPoses(nullptr, nullptr); }).className, "System.NullReferenceException");

    // The values 0.25 and 0.75 are exact in binary floating point, so they can be compared with
    // plain equality after the copy.
    BoneWeights4 weights[2];
    weights[0].weight[0] = 1.0f;
    weights[1].weight[0] = 0.25f;
    weights[1].weight[1] = 0.75f;
    weights[1].boneIndex[1] = 3;
    // The array is created with the int32 class but with 32-byte elements, since only the bytes
    // matter to this test: two elements make the 64 bytes of two BoneWeights4.
    Ptr weightArray = ScriptingArrayNew(GetCommonScriptingClasses().int32, 32, 2);
    std::memcpy(ScriptingArrayElementPtr(weightArray, 0, 32), weights, sizeof(weights));
    setWeights(self, weightArray);
    const auto& skin = mesh->GetSharedMeshData().m_Skin;
    ASSERT_EQ(skin.size(), 2u);
    // Reading the second entry also checks the stride: a wrong element size would still get entry
    // 0 right.
    EXPECT_EQ(skin[1].weight[1], 0.75f);
    EXPECT_EQ(skin[1].boneIndex[1], 3);

    Matrix4x4f poses[3];
    // Each pose gets its own x, so pose 2 is a translation by (2, 2, 0) and can't be mistaken for
    // another one.
    for (int i = 0; i < 3; ++i)
        poses[i].SetTranslate(Vector3f(float(i), 2.0f, 0.0f));
    Ptr poseArray = ScriptingArrayNew(GetCommonScriptingClasses().int32, 64, 3);
    std::memcpy(ScriptingArrayElementPtr(poseArray, 0, 64), poses, sizeof(poses));
    setPoses(self, poseArray);
    const auto& bindPoses = mesh->GetSharedMeshData().m_BindPoses;
    ASSERT_EQ(bindPoses.size(), 3u);
    // Comparing the bytes shows that the matrix arrives unchanged, neither transposed nor
    // converted.
    EXPECT_EQ(std::memcmp(&bindPoses[2], &poses[2], sizeof(Matrix4x4f)), 0);

    // The lists hold 2 and 3 entries at this point, so finding them empty below proves that null
    // cleared them.
    setWeights(self, nullptr);
    setPoses(self, nullptr);
    EXPECT_TRUE(mesh->GetSharedMeshData().m_Skin.empty());
    EXPECT_TRUE(mesh->GetSharedMeshData().m_BindPoses.empty());
    DestroySingleObject(mesh);
}

TEST(MeshFilterBindings, TheMeshPropertyNamesAMeshAndReadsTheFiltersOwnCopy)
{
    auto getMesh = Binding<Ptr(Ptr)>("TolvaEngine.MeshFilter::get_mesh()");
    auto setMesh = Binding<void(Ptr, Ptr)>("TolvaEngine.MeshFilter::set_mesh(TolvaEngine.Mesh)");
    EXPECT_EQ(Catch([&] { getMesh(nullptr); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { setMesh(nullptr, nullptr); }).className, "System.NullReferenceException");

    MeshFilter* filter = MakeNative<MeshFilter>();
    Mesh* mesh = MakeNative<Mesh>();
    ASSERT_TRUE(filter != nullptr && mesh != nullptr);
    mesh->SetName("Rock");
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 3);
    Ptr self = GetScriptingWrapper(filter);
    setMesh(self, GetScriptingWrapper(mesh));
    // The filter refers to its mesh by instance ID, so the IDs are what is compared here and after
    // each later change.
    EXPECT_EQ(filter->GetSharedMesh(), mesh->GetInstanceID());

    // The getter makes the filter's copy once and names it from then on.
    SetIsGameWorldRunning(true);
    // This getter changes the filter: after the call the filter names the copy, and the mesh set
    // above is no longer its shared mesh.
    Ptr copy = getMesh(self);
    ASSERT_NE(copy, nullptr);
    Mesh* native = static_cast<Mesh*>(NativeObjectOrNull(copy));
    ASSERT_NE(native, nullptr);
    EXPECT_NE(native, mesh);
    EXPECT_STREQ(native->GetName(), "Rock Instance");
    EXPECT_EQ(filter->GetSharedMesh(), native->GetInstanceID());
    // A second read has to give the same wrapper. Copying again would give a new mesh on each
    // access.
    EXPECT_EQ(getMesh(self), copy);
    // The running flag is global state, so it is put back before the rest of the test.
    SetIsGameWorldRunning(false);

    setMesh(self, nullptr);
    // An ID of 0 means that the filter names no mesh.
    EXPECT_EQ(filter->GetSharedMesh(), 0);
    // Clearing the property only dropped the reference, so the copy is destroyed here along with
    // the two objects the test made itself.
    DestroySingleObject(native);
    DestroySingleObject(mesh);
    DestroySingleObject(filter);
}
