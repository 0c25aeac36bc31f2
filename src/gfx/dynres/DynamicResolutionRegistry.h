#pragma once
// The registry of render surfaces drawn at a fraction of their nominal size: the current
// width and height scale factors and the set of such surfaces. Main thread only.
#include <cstddef>
#include <cstdint>
#include <set>

struct RenderSurfaceBase;

// Handed to the device when the registry is made (12 bytes).
struct ScaleRecord
{
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    int32_t vSyncCount = 0;
};

class DynamicResolutionRegistry
{
public:
    static constexpr int kHistorySize = 5;

    // Factors 1.0; the first scale record goes to the device's TargetSetupHook.
    DynamicResolutionRegistry();
    DynamicResolutionRegistry(const DynamicResolutionRegistry&) = delete;
    DynamicResolutionRegistry& operator=(const DynamicResolutionRegistry&) = delete;

    float WidthScale() const { return m_WidthScale; }
    float HeightScale() const { return m_HeightScale; }
    // The factors the dynamic-resolution controller chose for the frames that follow.
    void SetScaleFactors(float widthScale, float heightScale)
    {
        m_WidthScale = widthScale;
        m_HeightScale = heightScale;
    }

    // A surface registered twice is kept once. While a factor differs from 1.0 the device
    // is told the factors of the surface.
    void RegisterSurface(RenderSurfaceBase* surface);
    // With notify non-zero and a factor other than 1.0 the device is told factors 1.0 first.
    void UnregisterSurface(RenderSurfaceBase* surface, int32_t notify);
    bool IsRegistered(const RenderSurfaceBase* surface) const { return m_Surfaces.count(const_cast<RenderSurfaceBase*>(surface)) != 0; }
    size_t GetSurfaceCount() const { return m_Surfaces.size(); }

    // Writes the factors and the quality level's vSyncCount into the next of five history
    // entries (a ring) and returns the written entry.
    const ScaleRecord& RecordScale();
    const ScaleRecord& GetHistoryEntry(int index) const { return m_History[index]; }
    int32_t GetHistoryIndex() const { return m_HistoryIndex; }

private:
    float m_WidthScale = 1.0f;
    float m_HeightScale = 1.0f;
    std::set<RenderSurfaceBase*> m_Surfaces;
    ScaleRecord m_History[kHistorySize];
    int32_t m_HistoryIndex = 0;
};

// Made on first use; the runtime clean-up destroys it.
DynamicResolutionRegistry& GetDynamicResolutionRegistry();
void DestroyDynamicResolutionRegistry();
