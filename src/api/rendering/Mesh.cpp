/*
 * Implements the mesh handle as a thin layer over engine bindings, each a function-local
 * InternalCall named by its managed signature. Typed channel getters and setters pick a channel, a
 * format and a dimension, then meet in one shared read path and one shared write path, where the
 * access check sits. Index calls follow the same pattern with a sub-mesh check, while skinning
 * data and the sub-mesh count go to the engine with no check on this side. The channel templates
 * are defined here, so their instantiations come from the members below.
 */
#include "api/rendering/Mesh.h"

#include <string>

#include "api/bindings/InternalCall.h"
#include "api/logging/Debug.h"

namespace TolvaEngine
{
using cilnat::Ref;
using Channel = Mesh::InternalShaderChannel;
using Format = Mesh::InternalVertexChannelType;
using IntArray = cilnat::Array<int32_t>;

namespace
{
// Name of the mesh as UTF-8 for the log messages below. A null managed name becomes an empty
// string, so a message can still be built for an unnamed mesh.
std::string MeshName(Mesh* mesh)
{
    Ref<System::String> name = mesh->get_name();
    return name.Get() != nullptr ? name->ToUtf8() : std::string();
}
} // namespace

// The managed object exists first, and the binding then receives it to attach the engine's side. A
// Mesh built here therefore goes through Internal_Create before any other call can reach it.
Mesh::Mesh() { Internal_Create(this); }

void Mesh::Internal_Create(Ref<Mesh> mono)
{
    // constinit forces constant initialisation, so this local static needs no run-time initialiser
    // on first use. The same holds for the other bindings in this file.
    static constinit api::InternalCall<void(System::Object*)> create("TolvaEngine.Mesh::Internal_Create(TolvaEngine.Mesh)");
    create(mono.Object());
}

// Gives the float count per vertex that the short overloads pass with Format::Float. It has to
// agree with the element type the caller uses: 3 for Vector3, 2 for Vector2, 4 for Vector4. Packed
// Color32 data does not use this value; those callers pass a dimension of 1 themselves.
int32_t Mesh::DefaultDimensionForChannel(InternalShaderChannel channel)
{
    switch (channel)
    {
    case Channel::Vertex:
    case Channel::Normal:
        return 3;
    case Channel::TexCoord0:
    case Channel::TexCoord1:
    case Channel::TexCoord2:
    case Channel::TexCoord3:
        return 2;
    case Channel::Tangent:
    case Channel::Color:
        return 4;
    }
    // Reached only by a value outside the enumerators, such as 8 cast to the enum. With no default
    // label, a compiler can warn when a new channel is added but not handled above.
    cilnat::RaiseArgument<System::ArgumentException>("Unknown vertex channel", "channel");
}

Mesh::InternalShaderChannel Mesh::GetUVChannel(int32_t uvIndex)
{
    // The bounds matter because the result is plain arithmetic on channel numbers: index 3 gives 3
    // + 3 = 6, TexCoord3, but index 4 would give 7, which is Tangent.
    if (uvIndex < 0 || uvIndex > 3)
        cilnat::RaiseArgument<System::ArgumentException>("GetUVChannel called for bad uvIndex", "uvIndex");
    // Relies on the four TexCoord enumerators being consecutive; renumbering them in the header
    // would break this sum.
    return InternalShaderChannel(int32_t(Channel::TexCoord0) + uvIndex);
}

// ---- Bindings ------------------------------------------------------------------------------------
bool Mesh::get_canAccess()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.Mesh::get_canAccess()");
    return get(this);
}
// The refusal text for channels comes from the engine, unlike the index refusals, whose text is
// put together in this file.
void Mesh::PrintErrorCantAccessChannel(InternalShaderChannel ch)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> print(
        "TolvaEngine.Mesh::PrintErrorCantAccessChannel(TolvaEngine.Mesh/InternalShaderChannel)");
    print(this, int32_t(ch));
}
bool Mesh::HasChannel(InternalShaderChannel ch)
{
    static constinit api::InternalCall<bool(System::Object*, int32_t)> has(
        "TolvaEngine.Mesh::HasChannel(TolvaEngine.Mesh/InternalShaderChannel)");
    return has(this, int32_t(ch));
}
void Mesh::SetArrayForChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim,
                                  Ref<System::Array> values, int32_t arraySize)
{
    // Enums cross the binding as int32_t and references as raw object pointers. The argument order
    // has to match the signature string, with the mesh itself first.
    static constinit api::InternalCall<void(System::Object*, int32_t, int32_t, int32_t, System::Object*, int32_t)> set(
        "TolvaEngine.Mesh::SetArrayForChannelImpl(TolvaEngine.Mesh/InternalShaderChannel,TolvaEngine.Mesh/"
        "InternalVertexChannelType,System.Int32,System.Array,System.Int32)");
    set(this, int32_t(channel), int32_t(format), dim, values.Object(), arraySize);
}
Ref<System::Array> Mesh::GetAllocArrayFromChannelImpl(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim)
{
    static constinit api::InternalCall<System::Object*(System::Object*, int32_t, int32_t, int32_t)> get(
        "TolvaEngine.Mesh::GetAllocArrayFromChannelImpl(TolvaEngine.Mesh/InternalShaderChannel,TolvaEngine.Mesh/"
        "InternalVertexChannelType,System.Int32)");
    // The binding returns an untyped object, wrapped here as a plain System::Array; the typed
    // caller casts it to its element type.
    return Ref<System::Array>::FromObject(get(this, int32_t(channel), int32_t(format), dim));
}

// ---- Channels -----------------------------------------------------------------------------------
template<class T>
Ref<cilnat::Array<T>> Mesh::GetAllocArrayFromChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim)
{
    // Readability is tested before the channel is looked up, so an unreadable mesh gets the
    // refusal even when the channel is missing too.
    if (!get_canAccess())
    {
        PrintErrorCantAccessChannel(channel);
        return cilnat::Array<T>::New(0);
    }
    // A missing channel is an ordinary case and is not logged. Callers get a zero-length array in
    // both failure cases, so they need no null test for them.
    if (HasChannel(channel))
        return CastTo<cilnat::Array<T>>(GetAllocArrayFromChannelImpl(channel, format, dim).Object());
    return cilnat::Array<T>::New(0);
}
// Shorthand for float channels: asking for Normal, for example, becomes Format::Float with
// dimension 3.
template<class T>
Ref<cilnat::Array<T>> Mesh::GetAllocArrayFromChannel(InternalShaderChannel channel)
{
    return GetAllocArrayFromChannel<T>(channel, Format::Float, DefaultDimensionForChannel(channel));
}

// Common end of every channel write: the array setters arrive through the header's templates, the
// list setters through SetListForChannel. Keeping the access check here means neither route can
// skip it.
void Mesh::SetSizedArrayForChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim,
                                   Ref<System::Array> values, int32_t count)
{
    if (get_canAccess())
        SetArrayForChannelImpl(channel, format, dim, values, count);
    else
        PrintErrorCantAccessChannel(channel);
}
// The count has to travel beside the array because a list's backing array may be longer than its
// contents. A list of 5 vertices in a backing array of 8 must send 5, or 3 stale slots would
// become vertices.
template<class T>
void Mesh::SetListForChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim, Ref<ListOf<T>> values)
{
    SetSizedArrayForChannel(channel, format, dim, NoAllocHelpers::ExtractArrayFromList(values), NoAllocHelpers::SafeLength(values));
}
template<class T>
void Mesh::SetListForChannel(InternalShaderChannel channel, Ref<ListOf<T>> values)
{
    SetListForChannel(channel, Format::Float, DefaultDimensionForChannel(channel), values);
}

// Generates a getter and setter pair for float channels. T must have as many floats as the
// channel's default dimension, since the format and dimension are derived from the channel alone.
// Colours are written out by hand below because they are packed, and uv3 and uv4 because they have
// only getters.
#define TOLVA_MESH_ARRAY_CHANNEL(Getter, Setter, T, ChannelValue)                                                             \
    Ref<cilnat::Array<T>> Mesh::Getter() { return GetAllocArrayFromChannel<T>(ChannelValue); }                                \
    void Mesh::Setter(Ref<cilnat::Array<T>> value) { SetArrayForChannel(ChannelValue, value); }
TOLVA_MESH_ARRAY_CHANNEL(get_vertices, set_vertices, Vector3, Channel::Vertex)
TOLVA_MESH_ARRAY_CHANNEL(get_normals, set_normals, Vector3, Channel::Normal)
TOLVA_MESH_ARRAY_CHANNEL(get_tangents, set_tangents, Vector4, Channel::Tangent)
TOLVA_MESH_ARRAY_CHANNEL(get_uv, set_uv, Vector2, Channel::TexCoord0)
TOLVA_MESH_ARRAY_CHANNEL(get_uv2, set_uv2, Vector2, Channel::TexCoord1)
#undef TOLVA_MESH_ARRAY_CHANNEL

Ref<cilnat::Array<Vector2>> Mesh::get_uv3() { return GetAllocArrayFromChannel<Vector2>(Channel::TexCoord2); }
Ref<cilnat::Array<Vector2>> Mesh::get_uv4() { return GetAllocArrayFromChannel<Vector2>(Channel::TexCoord3); }
// A Color32 is one packed 32-bit element, hence Format::Color with dimension 1. The one-argument
// overload would ask for 4 floats per vertex, 16 bytes instead of 4, which does not fit the
// Color32 element type.
Ref<cilnat::Array<Color32>> Mesh::get_colors32() { return GetAllocArrayFromChannel<Color32>(Channel::Color, Format::Color, 1); }
void Mesh::set_colors32(Ref<cilnat::Array<Color32>> value)
{
    SetArrayForChannel(Channel::Color, Format::Color, 1, value);
}

void Mesh::SetVertices(Ref<ListOf<Vector3>> inVertices) { SetListForChannel(Channel::Vertex, inVertices); }
void Mesh::SetNormals(Ref<ListOf<Vector3>> inNormals) { SetListForChannel(Channel::Normal, inNormals); }
void Mesh::SetTangents(Ref<ListOf<Vector4>> inTangents) { SetListForChannel(Channel::Tangent, inTangents); }
// Names format and dimension explicitly for the same reason as get_colors32.
void Mesh::SetColors(Ref<ListOf<Color32>> inColors) { SetListForChannel(Channel::Color, Format::Color, 1, inColors); }
template<class T>
void Mesh::SetUvsImpl(int32_t uvIndex, int32_t dim, Ref<ListOf<T>> uvs)
{
    // Tests the range before calling GetUVChannel, which throws on a bad index; this way a script
    // gets a log entry and the mesh stays as it was.
    if (uvIndex < 0 || uvIndex > 3)
    {
        Debug::LogError(System::String::New("The uv index is invalid (must be in [0..3])"));
        return;
    }
    // The dimension comes from the caller, not from the channel's default, so the template can
    // serve element types of other widths. SetUVs passes 2 for Vector2.
    SetListForChannel(GetUVChannel(uvIndex), Format::Float, dim, uvs);
}

void Mesh::SetUVs(int32_t channel, Ref<ListOf<Vector2>> uvs) { SetUvsImpl(channel, 2, uvs); }

// ---- Skinning and sub-meshes ---------------------------------------------------------------------
Ref<cilnat::Array<BoneWeight>> Mesh::get_boneWeights()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.Mesh::get_boneWeights()");
    return Ref<cilnat::Array<BoneWeight>>::FromObject(get(this));
}
void Mesh::set_boneWeights(Ref<cilnat::Array<BoneWeight>> value)
{
    // This setter has no readability check on this side; the array goes straight to the engine.
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.Mesh::set_boneWeights(TolvaEngine.BoneWeight[])");
    set(this, value.Object());
}
Ref<cilnat::Array<Matrix4x4>> Mesh::get_bindposes()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.Mesh::get_bindposes()");
    return Ref<cilnat::Array<Matrix4x4>>::FromObject(get(this));
}
void Mesh::set_bindposes(Ref<cilnat::Array<Matrix4x4>> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.Mesh::set_bindposes(TolvaEngine.Matrix4x4[])");
    set(this, value.Object());
}
int32_t Mesh::get_subMeshCount()
{
    // Also the upper bound used by CheckCanAccessSubmesh, so changing the count changes which
    // sub-mesh indices the calls below accept.
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.Mesh::get_subMeshCount()");
    return get(this);
}
void Mesh::set_subMeshCount(int32_t value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> set("TolvaEngine.Mesh::set_subMeshCount(System.Int32)");
    set(this, value);
}

// ---- Indices ------------------------------------------------------------------------------------
Ref<IntArray> Mesh::GetTrianglesImpl(int32_t submesh, bool applyBaseVertex)
{
    // Makes no check of its own: public callers test access first, and the sub-mesh range too
    // unless they pass -1.
    static constinit api::InternalCall<System::Object*(System::Object*, int32_t, bool)> get(
        "TolvaEngine.Mesh::GetTrianglesImpl(System.Int32,System.Boolean)");
    return Ref<IntArray>::FromObject(get(this, submesh, applyBaseVertex));
}
Ref<IntArray> Mesh::GetIndicesImpl(int32_t submesh, bool applyBaseVertex)
{
    static constinit api::InternalCall<System::Object*(System::Object*, int32_t, bool)> get(
        "TolvaEngine.Mesh::GetIndicesImpl(System.Int32,System.Boolean)");
    return Ref<IntArray>::FromObject(get(this, submesh, applyBaseVertex));
}
// The indices are typed as System::Array, so int arrays and list backing arrays share this
// binding. arraySize, not the array's own length, tells how many entries count.
void Mesh::SetIndicesImpl(int32_t submesh, MeshTopology topology, Ref<System::Array> indices, int32_t arraySize, bool calculateBounds,
                          int32_t baseVertex)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, int32_t, System::Object*, int32_t, bool, int32_t)> set(
        "TolvaEngine.Mesh::SetIndicesImpl(System.Int32,TolvaEngine.MeshTopology,System.Array,System.Int32,System.Boolean,"
        "System.Int32)");
    set(this, submesh, int32_t(topology), indices.Object(), arraySize, calculateBounds, baseVertex);
}

void Mesh::PrintErrorCantAccessIndices()
{
    std::string text = "Not allowed to access triangles/indices on mesh '" + MeshName(this) +
                       "' (isReadable is false; Read/Write must be enabled in import settings)";
    Debug::LogError(System::String::New(text));
}

// Gate for the calls that name one sub-mesh. With two sub-meshes it accepts 0 and 1 and refuses -1
// and 2, so the whole-mesh value -1 cannot pass through here.
bool Mesh::CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles)
{
    // Access comes first and returns at once, so a call that fails both tests logs one message.
    if (!get_canAccess())
    {
        PrintErrorCantAccessIndices();
        return false;
    }
    if (submesh < 0 || submesh >= get_subMeshCount())
    {
        std::string text = std::string("Failed getting ") + (errorAboutTriangles ? "triangles" : "indices") +
                           ". Submesh index is out of bounds.";
        Debug::LogError(System::String::New(text), this);
        return false;
    }
    return true;
}

// Calls the binding directly with -1, since CheckCanAccessSubmesh would reject that value; only
// the access half of the check applies. Base vertices are applied to the returned indices.
Ref<IntArray> Mesh::get_triangles()
{
    if (get_canAccess())
        return GetTrianglesImpl(-1, true);
    PrintErrorCantAccessIndices();
    return IntArray::New(0);
}
// Writes through sub-mesh -1 as a triangle list, with bounds recalculated and base vertex 0. A
// null array counts as length 0.
void Mesh::set_triangles(Ref<IntArray> value)
{
    if (get_canAccess())
        SetIndicesImpl(-1, MeshTopology::Triangles, value, NoAllocHelpers::SafeLength(value), true, 0);
    else
        PrintErrorCantAccessIndices();
}
Ref<IntArray> Mesh::GetTriangles(int32_t submesh) { return GetTriangles(submesh, true); }
// A refused request returns a zero-length array after the check has logged the reason. The flag
// true selects the word "triangles" in that message.
Ref<IntArray> Mesh::GetTriangles(int32_t submesh, bool applyBaseVertex)
{
    return CheckCanAccessSubmesh(submesh, true) ? GetTrianglesImpl(submesh, applyBaseVertex) : IntArray::New(0);
}
Ref<IntArray> Mesh::GetIndices(int32_t submesh) { return GetIndices(submesh, true); }
Ref<IntArray> Mesh::GetIndices(int32_t submesh, bool applyBaseVertex)
{
    return CheckCanAccessSubmesh(submesh, false) ? GetIndicesImpl(submesh, applyBaseVertex) : IntArray::New(0);
}
void Mesh::SetTriangles(Ref<IntArray> triangles, int32_t submesh) { SetTriangles(triangles, submesh, true, 0); }
// On refusal nothing is written and the only sign is the log entry, as there is no return value.
// The short overload supplies bounds recalculation and base vertex 0.
void Mesh::SetTriangles(Ref<IntArray> triangles, int32_t submesh, bool calculateBounds, int32_t baseVertex)
{
    if (CheckCanAccessSubmesh(submesh, true))
        SetIndicesImpl(submesh, MeshTopology::Triangles, triangles, NoAllocHelpers::SafeLength(triangles), calculateBounds, baseVertex);
}
void Mesh::SetTriangles(Ref<ListOf<int32_t>> triangles, int32_t submesh) { SetTriangles(triangles, submesh, true, 0); }
// Same path as the array overload, but it sends the list's own count because the backing array may
// have unused slots at its end.
void Mesh::SetTriangles(Ref<ListOf<int32_t>> triangles, int32_t submesh, bool calculateBounds, int32_t baseVertex)
{
    if (CheckCanAccessSubmesh(submesh, true))
        SetIndicesImpl(submesh, MeshTopology::Triangles, NoAllocHelpers::ExtractArrayFromList(triangles),
                       NoAllocHelpers::SafeLength(triangles), calculateBounds, baseVertex);
}

// ---- Whole-mesh operations ----------------------------------------------------------------------
void Mesh::Clear() { ClearImpl(true); }
void Mesh::ClearImpl(bool keepVertexLayout)
{
    static constinit api::InternalCall<void(System::Object*, bool)> clear("TolvaEngine.Mesh::ClearImpl(System.Boolean)");
    clear(this, keepVertexLayout);
}
void Mesh::RecalculateBoundsImpl()
{
    static constinit api::InternalCall<void(System::Object*)> recalculate("TolvaEngine.Mesh::RecalculateBoundsImpl()");
    recalculate(this);
}
void Mesh::RecalculateNormalsImpl()
{
    static constinit api::InternalCall<void(System::Object*)> recalculate("TolvaEngine.Mesh::RecalculateNormalsImpl()");
    recalculate(this);
}
// The access test stands in this wrapper; RecalculateBoundsImpl calls the engine unconditionally,
// so new callers should come through here.
void Mesh::RecalculateBounds()
{
    if (get_canAccess())
        RecalculateBoundsImpl();
    else
        Debug::LogError(System::String::New("Not allowed to call RecalculateBounds() on mesh '" + MeshName(this) + "'"));
}
void Mesh::RecalculateNormals()
{
    if (get_canAccess())
        RecalculateNormalsImpl();
    else
        Debug::LogError(System::String::New("Not allowed to call RecalculateNormals() on mesh '" + MeshName(this) + "'"));
}

// ---- MeshFilter ---------------------------------------------------------------------------------
Ref<Mesh> MeshFilter::get_mesh()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.MeshFilter::get_mesh()");
    return Ref<Mesh>::FromObject(get(this));
}
// Only unwraps the reference and forwards it; a null mesh reaches the engine as a null pointer.
void MeshFilter::set_mesh(Ref<Mesh> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set("TolvaEngine.MeshFilter::set_mesh(TolvaEngine.Mesh)");
    set(this, value.Object());
}
} // namespace TolvaEngine
