#pragma once
// The engine side of the script property MeshFilter.mesh: what its bindings call once they
// hold the native filter.
class Mesh;
class MeshFilter;

namespace MeshFilterScripting
{
// The filter's own copy of its mesh, made on first use (null without a mesh).
Mesh* GetMesh(MeshFilter& filter);
// Names the mesh as the filter's shared mesh; null names none.
void SetMesh(MeshFilter& filter, Mesh* mesh);
} // namespace MeshFilterScripting
