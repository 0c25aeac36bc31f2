#pragma once
// Drawing without a renderer: a mesh (or one of its submeshes) right now with a given world
// matrix, procedural draws without geometry, and the colour gamut the frame is presented in.
#include <cstddef>
#include <cstdint>

#include "gfx/device/GfxBuffer.h"
#include "gfx/device/GfxDeviceTypes.h"

class GfxDevice;
class ShaderPropertySheet;
struct Matrix4x4f;

// What an immediate draw needs of a mesh. Meshes implement it; tests draw small meshes of
// their own through it.
class ImmediateDrawMesh
{
public:
    virtual int32_t GetSubMeshCount() const = 0;
    virtual bool HasIndexData() const = 0;
    // Makes the mesh's GPU buffers ready for the channel set; false while they are not.
    virtual bool PrepareBuffers(GfxDevice& device, uint32_t channels) = 0;
    // The index range and topology of one submesh.
    virtual DrawBuffersRange GetSubMeshRange(int32_t subMesh) const = 0;
    // The device draws the mesh's buffers once over the range.
    virtual void DrawBuffers(GfxDevice& device, const DrawBuffersRange& range) = 0;

protected:
    ~ImmediateDrawMesh() = default;
};

// Draws one submesh (limited to the mesh's last one) when the buffers are ready, with the
// renderer's property block (when given) applied over the pass's values.
void DrawMeshSubset(GfxDevice& device, ImmediateDrawMesh& mesh, int32_t subMesh, uint32_t channels,
                    const ShaderPropertySheet* properties = nullptr);
// Sets the matrix for the draw of the submesh (every submesh in order for -1), then restores
// the device's world matrix.
void DrawMeshWithMatrix(GfxDevice& device, ImmediateDrawMesh& mesh, int32_t subMesh, const Matrix4x4f& matrix, uint32_t channels);

// A mesh drawn for a dynamic draw: nothing without index data, else its first submesh from
// the mesh's own buffers.
void DrawMeshDynamic(GfxDevice& device, ImmediateDrawMesh& mesh, uint32_t channels);

// Geometry-less draws: refused with a logged error where the device cannot run them.
void DrawProcedural(GfxDevice& device, GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount);
void DrawProceduralIndirect(GfxDevice& device, GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t offset);

// Colour gamuts.
enum ColorGamut : int32_t
{
    kColorGamutSRGB = 0,
    kColorGamutDisplayP3 = 3,
};
// What the gamut choice asks of the display and the device; the shell installs it. Until
// then no wide gamut is available.
struct ColorGamutQueries
{
    bool (*displayHasWideGamut)() = nullptr;
    bool (*deviceSupportsWideGamut)() = nullptr;
};
void SetColorGamutQueries(const ColorGamutQueries& queries);
// sRGB always; the wide gamut only when the display reports it and the device can show it.
bool IsColorGamutSupported(int32_t gamut);
// The first gamut of the list the display and device can use; 0 when none can.
int32_t ChooseColorGamut(const int32_t* gamuts, size_t count);
// The first of the player settings' gamuts the display and device can use (0 without
// settings); recomputed once per frame.
int32_t GetActiveColorGamut();
bool IsActiveColorGamutDisplayP3();
