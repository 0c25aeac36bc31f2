#pragma once
// The per-frame step of tree winds: every wind flagged for update this frame takes the wind of
// the wind zones (the directional zones' sum, computed once per frame time, plus for a wind of
// one renderer the spherical zones at it) as its new direction and strength and advances; the
// others only note the time, so their next advance adds no motion for the idle frames.
#include <cstdint>
#include <vector>

#include "core/math/Vector3f.h"

class MemoryPool;
struct SpeedTreeWind;

inline constexpr int32_t kWindZoneModeDirectional = 0;
inline constexpr int32_t kWindZoneModeSpherical = 1;

// The scene's wind zones. By default the wind manager's zones (WindManager.h) answer; tests
// may put others in.
class WindZones
{
public:
    virtual ~WindZones() = default;
    // The sum over the zones of the mode of each zone's direction times its strength (for the
    // spherical zones, at the renderer: a Renderer, or null for the global wind).
    virtual Vector3f ComputeWind(int32_t mode, const void* renderer) = 0;
};

WindZones& GetWindZones();
// Null restores the wind manager's zones.
void SetWindZones(WindZones* zones);

class SpeedTreeWindManager
{
public:
    // A tree's wind (renderer null) or the wind of one renderer; not owned.
    void AddWind(SpeedTreeWind* wind, const void* renderer);
    void RemoveWind(SpeedTreeWind* wind);
    // The wind advances at the next update.
    void RequestUpdate(SpeedTreeWind* wind);
    void Update(double time);
    int32_t GetWindCount() const { return int32_t(m_Winds.size()); }

private:
    struct Entry
    {
        SpeedTreeWind* wind;
        const void* renderer;
        bool update;
    };
    std::vector<Entry> m_Winds;
    double m_GlobalWindTime = -1.0;
    Vector3f m_GlobalWind;
    bool m_HasGlobalWind = false;
};

// The tree-wind unit's manager (label Terrain), made and destroyed with the unit's pool by the
// runtime statics (RegisterWindRuntimeInitializers); null outside that time, when the wind step
// does nothing.
SpeedTreeWindManager* GetSpeedTreeWindManager();
void CreateSpeedTreeWindManager();
void DestroySpeedTreeWindManager();

// The hashes of the two property sets a tree's wind may hand its renderer with no wind
// ("_WindEnabled" 0 and zero vectors): the full set has the fifteen vectors from
// "_ST_WindVector" to "_ST_WindFrondRipple", the reduced one "_ST_WindVector",
// "_ST_WindGlobal" and "_ST_WindBranchAdherences". Computed by the tree-wind unit's
// initialisation (after the property names have their IDs); 0 before.
struct TreeWindPropertyHashes
{
    int32_t full = 0;
    int32_t reduced = 0;
};
const TreeWindPropertyHashes& GetTreeWindPropertyHashes();
void ComputeTreeWindPropertyHashes();

// The tree-wind unit's pool for per-renderer wind records ("SpeedTreeLocalWind": label
// Terrain, 1904-byte blocks in 38080-byte bubbles, alignment 16), made and destroyed with the
// runtime statics (RegisterWindRuntimeInitializers); null outside that time.
MemoryPool* GetSpeedTreeLocalWindPool();
void CreateSpeedTreeLocalWindPool();
void DestroySpeedTreeLocalWindPool();

// The player loop's wind step (with the time manager's frame time) in its slot; Remove clears
// the slot.
inline constexpr int kSpeedTreeWindSlot = 58;
void InstallSpeedTreeWindStep();
void RemoveSpeedTreeWindStep();
