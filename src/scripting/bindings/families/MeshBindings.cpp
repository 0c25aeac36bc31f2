// TolvaEngine.Mesh: creation, channels as whole arrays, indices and triangles by submesh,
// the submesh count, bone weights, bind poses, clearing and recalculation. The managed side
// checks readability first; these bindings call the mesh operations directly.
#include <cstring>

#include "core/math/Color.h"
#include "core/math/Vector2f.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshScripting.h"
#include "scripting/bindings/BindingArrays.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/NewStyleBindings.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// Native side of the managed mesh calls. Apart from MeshCreate, which makes the native mesh and
// ties it to its wrapper, the bindings first resolve the wrapper through NativeMesh and then
// forward to the mesh or to MeshScripting. Incoming arrays are viewed in place, through Elements
// with a count cut to the real length or through ScriptingArrayView at full length. Outgoing data
// becomes a new managed array, filled from temporary memory or from the shared mesh data.
// RegisterMeshBindings connects the functions to their managed names.
Mesh& NativeMesh(ScriptingObjectPtr self) { return GetNativeOrThrow<Mesh>(self); }

// The elements of a managed array and its usable count (at most its length).
const void* Elements(ScriptingArrayPtr array, int32_t elementSize, int32_t& size)
{
    // The count is both input and output. With an array of 10 elements, a count of 25 becomes 10,
    // 4 stays 4 and -1 becomes 0.
    const uint32_t length = ScriptingArrayLength(array);
    if (array == nullptr || length == 0)
    {
        // The count is zeroed together with the null result, so a caller never pairs a null
        // pointer with a count above 0.
        size = 0;
        return nullptr;
    }
    size = size < 0 ? 0 : std::min<int32_t>(size, int32_t(std::min<uint32_t>(length, INT32_MAX)));
    return ScriptingArrayElementPtr(array, 0, elementSize);
}

// Copies the values bit for bit into a managed int array. An empty list gives an empty array,
// while null means that the int class is missing or the allocation gave nothing.
ScriptingArrayPtr IntArray(const dynamic_array<uint32_t>& values)
{
    ScriptingClassPtr int32Class = GetCommonScriptingClasses().int32;
    if (int32Class == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(int32Class, 4, values.size());
    // An empty array has no element 0 to take the address of, so the copy is skipped.
    if (array != nullptr && !values.empty())
        std::memcpy(ScriptingArrayElementPtr(array, 0, 4), values.data(), values.size() * 4);
    return array;
}

// The order matters: the mesh is reset, then bound, then awakened, so it already has its wrapper
// while AwakeAfterLoad runs. A null wrapper skips only the binding.
void MeshCreate(ScriptingObjectPtr managed)
{
    Mesh* mesh = Mesh::CreateMesh();
    mesh->Reset();
    if (managed != nullptr)
        BindScriptingWrapper(managed, mesh);
    mesh->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// The indices are gathered in a temporary list first, because the managed array can be allocated
// only once their number is known. The submesh number is passed on unchecked.
ScriptingArrayPtr MeshGetTriangles(ScriptingObjectPtr self, int32_t subMesh, bool applyBaseVertex)
{
    dynamic_array<uint32_t> list(kMemTempAlloc);
    MeshScripting::GetTriangles(NativeMesh(self), subMesh, applyBaseVertex, list);
    return IntArray(list);
}

// Takes the same path as MeshGetTriangles, but asks for the submesh's indices as they are stored
// rather than for triangles.
ScriptingArrayPtr MeshGetIndices(ScriptingObjectPtr self, int32_t subMesh, bool applyBaseVertex)
{
    dynamic_array<uint32_t> list(kMemTempAlloc);
    MeshScripting::GetIndices(NativeMesh(self), subMesh, applyBaseVertex, list);
    return IntArray(list);
}

bool MeshSetIndices(ScriptingObjectPtr self, int32_t subMesh, int32_t topology, ScriptingArrayPtr indices, int32_t size,
                    bool calculateBounds, int32_t baseVertex)
{
    Mesh& mesh = NativeMesh(self);
    // A null array with a count is refused by the mesh ("triangles is NULL"); cutting the
    // count to the missing array's length would empty the submesh and report success.
    if (indices == nullptr)
        return MeshScripting::SetIndices(mesh, subMesh, topology, nullptr, size, calculateBounds, baseVertex);
    // Elements cuts the count in place, so the next line passes the cut one: 9 requested from an
    // array of 6 sends 6. An empty array arrives as null with count 0. The managed ints are read
    // without a copy.
    const int32_t* values = static_cast<const int32_t*>(Elements(indices, 4, size));
    return MeshScripting::SetIndices(mesh, subMesh, topology, values, size, calculateBounds, baseVertex);
}

void MeshPrintErrorCantAccessChannel(ScriptingObjectPtr self, int32_t channel)
{
    MeshScripting::PrintErrorCantAccessChannel(NativeMesh(self), channel);
}

bool MeshHasChannel(ScriptingObjectPtr self, int32_t channel) { return MeshScripting::HasChannel(NativeMesh(self), channel); }

// Bytes of one managed element of a channel array.
int32_t ChannelElementSize(int32_t channel, int32_t kind, int32_t dimension)
{
    // Kind 0 means colours as four floats, 16 bytes; another kind means four bytes per colour.
    if (channel == kShaderChannelColor)
        return kind != 0 ? 4 : 16;
    // Positions, normals and tangents have a fixed managed type, so the dimension passed in plays
    // no part in their size.
    if (channel == kShaderChannelVertex || channel == kShaderChannelNormal)
        return 12;
    if (channel == kShaderChannelTangent)
        return 16;
    // The remaining channels are float vectors, so dimension 2 gives 8 bytes and dimension 4 gives
    // 16.
    return dimension * 4;
}

// Unlike MeshSetIndices, a null array is not treated apart here: it reaches the mesh as null
// elements with count 0.
void MeshSetArrayForChannel(ScriptingObjectPtr self, int32_t channel, int32_t kind, int32_t dimension, ScriptingArrayPtr values,
                            int32_t size)
{
    Mesh& mesh = NativeMesh(self);
    const void* elements = Elements(values, ChannelElementSize(channel, kind, dimension), size);
    // The cast cannot wrap, since Elements has already raised a negative count to 0.
    MeshScripting::SetArrayForChannel(mesh, channel, kind, dimension, elements, uint32_t(size));
}

// The result has one element per vertex. Its managed type follows from the channel and kind for
// colours, and from the dimension for everything else.
ScriptingArrayPtr MeshGetAllocArrayFromChannel(ScriptingObjectPtr self, int32_t channel, int32_t kind, int32_t dimension)
{
    Mesh& mesh = NativeMesh(self);
    const uint32_t n = mesh.GetVertexCount();
    if (channel == kShaderChannelColor && kind != 0)
    {
        dynamic_array<ColorRGBA32> colors(n, kMemTempAlloc);
        mesh.ExtractColors32(colors.data());
        return NewCoreModuleValueArray(int(CoreModuleClass::kColor32), colors.data(), 4, n);
    }
    // Only kind 0 gets here, as the branch above has taken the other colour kinds.
    if (channel == kShaderChannelColor)
    {
        dynamic_array<float> colors(size_t(n) * 4, kMemTempAlloc);
        mesh.ExtractColorsAsFloats(colors.data());
        return NewCoreModuleValueArray(int(CoreModuleClass::kColor), colors.data(), 16, n);
    }
    static const int kVectors[3] = {CoreModuleClass::kVector2, CoreModuleClass::kVector3, CoreModuleClass::kVector4};
    // This check must come before the buffer is sized and before the table is indexed, since only
    // 2 to 4 map to an entry: dimension 3 reads index 1, Vector3.
    if (dimension < 2 || dimension > 4)
        return nullptr;
    // Widening to size_t first keeps the product from wrapping at 32 bits. For 100 vertices of
    // dimension 2 this is 200 floats, returned as 100 elements of 8 bytes.
    dynamic_array<float> values(size_t(n) * dimension, kMemTempAlloc);
    // Converted as the channel view converts: missing components are 0, except a fourth
    // position component converted from another format, which is 1.
    mesh.ExtractChannelAsFloats(channel, values.data(), dimension);
    return NewCoreModuleValueArray(int(kVectors[dimension - 2]), values.data(), dimension * 4, n);
}

// The managed BoneWeight and Matrix4x4 share these layouts, so arrays of them are viewed as is.
static_assert(sizeof(BoneWeights4) == 32, "managed BoneWeight is four floats and four indices");
static_assert(sizeof(Matrix4x4f) == 64, "managed Matrix4x4 is sixteen floats");

// Builds the array straight from the skin in the shared mesh data, with no temporary list; its
// length is the skin's size, not the vertex count.
ScriptingArrayPtr MeshGetBoneWeights(ScriptingObjectPtr self)
{
    const dynamic_array<BoneWeights4, 16>& skin = NativeMesh(self).GetSharedMeshData().m_Skin;
    return NewCoreModuleValueArray(int(CoreModuleClass::kBoneWeight), skin.data(), sizeof(BoneWeights4), skin.size());
}

void MeshSetBoneWeights(ScriptingObjectPtr self, ScriptingArrayPtr weights)
{
    Mesh& mesh = NativeMesh(self);
    // The mesh copies what it keeps, so the managed elements are read in place.
    const dynamic_array<BoneWeights4> view = ScriptingArrayView<BoneWeights4>(weights);
    // The whole array is handed over. Its length is not compared with the vertex count here.
    mesh.SetBoneWeights(view.data(), uint32_t(view.size()));
}

ScriptingArrayPtr MeshGetBindposes(ScriptingObjectPtr self)
{
    const dynamic_array<Matrix4x4f, 16>& poses = NativeMesh(self).GetSharedMeshData().m_BindPoses;
    return NewCoreModuleValueArray(int(CoreModuleClass::kMatrix4x4), poses.data(), sizeof(Matrix4x4f), poses.size());
}

void MeshSetBindposes(ScriptingObjectPtr self, ScriptingArrayPtr poses)
{
    Mesh& mesh = NativeMesh(self);
    // Read in place like the bone weights, which relies on the size check on Matrix4x4f above.
    const dynamic_array<Matrix4x4f> view = ScriptingArrayView<Matrix4x4f>(poses);
    mesh.SetBindposes(view.data(), uint32_t(view.size()));
}

// The only binding here that asks about script access; the others do not repeat the test.
bool MeshGetCanAccess(ScriptingObjectPtr self) { return NativeMesh(self).CanAccessFromScript(); }
int32_t MeshGetSubMeshCount(ScriptingObjectPtr self) { return int32_t(NativeMesh(self).GetSubMeshCount()); }
// The count is passed on still signed, so a negative one reaches MeshScripting as it is.
void MeshSetSubMeshCount(ScriptingObjectPtr self, int32_t count) { MeshScripting::SetSubMeshCount(NativeMesh(self), count); }
void MeshClear(ScriptingObjectPtr self, bool keepVertexLayout) { NativeMesh(self).Clear(keepVertexLayout); }
void MeshRecalculateBounds(ScriptingObjectPtr self) { NativeMesh(self).RecalculateBounds(); }
void MeshRecalculateNormals(ScriptingObjectPtr self) { NativeMesh(self).RecalculateNormals(); }
} // namespace

// The functions above are local to this file, so a binding can be reached only through its line
// here. Each name must match the managed type and method it serves.
void RegisterMeshBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Mesh::Internal_Create", &MeshCreate);
    registrar.Add("TolvaEngine.Mesh::GetTrianglesImpl", &MeshGetTriangles);
    registrar.Add("TolvaEngine.Mesh::GetIndicesImpl", &MeshGetIndices);
    registrar.Add("TolvaEngine.Mesh::SetIndicesImpl", &MeshSetIndices);
    registrar.Add("TolvaEngine.Mesh::PrintErrorCantAccessChannel", &MeshPrintErrorCantAccessChannel);
    registrar.Add("TolvaEngine.Mesh::HasChannel", &MeshHasChannel);
    registrar.Add("TolvaEngine.Mesh::SetArrayForChannelImpl", &MeshSetArrayForChannel);
    registrar.Add("TolvaEngine.Mesh::GetAllocArrayFromChannelImpl", &MeshGetAllocArrayFromChannel);
    registrar.Add("TolvaEngine.Mesh::get_boneWeights", &MeshGetBoneWeights);
    registrar.Add("TolvaEngine.Mesh::set_boneWeights", &MeshSetBoneWeights);
    registrar.Add("TolvaEngine.Mesh::get_bindposes", &MeshGetBindposes);
    registrar.Add("TolvaEngine.Mesh::set_bindposes", &MeshSetBindposes);
    registrar.Add("TolvaEngine.Mesh::get_canAccess", &MeshGetCanAccess);
    registrar.Add("TolvaEngine.Mesh::get_subMeshCount", &MeshGetSubMeshCount);
    registrar.Add("TolvaEngine.Mesh::set_subMeshCount", &MeshSetSubMeshCount);
    registrar.Add("TolvaEngine.Mesh::ClearImpl", &MeshClear);
    registrar.Add("TolvaEngine.Mesh::RecalculateBoundsImpl", &MeshRecalculateBounds);
    registrar.Add("TolvaEngine.Mesh::RecalculateNormalsImpl", &MeshRecalculateNormals);
}
