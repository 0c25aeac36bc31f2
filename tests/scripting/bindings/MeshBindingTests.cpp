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
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 4);
    Ptr self = GetScriptingWrapper(mesh);
    ASSERT_NE(self, nullptr);

    Ptr indices = ScriptingArrayNew(GetCommonScriptingClasses().int32, 4, 6);
    const int32_t values[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(ScriptingArrayElementPtr(indices, 0, 4), values, sizeof(values));
    auto setIndices = Binding<bool(Ptr, int32_t, int32_t, Ptr, int32_t, bool, int32_t)>(
        "TolvaEngine.Mesh::SetIndicesImpl(System.Int32,TolvaEngine.MeshTopology,System.Array,System.Int32,System.Boolean,System.Int32)");
    EXPECT_TRUE(setIndices(self, -1, 0, indices, 6, true, 0));
    // An array size past the array is cut to its length.
    EXPECT_TRUE(setIndices(self, -1, 0, indices, 100, true, 0));
    EXPECT_EQ(mesh->GetIndexCount(), 6u);
    {
        // A null array with a count is refused and the indices stay.
        LogCapture nullLog;
        EXPECT_FALSE(setIndices(self, 0, 0, nullptr, 6, true, 0));
        EXPECT_TRUE(nullLog.Contains("failed setting triangles. triangles is NULL"));
        EXPECT_EQ(mesh->GetIndexCount(), 6u);
    }
    auto getTriangles = Binding<Ptr(Ptr, int32_t, bool)>("TolvaEngine.Mesh::GetTrianglesImpl(System.Int32,System.Boolean)");
    Ptr triangles = getTriangles(self, 0, true);
    ASSERT_EQ(ScriptingArrayLength(triangles), 6u);
    EXPECT_EQ(static_cast<int32_t*>(ScriptingArrayElementPtr(triangles, 0, 4))[5], 3);

    auto setCount = Binding<void(Ptr, int32_t)>("TolvaEngine.Mesh::set_subMeshCount(System.Int32)");
    LogCapture log;
    setCount(self, -1);
    EXPECT_TRUE(log.Contains("subMeshCount can't be set to negative value"));
    auto getCount = Binding<int32_t(Ptr)>("TolvaEngine.Mesh::get_subMeshCount()");
    EXPECT_EQ(getCount(self), 1);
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
    EXPECT_EQ(filter->GetSharedMesh(), mesh->GetInstanceID());

    // The getter makes the filter's copy once and names it from then on.
    SetIsGameWorldRunning(true);
    Ptr copy = getMesh(self);
    ASSERT_NE(copy, nullptr);
    Mesh* native = static_cast<Mesh*>(NativeObjectOrNull(copy));
    ASSERT_NE(native, nullptr);
    EXPECT_NE(native, mesh);
    EXPECT_STREQ(native->GetName(), "Rock Instance");
    EXPECT_EQ(filter->GetSharedMesh(), native->GetInstanceID());
    EXPECT_EQ(getMesh(self), copy);
    SetIsGameWorldRunning(false);

    setMesh(self, nullptr);
    EXPECT_EQ(filter->GetSharedMesh(), 0);
    DestroySingleObject(native);
    DestroySingleObject(mesh);
    DestroySingleObject(filter);
}
