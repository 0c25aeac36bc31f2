/*
 * Keeps the current width and height scale, the set of surfaces they apply to and a short ring of
 * past scales. The device hears about a surface through SurfaceResetHook, on registering and
 * unregistering, and just while a scale differs from 1.0. The single registry is created by its
 * first getter call and lives until it is destroyed explicitly.
 */
#include "gfx/dynres/DynamicResolutionRegistry.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceServices.h"
#include "gfx/device/GfxDeviceSetup.h"

namespace
{
DynamicResolutionRegistry* gRegistry = nullptr;
}

DynamicResolutionRegistry::DynamicResolutionRegistry()
{
    const ScaleRecord& record = RecordScale();
    if (IsGfxDevice())
        GetGfxDevice().TargetSetupHook(record);
}

void DynamicResolutionRegistry::RegisterSurface(RenderSurfaceBase* surface)
{
    m_Surfaces.insert(surface);
    if ((m_WidthScale != 1.0f || m_HeightScale != 1.0f) && IsGfxDevice())
        GetGfxDevice().SurfaceResetHook(surface, 0, m_WidthScale, m_HeightScale);
}

void DynamicResolutionRegistry::UnregisterSurface(RenderSurfaceBase* surface, int32_t notify)
{
    // The device is told before the surface leaves the set.
    if (notify != 0 && (m_WidthScale != 1.0f || m_HeightScale != 1.0f) && IsGfxDevice())
        GetGfxDevice().SurfaceResetHook(surface, notify, 1.0f, 1.0f);
    m_Surfaces.erase(surface);
}

const ScaleRecord& DynamicResolutionRegistry::RecordScale()
{
    ScaleRecord& record = m_History[m_HistoryIndex];
    record.widthScale = m_WidthScale;
    record.heightScale = m_HeightScale;
    record.vSyncCount = GetGfxDeviceServices().GetVSyncCount();
    // Wraps from 4 back to 0, so a returned entry is overwritten by the fifth RecordScale call
    // after it.
    m_HistoryIndex = (m_HistoryIndex + 1) % kHistorySize;
    return record;
}

DynamicResolutionRegistry& GetDynamicResolutionRegistry()
{
    if (gRegistry == nullptr)
        gRegistry = TOLVA_NEW_ALIGNED(DynamicResolutionRegistry, kMemGfxDevice, 16)();
    return *gRegistry;
}

void DestroyDynamicResolutionRegistry()
{
    if (gRegistry == nullptr)
        return;
    DeleteLabelled(gRegistry, kMemGfxDevice);
    gRegistry = nullptr;
}
