/*
 * Carries script calls over to the native mesh, turning raw channel numbers, untyped element
 * pointers and signed counts into calls of its typed setters and getters. The functions work on
 * the mesh they are given and keep no state between calls. Channel numbers are checked before they
 * index a table, and the submesh number -1 is translated here for GetTriangles and SetIndices.
 */
#include "graphics/mesh/MeshScripting.h"

#include <cstdio>

#include "core/logging/Log.h"
#include "graphics/mesh/Mesh.h"

namespace MeshScripting
{
const char* GetChannelScriptName(int channel)
{
    // The channel number indexes this table directly, so the order of the names has to follow the
    // kShaderChannel values.
    static const char* const kNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents"};
    return channel >= 0 && channel < kShaderChannelCount ? kNames[channel] : nullptr;
}

void PrintErrorCantAccessChannel(const Mesh& mesh, int channel)
{
    const char* name = GetChannelScriptName(channel);
    // A channel outside the table is named by its number.
    char number[32];
    if (name == nullptr)
    {
        // The buffer is declared outside this block because name still points into it when the
        // message is printed.
        snprintf(number, sizeof(number), "channel %d", channel);
        name = number;
    }
    ErrorStringMsg("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled in import settings)", name,
                   mesh.GetName());
}

bool HasChannel(const Mesh& mesh, int channel)
{
    if (channel < 0 || channel >= kShaderChannelCount)
        return false;
    return mesh.GetVertexData().channels[channel].dimension != 0;
}

void SetArrayForChannel(Mesh& mesh, int channel, int kind, int dimension, const void* elements, uint32_t size)
{
    switch (channel)
    {
        case kShaderChannelVertex: mesh.SetVertices(static_cast<const Vector3f*>(elements), size); break;
        case kShaderChannelNormal: mesh.SetNormals(static_cast<const Vector3f*>(elements), size); break;
        case kShaderChannelColor:
            // The pointer is cast on the strength of kind alone, so the caller must pass elements
            // of the matching colour type.
            if (kind != 0)
                mesh.SetColors32(static_cast<const ColorRGBA32*>(elements), size);
            else
                mesh.SetColors(static_cast<const ColorRGBAf*>(elements), size);
            break;
        case kShaderChannelTexCoord0:
        case kShaderChannelTexCoord1:
        case kShaderChannelTexCoord2:
        case kShaderChannelTexCoord3:
            // Any other component count is ignored and leaves the channel as it was. The
            // subtraction gives the UV set, so kShaderChannelTexCoord2 sets UV set 2.
            if (dimension >= 2 && dimension <= 4)
                mesh.SetUV(channel - kShaderChannelTexCoord0, static_cast<const float*>(elements), dimension, size);
            break;
        case kShaderChannelTangent: mesh.SetTangents(static_cast<const Vector4f*>(elements), size); break;
        default: break;
    }
}

void GetTriangles(const Mesh& mesh, int32_t subMesh, bool applyBaseVertex, dynamic_array<uint32_t>& out)
{
    if (subMesh == -1)
        mesh.GetAllTriangles(out);
    else
        mesh.GetTriangles(out, uint32_t(subMesh), applyBaseVertex);
}

void GetIndices(const Mesh& mesh, int32_t subMesh, bool applyBaseVertex, dynamic_array<uint32_t>& out)
{
    mesh.GetIndices(out, uint32_t(subMesh), applyBaseVertex);
}

bool SetIndices(Mesh& mesh, int32_t subMesh, int32_t topology, const int32_t* indices, int32_t size, bool calculateBounds,
                int32_t baseVertex)
{
    if (subMesh == -1)
    {
        mesh.SetSubMeshCount(1, true);
        subMesh = 0;
    }
    // The indices arrive as 32-bit integers whatever format the mesh stores, which the source flag
    // tells the mesh.
    const uint32_t options = Mesh::kIndicesSource32 | (calculateBounds ? Mesh::kIndicesRecalculateBounds : 0u);
    // A negative size counts as zero indices, so the cast cannot turn it into a huge count.
    return mesh.SetIndices(indices, uint32_t(size < 0 ? 0 : size), uint32_t(subMesh), topology, options, uint32_t(baseVertex));
}

void SetSubMeshCount(Mesh& mesh, int32_t count)
{
    // The test has to precede the unsigned cast, which would turn -1 into 4294967295 submeshes.
    if (count < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    mesh.SetSubMeshCount(uint32_t(count), true);
}
} // namespace MeshScripting
