/*
 * Maps the script property onto the filter: reading may switch it to its own copy, writing shares
 * the given mesh.
 */
#include "graphics/renderer/MeshFilterScripting.h"

#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshFilter.h"

namespace MeshFilterScripting
{
Mesh* GetMesh(MeshFilter& filter) { return filter.GetInstantiatedMesh(); }

void SetMesh(MeshFilter& filter, Mesh* mesh) { filter.SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0); }
} // namespace MeshFilterScripting
