/*
 * Collects mesh data in parallel lists borrowed from ListPool and copies it into a Mesh. Entry i
 * of each vertex list describes vertex i, and the index list names vertices by that number, three
 * per triangle. Geometry arrives vertex by vertex, as quads or as whole streams, may be read back
 * and changed in place, and leaves through WriteToMesh or GetTriangleStream. ReleaseStreams ends
 * the cycle by returning the lists, after which the other methods have no lists to work on.
 */
#include "ui/core/VertexHelper.h"

#include "api/ui/CanvasRenderer.h"
#include "cilnat/System/Exception.h"
#include "ui/core/ObjectPool.h"

namespace TolvaEngine::UI
{
namespace
{
template<class T, class A>
void AppendArray(const cilnat::Ref<System::Collections::Generic::List<T>>& list, const cilnat::Ref<A>& array)
{
    // A null array counts as an empty channel and adds nothing.
    if (array.Get() == nullptr)
        return;
    for (int32_t i = 0; i < array->Length(); ++i)
        list->Add((*array)[i]);
}
} // namespace

void VertexHelper::TakeStreams()
{
    m_Positions = ListPool<Vector3>::Get();
    m_Colors = ListPool<Color32>::Get();
    m_Uv0S = ListPool<Vector2>::Get();
    m_Uv1S = ListPool<Vector2>::Get();
    m_Uv2S = ListPool<Vector2>::Get();
    m_Uv3S = ListPool<Vector2>::Get();
    m_Normals = ListPool<Vector3>::Get();
    m_Tangents = ListPool<Vector4>::Get();
    m_Indices = ListPool<int32_t>::Get();
}

VertexHelper::VertexHelper() { TakeStreams(); }

VertexHelper::VertexHelper(cilnat::Ref<Mesh> mesh)
{
    // Checked before TakeStreams, so a null mesh raises without any list having left its pool.
    if (mesh.Get() == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>();
    TakeStreams();
    AppendArray(m_Positions, mesh->get_vertices());
    AppendArray(m_Colors, mesh->get_colors32());
    AppendArray(m_Uv0S, mesh->get_uv());
    AppendArray(m_Uv1S, mesh->get_uv2());
    AppendArray(m_Uv2S, mesh->get_uv3());
    AppendArray(m_Uv3S, mesh->get_uv4());
    AppendArray(m_Normals, mesh->get_normals());
    AppendArray(m_Tangents, mesh->get_tangents());
    AppendArray(m_Indices, mesh->GetIndices(0));
}

void VertexHelper::ReleaseStreams()
{
    ListPool<Vector3>::Release(m_Positions);
    ListPool<Color32>::Release(m_Colors);
    ListPool<Vector2>::Release(m_Uv0S);
    ListPool<Vector2>::Release(m_Uv1S);
    ListPool<Vector2>::Release(m_Uv2S);
    ListPool<Vector2>::Release(m_Uv3S);
    ListPool<Vector3>::Release(m_Normals);
    ListPool<Vector4>::Release(m_Tangents);
    ListPool<int32_t>::Release(m_Indices);
    // The lists now belong to the pools and may be handed to another user, so the references are
    // dropped to keep this helper from changing someone else's data.
    m_Positions = nullptr;
    m_Colors = nullptr;
    m_Uv0S = nullptr;
    m_Uv1S = nullptr;
    m_Uv2S = nullptr;
    m_Uv3S = nullptr;
    m_Normals = nullptr;
    m_Tangents = nullptr;
    m_Indices = nullptr;
}

void VertexHelper::Clear()
{
    m_Positions->Clear();
    m_Colors->Clear();
    m_Uv0S->Clear();
    m_Uv1S->Clear();
    m_Uv2S->Clear();
    m_Uv3S->Clear();
    m_Normals->Clear();
    m_Tangents->Clear();
    m_Indices->Clear();
}

// The full overload, to which the shorter ones forward. It adds one entry to each of the eight
// vertex lists, which keeps them equally long; leaving one out would shift that attribute for
// later vertices.
void VertexHelper::AddVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
{
    m_Positions->Add(position);
    m_Colors->Add(color);
    m_Uv0S->Add(uv0);
    m_Uv1S->Add(uv1);
    // uv2 and uv3 have no parameter but still need an entry. WriteVertex can set them afterwards.
    m_Uv2S->Add(Vector2(0.0f, 0.0f));
    m_Uv3S->Add(Vector2(0.0f, 0.0f));
    m_Normals->Add(normal);
    m_Tangents->Add(tangent);
}

// The indices are stored unchecked, so the caller must make sure that they name vertices present
// when the mesh is written.
void VertexHelper::AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2)
{
    m_Indices->Add(idx0);
    m_Indices->Add(idx1);
    m_Indices->Add(idx2);
}

void VertexHelper::AddQuad(cilnat::Ref<cilnat::Array<UIVertex>> verts)
{
    // Read before the vertices are added, because the count grows with each one. With 8 vertices
    // present, the new ones are 8 to 11 and the triangles are (8, 9, 10) and (10, 11, 8), sharing
    // the edge between 8 and 10.
    const int32_t start = get_vertexCount();
    // Exactly the first four elements are read, so the array must hold at least four.
    for (int32_t i = 0; i < 4; ++i)
        AddVertex((*verts)[i]);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

// Gathers one vertex from the eight lists into the caller's record, replacing the fields assigned
// below. The index must lie from 0 to the vertex count minus 1.
void VertexHelper::ReadVertex(UIVertex& vertex, int32_t i)
{
    vertex.position = (*m_Positions)[i];
    vertex.color = (*m_Colors)[i];
    vertex.uv0 = (*m_Uv0S)[i];
    vertex.uv1 = (*m_Uv1S)[i];
    vertex.uv2 = (*m_Uv2S)[i];
    vertex.uv3 = (*m_Uv3S)[i];
    vertex.normal = (*m_Normals)[i];
    vertex.tangent = (*m_Tangents)[i];
}

// Overwrites all eight attributes, uv2 and uv3 included. To change just one, fill the record with
// ReadVertex first. The vertex must already exist, since nothing is added here.
void VertexHelper::WriteVertex(UIVertex vertex, int32_t i)
{
    (*m_Positions)[i] = vertex.position;
    (*m_Colors)[i] = vertex.color;
    (*m_Uv0S)[i] = vertex.uv0;
    (*m_Uv1S)[i] = vertex.uv1;
    (*m_Uv2S)[i] = vertex.uv2;
    (*m_Uv3S)[i] = vertex.uv3;
    (*m_Normals)[i] = vertex.normal;
    (*m_Tangents)[i] = vertex.tangent;
}

void VertexHelper::AddVertexStream(cilnat::Ref<ListOf<UIVertex>> verts, cilnat::Ref<ListOf<int32_t>> indices)
{
    if (verts.Get() != nullptr)
        CanvasRenderer::SplitUIVertexStreamsNoIndices(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Uv2S, m_Uv3S, m_Normals,
                                                      m_Tangents);
    // Indices are copied without an offset, so they must already count from the start of the
    // vertex lists. Earlier indices stay in place; call Clear first to start afresh.
    if (indices.Get() != nullptr)
        for (int32_t i = 0; i < indices->Count(); ++i)
            m_Indices->Add((*indices)[i]);
}

void VertexHelper::AddTriangleStream(cilnat::Ref<ListOf<UIVertex>> verts)
{
    if (verts.Get() == nullptr)
        return;
    CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Uv2S, m_Uv3S, m_Normals, m_Tangents,
                                         m_Indices);
}

void VertexHelper::GetTriangleStream(cilnat::Ref<ListOf<UIVertex>> stream)
{
    if (stream.Get() == nullptr)
        return;
    // Shared vertices are written once per use: a quad with 4 vertices and 6 indices becomes 6
    // records. Passing those to AddTriangleStream then gives 6 vertices with indices 0 to 5.
    CanvasRenderer::CreateUIVertexStream(stream, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Uv2S, m_Uv3S, m_Normals, m_Tangents,
                                         m_Indices);
}

void VertexHelper::WriteToMesh(cilnat::Ref<Mesh> mesh)
{
    if (mesh.Get() == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>();
    mesh->Clear();
    // 64999 vertices pass and 65000 raise. The mesh has already been cleared by then, so its old
    // content is lost in either case.
    if (get_vertexCount() > kMaxVertices)
        cilnat::RaiseArgument<System::ArgumentException>("The UI mesh has 65000 or more vertices; at most 64999 can be written.", "mesh");
    // Positions go first because the other channels and the triangle indices refer to the vertices
    // that they define.
    mesh->SetVertices(m_Positions);
    mesh->SetColors(m_Colors);
    mesh->SetUVs(0, m_Uv0S);
    mesh->SetUVs(1, m_Uv1S);
    mesh->SetUVs(2, m_Uv2S);
    mesh->SetUVs(3, m_Uv3S);
    mesh->SetNormals(m_Normals);
    mesh->SetTangents(m_Tangents);
    mesh->SetTriangles(m_Indices, 0);
    mesh->RecalculateBounds();
}
} // namespace TolvaEngine::UI
