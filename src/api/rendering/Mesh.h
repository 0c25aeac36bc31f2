#pragma once
// TolvaEngine.Mesh: the handle of an engine mesh. The typed channel properties and list
// overloads funnel into a few bindings that move a whole channel as one array; before each
// call the managed side checks whether scripts may read the mesh, which sub-mesh is meant and
// which texture-coordinate set. Refusals are logged, never thrown; getters then give empty
// arrays. List overloads pass the list's backing array and count, with no copy.
// TolvaEngine.MeshFilter: the component holding the mesh a renderer draws.
#include "api/components/Component.h"
#include "api/math/Bounds.h"
#include "api/math/Color.h"
#include "api/math/Matrix4x4.h"
#include "api/math/Vector2.h"
#include "api/math/Vector4.h"
#include "api/internal/NoAllocHelpers.h"

namespace TolvaEngine
{
enum class MeshTopology : int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};

class Mesh : public Object
{
    CIL_CLASS(Mesh, Object)
public:
    // The vertex channels, as the engine numbers them.
    enum class InternalShaderChannel : int32_t
    {
        Vertex = 0,
        Normal = 1,
        Color = 2,
        TexCoord0 = 3,
        TexCoord1 = 4,
        TexCoord2 = 5,
        TexCoord3 = 6,
        Tangent = 7,
    };
    // How a channel's elements are stored: float components, or one packed 32-bit colour.
    enum class InternalVertexChannelType : int32_t
    {
        Float = 0,
        Color = 2,
    };
    template<class T>
    using ArrayOf = cilnat::Array<T>;
    template<class T>
    using ListOf = System::Collections::Generic::List<T>;

    Mesh();
    CIL_STATIC_METHOD(private, void, Internal_Create, (cilnat::Ref<Mesh> mono));

    // Components per vertex of a float channel; ArgumentException for an unknown channel.
    CIL_STATIC_METHOD(internal, int32_t, DefaultDimensionForChannel, (InternalShaderChannel channel));
    // The channel of texture-coordinate set 0 to 3; ArgumentException for any other set.
    CIL_STATIC_METHOD(private, InternalShaderChannel, GetUVChannel, (int32_t uvIndex));

    CIL_METHOD(public, bool, get_canAccess, ());
    CIL_PROPERTY(canAccess, get_canAccess, );
    CIL_METHOD(private, void, PrintErrorCantAccessChannel, (InternalShaderChannel ch));
    CIL_METHOD(public, bool, HasChannel, (InternalShaderChannel ch));
    CIL_METHOD(private, void, SetArrayForChannelImpl,
               (InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim, cilnat::Ref<System::Array> values,
                int32_t arraySize));
    CIL_METHOD(private, cilnat::Ref<System::Array>, GetAllocArrayFromChannelImpl,
               (InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim));

    CIL_METHOD(public, cilnat::Ref<ArrayOf<Vector3>>, get_vertices, ());
    CIL_METHOD(public, void, set_vertices, (cilnat::Ref<ArrayOf<Vector3>> value));
    CIL_METHOD(public, cilnat::Ref<ArrayOf<Vector3>>, get_normals, ());
    CIL_METHOD(public, void, set_normals, (cilnat::Ref<ArrayOf<Vector3>> value));
    CIL_METHOD(public, cilnat::Ref<ArrayOf<Vector4>>, get_tangents, ());
    CIL_METHOD(public, void, set_tangents, (cilnat::Ref<ArrayOf<Vector4>> value));
    CIL_METHOD(public, cilnat::Ref<ArrayOf<Vector2>>, get_uv, ());
    CIL_METHOD(public, void, set_uv, (cilnat::Ref<ArrayOf<Vector2>> value));
    CIL_METHOD(public, cilnat::Ref<ArrayOf<Vector2>>, get_uv2, ());
    CIL_METHOD(public, void, set_uv2, (cilnat::Ref<ArrayOf<Vector2>> value));
    CIL_METHOD(public, cilnat::Ref<ArrayOf<Vector2>>, get_uv3, ());
    CIL_METHOD(public, cilnat::Ref<ArrayOf<Vector2>>, get_uv4, ());
    CIL_METHOD(public, cilnat::Ref<ArrayOf<Color32>>, get_colors32, ());
    CIL_METHOD(public, void, set_colors32, (cilnat::Ref<ArrayOf<Color32>> value));
    CIL_PROPERTY(vertices, get_vertices, set_vertices);
    CIL_PROPERTY(normals, get_normals, set_normals);
    CIL_PROPERTY(tangents, get_tangents, set_tangents);
    CIL_PROPERTY(uv, get_uv, set_uv);
    CIL_PROPERTY(uv2, get_uv2, set_uv2);
    CIL_PROPERTY(uv3, get_uv3, );
    CIL_PROPERTY(uv4, get_uv4, );
    CIL_PROPERTY(colors32, get_colors32, set_colors32);

    CIL_METHOD(public, void, SetVertices, (cilnat::Ref<ListOf<Vector3>> inVertices));
    CIL_METHOD(public, void, SetNormals, (cilnat::Ref<ListOf<Vector3>> inNormals));
    CIL_METHOD(public, void, SetTangents, (cilnat::Ref<ListOf<Vector4>> inTangents));
    CIL_METHOD(public, void, SetColors, (cilnat::Ref<ListOf<Color32>> inColors));
    // A set outside 0 to 3 is logged and sets nothing.
    CIL_METHOD(public, void, SetUVs, (int32_t channel, cilnat::Ref<ListOf<Vector2>> uvs));

    CIL_METHOD(public, cilnat::Ref<ArrayOf<BoneWeight>>, get_boneWeights, ());
    CIL_METHOD(public, void, set_boneWeights, (cilnat::Ref<ArrayOf<BoneWeight>> value));
    CIL_METHOD(public, cilnat::Ref<ArrayOf<Matrix4x4>>, get_bindposes, ());
    CIL_METHOD(public, void, set_bindposes, (cilnat::Ref<ArrayOf<Matrix4x4>> value));
    CIL_METHOD(public, int32_t, get_subMeshCount, ());
    CIL_METHOD(public, void, set_subMeshCount, (int32_t value));
    CIL_PROPERTY(boneWeights, get_boneWeights, set_boneWeights);
    CIL_PROPERTY(bindposes, get_bindposes, set_bindposes);
    CIL_PROPERTY(subMeshCount, get_subMeshCount, set_subMeshCount);

    // Indices: -1 as the sub-mesh means the whole mesh as one.
    CIL_METHOD(private, cilnat::Ref<ArrayOf<int32_t>>, GetTrianglesImpl, (int32_t submesh, bool applyBaseVertex));
    CIL_METHOD(private, cilnat::Ref<ArrayOf<int32_t>>, GetIndicesImpl, (int32_t submesh, bool applyBaseVertex));
    CIL_METHOD(private, void, SetIndicesImpl,
               (int32_t submesh, MeshTopology topology, cilnat::Ref<System::Array> indices, int32_t arraySize, bool calculateBounds,
                int32_t baseVertex));
    CIL_METHOD(public, cilnat::Ref<ArrayOf<int32_t>>, get_triangles, ());
    CIL_METHOD(public, void, set_triangles, (cilnat::Ref<ArrayOf<int32_t>> value));
    CIL_PROPERTY(triangles, get_triangles, set_triangles);
    CIL_METHOD(public, cilnat::Ref<ArrayOf<int32_t>>, GetTriangles, (int32_t submesh));
    CIL_METHOD(public, cilnat::Ref<ArrayOf<int32_t>>, GetTriangles, (int32_t submesh, bool applyBaseVertex));
    CIL_METHOD(public, cilnat::Ref<ArrayOf<int32_t>>, GetIndices, (int32_t submesh));
    CIL_METHOD(public, cilnat::Ref<ArrayOf<int32_t>>, GetIndices, (int32_t submesh, bool applyBaseVertex));
    CIL_METHOD(public, void, SetTriangles, (cilnat::Ref<ArrayOf<int32_t>> triangles, int32_t submesh));
    CIL_METHOD(public, void, SetTriangles,
               (cilnat::Ref<ArrayOf<int32_t>> triangles, int32_t submesh, bool calculateBounds, int32_t baseVertex));
    CIL_METHOD(public, void, SetTriangles, (cilnat::Ref<ListOf<int32_t>> triangles, int32_t submesh));
    CIL_METHOD(public, void, SetTriangles,
               (cilnat::Ref<ListOf<int32_t>> triangles, int32_t submesh, bool calculateBounds, int32_t baseVertex));

    // Keeps the vertex layout.
    CIL_METHOD(public, void, Clear, ());
    CIL_METHOD(private, void, ClearImpl, (bool keepVertexLayout));
    CIL_METHOD(public, void, RecalculateBounds, ());
    CIL_METHOD(public, void, RecalculateNormals, ());
    CIL_METHOD(private, void, RecalculateBoundsImpl, ());
    CIL_METHOD(private, void, RecalculateNormalsImpl, ());

private:
    // One channel as a new array of T: empty (after the engine's refusal) when the mesh may
    // not be read, empty when the channel is missing.
    template<class T>
    cilnat::Ref<ArrayOf<T>> GetAllocArrayFromChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim);
    template<class T>
    cilnat::Ref<ArrayOf<T>> GetAllocArrayFromChannel(InternalShaderChannel channel);
    // The whole array (its safe length: 0 for null) on the channel, or the engine's refusal
    // when the mesh may not be written. Without format and dimension: floats, the channel's
    // default dimension.
    template<class T>
    void SetArrayForChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim, cilnat::Ref<ArrayOf<T>> values)
    {
        SetSizedArrayForChannel(channel, format, dim, values, NoAllocHelpers::SafeLength(values));
    }
    template<class T>
    void SetArrayForChannel(InternalShaderChannel channel, cilnat::Ref<ArrayOf<T>> values)
    {
        SetArrayForChannel(channel, InternalVertexChannelType::Float, DefaultDimensionForChannel(channel), values);
    }
    // The engine's refusal when the mesh may not be written; else the array and the count used.
    void SetSizedArrayForChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim,
                                 cilnat::Ref<System::Array> values, int32_t count);
    template<class T>
    void SetListForChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dim, cilnat::Ref<ListOf<T>> values);
    template<class T>
    void SetListForChannel(InternalShaderChannel channel, cilnat::Ref<ListOf<T>> values);
    // Texture coordinate set uvIndex (0 to 3) from a list of dim-float values; an index
    // outside that range is logged and changes nothing.
    template<class T>
    void SetUvsImpl(int32_t uvIndex, int32_t dim, cilnat::Ref<ListOf<T>> uvs);
    // Whether a sub-mesh may be read or written; logs why not.
    bool CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles);
    void PrintErrorCantAccessIndices();
};

class MeshFilter : public Component
{
    CIL_CLASS(MeshFilter, Component)
public:
    MeshFilter() {}
    CIL_METHOD(public, cilnat::Ref<Mesh>, get_mesh, ());
    CIL_METHOD(public, void, set_mesh, (cilnat::Ref<Mesh> value));
    CIL_PROPERTY(mesh, get_mesh, set_mesh);
};
} // namespace TolvaEngine
