/*
 * Feeds zone wind to the trees from a step of the player loop. The step passes the current time to
 * the manager, which for each flagged wind queries the zones, hands over the sum as direction and
 * strength, and then advances it. The zones are reached through a replaceable pointer that falls
 * back to the wind manager's. The manager and the local-wind pool are globals with a limited
 * lifetime, so callers of their getters must expect null.
 */
#include "camera/wind/SpeedTreeWindManager.h"

#include <algorithm>
#include <iterator>

#include "camera/wind/SpeedTreeWind.h"
#include "camera/wind/WindManager.h"
#include "core/init/ModuleUnitStatics.h"
#include "core/memory/MemoryPool.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/renderer/Renderer.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/time/TimeManager.h"

namespace
{
// The wind manager's zones: the global wind for empty bounds at the origin, a renderer's local
// wind for its world bounds; no wind without the manager.
class WindManagerZones final : public WindZones
{
public:
    Vector3f ComputeWind(int32_t mode, const void* renderer) override
    {
        const WindManager* manager = GetWindManager();
        if (manager == nullptr)
            return Vector3f(0.0f, 0.0f, 0.0f);
        AABB bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        // The void pointer carries no type to check, so it must have been made from a Renderer
        // pointer.
        if (renderer != nullptr)
            static_cast<Renderer*>(const_cast<void*>(renderer))->UpdateTransformDataNowAndGetBounds(bounds);
        return manager->ComputeWindForce(bounds, mode);
    }
};
WindManagerZones gWindManagerZones;
WindZones* gWindZones = &gWindManagerZones;

SpeedTreeWindManager* gTreeWindManager = nullptr;

void SpeedTreeWindStep()
{
    if (gTreeWindManager == nullptr)
        return;
    const TimeManager* time = GetTimeManager();
    gTreeWindManager->Update(time != nullptr ? time->GetCurTime() : 0.0);
}
MemoryPool* gLocalWindPool = nullptr;
TreeWindPropertyHashes gPropertyHashes;

// The tree-wind unit's property IDs: the fifteen vectors, "_ST_WindAnimation", "_WindEnabled".
constexpr int32_t kWindVectorCount = 15;
constexpr int32_t kWindEnabledIndex = 16;
constexpr int32_t kReducedSet[] = {0, 1, 6}; // _ST_WindVector, _ST_WindGlobal, _ST_WindBranchAdherences

// The vectors argument holds positions in ids, not property IDs, so one helper serves both sets;
// the extra reserved place is for the float.
int32_t HashOfWindlessSet(const ModuleUnitPropertyID* ids, const int32_t* vectors, int32_t vectorCount)
{
    ShaderPropertySheet sheet;
    sheet.Clear(false);
    sheet.Reserve(size_t(vectorCount) + 1);
    sheet.SetFloat(ids[kWindEnabledIndex].id, 0.0f);
    for (int32_t i = 0; i < vectorCount; ++i)
        sheet.SetVector(ids[vectors[i]].id, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    return sheet.ComputeHash();
}
} // namespace

const TreeWindPropertyHashes& GetTreeWindPropertyHashes() { return gPropertyHashes; }

void ComputeTreeWindPropertyHashes()
{
    int32_t count = 0;
    const ModuleUnitPropertyID* ids = GetModuleUnitProperties(kUnitTreeWind, count);
    // Position 16 must exist, so 17 IDs are the minimum; with fewer the hashes keep their earlier
    // values, 0 at first.
    if (ids == nullptr || count <= kWindEnabledIndex)
        return;
    int32_t all[kWindVectorCount];
    for (int32_t i = 0; i < kWindVectorCount; ++i)
        all[i] = i;
    gPropertyHashes.full = HashOfWindlessSet(ids, all, kWindVectorCount);
    gPropertyHashes.reduced = HashOfWindlessSet(ids, kReducedSet, int32_t(std::size(kReducedSet)));
}

WindZones& GetWindZones() { return *gWindZones; }

void SetWindZones(WindZones* zones) { gWindZones = zones != nullptr ? zones : &gWindManagerZones; }

void SpeedTreeWindManager::AddWind(SpeedTreeWind* wind, const void* renderer)
{
    if (wind == nullptr)
        return;
    // A wind is listed once; adding it again keeps the first renderer and any pending update.
    for (const Entry& entry : m_Winds)
        if (entry.wind == wind)
            return;
    m_Winds.push_back(Entry{wind, renderer, false});
}

void SpeedTreeWindManager::RemoveWind(SpeedTreeWind* wind)
{
    m_Winds.erase(std::remove_if(m_Winds.begin(), m_Winds.end(), [wind](const Entry& entry) { return entry.wind == wind; }),
                  m_Winds.end());
}

void SpeedTreeWindManager::RequestUpdate(SpeedTreeWind* wind)
{
    for (Entry& entry : m_Winds)
        if (entry.wind == wind)
            entry.update = true;
}

void SpeedTreeWindManager::Update(double time)
{
    // The loop holds references into the vector, so winds must not be added or removed while it
    // runs.
    for (Entry& entry : m_Winds)
    {
        SpeedTreeWind& wind = *entry.wind;
        if (!entry.update)
        {
            wind.SetTime(time);
            continue;
        }
        // The first flagged wind at a new time fills the cache, and a frame without any skips the
        // query. Zones changed later at the same time value show only once the time changes.
        if (!m_HasGlobalWind || m_GlobalWindTime != time)
        {
            m_GlobalWind = GetWindZones().ComputeWind(kWindZoneModeDirectional, nullptr);
            m_GlobalWindTime = time;
            m_HasGlobalWind = true;
        }
        Vector3f w = m_GlobalWind;
        if (entry.renderer != nullptr)
            w += GetWindZones().ComputeWind(kWindZoneModeSpherical, entry.renderer);
        const float length = Magnitude(w);
        // In still air the old target direction is passed back, so no turn starts, the strength
        // fades to 0 and nothing divides by 0. Otherwise a sum of (0.3, 0, 0.4) gives strength 0.5
        // and direction (0.6, 0, 0.8).
        if (length <= 1e-6f)
            wind.SetDirectionAndStrength(wind.directionTarget, 0.0f);
        else
            wind.SetDirectionAndStrength(w / length, length);
        // The request must come before the advance: its windows start at the previous time, so
        // this advance already covers the first frame of them.
        wind.Advance(true, time);
        entry.update = false;
    }
}

SpeedTreeWindManager* GetSpeedTreeWindManager() { return gTreeWindManager; }

void CreateSpeedTreeWindManager()
{
    if (gTreeWindManager == nullptr)
        gTreeWindManager = TOLVA_NEW(SpeedTreeWindManager, kMemTerrain)();
}

void DestroySpeedTreeWindManager()
{
    if (gTreeWindManager != nullptr)
        TOLVA_DELETE(gTreeWindManager, kMemTerrain);
}

void InstallSpeedTreeWindStep() { GetPlayerLoopSlots().steps[kSpeedTreeWindSlot] = &SpeedTreeWindStep; }

void RemoveSpeedTreeWindStep()
{
    // Clears the slot only while it holds this step; another one put there meanwhile stays.
    if (GetPlayerLoopSlots().steps[kSpeedTreeWindSlot] == &SpeedTreeWindStep)
        GetPlayerLoopSlots().steps[kSpeedTreeWindSlot] = nullptr;
}

MemoryPool* GetSpeedTreeLocalWindPool() { return gLocalWindPool; }

void CreateSpeedTreeLocalWindPool()
{
    // A bubble holds 38080 / 1904 = 20 blocks, so the two sizes must change together.
    if (gLocalWindPool == nullptr)
        gLocalWindPool = TOLVA_NEW(MemoryPool, kMemTerrain)(false, "SpeedTreeLocalWind", 1904, 38080, 16, kMemTerrain);
}

void DestroySpeedTreeLocalWindPool()
{
    if (gLocalWindPool != nullptr)
        TOLVA_DELETE(gLocalWindPool, kMemTerrain);
}
