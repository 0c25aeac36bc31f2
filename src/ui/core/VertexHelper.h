#pragma once
// TolvaEngine.UI.VertexHelper: the scratch mesh builder of the UI library. Vertex data is kept
// as parallel streams (one pooled list per attribute) plus a triangle index list; a graphic
// fills one, mesh modifiers rewrite it, and WriteToMesh hands the result to a mesh.
#include "api/math/Color.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/math/Vector4.h"
#include "api/rendering/Mesh.h"
#include "api/text/TextGenerator.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace TolvaEngine::UI
{
class VertexHelper : public System::Object
{
    CIL_CLASS(VertexHelper, System::Object)
public:
    template<class T>
    using ListOf = System::Collections::Generic::List<T>;

    // The eight vertex streams have the same length, the vertex count.
    CIL_FIELD(private, cilnat::Ref<ListOf<Vector3>>, m_Positions);
    CIL_FIELD(private, cilnat::Ref<ListOf<Color32>>, m_Colors);
    CIL_FIELD(private, cilnat::Ref<ListOf<Vector2>>, m_Uv0S);
    CIL_FIELD(private, cilnat::Ref<ListOf<Vector2>>, m_Uv1S);
    CIL_FIELD(private, cilnat::Ref<ListOf<Vector2>>, m_Uv2S);
    CIL_FIELD(private, cilnat::Ref<ListOf<Vector2>>, m_Uv3S);
    CIL_FIELD(private, cilnat::Ref<ListOf<Vector3>>, m_Normals);
    CIL_FIELD(private, cilnat::Ref<ListOf<Vector4>>, m_Tangents);
    CIL_FIELD(private, cilnat::Ref<ListOf<int32_t>>, m_Indices);

public:
    // The normal and tangent of a vertex added without them.
    static Vector3 DefaultNormal() { return Vector3(0.0f, 0.0f, -1.0f); }
    static Vector4 DefaultTangent() { return Vector4(1.0f, 0.0f, 0.0f, -1.0f); }
    // WriteToMesh accepts at most this many vertices.
    static constexpr int32_t kMaxVertices = 64999;

    // The nine streams from their list pools, empty.
    VertexHelper();
    // The same, filled from the mesh's channels and the indices of its submesh 0.
    CIL_CONSTRUCTOR(public, explicit VertexHelper, (cilnat::Ref<Mesh> mesh));
    // Gives the nine lists back to their pools; the helper is unusable afterwards.
    CIL_METHOD(public, void, ReleaseStreams, ());

    CIL_METHOD(public, int32_t, get_vertexCount, ()) { return m_Positions->Count(); }
    CIL_METHOD(public, int32_t, get_indexCount, ()) { return m_Indices->Count(); }
    CIL_PROPERTY(vertexCount, get_vertexCount, );
    CIL_PROPERTY(indexCount, get_indexCount, );

    // Empties the streams, keeping their capacity.
    CIL_METHOD(public, void, Clear, ());
    CIL_METHOD(public, void, AddVertex, (Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent));
    CIL_METHOD(public, void, AddVertex, (Vector3 position, Color32 color, Vector2 uv0))
    {
        AddVertex(position, color, uv0, Vector2(0.0f, 0.0f), DefaultNormal(), DefaultTangent());
    }
    // The record's uv2 and uv3 are not taken (stored as zero).
    CIL_METHOD(public, void, AddVertex, (UIVertex v)) { AddVertex(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent); }
    CIL_METHOD(public, void, AddTriangle, (int32_t idx0, int32_t idx1, int32_t idx2));
    // Four records and the triangles (s, s+1, s+2), (s+2, s+3, s) for the vertex count s before.
    CIL_METHOD(public, void, AddQuad, (cilnat::Ref<cilnat::Array<UIVertex>> verts));
    CIL_METHOD(public, void, ReadVertex, (UIVertex & vertex, int32_t i));
    CIL_METHOD(public, void, WriteVertex, (UIVertex vertex, int32_t i));

    // Vertex streams replaced by the split of the list; indices appended. Nulls are ignored.
    CIL_METHOD(public, void, AddVertexStream, (cilnat::Ref<ListOf<UIVertex>> verts, cilnat::Ref<ListOf<int32_t>> indices));
    // All nine streams replaced: the split of the list and the indices 0 .. n-1.
    CIL_METHOD(public, void, AddTriangleStream, (cilnat::Ref<ListOf<UIVertex>> verts));
    // The list becomes one record per index, built from the streams at that index.
    CIL_METHOD(public, void, GetTriangleStream, (cilnat::Ref<ListOf<UIVertex>> stream));

    // Clears the mesh, refuses more than kMaxVertices (ArgumentException, the mesh left empty),
    // then writes every stream and submesh 0 and recalculates the bounds.
    CIL_METHOD(public, void, WriteToMesh, (cilnat::Ref<Mesh> mesh));

    cilnat::Ref<ListOf<Vector3>> Positions() { return m_Positions; }
    cilnat::Ref<ListOf<int32_t>> Indices() { return m_Indices; }

private:
    void TakeStreams();
};
} // namespace TolvaEngine::UI
