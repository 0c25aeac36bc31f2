/*
 * Issues mesh and geometry-less draws straight on the device, and picks the colour gamut for the
 * current frame. The mesh entry points all end in DrawMeshSubset, which prepares the buffers,
 * resolves the submesh range and draws it. The procedural draws check the device's capabilities
 * first and add to the frame statistics afterwards. The gamut choice is cached by frame number and
 * depends on the installed queries and the player settings.
 */
#include "graphics/textures/ImmediateDraws.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "core/math/Matrix4x4f.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "player/settings/PlayerSettings.h"
#include "player/time/TimeManager.h"

namespace
{

void AddProceduralStats(GfxDevice& device, int32_t count)
{
    GfxDeviceDrawStats& stats = device.GetFrameStats().draw;
    ++stats.drawCalls;
    ++stats.batches;
    stats.vertices += count;
    stats.triangles += count;
}

ColorGamutQueries gGamutQueries;
int32_t gCachedGamut = 0;
// No frame has this number, so the first query computes the gamut.
int64_t gCachedGamutFrame = -1;
} // namespace

void DrawMeshSubset(GfxDevice& device, ImmediateDrawMesh& mesh, int32_t subMesh, uint32_t channels,
                    const ShaderPropertySheet* properties)
{
    if (!mesh.PrepareBuffers(device, channels))
        return;
    // An index past the end draws the last submesh: 7 in a mesh of three becomes 2, and a negative
    // index becomes 0. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    subMesh = std::clamp(subMesh, 0, std::max(mesh.GetSubMeshCount() - 1, 0));
    const DrawBuffersRange range = mesh.GetSubMeshRange(subMesh);
    if (range.indexCount == 0 && range.vertexCount == 0)
        return;
    if (properties != nullptr)
        device.SetShaderPropertiesCopied(*properties);
    mesh.DrawBuffers(device, range);
}

void DrawMeshWithMatrix(GfxDevice& device, ImmediateDrawMesh& mesh, int32_t subMesh, const Matrix4x4f& matrix, uint32_t channels)
{
    const Matrix4x4f saved = device.GetWorldMatrix();
    device.SetWorldMatrix(matrix);
    // Only -1 means every submesh; other negative values reach the clamp in DrawMeshSubset and
    // draw submesh 0.
    if (subMesh == -1)
    {
        for (int32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshSubset(device, mesh, i, channels);
    }
    else
    {
        DrawMeshSubset(device, mesh, subMesh, channels);
    }
    device.SetWorldMatrix(saved);
}

void DrawMeshDynamic(GfxDevice& device, ImmediateDrawMesh& mesh, uint32_t channels)
{
    if (!mesh.HasIndexData())
        return;
    DrawMeshSubset(device, mesh, 0, channels);
}

void DrawProcedural(GfxDevice& device, GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    // A count of 0 or 1 needs no instancing support and goes through to the device.
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    AddProceduralStats(device, vertexCount * instanceCount);
}

void DrawProceduralIndirect(GfxDevice& device, GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t offset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool compute = (caps.featureFlags & kGfxFeatureCompute) != 0;
    // OpenGL ES reports indirect draws by a capability of their own; elsewhere compute support
    // stands for both.
    const bool indirect = caps.isOpenGLES ? caps.gles.hasDrawIndirect : compute;
    if (!compute || !indirect)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (arguments.m_ID == 0)
    {
        ErrorString("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    device.DrawNullGeometryIndirect(topology, arguments, offset);
    AddProceduralStats(device, 1);
}

void SetColorGamutQueries(const ColorGamutQueries& queries)
{
    gGamutQueries = queries;
    // Drops the cached choice, so new queries take effect even within the same frame.
    gCachedGamutFrame = -1;
}

bool IsColorGamutSupported(int32_t gamut)
{
    if (gamut == kColorGamutSRGB)
        return true;
    return gamut == kColorGamutDisplayP3 && gGamutQueries.displayHasWideGamut != nullptr && gGamutQueries.displayHasWideGamut() &&
           gGamutQueries.deviceSupportsWideGamut != nullptr && gGamutQueries.deviceSupportsWideGamut();
}

int32_t ChooseColorGamut(const int32_t* gamuts, size_t count)
{
    // List order is preference: {3, 0} gives 3 on a wide-gamut display and device, otherwise 0.
    for (size_t i = 0; i < count; ++i)
    {
        if (IsColorGamutSupported(gamuts[i]))
            return gamuts[i];
    }
    return kColorGamutSRGB;
}

int32_t GetActiveColorGamut()
{
    const TimeManager* time = GetTimeManager();
    const int64_t frame = time != nullptr ? int64_t(time->GetFrameCount()) : 0;
    if (frame == gCachedGamutFrame)
        return gCachedGamut;
    // Stamped before the settings are looked up, so the sRGB result used without settings is also
    // kept for the rest of the frame.
    gCachedGamutFrame = frame;
    gCachedGamut = kColorGamutSRGB;
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return gCachedGamut;
    gCachedGamut = ChooseColorGamut(settings->m_ColorGamuts.data(), settings->m_ColorGamuts.size());
    return gCachedGamut;
}

bool IsActiveColorGamutDisplayP3() { return GetActiveColorGamut() == kColorGamutDisplayP3; }
