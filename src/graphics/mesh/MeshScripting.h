#pragma once
// The engine side of the script API's mesh operations: what the "TolvaEngine.Mesh" bindings
// call once they hold the native mesh and the managed arrays' elements.
#include <cstdint>

#include "core/containers/dynamic_array.h"

class Mesh;

namespace MeshScripting
{
// Channel script names by channel number, as messages print them.
const char* GetChannelScriptName(int channel);
// Logs that scripts may not read or write the channel of an unreadable mesh.
void PrintErrorCantAccessChannel(const Mesh& mesh, int channel);
// False for channel -1 or an absent channel.
bool HasChannel(const Mesh& mesh, int channel);
// Sets one channel from a managed array's elements (null for a null array): kind 0 means
// float components, any other value 8-bit colour components (colour channel only).
void SetArrayForChannel(Mesh& mesh, int channel, int kind, int dimension, const void* elements, uint32_t size);
// Submesh -1 gives every submesh's triangles.
void GetTriangles(const Mesh& mesh, int32_t subMesh, bool applyBaseVertex, dynamic_array<uint32_t>& out);
void GetIndices(const Mesh& mesh, int32_t subMesh, bool applyBaseVertex, dynamic_array<uint32_t>& out);
// Submesh -1 first resets the mesh to one submesh and sets that one.
bool SetIndices(Mesh& mesh, int32_t subMesh, int32_t topology, const int32_t* indices, int32_t size, bool calculateBounds,
                int32_t baseVertex);
// A negative count is refused with an error.
void SetSubMeshCount(Mesh& mesh, int32_t count);
} // namespace MeshScripting
